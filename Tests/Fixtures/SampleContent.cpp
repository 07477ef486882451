// Writes the binary content of the sample game into its game folder with the tests' file
// generators: the map, the crate prefab, the models they use and the knock a crate makes
// when it hits something. The build runs it, so nothing binary is kept by hand.
//
// The room, in metres: a floor whose top is at height 0 between -10 and 10 on x and z,
// walls on the far side and both ends, a door in front of the far wall and a trigger
// before it that opens the door when the walker comes near.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Fixtures/ModelFileFixture.h"
#include "Fixtures/SceneFileFixture.h"
#include "Fixtures/WaveFixture.h"
#include "Foundation/Object.h"
#include "Physics/Collision.h"

using Veltrane::SceneRecord;
using VeltraneFixtures::ModelChunk;
using VeltraneFixtures::SceneFileFixture;
using VeltraneFixtures::WaveFixture;

namespace
{
    const int WalkerId = 30;
    const int TriggerId = 31;
    const int DoorId = 32;

    // A closed block between two corners, each side of four corners of its own so that
    // it is lit flat.
    ModelChunk Block(const float x0, const float y0, const float z0, const float x1, const float y1, const float z1)
    {
        const float lo[3] = {x0, y0, z0};
        const float hi[3] = {x1, y1, z1};
        std::vector<float> positions, normals, texcoords;
        std::vector<unsigned> indices;
        for (int axis = 0; axis < 3; ++axis)
        {
            for (const int side : {-1, 1})
            {
                // The two other axes, ordered so that the corners go round the same way
                // seen from outside on every side.
                const int u = side > 0 ? (axis + 1) % 3 : (axis + 2) % 3;
                const int v = side > 0 ? (axis + 2) % 3 : (axis + 1) % 3;
                const unsigned first = static_cast<unsigned>(positions.size() / 3);
                for (const auto& corner : {std::pair<int, int>{0, 0}, {1, 0}, {1, 1}, {0, 1}})
                {
                    float p[3];
                    p[axis] = side > 0 ? hi[axis] : lo[axis];
                    p[u] = corner.first ? hi[u] : lo[u];
                    p[v] = corner.second ? hi[v] : lo[v];
                    positions.insert(positions.end(), {p[0], p[1], p[2]});
                    float n[3] = {0, 0, 0};
                    n[axis] = static_cast<float>(side);
                    normals.insert(normals.end(), {n[0], n[1], n[2]});
                    texcoords.insert(texcoords.end(), {static_cast<float>(corner.first), static_cast<float>(corner.second)});
                }
                indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
            }
        }
        return ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({ModelChunk::FloatArray(1, 3, positions),
            ModelChunk::FloatArray(2, 3, normals), ModelChunk::FloatArray(3, 2, texcoords),
            ModelChunk::Indices(4, indices)})})});
    }

    void Place(SceneRecord& record, const float x, const float y, const float z)
    {
        record.position[0] = x;
        record.position[1] = y;
        record.position[2] = z;
    }

    void Paint(SceneRecord& record, const float r, const float g, const float b)
    {
        const float color[4] = {r, g, b, 1};
        for (int i = 0; i < 4; ++i) record.colors[0][i] = color[i];
        // No highlight of their own: the models are matte.
        for (float& c : record.colors[1]) c = 0;
    }

    SceneRecord Model(SceneFileFixture& scene, const int id, const std::string& name, const std::string& path)
    {
        SceneRecord model = scene.Record(Veltrane::Object::ModelClass, id, name);
        model.modelpath = scene.Intern(path);
        return model;
    }

    Veltrane::SceneScript Script(SceneFileFixture& scene, const std::string& path,
        const std::vector<Veltrane::SceneProperty>& properties = {})
    {
        Veltrane::SceneScript script;
        script.path = scene.Intern(path);
        script.properties = properties;
        return script;
    }

    // The lightmap is baked warm where the floor is lit and dimmer towards its edges.
    unsigned char Baked(int, int, const int index)
    {
        const int channel = index % 4;
        if (channel == 3) return 255;
        const int texel = index / 4;
        const int x = texel % 16;
        const int y = (texel / 16) % 16;
        const double fall = 1 - 0.5 * std::hypot(x - 7.5, y - 7.5) / 10.6;
        const double tint[3] = {1, 0.92, 0.8};
        return static_cast<unsigned char>(255 * fall * tint[channel]);
    }

    // Each face of the box spans the whole lightmap: a corner's lightmap coordinates are
    // its place across the face along the two axes the face lies in.
    void SpanLightmap(SceneRecord& box, Veltrane::SceneFace& face)
    {
        face.lightmap = 0;
        float lo[3], hi[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            lo[axis] = hi[axis] = box.vertices[static_cast<size_t>(face.corners[0].index)][axis];
            for (const Veltrane::SceneCorner& corner : face.corners)
            {
                const float p = box.vertices[static_cast<size_t>(corner.index)][axis];
                lo[axis] = std::min(lo[axis], p);
                hi[axis] = std::max(hi[axis], p);
            }
        }
        std::vector<int> across;
        for (int axis = 0; axis < 3; ++axis)
            if (hi[axis] > lo[axis]) across.push_back(axis);
        for (Veltrane::SceneCorner& corner : face.corners)
        {
            const std::array<float, 3>& p = box.vertices[static_cast<size_t>(corner.index)];
            const int u = across[0], v = across[1];
            corner.u = (p[u] - lo[u]) / (hi[u] - lo[u]);
            corner.v = (p[v] - lo[v]) / (hi[v] - lo[v]);
        }
    }

    SceneRecord Brush(SceneFileFixture& scene, const int id, const std::string& name, const float w, const float h,
        const float d, const std::array<float, 3>& corner, const std::string& material)
    {
        SceneRecord brush = scene.Box(id, name, w, h, d, corner, material);
        brush.collisiontype = Veltrane::Collision::Scene;
        for (Veltrane::SceneFace& face : brush.faces) SpanLightmap(brush, face);
        return brush;
    }

    SceneFileFixture Map()
    {
        SceneFileFixture scene;
        scene.lightmapsize = 16;
        scene.lightmapcount = 1;
        scene.pixel = &Baked;
        const std::string floor = "Materials/Sample/floor.mat";
        const std::string wall = "Materials/Sample/wall.mat";
        // The floor is where the walker finds its way.
        SceneRecord ground = Brush(scene, 1, "Floor", 20, 1, 20, {-10, -1, -10}, floor);
        ground.navigation = 1;
        scene.records.push_back(ground);
        scene.records.push_back(Brush(scene, 2, "Far wall", 20, 3, 0.5f, {-10, 0, 9.5f}, wall));
        scene.records.push_back(Brush(scene, 3, "Left wall", 0.5f, 3, 20, {-10, 0, -10}, wall));
        scene.records.push_back(Brush(scene, 4, "Right wall", 0.5f, 3, 20, {9.5f, 0, -10}, wall));

        SceneRecord sun = scene.Record(Veltrane::Object::DirectionalLightClass, 5, "Sun");
        sun.rotation[0] = 50;
        sun.rotation[1] = 30;
        scene.records.push_back(sun);

        // Two lit pillars of the same model.
        const float pillars[2][3] = {{-6, 0, 7}, {7.5f, 0, 5}};
        for (int i = 0; i < 2; ++i)
        {
            SceneRecord pillar = Model(scene, 6 + i, "Pillar", "Models/pillar.mdl");
            Place(pillar, pillars[i][0], pillars[i][1], pillars[i][2]);
            Paint(pillar, 0.95f, 0.6f, 0.15f);
            scene.records.push_back(pillar);
        }

        // The crate prefab three times, held up in the air for physics to drop.
        const float crates[3][3] = {{-2, 3, 2}, {0, 5, 3}, {2, 7, 2}};
        for (int i = 0; i < 3; ++i)
        {
            SceneRecord crate = scene.Record(Veltrane::Object::ModelClass, 10 + i, "");
            crate.prefab = true;
            crate.prefabpath = scene.Intern("Prefabs/crate.pfb");
            Place(crate, crates[i][0], crates[i][1], crates[i][2]);
            scene.records.push_back(crate);
        }

        // The walker: a character pivot carrying its figure.
        SceneRecord walker = scene.Record(Veltrane::Object::PivotClass, WalkerId, "Walker");
        Place(walker, 5, 0, 1);
        walker.physicsmode = 2;
        walker.mass = 1;
        walker.collisiontype = Veltrane::Collision::Character;
        SceneRecord figure = Model(scene, 40, "Figure", "Models/walker.mdl");
        Paint(figure, 0.2f, 0.35f, 0.85f);
        walker.children.push_back(figure);
        scene.records.push_back(walker);

        // The trigger's "Entered" output is wired to the door's "Open" input.
        SceneRecord trigger = scene.Record(Veltrane::Object::PivotClass, TriggerId, "Trigger");
        Place(trigger, 4, 0, 6.5f);
        trigger.scripts.push_back(Script(scene, "Scripts/Objects/Trigger.lua",
            {{scene.Intern("target"), 1, WalkerId}, {scene.Intern("radius"), 0, scene.Intern("1.5")}}));
        const std::string triggerpath = "Scripts/Objects/Trigger.lua";
        const std::string doorpath = "Scripts/Objects/Door.lua";
        trigger.connections.push_back(
            {scene.Intern(triggerpath), scene.Intern("Entered"), DoorId, scene.Intern(doorpath), scene.Intern("Open"), {}});
        scene.records.push_back(trigger);

        // The door turns about its edge at its origin.
        SceneRecord door = Brush(scene, DoorId, "Door", 1.8f, 2.4f, 0.2f, {0, 0, -0.1f}, "Materials/Sample/door.mat");
        Place(door, 3, 0, 9.2f);
        door.scripts.push_back(Script(scene, doorpath));
        scene.records.push_back(door);
        return scene;
    }

    SceneFileFixture Crate()
    {
        SceneFileFixture scene;
        SceneRecord crate = Model(scene, 1, "Crate", "Models/crate.mdl");
        crate.mass = 1;
        crate.collisiontype = Veltrane::Collision::Prop;
        Paint(crate, 0.9f, 0.3f, 0.2f);
        crate.scripts.push_back(Script(scene, "Scripts/Objects/Crate.lua"));
        scene.records.push_back(crate);
        return scene;
    }

    // A short knock: a low tone that dies away within a few tenths of a second.
    WaveFixture Knock()
    {
        const int frequency = 22050;
        const int frames = frequency * 2 / 5;
        std::string samples;
        for (int i = 0; i < frames; ++i)
        {
            const double t = static_cast<double>(i) / frequency;
            const double value = std::sin(2 * 3.14159265358979 * 140 * t) * std::exp(-t * 12);
            samples += WaveFixture::Short(static_cast<int>(value * 20000));
        }
        WaveFixture knock;
        knock.bytes = WaveFixture::Riff(WaveFixture::Chunk("fmt ", WaveFixture::Format(1, frequency, 16)) +
                                        WaveFixture::Chunk("data", samples));
        return knock;
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: SampleContent gamefolder\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const char* const sub : {"Maps", "Prefabs", "Models", "Sounds"})
    {
        std::error_code ignored;
        std::filesystem::create_directories(folder + "/" + sub, ignored);
    }
    const bool written = Map().Write(folder + "/Maps/start.map") && Crate().Write(folder + "/Prefabs/crate.pfb") &&
                         Block(-0.4f, 0, -0.4f, 0.4f, 2.5f, 0.4f).Write(folder + "/Models/pillar.mdl") &&
                         Block(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f).Write(folder + "/Models/crate.mdl") &&
                         Block(-0.3f, 0, -0.3f, 0.3f, 1.8f, 0.3f).Write(folder + "/Models/walker.mdl") && Knock().Write(folder + "/Sounds/knock.wav");
    if (!written) std::fprintf(stderr, "SampleContent: cannot write into %s\n", folder.c_str());
    return written ? 0 : 1;
}
