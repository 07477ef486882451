// Writes the seed corpus of the scene file fuzzer: a scene of every version holding
// every class, scripts, connections, a shape file and a lightmap.
#include <cstdio>
#include <string>

#include "Fixtures/SceneFileFixture.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: SceneCorpus folder\n");
        return 2;
    }
    for (const VeltraneFixtures::SceneFileFixture& fixture : VeltraneFixtures::SceneFileFixture::Corpus())
    {
        if (!fixture.Write(std::string(argv[1]) + "/" + fixture.name)) return 1;
    }
    return 0;
}
