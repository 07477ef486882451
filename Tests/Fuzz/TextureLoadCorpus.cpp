// Loads every file of a folder as a texture through the OpenGL 2 driver, the whole way a
// game does: the reader, storage, uploads and a read-back of each level. Run over the
// texture fuzzer's corpus, so that what the reader accepts is shown to load without a
// GL error or a read outside the file; any fatal error ends the run with status 1.
#include <cstdio>
#include <string>
#include <vector>

#include "CorpusLoading.h"
#include "Graphics/Texture.h"

using namespace Veltrane;

namespace
{
    void ReadEveryLevel(Texture& texture)
    {
        for (int face = 0; face < texture.CountFaces(); ++face)
        {
            for (int level = 0; level < texture.CountMipmaps(); ++level)
            {
                std::vector<char> pixels(static_cast<size_t>(texture.GetMipmapSize(level)));
                texture.GetPixels(pixels.data(), level, 0, face);
            }
        }
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: TextureLoadCorpus folder\n");
        return 2;
    }
    if (!VeltraneFuzz::StartGraphics("TextureLoadCorpus")) return 1;
    int loaded = 0;
    const std::vector<std::string> files = VeltraneFuzz::Files(argv[1]);
    for (const std::string& file : files)
    {
        Texture* const texture = Texture::Load(file, Asset::Unmanaged);
        if (!texture) continue;
        ReadEveryLevel(*texture);
        texture->Release();
        ++loaded;
    }
    std::printf("TextureLoadCorpus: %d of %zu files loaded\n", loaded, files.size());
    return 0;
}
