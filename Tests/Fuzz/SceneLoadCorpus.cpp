// Loads every file of a folder as a scene through the OpenGL 2 and Bullet drivers,
// scripts, shapes and all, the whole way a game does. Run over the scene fuzzer's
// corpus, so that what the parse accepts is shown to build without a crash or a read
// outside the file. The fatal errors
// a scene may rightly raise (a string index out of range, a script that is no Lua file)
// end that file's load only; the run counts them.
#include <cstdio>
#include <string>
#include <vector>

#include "Assets/Asset.h"
#include "CorpusLoading.h"
#include "Foundation/System.h"
#include "Physics/Bullet/BulletPhysicsDriver.h"
#include "Scene/Map.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    struct Fatal
    {
    };

    void Throw(char*) { throw Fatal(); }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: SceneLoadCorpus folder\n");
        return 2;
    }
    BulletPhysicsDriver::Install();
    if (!VeltraneFuzz::StartGraphics("SceneLoadCorpus")) return 1;
    System::AddHook(System::DebugErrorHook, Throw);
    int loaded = 0;
    int fatal = 0;
    const std::vector<std::string> files = VeltraneFuzz::Files(argv[1]);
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
