/*
 * Tests SceneFile::Parse on byte strings built by SceneFileFixture. The tests cover which record
 * fields each file version stores, reading of version-10 blocks only on request, lightmap level
 * sizes and offsets, class-specific data and child order, unknown classes, the one-line errors for
 * refused headers and tables, and the bounds on brush corner indices and nesting depth. Parse
 * fills records, lightmaps, error and warning; string fields are indices resolved through String.
 */
#include <gtest/gtest.h>

#include <string>

#include "Fixtures/SceneFileFixture.h"
#include "Scene/SceneFile.h"

using namespace Veltrane;
using VeltraneFixtures::SceneFileFixture;

namespace
{
    // Views the string's bytes as unsigned chars; blocks defaults to true, so version-10 blocks
    // are read unless a test passes false.
    bool Parse(SceneFile& file, const std::string& bytes, const bool blocks = true)
    {
        return file.Parse(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), blocks);
    }

    // One record of every field set to something the version stores.
    SceneFileFixture Full(const int version)
    {
        SceneFileFixture scene;
        scene.version = version;
        SceneRecord record = scene.Record(6, 42, "lamp");
        record.group = 3;
        record.position[0] = 1;
        record.rotation[1] = 90;
        record.scale[2] = 2;
        record.colors[1][2] = 0.5f;
        record.material = scene.Intern("Materials/lamp.mat");
        record.hidden = 1;
        record.navigation = 1;
        record.physicsmode = 2;
        record.mass = 3;
        record.shapetype = 4;
        record.shape[8] = 7;
        record.shapefile = scene.Intern("lamp.phy");
        record.swept = 1;
        record.collisiontype = 5;
        record.characterangle = 30;
        SceneScript script;
        script.path = scene.Intern("Scripts/Lamp.lua");
        script.properties.push_back({scene.Intern("on"), 1, 1});
        record.scripts.push_back(script);
        // One connection from the script to itself on object 42, used to see which versions keep
        // connections.
        record.connections.push_back({script.path, scene.Intern("Lit"), 42, script.path, scene.Intern("On"), {}});
        scene.records.push_back(record);
        return scene;
    }
}

TEST(SceneFileTest, FieldsArePresentByVersion)
{
    struct Case
    {
        int version;
        int group, physicsmode;
        float characterangle;
        size_t connections;
    };
    // Expected values per version: group appears from 9, physics mode reads 2 from 5 (older gives
    // 1), character angle from 8, and connections from 4.
    const Case cases[] = {{3, 0, 1, 0, 0}, {4, 0, 1, 0, 1}, {5, 0, 2, 0, 1}, {7, 0, 2, 0, 1},
                          {8, 0, 2, 30, 1}, {9, 3, 2, 30, 1}, {10, 3, 2, 30, 1}};
    for (const Case& c : cases)
    {
        SceneFileFixture scene = Full(c.version);
        // Only version 10 sets the fixture's trailing value, to 9; every expected field must still
        // be read the same.
        scene.trailing = c.version == 10 ? 9 : 0;
        SceneFile file;
        // The version and the parser's error are printed so a failure shows which case broke.
        ASSERT_TRUE(Parse(file, scene.Bytes())) << c.version << " " << file.error;
        ASSERT_EQ(file.records.size(), 1u);
        const SceneRecord& r = file.records[0];
        EXPECT_EQ(file.version, c.version);
        EXPECT_EQ(r.classid, 6);
        EXPECT_EQ(r.objectid, 42);
        EXPECT_EQ(r.group, c.group) << c.version;
        EXPECT_EQ(r.physicsmode, c.physicsmode) << c.version;
        // Exact float comparison works because the stored value goes through the file unchanged.
        EXPECT_EQ(r.characterangle, c.characterangle) << c.version;
        EXPECT_EQ(file.String(r.name), "lamp");
        EXPECT_EQ(file.String(r.material), "Materials/lamp.mat");
        EXPECT_EQ(file.String(r.shapefile), "lamp.phy");
        EXPECT_EQ(r.position[0], 1);
        EXPECT_EQ(r.rotation[1], 90);
        EXPECT_EQ(r.scale[2], 2);
        EXPECT_EQ(r.colors[1][2], 0.5f);
        EXPECT_EQ(r.mass, 3);
        EXPECT_EQ(r.shapetype, 4);
        EXPECT_EQ(r.shape[8], 7);
        EXPECT_EQ(r.collisiontype, 5);
        EXPECT_EQ(r.swept, 1);
        ASSERT_EQ(r.scripts.size(), 1u);
        EXPECT_EQ(file.String(r.scripts[0].path), "Scripts/Lamp.lua");
        EXPECT_EQ(r.scripts[0].properties[0].value, 1);
        EXPECT_EQ(r.connections.size(), c.connections) << c.version;
    }
}

