// Loads every file of a folder as a shape on the Bullet driver, the whole way a game
// does: the reader, the collisions, the debug surfaces on the OpenGL 2 driver, a ray
// and a sphere pick and a body that steps on it. Run over the shape fuzzer's corpus, so
// that what the reader accepts is shown to load; any fatal error ends the run with
// status 1.
#include <cstdio>
#include <string>
#include <vector>

#include "Entities/Pivot.h"
#include "CorpusLoading.h"
#include "Foundation/Time.h"
#include "Geometry/PickInfo.h"
#include "Physics/Bullet/BulletPhysicsDriver.h"
#include "Physics/Shape.h"
#include "Physics/Simulation.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    void Use(Shape* shape, World* world)
    {
        PickInfo pick;
        shape->Pick(Vec3(0, 10, 0), Vec3(0, -10, 0), pick, Vec3(), true);
        shape->Pick(Vec3(0, 10, 0), Vec3(0, -10, 0), pick, Vec3(0.5f, 0.5f, 0.5f), true);
        Pivot* const pivot = Pivot::Create();
        pivot->SetShape(shape);
        pivot->SetMass(1);
        pivot->SetScale(2, 1, 1);
        for (int step = 0; step < 3; ++step) world->simulation->Update();
        pivot->Release();
        world->simulation->Update();
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ShapeLoadCorpus folder\n");
        return 2;
    }
    BulletPhysicsDriver::Install();
    if (!VeltraneFuzz::StartGraphics("ShapeLoadCorpus")) return 1;
    timeinitialized = true;
    stepmode__ = 1;
    World* const world = World::Create();
    int loaded = 0;
    const std::vector<std::string> files = VeltraneFuzz::Files(argv[1]);
    for (const std::string& file : files)
    {
        Shape* const shape = Shape::Load(file, Asset::Unmanaged);
        if (!shape) continue;
        Use(shape, world);
        shape->Release();
        ++loaded;
    }
    world->Release();
    std::printf("ShapeLoadCorpus: %d of %zu files loaded\n", loaded, files.size());
    return 0;
}
