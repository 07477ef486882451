// Loading a scene of 10,000 records (named pivots, one in ten a static box brush, about
// 2.9 MB): Map::Load against reading the same bytes (ReadFile and Read), the parse step
// alone against that read, and Map::Load against a hand-written loop that makes the same
// entities with the same calls and merges the brushes the same way, with the merged
// model's mesh shape on the Bullet driver as a game has it. Each round builds into a
// fresh world, released outside the timing, and the four measures take turns; the
// table gives the medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Assets/Asset.h"
#include "Entities/Brush.h"
#include "Entities/Model.h"
#include "Entities/Pivot.h"
#include "Fixtures/SceneFileFixture.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/System.h"
#include "Geometry/Face.h"
#include "Geometry/Surface.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Physics/Bullet/BulletPhysicsDriver.h"
#include "Platform/SDL/SDLWindow.h"
#include "Scene/Map.h"
#include "Support/TempFolder.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    const int Rounds = 7;
    const int Count = 10000;

    VeltraneFixtures::SceneFileFixture Scene()
    {
        VeltraneFixtures::SceneFileFixture scene;
        for (int i = 0; i < Count; ++i)
        {
            const std::string name = "entity" + std::to_string(i);
            SceneRecord record = i % 10 == 9 ? scene.Box(i + 1, name, 2) : scene.Record(1, i + 1, name);
            record.position[0] = static_cast<float>(i % 100);
            record.position[2] = static_cast<float>(i / 100);
            scene.records.push_back(record);
        }
        return scene;
    }

    // Median seconds of each work, timed in rounds that run them back to back (so that a
    // busy machine slows both alike), each after a fresh world and before its release.
    std::vector<double> Medians(const std::vector<std::function<void()>>& works)
    {
        std::vector<std::vector<double>> times(works.size());
        for (int round = 0; round < Rounds; ++round)
        {
            for (size_t w = 0; w < works.size(); ++w)
            {
                World* const world = World::Create();
                const auto start = std::chrono::steady_clock::now();
                works[w]();
                times[w].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                world->Release();
            }
        }
        std::vector<double> medians;
        for (std::vector<double>& each : times)
        {
            std::sort(each.begin(), each.end());
            medians.push_back(each[each.size() / 2]);
        }
        return medians;
    }

    std::vector<unsigned char> ReadBytes(const std::string& path)
    {
        Stream* const stream = FileSystem::ReadFile(path);
        std::vector<unsigned char> bytes(static_cast<size_t>(stream->GetSize()));
        stream->Read(bytes.data(), stream->GetSize());
        delete stream;
        return bytes;
    }

    void Settings(Entity* entity, const SceneRecord& record, const std::string& name)
    {
        entity->SetParent(nullptr, true);
        entity->SetPosition(Vec3(record.position[0], record.position[1], record.position[2]), false);
        entity->SetRotation(Vec3(record.rotation[0], record.rotation[1], record.rotation[2]), false);
        entity->SetScale(Vec3(record.scale[0], record.scale[1], record.scale[2]));
        for (int slot = 0; slot < 3; ++slot) entity->SetColor(1, 1, 1, 1, slot, false);
        entity->group = record.group;
        entity->SetCollisionType(record.collisiontype);
        entity->SetSweptCollisionMode(false);
        entity->SetPhysicsMode(record.physicsmode);
        entity->SetCharacterControllerAngle(record.characterangle);
        entity->SetNavigationMode(record.navigation != 0, false);
        entity->SetKeyValue("name", name);
        entity->CallFunction("Start", nullptr);
    }

    // Merges as the loader must: after every entity is made and started.
    void MergeByHand(const std::vector<Brush*>& brushes)
    {
        Model* model = nullptr;
        for (Brush* const brush : brushes)
        {
            if (!model) model = Model::Create(nullptr);
            const Mat4 matrix = brush->GetMatrix(true);
            for (int f = 0; f < brush->CountFaces(); ++f)
            {
                Surface* surface = model->FindSurface(nullptr, nullptr);
                if (!surface) surface = model->AddSurface();
                brush->GetFace(f)->surface->Add(surface, matrix);
            }
            brush->Release();
        }
        if (!model) return;
        for (int s = 0; s < model->CountSurfaces(); ++s)
        {
            model->GetSurface(s)->UpdateAABB();
            model->GetSurface(s)->Update(false);
        }
        model->BuildShape();
        model->UpdateAABB(7);
    }

    // The same entities made by hand from the description: no file, no parse, no lookups.
    void ByHand(const std::vector<SceneRecord>& records, const std::vector<std::string>& names)
    {
        std::vector<Brush*> brushes;
        for (size_t i = 0; i < records.size(); ++i)
        {
            const SceneRecord& record = records[i];
            if (record.classid != Object::BrushClass)
            {
                Settings(Pivot::Create(nullptr), record, names[i]);
                continue;
            }
            Brush* const brush = Brush::Create(nullptr);
            for (const auto& v : record.vertices) brush->AddVertex(v[0], v[1], v[2]);
            for (const SceneFace& stored : record.faces)
            {
                Face* const face = brush->AddFace();
                for (const SceneCorner& corner : stored.corners)
                {
                    face->AddIndice(corner.index);
                    face->lightmapcoords.push_back(Vec2(corner.u, corner.v));
                }
                face->SetTextureMappingTranslation(0, 0);
                face->SetTextureMappingRotation(0, 0);
                face->SetTextureMappingScale(1, 1);
                face->SetSmoothGroups(0);
            }
            brush->Build();
            Settings(brush, record, names[i]);
            brush->Build();
            brushes.push_back(brush);
        }
        MergeByHand(brushes);
    }
}

int main()
{
    SetLogMode(false);
    SDLWindow::Install();
    OpenGL2GraphicsDriver::Install();
    BulletPhysicsDriver::Install();
    const VeltraneTest::TempFolder folder("veltrane-bench");
    const VeltraneTest::WorkingFolder working(folder.path);
    const VeltraneFixtures::SceneFileFixture scene = Scene();
    folder.Write("scene.map", scene.Bytes());
    std::vector<std::string> names;
    for (const SceneRecord& record : scene.records) names.push_back(scene.strings[static_cast<size_t>(record.name)]);

    const std::vector<unsigned char> bytes = ReadBytes("scene.map");
    const std::vector<double> medians = Medians({[] { ReadBytes("scene.map"); },
                                                 [] { Map::Load("scene.map", Asset::LoadQuiet); },
                                                 [&] {
                                                     SceneFile file;
                                                     file.Parse(bytes.data(), bytes.size(), false);
                                                 },
                                                 [&] { ByHand(scene.records, names); }});
    const double read = medians[0], load = medians[1], parse = medians[2], hand = medians[3];

    std::printf("scene of %d records, %.2f MB\n", Count, static_cast<double>(scene.Bytes().size()) / 1e6);
    std::printf("| measure | now | reference | ratio |\n|---|---|---|---|\n");
    std::printf("| Map::Load (%.2f us a record) | %.3f ms | ReadFile and Read %.3f ms | %.2f |\n",
                load / Count * 1e6, load * 1e3, read * 1e3, load / read);
    std::printf("| the parse step (goal 6 or less) | %.3f ms | ReadFile and Read %.3f ms | %.2f |\n", parse * 1e3,
                read * 1e3, parse / read);
    std::printf("| Map::Load (goal 1.3 or less) | %.3f ms | the same entities by hand %.3f ms | %.2f |\n",
                load * 1e3, hand * 1e3, load / hand);
    return 0;
}
