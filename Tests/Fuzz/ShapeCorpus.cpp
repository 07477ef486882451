// Writes the seed corpus of the shape file fuzzer: hulls, meshes, both orders, empty
// records and a record of another type.
#include <cstdio>
#include <string>

#include "Fixtures/ShapeFileFixture.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ShapeCorpus folder\n");
        return 2;
    }
    for (const VeltraneFixtures::ShapeFileFixture& fixture : VeltraneFixtures::ShapeFileFixture::Corpus())
    {
        if (!fixture.Write(std::string(argv[1]) + "/" + fixture.name)) return 1;
    }
    return 0;
}