TEST(SceneFileTest, VersionTenBlocksAreReadOnlyWhenAsked)
{
    SceneFileFixture scene = Full(10);
    std::string bytes = scene.Bytes();
    SceneFile without;
    ASSERT_TRUE(Parse(without, bytes, false));
    // Without blocks the script list stays empty even though the file holds one script.
    EXPECT_TRUE(without.records[0].scripts.empty());
    // Garbage inside the blocks does not matter to a load that never reads them.
    const size_t block = bytes.find(SceneFileFixture::Int(1) + SceneFileFixture::Int(scene.Intern("Scripts/Lamp.lua")));
    ASSERT_NE(block, std::string::npos);
    // Writes -5 over that position, leaving bytes the block reader must reject.
    SceneFileFixture::Patch(bytes, block, -5);
    SceneFile skipped;
    // Skipping the blocks never reads the garbage, so this parse still succeeds.
    EXPECT_TRUE(Parse(skipped, bytes, false));
    SceneFile read;
    EXPECT_FALSE(Parse(read, bytes, true));
    EXPECT_EQ(read.error, "Error: Map file is damaged.");
}

TEST(SceneFileTest, LightmapLevelsHalveDownToOnePixel)
{
    // Four bytes per pixel, halving each level: size 4 gives 4×4×4 + 2×2×4 + 1×1×4 = 84, and size
    // 6 gives 144 + 36 + 4 = 184, because 6 halves to 3 and then to 1.
    for (const auto& c : {std::make_pair(4, 64 + 16 + 4), std::make_pair(6, 144 + 36 + 4)})
    {
        SceneFileFixture scene;
        scene.lightmapsize = c.first;
        scene.lightmapcount = 2;
        SceneFile file;
        ASSERT_TRUE(Parse(file, scene.Bytes()));
        EXPECT_EQ(SceneFile::LightmapBytes(c.first), static_cast<uint64_t>(c.second));
        ASSERT_EQ(file.lightmaps.size(), 2u);
        // Two ints (size and count) open the lightmap table, so the first level starts 8 bytes
        // after it.
        EXPECT_EQ(file.lightmaps[0], scene.LightmapTableOffset() + 8);
        // Lightmaps are packed back to back, each LightmapBytes long.
        EXPECT_EQ(file.lightmaps[1], file.lightmaps[0] + c.second);
        EXPECT_EQ(file.lightmapsize, c.first);
    }
    // A size below 1 with no lightmaps is a file without them.
    SceneFileFixture none;
    // With a count of zero, a nonpositive size is accepted; the refused-files test shows size zero
    // failing when there is one lightmap.
    none.lightmapsize = -3;
    SceneFile file;
    EXPECT_TRUE(Parse(file, none.Bytes()));
    EXPECT_TRUE(file.lightmaps.empty());
}

