// Writes the seed corpus of the texture file fuzzer: one good file of every format.
#include <cstdio>
#include <string>

#include "Fixtures/TextureFixture.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: TextureCorpus folder\n");
        return 2;
    }
    for (const VeltraneFixtures::TextureFixture& fixture : VeltraneFixtures::TextureFixture::EveryFormat())
    {
        if (!fixture.Write(std::string(argv[1]) + "/" + fixture.name)) return 1;
    }
    return 0;
}
