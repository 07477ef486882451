// Loads every file of a folder as a scene through the OpenGL 2 and Bullet drivers,
// scripts, shapes and all, the whole way a game does. Run over the scene fuzzer's corpus, so that what the parse
// accepts is shown to build without a crash or a read outside the file. The fatal errors
// a scene may rightly raise (a string index out of range, a script that is no Lua file)
// end that file's load only; the run counts them.
#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Assets/Asset.h"
#include "Foundation/System.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Physics/Bullet/BulletPhysicsDriver.h"
#include "Platform/SDL/SDLWindow.h"
#include "Scene/Map.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    struct Fatal
    {
    };

    void Throw(char*) { throw Fatal(); }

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
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: SceneLoadCorpus folder\n");
        return 2;
    }
    SetLogMode(false);
    OpenGL2GraphicsDriver::Install();
    SDLWindow::Install();
    BulletPhysicsDriver::Install();
    if (!GraphicsDriver::GetCurrent())
    {
        std::fprintf(stderr, "SceneLoadCorpus: no graphics driver\n");
        return 1;
    }
    System::AddHook(System::DebugErrorHook, Throw);
    int loaded = 0;
    int fatal = 0;
    const std::vector<std::string> files = Files(argv[1]);
    for (const std::string& file : files)
    {
        World* const world = World::Create();
        try
        {
            if (Map::Load(file, Map::LoadScripts | Asset::LoadQuiet)) ++loaded;
        }
        catch (const Fatal&)
        {
            ++fatal;
        }
        world->Release();
    }
    std::printf("SceneLoadCorpus: %d of %zu files loaded, %d ended by a fatal error\n", loaded, files.size(), fatal);
    return 0;
}
