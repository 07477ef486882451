// Writes the seed corpus of the WAV file fuzzer: one good file of each format and the
// chunk orders the reader walks.
#include <cstdio>
#include <string>

#include "Fixtures/WaveFixture.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: WaveCorpus folder\n");
        return 2;
    }
    for (const VeltraneFixtures::WaveFixture& fixture : VeltraneFixtures::WaveFixture::Corpus())
    {
        if (!fixture.Write(std::string(argv[1]) + "/" + fixture.name)) return 1;
    }
    return 0;
}
