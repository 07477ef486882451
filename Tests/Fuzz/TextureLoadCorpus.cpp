// Loads every file of a folder as a texture through the OpenGL 2 driver, the whole way a
// game does: the reader, storage, uploads and a read-back of each level. Run over the
// texture fuzzer's corpus, so that what the reader accepts is shown to load without a
// GL error or a read outside the file; any fatal error ends the run with status 1.
#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Foundation/System.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Graphics/Texture.h"
#include "Platform/SDL/SDLWindow.h"

using namespace Veltrane;

namespace
{
    std::vector<std::string> Files(const std::string& folder)
    {
        std::vector<std::string> files;
        DIR* const dir = opendir(folder.c_str());
        if (!dir) return files;
        while (const dirent* const entry = readdir(dir))
        {
            if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
        }
        closedir(dir);
        return files;
    }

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
    SetLogMode(false);
    OpenGL2GraphicsDriver::Install();
    SDLWindow::Install();
    if (!GraphicsDriver::GetCurrent())
    {
        std::fprintf(stderr, "TextureLoadCorpus: no graphics driver\n");
        return 1;
    }
    int loaded = 0;
    const std::vector<std::string> files = Files(argv[1]);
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