TEST(SceneFileTest, ClassDataAndChildrenInFileOrder)
{
    SceneFileFixture scene;
    scene.version = 8;
    SceneRecord emitter = scene.Record(14, 1, "smoke");
    emitter.emitter->acceleration[0] = 1;
    emitter.emitter->acceleration[1] = 2;
    emitter.emitter->acceleration[2] = 3;
    emitter.emitter->colors[1][0] = 0.25f;
    emitter.emitter->alphapoints.push_back({0.5f, 0.75f});
    emitter.emitter->cycles = 4;
    // A box brush gets six faces, all with the given material, which the checks below rely on.
    SceneRecord brush = scene.Box(2, "box", 2, "Materials/wall.mat");
    brush.faces[3].lightmap = 1;
    SceneRecord camera = scene.Record(3, 3, "eye");
    camera.fov = 70;
    camera.range[1] = 5000;
    SceneRecord model = scene.Record(2, 4, "barrel");
    model.modelpath = scene.Intern("Models/barrel.mdl");
    model.limb = 0;
    SceneRecord attractor = scene.Record(15, 5, "pull");
    attractor.force = 2;
    attractor.alphamode = 1;
    emitter.children = {brush, camera};
    // Top-level order is emitter, model, hinge, attractor, and the emitter holds brush then
    // camera; the parse must keep both orders.
    scene.records = {emitter, model, scene.Record(17, 6, "hinge"), attractor};
    SceneFile file;
    ASSERT_TRUE(Parse(file, scene.Bytes())) << file.error;
    ASSERT_EQ(file.records.size(), 4u);
    const SceneRecord& e = file.records[0];
    EXPECT_EQ(e.emitter->acceleration[0], 1);
    EXPECT_EQ(e.emitter->acceleration[2], 3);
    EXPECT_EQ(e.emitter->colors[1][0], 0.25f);
    ASSERT_EQ(e.emitter->alphapoints.size(), 1u);
    EXPECT_EQ(e.emitter->alphapoints[0][1], 0.75f);
    EXPECT_EQ(e.emitter->cycles, 4);
    ASSERT_EQ(e.children.size(), 2u);
    EXPECT_EQ(e.children[0].faces.size(), 6u);
    EXPECT_EQ(e.children[0].faces[3].lightmap, 1);
    EXPECT_EQ(file.String(e.children[0].faces[0].material), "Materials/wall.mat");
    EXPECT_EQ(e.children[1].fov, 70);
    EXPECT_EQ(e.children[1].range[1], 5000);
    EXPECT_EQ(file.String(file.records[1].modelpath), "Models/barrel.mdl");
    EXPECT_EQ(file.records[2].classid, 17);
    EXPECT_EQ(file.records[3].force, 2);
    EXPECT_EQ(file.records[3].alphamode, 1);
}

TEST(SceneFileTest, UnknownClassesAreSkippedBySizeOrEndTheTable)
{
    for (const int version : {9, 10})
    {
        SceneFileFixture scene;
        scene.version = version;
        SceneRecord odd = scene.Record(99, 1, "odd");
        odd.children = {scene.Record(1, 2, "child"), scene.Record(1, 3, "child2")};
        scene.records = {scene.Record(1, 4, "before"), odd, scene.Record(1, 5, "after")};
        SceneFile file;
        ASSERT_TRUE(Parse(file, scene.Bytes()));
        if (version == 10)
        {
            // Version 10 skips the unknown record and its children by the record's size, keeps it,
            // and warns nothing.
            EXPECT_TRUE(file.warning.empty());
            ASSERT_EQ(file.records.size(), 3u);
            EXPECT_EQ(file.records[1].children.size(), 2u);
            EXPECT_EQ(file.records[2].objectid, 5);
        }
        else
        {
            // Version 9 cannot skip, so it keeps what came before, warns once and stops reading
            // the table.
            EXPECT_EQ(file.warning, "Warning: Unknown map object class 99; the rest of the file is not read.");
            ASSERT_EQ(file.records.size(), 2u);
            EXPECT_EQ(file.records[0].objectid, 4);
        }
    }
}

