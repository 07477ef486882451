/*
 * Tests Prefab::Load on prefab files written by the fixture. It covers a shared PrefabBase cached
 * by real path and reference counted by its instances, which is deleted with the last of them, and
 * unmanaged loads that cache nothing. It also covers failures that log and leave the current world
 * as it was, scripts that release entities while they are being read, and maps that place prefab
 * instances and their parts. SetUp writes a crate prefab whose scripted root holds a lid, a wood
 * box brush and a barrel model, and the Loaded callback records each entity a map load hands out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Entities/Brush.h"
#include "Entities/Model.h"
#include "Fixtures/ModelFileFixture.h"
#include "Fixtures/SceneFileFixture.h"
#include "Fixtures/ScriptedSceneFixture.h"
#include "Foundation/FileSystem.h"
#include "Foundation/String.h"
#include "Geometry/Face.h"
#include "Graphics/GraphicsDriver.h"
#include "Scene/Map.h"
#include "Scene/Prefab.h"
#include "Scene/PrefabBase.h"

using namespace Veltrane;
using VeltraneFixtures::SceneFileFixture;

namespace
{
    // Filled in order by Loaded during Map::Load; shared by all tests, so SetUp empties it first.
    std::vector<Entity*> loaded;
    void Loaded(Entity* entity, Object*) { loaded.push_back(entity); }

    class PrefabTest : public VeltraneTest::ScriptedSceneTest
    {
    protected:
        void SetUp() override
        {
            ScriptedSceneTest::SetUp();
            loaded.clear();
            // Start appends the instance's tag and a semicolon to the global started, so counting
            // semicolons counts Start calls.
            game.Write("Scripts/Tag.lua", "Script.tag = '' --string\n"
                                          "function Script:Start() started = (started or '') .. self.tag .. ';' end\n");
            game.Write("Materials/wood.mat", "");
            SceneFileFixture crate;
            SceneRecord root = crate.Record(1, 1, "crate");
            SceneScript script;
            script.path = crate.Intern("Scripts/Tag.lua");
            // The stored tag value is "crate", which each instance's Start appends to started.
            script.properties.push_back({crate.Intern("tag"), 0, crate.Intern("crate")});
            root.scripts.push_back(script);
            SceneRecord barrel = crate.Record(2, 4, "barrel");
            barrel.modelpath = crate.Intern("Models/quad.mdl");
            // The barrel's model file is a root chunk holding one quad, which the first test
            // expects to become exactly one surface.
            game.Write("Models/quad.mdl", VeltraneFixtures::ModelChunk::Root({VeltraneFixtures::ModelChunk::Quad()}).Bytes());
            // Child order matters: lid is child 0, which the first test reads from the prototype
            // root.
            root.children = {crate.Record(1, 2, "lid"), crate.Box(3, "plank", 1, "Materials/wood.mat"), barrel};
            crate.records = {root};
            game.Write("Prefabs/crate.pfb", crate.Bytes());
        }

        // Log lines and cache keys use the resolved path, so every expected string goes through
        // RealPath.
        static std::string Real(const std::string& path) { return FileSystem::RealPath(path); }

        // A prefab of one pivot with the script.
        void WriteScripted(const std::string& path, const std::string& name, const std::string& script)
        {
            SceneFileFixture prefab;
            SceneRecord root = prefab.Record(1, 1, name);
            SceneScript attached;
            attached.path = prefab.Intern(script);
            root.scripts.push_back(attached);
            prefab.records = {root};
            game.Write(path, prefab.Bytes());
        }

        // Counts exact matches only; a line with extra text does not count.
        size_t Count(const std::vector<std::string>& lines, const std::string& line)
        {
            return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
        }
    };
}

TEST_F(PrefabTest, InstancesShareOneBaseAndItsFileIsReadOnce)
{
    log.Take();
    Entity* const a = Prefab::Load("Prefabs/crate.pfb", Map::LoadScripts);
    // A differently cased, dotted path resolves to the same real file, so this load must come from
    // the cache and add no second "Loading prefab" line.
    Entity* const b = Prefab::Load("prefabs/../Prefabs/crate.pfb", Map::LoadScripts);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const auto lines = log.Take();
    EXPECT_EQ(Count(lines, "Loading prefab \"" + Real("Prefabs/crate.pfb") + "\"..."), 1u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->prefabbase, b->prefabbase);
    PrefabBase* const base = a->prefabbase;
    // One reference per live instance; the prototype itself adds none here.
    EXPECT_EQ(base->GetRefCount(), 2);
    // The prototype belongs to no world and never hears "Start"; each instance does, with
    // the value the file stored.
    EXPECT_EQ(base->root->world, nullptr);
    EXPECT_EQ(base->root->GetChild(0)->world, nullptr);
    EXPECT_TRUE(base->root->isprefab);
    EXPECT_EQ(a->world, world);
    EXPECT_EQ(World::GetCurrent(), world);
    // Two instances ran Start with the stored tag, one each; the prototype adds nothing.
    EXPECT_EQ(Global("started"), "crate;crate;");
    EXPECT_EQ(a->GetKeyValue("name"), "crate");
    // Each instance gets its own script component rather than the prototype's.
    EXPECT_NE(a->GetComponent("tag"), b->GetComponent("tag"));
    auto* const plank = dynamic_cast<Brush*>(a->FindChild("plank"));
    auto* const other = dynamic_cast<Brush*>(b->FindChild("plank"));
    ASSERT_NE(plank, nullptr);
    ASSERT_NE(other, nullptr);
    // Brushes are copied with their own hull, while the face material stays one shared object.
    EXPECT_NE(plank->hull, other->hull);
    EXPECT_NE(plank->GetFace(0)->GetMaterial(), nullptr);
    EXPECT_EQ(plank->GetFace(0)->GetMaterial(), other->GetFace(0)->GetMaterial());
    auto* const barrel = dynamic_cast<Model*>(a->FindChild("barrel"));
    auto* const twin = dynamic_cast<Model*>(b->FindChild("barrel"));
    ASSERT_NE(barrel, nullptr);
    ASSERT_NE(twin, nullptr);
    ASSERT_EQ(barrel->CountSurfaces(), 1);
    // Model surfaces are shared between instances, not copied.
    EXPECT_EQ(barrel->GetSurface(0), twin->GetSurface(0));

    // The last instance takes the base with it; the next load reads the file again.
    a->Release();
    // Releasing one of two instances leaves the base alive and logs nothing.
    EXPECT_EQ(log.Take().size(), 0u);
    b->Release();
    EXPECT_EQ(log.Take().at(0), "Deleting prefab \"" + Real("Prefabs/crate.pfb") + "\"");
    // With the base gone, even a load with no flags must read the file again.
    Entity* const c = Prefab::Load("Prefabs/crate.pfb", 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Count(log.Take(), "Loading prefab \"" + Real("Prefabs/crate.pfb") + "\"..."), 1u);
    c->Release();
}

TEST_F(PrefabTest, UnmanagedLoadsReadAgainAndCacheNothing)
{
    // Unmanaged loads build a separate base each time and register nothing with the graphics
    // driver.
    Entity* const a = Prefab::Load("Prefabs/crate.pfb", Asset::Unmanaged);
    Entity* const b = Prefab::Load("Prefabs/crate.pfb", Asset::Unmanaged);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->prefabbase, b->prefabbase);
    // The cache key is the lowercased real path, so a missing entry here means nothing was stored.
    EXPECT_EQ(GraphicsDriver::GetCurrent()->FindAsset(String::Lower(Real("Prefabs/crate.pfb"))), nullptr);
    a->Release();
    b->Release();
}

TEST_F(PrefabTest, FailuresRestoreTheWorldAndCacheNothing)
{
    // Only the identifier, with nothing after it, which the parser reports as a damaged map file.
    game.Write("Prefabs/broken.pfb", "SCEN");
    // A valid file with no records: the parser logs no error of its own, but the load still fails.
    game.Write("Prefabs/empty.pfb", SceneFileFixture().Bytes());
    SceneFileFixture ear;
    ear.records = {ear.Record(7, 1, "ear")};
    game.Write("Prefabs/ear.pfb", ear.Bytes());
    struct Case
    {
        const char* path;
        int flags;
        std::vector<std::string> before;
    };
    // Each case lists the lines logged between "Loading prefab" and the final failure line;
    // CreateNew does not turn a missing file into a success.
    const Case cases[] = {
        {"Prefabs/missing.pfb", Asset::CreateNew, {"Error: Failed to read file \"" + Real("Prefabs/missing.pfb") + "\"."}},
        {"Prefabs/broken.pfb", 0, {"Error: Map file is damaged."}},
        {"Prefabs/empty.pfb", 0, {}},
    };
    for (const Case& c : cases)
    {
        log.Take();
        EXPECT_EQ(Prefab::Load(c.path, c.flags), nullptr) << c.path;
        std::vector<std::string> expected = {"Loading prefab \"" + Real(c.path) + "\"..."};
        expected.insert(expected.end(), c.before.begin(), c.before.end());
        expected.push_back("Error: Failed to load prefab \"" + Real(c.path) + "\".");
        EXPECT_EQ(log.Take(), expected) << c.path;
        // Whatever the failure, the world that was current before the load is current again.
        EXPECT_EQ(World::GetCurrent(), world);
        EXPECT_EQ(GraphicsDriver::GetCurrent()->FindAsset(String::Lower(Real(c.path))), nullptr);
    }
    // A root that cannot be instanced gives nothing, and its base goes.
    log.Take();
    // Only the last line is checked, since what is logged before it depends on the record's class.
    EXPECT_EQ(Prefab::Load("Prefabs/ear.pfb", 0), nullptr);
    const auto lines = log.Take();
    EXPECT_EQ(lines.back(), "Error: Failed to load prefab \"" + Real("Prefabs/ear.pfb") + "\".");
    EXPECT_EQ(GraphicsDriver::GetCurrent()->FindAsset(String::Lower(Real("Prefabs/ear.pfb"))), nullptr);
}

// A prefab's scripts run while it is loaded: an instance's Start that releases its root
// leaves the load nothing to give, and a class whose first load releases the scene entity
// the prefab was to go under leaves the instance on its own and the rest of that entity's
// records unread.
TEST_F(PrefabTest, ScriptsThatReleaseWhatIsBeingReadLeaveNothingDangling)
{
    game.Write("Scripts/Leave.lua", "function Script:Start() leaveroot(self) end\n");
    // The lambda has no captures, so it converts to the plain function pointer that lua_register
    // takes.
    lua_register(Interpreter::L, "leaveroot", [](lua_State* L) {
        lua_getfield(L, 1, "entity");
        // Without the programming interface an entity reaches scripts as its bare pointer.
        static_cast<Entity*>(lua_touserdata(L, -1))->Release();
        return 0;
    });
    WriteScripted("Prefabs/leaving.pfb", "leaving", "Scripts/Leave.lua");
    log.Take();
    // Start released the root during the load, so there is no instance to return.
    EXPECT_EQ(Prefab::Load("Prefabs/leaving.pfb", Map::LoadScripts), nullptr);
    // The last log line shows the script was torn down along with the released root.
    EXPECT_EQ(log.Take().back(), "Deleting script \"" + String::Lower(Real("Scripts/Leave.lua")) + "\"");

    game.Write("Scripts/Grab.lua", "dropholder()\n");
    // No world is current while a prefab is read; the scene's is reached as a script
    // would reach it, through a handle of its own.
    static World* loading;
    loading = world;
    lua_register(Interpreter::L, "dropholder", [](lua_State*) {
        for (Entity* const entity : loading->entities.items)
            if (entity->GetKeyValue("name") == "holder") entity->Release();
        return 0;
    });
    WriteScripted("Prefabs/grab.pfb", "grabbing", "Scripts/Grab.lua");
    SceneFileFixture scene;
    SceneRecord holder = scene.Record(1, 1, "holder");
    SceneRecord instance = scene.Record(1, 2, "instance");
    instance.prefab = true;
    instance.prefabpath = scene.Intern("Prefabs/grab.pfb");
    holder.children = {instance, scene.Record(1, 3, "after")};
    scene.records = {holder};
    game.Write("scene.map", scene.Bytes());
    // The map load still reports success even though its holder entity was released midway.
    ASSERT_TRUE(Map::Load("scene.map", &Loaded, nullptr, Map::LoadScripts));
    std::vector<std::string> names;
    for (Entity* const entity : world->entities.items) names.push_back(entity->GetKeyValue("name"));
    // Only the prefab's root survives, under its own name; holder, the instance record's name and
    // the unread "after" sibling are all absent.
    EXPECT_EQ(names, std::vector<std::string>{"grabbing"});
}

TEST_F(PrefabTest, ScenesPlacePrefabsAndTheirParts)
{
    SceneFileFixture scene;
    const int path = scene.Intern("Prefabs/crate.pfb");
    for (int i = 0; i < 3; ++i)
    {
        // The instance record's name is ignored; the test later expects the placed entity to carry
        // the prefab root's name, "crate".
        SceneRecord instance = scene.Record(1, 10 + i, "ignored");
        instance.prefab = true;
        instance.prefabpath = path;
        // Each instance sits at x equal to its index, so loaded[3], the second instance, reads 1.
        instance.position[0] = static_cast<float>(i);
        // Parts are matched in order to the instance's own prefab children; a part
        // record carries its own children.
        SceneRecord part = scene.Record(1, 20 + i, "");
        part.prefab = true;
        part.children.push_back(scene.Record(6, 30 + i, "lamp"));
        instance.children.push_back(part);
        scene.records.push_back(instance);
    }
    // A prefab naming itself fails like an unreadable one.
    SceneFileFixture loop;
    SceneRecord self = loop.Record(1, 1, "self");
    SceneRecord inner = loop.Record(1, 2, "");
    inner.prefab = true;
    inner.prefabpath = loop.Intern("Prefabs/loop.pfb");
    self.children.push_back(inner);
    loop.records = {self};
    game.Write("Prefabs/loop.pfb", loop.Bytes());
    SceneRecord looped = scene.Record(1, 40, "");
    looped.prefab = true;
    looped.prefabpath = scene.Intern("Prefabs/loop.pfb");
    scene.records.push_back(looped);
    game.Write("scene.map", scene.Bytes());
    log.Take();
    Run("started = nil");
    // Three instances of one file plus a self-referencing prefab; the map load must succeed
    // despite the failed inner load.
    ASSERT_TRUE(Map::Load("scene.map", &Loaded, nullptr, Map::LoadScripts));
    const auto lines = log.Take();
    // Three instances of crate cause only one file read.
    EXPECT_EQ(Count(lines, "Loading prefab \"" + Real("Prefabs/crate.pfb") + "\"..."), 1u);
    EXPECT_EQ(Count(lines, "Error: Failed to load prefab \"" + Real("Prefabs/loop.pfb") + "\"."), 1u);
    // The prototype's "Start" waits for a pass that never comes; each instance's runs
    // once with the scene's.
    const std::string started = Global("started");
    EXPECT_EQ(std::count(started.begin(), started.end(), ';'), 3);
    // Instances, their parts, the parts' children, the looped prefab's instance.
    ASSERT_EQ(loaded.size(), 10u);
    Entity* const first = loaded[0];
    EXPECT_EQ(first->GetKeyValue("name"), "crate");
    EXPECT_EQ(first->prefabpath, "Prefabs/crate.pfb");
    EXPECT_EQ(loaded[1]->GetParent(), first);
    EXPECT_TRUE(loaded[1]->isprefab);
    EXPECT_EQ(loaded[2]->GetKeyValue("name"), "lamp");
    EXPECT_EQ(loaded[2]->GetParent(), loaded[1]);
    EXPECT_EQ(loaded[3]->GetPosition().x, 1);
    EXPECT_EQ(loaded[9]->GetKeyValue("name"), "self");
    // The self-reference failed, so the looped instance keeps no child.
    EXPECT_EQ(loaded[9]->CountChildren(), 0);
    // Indices 0, 3, 6 and 9 are the four top-level instances; releasing them is enough to free
    // their parts.
    for (size_t i = 0; i < loaded.size(); i += 3) loaded[i]->Release();
}
