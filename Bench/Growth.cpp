// How the cost of scene operations grows with the work: each row times an operation on
// every one of N entities and on every one of 8N, and gives the time per entity of both
// and their ratio. An operation that grows linearly keeps its time per entity (a ratio
// near 1); one that walks a list from its front for each entity grows eightfold. The rows:
// a script's GetChild loop over a parent's children, the recursive colour, intensity and
// material setters, World::GetEntity over the world's list, the lighting search of a model
// among a parent's lights, Collapse, hiding and releasing models that one wide light
// lights, and for reference making and releasing entities and moving them, whose ratios
// show how far memory alone moves a linear cost on the machine. Each round starts with
// cold caches; times are the thread's processor time, the median of the rounds; the
// program ends with status 1 when a ratio other than a reference's is above 1.5.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchInterpreter.h"
#include "Rounds.h"

#include "Entities/Model.h"
#include "Entities/Pivot.h"
#include "Entities/PointLight.h"
#include "Graphics/Material.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Platform/SDL/SDLWindow.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"
#include "World/World.h"

using namespace Veltrane;
using VeltraneBench::Median;
using VeltraneBench::ThreadSeconds;

namespace
{
    const int Rounds = 7;
    const int Small = 2000;
    const int Large = 8 * Small;
    const double Limit = 1.5;

    volatile float sink = 0;

    // One round of a row: makes what the operation needs for n entities, and returns the
    // operation, which the round times, and the clean-up after it.
    struct Work
    {
        std::function<void()> operation;
        std::function<void()> cleanup;
    };

    struct Operation
    {
        std::string measure;
        std::function<Work(int n)> prepare;
    };

    // Scattered boxes in a world of their own, or pivots when boxes are not wanted.
    std::vector<Entity*> Scatter(const int n, const bool boxes)
    {
        std::vector<Entity*> made;
        for (int i = 0; i < n; ++i)
        {
            Entity* const entity = boxes ? static_cast<Entity*>(Model::Box()) : Pivot::Create();
            entity->SetPosition(static_cast<float>(i % 64) * 3, static_cast<float>(i / 64 % 64) * 3,
                                static_cast<float>(i / 4096) * 3);
            made.push_back(entity);
        }
        return made;
    }

    // A parent with n children, pivots or boxes.
    Entity* Brood(const int n, const bool boxes)
    {
        Entity* const parent = boxes ? static_cast<Entity*>(Model::Box()) : Pivot::Create();
        for (int i = 0; i < n; ++i)
        {
            if (boxes)
                Model::Box(parent);
            else
                Pivot::Create(parent);
        }
        return parent;
    }

    Work Released(World* world, const std::function<void()>& operation)
    {
        return {operation, [world] { world->Release(); }};
    }

    // The script loop runs in the engine's interpreter, the parent a global of it.
    Work ScriptLoop(const int n)
    {
        World* const world = World::Create();
        Entity* const parent = Brood(n, false);
        lua_State* const L = Interpreter::L;
        Interpreter::PushObject(parent);
        lua_setglobal(L, "brood");
        lua_pushnumber(L, n);
        lua_setglobal(L, "N");
        lua_gc(L, LUA_GCCOLLECT, 0);
        return Released(world, [L] {
            if (luaL_loadstring(L, "local p = brood for i = 0, N - 1 do p:GetChild(i) end") != 0 || lua_pcall(L, 0, 0, 0) != 0)
            {
                std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
                std::abort();
            }
            lua_gc(L, LUA_GCCOLLECT, 0);
        });
    }

    // Models that one light reaches, all of them lit before the round.
    Work LitModels(const int n, const bool release)
    {
        World* const world = World::Create();
        const std::vector<Entity*> models = Scatter(n, true);
        PointLight* const light = PointLight::Create();
        light->SetRange(1000);
        light->SetPosition(90, 90, 6);
        if (light->litentities.Size() != models.size()) std::abort();
        return Released(world, [models, release] {
            for (Entity* const model : models)
            {
                if (release)
                    model->Release();
                else
                    model->Hide();
            }
        });
    }