TEST(SceneFileTest, RefusedFilesGiveOneLine)
{
    SceneFileFixture scene;
    scene.lightmapsize = 4;
    scene.lightmapcount = 1;
    SceneRecord box = scene.Box(1, "box", 1);
    scene.records = {box};
    const std::string good = scene.Bytes();
    // The object table starts with the record count, and the first record's size sits 4 bytes
    // later.
    const int objects = scene.ObjectTableOffset();
    const int lightmaps = scene.LightmapTableOffset();
    const std::string damaged = "Error: Map file is damaged.";
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string error;
    };
    // Copies the good bytes and overwrites one int, so each case differs from a valid file in one
    // place.
    auto patched = [&](const size_t offset, const int value) {
        std::string bytes = good;
        SceneFileFixture::Patch(bytes, offset, value);
        return bytes;
    };
    // Each refused file must produce exactly this single error string, whether the fault is in the
    // identifier, the version, the offsets, the counts or the sizes.
    const Case cases[] = {
        {"empty", "", "Error: Map file identifier not found."},
        {"short identifier", "SCE", "Error: Map file identifier not found."},
        {"wrong identifier", "SCEX" + good.substr(4), "Error: Map file identifier not found."},
        {"no version", "SCEN", damaged},
        {"version 6", patched(4, 6), "Error: Map file version 6 not supported."},
        {"version 11", patched(4, 11), "Error: Map file version 11 not supported."},
        {"short header", good.substr(0, 14), damaged},
        {"string table outside", patched(8, static_cast<int>(good.size()) + 1), damaged},
        {"negative offset", patched(12, -4), damaged},
        {"string count negative", patched(20, -1), damaged},
        {"string count past the end", patched(20, 1 << 30), damaged},
        {"lightmap count negative", patched(static_cast<size_t>(lightmaps) + 4, -1), damaged},
        {"lightmap size zero", patched(static_cast<size_t>(lightmaps), 0), damaged},
        {"lightmap size huge", patched(static_cast<size_t>(lightmaps), 1 << 30), damaged},
        {"lightmap levels past the end", patched(static_cast<size_t>(lightmaps) + 4, 1000), damaged},
        {"object count huge", patched(static_cast<size_t>(objects), 1 << 28), damaged},
        {"record size negative", patched(static_cast<size_t>(objects) + 4, -8), damaged},
        {"record size past the file", patched(static_cast<size_t>(objects) + 4, 1 << 30), damaged},
        {"record size short of its fields", patched(static_cast<size_t>(objects) + 4, 12), damaged},
        {"cut in a record", good.substr(0, good.size() - 30), damaged},
    };
    for (const Case& c : cases)
    {
        SceneFile file;
        EXPECT_FALSE(Parse(file, c.bytes)) << c.what;
        EXPECT_EQ(file.error, c.error) << c.what;
    }
    SceneFile file;
    // The unpatched file parses, so each case above fails only because of its own change.
    EXPECT_TRUE(Parse(file, good)) << file.error;
}

TEST(SceneFileTest, BrushCornersAndNestingStayInBounds)
{
    SceneFileFixture scene;
    SceneRecord box = scene.Box(1, "box", 1);
    // A corner index of 8 points past the box's corners, so the whole file is refused.
    box.faces[2].corners[1].index = 8;
    scene.records = {box};
    SceneFile file;
    EXPECT_FALSE(Parse(file, scene.Bytes()));

    // A chain of single children: the deepest allowed nesting parses, one more does not.
    for (const int depth : {SceneFile::MaxDepth, SceneFile::MaxDepth + 1})
    {
        SceneFileFixture deep;
        // Built from the leaf upward: object ids run from 1 at the top to depth at the leaf, one
        // record per level.
        SceneRecord chain = deep.Record(1, depth, "leaf");
        for (int i = depth - 1; i > 0; --i)
        {
            SceneRecord parent = deep.Record(1, i, "");
            parent.children.push_back(std::move(chain));
            chain = std::move(parent);
        }
        deep.records.push_back(std::move(chain));
        SceneFile nested;
        // Exactly MaxDepth levels parse; one more is refused rather than read further.
        EXPECT_EQ(Parse(nested, deep.Bytes()), depth == SceneFile::MaxDepth) << depth;
    }
}
