// The scene's hot paths against plain loops doing the same arithmetic: moving 10,000
// scattered entities (SetPosition, then the world's octree update) against building
// the same matrices and boxes alone; a world pick and the octree's box walk against a
// test of every entity's box; a point light moving among 1,000 and 10,000 models,
// keeping the lists of what it lights, against a scan of every model's box doing the
// same list updates. Each row is timed in rounds that run the measure and its
// reference back to back; the table gives the medians and their ratio.
#include <cmath>
#include <random>
#include <vector>

#include "Rounds.h"

#include "Entities/Model.h"
#include "Entities/Pivot.h"
#include "Entities/PointLight.h"
#include "Geometry/PickInfo.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Platform/SDL/SDLWindow.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    const int Rounds = 7;
    const int Count = 10000;
    const int Queries = 1000;

    volatile int sink = 0;

    const int Steps = 100;

    // A world of scattered unit boxes with a point light among them.
    struct LitScene
    {
        World* world = nullptr;
        PointLight* light = nullptr;
        std::vector<Model*> models;

        LitScene(const int count, std::mt19937& random)
        {
            std::uniform_real_distribution<float> place(-500, 500);
            world = World::Create();
            for (int i = 0; i < count; ++i)
            {
                Model* const model = Model::Box();
                model->SetPosition(place(random), place(random), place(random));
                models.push_back(model);
            }
            light = PointLight::Create();
            light->SetRange(20);
            world->UpdateOctree();
        }

        Vec3 Place(const int round) const { return Vec3(round % 2 ? 40.0f : -40.0f, 0, 0); }

        // A hundred moves, to and fro.
        void Move(const int round)
        {
            for (int step = 0; step < Steps; ++step) light->SetPosition(Place(round + step), true);
        }

        void Scan(const int round)
        {
            for (int step = 0; step < Steps; ++step) ScanOnce(round + step);
        }

        // The same lists kept by testing every model's box against the light's.
        void ScanOnce(const int round)
        {
            light->ClearLighting();
            const Vec3 p = Place(round);
            const float r = light->range * std::sqrt(3.0f);
            const AABB box(p - Vec3(r), p + Vec3(r));
            for (Model* const model : models)
            {
                if (model->aabb.IntersectsAABB(box, 0)) light->Reach(model);
            }
        }
    };
}

int main()
{
    // Models need a graphics driver.
    SDLWindow::Install();
    OpenGL2GraphicsDriver::Install();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-500, 500);
    World* const world = World::Create();
    std::vector<Pivot*> pivots;
    std::vector<Vec3> targets(Count);
    for (int i = 0; i < Count; ++i)
    {
        Pivot* const pivot = Pivot::Create();
        pivot->SetPickMode(Entity::SpherePick);
        pivot->SetPosition(place(random), place(random), place(random));
        pivots.push_back(pivot);
    }
    world->UpdateOctree();
    std::vector<Vec3> starts(Queries), ends(Queries);
    std::vector<AABB> boxes(Queries);
    for (int i = 0; i < Queries; ++i)
    {
        starts[i] = Vec3(place(random), place(random), -600);
        ends[i] = starts[i] + Vec3(0, 0, 1200);
        const Vec3 c(place(random), place(random), place(random));
        boxes[i] = AABB(c - Vec3(20), c + Vec3(20));
    }

    LitScene few(1000, random), many(Count, random);
    World::SetCurrent(world);

    std::vector<Mat4> matrices(Count);
    std::vector<AABB> plainboxes(Count);
    int round = 0;
    const VeltraneBench::Row rows[] = {
        {"move 10,000 (SetPosition, UpdateOctree)", "their matrices and boxes alone",
         [&] {
             for (int i = 0; i < Count; ++i)
             {
                 const Vec3 p = pivots[i]->position + Vec3(round % 2 ? 1.0f : -1.0f);
                 pivots[i]->SetPosition(p.x, p.y, p.z);
             }
             world->UpdateOctree();
         },
         [&] {
             for (int i = 0; i < Count; ++i)
             {
                 Pivot* const pivot = pivots[i];
                 Mat4& m = matrices[i];
                 m.MakeTransRotScale(pivot->position + Vec3(round % 2 ? 1.0f : -1.0f), pivot->quaternion, pivot->scale);
                 const Vec3 c = m * pivot->localaabb.center;
                 const float h = (m.GetScale() * (pivot->localaabb.size * 0.5f)).Length();
                 plainboxes[i] = AABB(c - Vec3(h), c + Vec3(h));
             }
         }},
        {"1,000 World::Pick (closest)", "each ray against every box",
         [&] {
             PickInfo pick;
             int hits = 0;
             for (int i = 0; i < Queries; ++i) hits += world->Pick(starts[i], ends[i], pick, 0, true);
             sink = hits;
         },
         [&] {
             int hits = 0;
             for (int i = 0; i < Queries; ++i)
                 for (Pivot* const pivot : pivots) hits += pivot->recursiveaabb.IntersectsLine(starts[i], ends[i], 0);
             sink = hits;
         }},
        {"1,000 box walks", "each box against every box",
         [&] {
             static int found = 0;
             for (int i = 0; i < Queries; ++i) world->ForEachEntityInAABBDo(boxes[i], [](Entity*, Object*) { ++found; }, nullptr);
             sink = found;
         },
         [&] {
             int found = 0;
             for (int i = 0; i < Queries; ++i)
                 for (Pivot* const pivot : pivots) found += pivot->recursiveaabb.IntersectsAABB(boxes[i], 0);
             sink = found;
         }},
        {"100 moves of a point light among 1,000 models", "every box scanned", [&] { few.Move(round); },
         [&] { few.Scan(round); }},
        {"100 moves of a point light among 10,000 models", "every box scanned", [&] { many.Move(round); },
         [&] { many.Scan(round); }},
    };

    VeltraneBench::PrintRows(rows, Rounds, round);
    for (LitScene* const scene : {&few, &many})
    {
        for (Model* const model : scene->models) model->Release();
        scene->light->Release();
        scene->world->Release();
    }
    world->Release();
    return 0;
}