    const Operation Operations[] = {
        {"a script's GetChild loop over the children", ScriptLoop},
        {"recursive SetColor", [](const int n) {
             World* const world = World::Create();
             Entity* const parent = Brood(n, false);
             return Released(world, [parent] { parent->SetColor(1, 0.5f, 0.25f, 1, COLOR_DIFFUSE, true); });
         }},
        {"recursive SetIntensity", [](const int n) {
             World* const world = World::Create();
             Entity* const parent = Brood(n, false);
             return Released(world, [parent] { parent->SetIntensity(2, COLOR_DIFFUSE, true); });
         }},
        {"recursive SetMaterial", [](const int n) {
             World* const world = World::Create();
             Entity* const parent = Brood(n, false);
             Material* const material = Material::Create();
             return Work{[parent, material] { parent->SetMaterial(material, true); },
                         [world, material] {
                             world->Release();
                             material->Release();
                         }};
         }},
        {"World::GetEntity over the world's list", [](const int n) {
             World* const world = World::Create();
             Scatter(n, false);
             return Released(world, [world, n] {
                 for (int i = 0; i < n; ++i) sink = sink + world->GetEntity(i)->position.x;
             });
         }},
        {"a model's lighting search among a parent's lights", [](const int n) {
             World* const world = World::Create();
             Pivot* const holder = Pivot::Create();
             for (int i = 0; i < n; ++i) PointLight::Create(holder);
             Model* const model = Model::Box();
             world->UpdateOctree();
             return Released(world, [model, n] {
                 model->UpdateLighting();
                 if (static_cast<int>(model->lights.size()) != n) std::abort();
             });
         }},
        {"Collapse of a model's children", [](const int n) {
             World* const world = World::Create();
             Model* const parent = static_cast<Model*>(Brood(n, true));
             return Released(world, [parent] { parent->Collapse(nullptr); });
         }},
        {"hiding models that a light lights", [](const int n) { return LitModels(n, false); }},
        {"releasing models that a light lights", [](const int n) { return LitModels(n, true); }},
        {"reference: making and releasing pivots", [](const int n) {
             World* const world = World::Create();
             return Released(world, [n] {
                 for (Entity* const entity : Scatter(n, false)) entity->Release();
             });
         }},
        {"reference: moving boxes and placing them", [](const int n) {
             World* const world = World::Create();
             const std::vector<Entity*> models = Scatter(n, true);
             world->UpdateOctree();
             return Released(world, [world, models] {
                 for (Entity* const model : models) model->Move(0, 1, 0);
                 world->UpdateOctree();
             });
         }},
    };

    // Reads through more memory than the processor caches hold, so that a round starts
    // with none of its entities cached, whatever their number: a growth in the time per
    // entity is then the operation's own, not that of 8N entities overflowing the caches
    // that N of them fit in.
    void Evict()
    {
        static std::vector<long> flood(std::size_t(1) << 24);
        long sum = 0;
        for (long& word : flood) sum += ++word;
        sink = static_cast<float>(sum);
    }

    // Processor seconds per entity, the median of the rounds.
    double PerEntity(const Operation& row, const int n)
    {
        std::vector<double> times;
        for (int round = 0; round < Rounds; ++round)
        {
            const Work work = row.prepare(n);
            Evict();
            const double start = ThreadSeconds();
            work.operation();
            times.push_back((ThreadSeconds() - start) / n);
            work.cleanup();
        }
        return Median(times);
    }
}

int main()
{
    // Models and point lights need a graphics driver; the script loop the interpreter.
    SDLWindow::Install();
    OpenGL2GraphicsDriver::Install();
    VeltraneBench::StartInterpreter();
    std::printf("| operation, per entity | at %d | at %d | ratio |\n|---|---|---|---|\n", Small, Large);
    bool within = true;
    for (const Operation& row : Operations)
    {
        const double small = PerEntity(row, Small), large = PerEntity(row, Large);
        const double ratio = large / small;
        within = within && (ratio <= Limit || row.measure.rfind("reference", 0) == 0);
        std::printf("| %s | %.3f µs | %.3f µs | %.2f%s |\n", row.measure.c_str(), small * 1e6, large * 1e6, ratio,
                    ratio <= Limit ? "" : " (over 1.5)");
    }
    return within ? 0 : 1;
}
