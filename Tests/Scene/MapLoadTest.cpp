/*
 * Tests Map::Load by building scene files in memory with SceneFileFixture, writing them to the
 * game folder and checking the entities the load hands to its callback, the log and the Lua
 * globals that scripts set. The MapLoadTest fixture writes a Lua class, Node, whose Start appends
 * to the globals started and described and whose Take appends to taken, so the order and the
 * values of script calls can be read back as strings. The file-scope vector seen collects callback
 * entities. SetUp clears it, and the tests release the entities they were handed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Components/Component.h"
#include "Entities/Brush.h"
#include "Entities/Camera.h"
#include "Entities/Model.h"
#include "Entities/Pivot.h"
#include "Fixtures/ModelFileFixture.h"
#include "Fixtures/SceneFileFixture.h"
#include "Fixtures/ScriptedSceneFixture.h"
#include "Fixtures/ShapeFileFixture.h"
#include "Foundation/FileSystem.h"
#include "Foundation/ToInteger.h"
#include "Geometry/Face.h"
#include "Graphics/Texture.h"
#include "Particles/Attractor.h"
#include "Particles/Emitter.h"
#include "Physics/Shape.h"
#include "Scene/Map.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using VeltraneFixtures::SceneFileFixture;

namespace
{
    // Each trailing "--type" comment declares how a map property for that field is converted, and
    // untyped has none. Start appends the tag, the three scalars, whether offset and target are
    // set, and untyped. Take applies tostring to every argument, so a nil argument shows as "nil"
    // and a gap in the list is kept.
    const char* const NodeClass = R"lua(
Script.tag = "" --string
Script.speed = 0 --float
Script.count = 0 --int
Script.on = false --bool
Script.offset = nil --vec3
Script.target = nil --entity
Script.untyped = 5
function Script:Start()
  started = (started or "") .. self.tag .. ";"
  described = (described or "") .. self.tag .. " " .. self.speed .. " " .. self.count .. " " .. tostring(self.on) ..
    " " .. tostring(self.offset ~= nil) .. " " .. tostring(self.target ~= nil) .. " " .. self.untyped .. "|"
end
function Script:Tag() return self.tag end
function Script:Take(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  taken = (taken or "") .. self.tag .. "(" .. table.concat(parts, ",") .. ")"
end
)lua";

    // File-scope so that capture-less lambdas, which must convert to a plain callback pointer, can
    // still record what the load hands them.
    std::vector<Entity*> seen;

    // Walks the current world's entities and frees the first one whose "name" key matches.
    // Returning right away means at most one entity is freed and the list is not walked further
    // after Free.
    void FreeNamed(const std::string& name)
    {
        for (Entity* const entity : World::GetCurrent()->entities.items)
        {
            if (entity->GetKeyValue("name") == name) return entity->Free();
        }
    }

    // Lua binding for FreeNamed: it reads the name from the first argument and pushes no results.
    int FreeNamedFromLua(lua_State* L)
    {
        FreeNamed(lua_tostring(L, 1));
        return 0;
    }

    // The default load callback; the second argument is ignored.
    void Seen(Entity* entity, Object*) { seen.push_back(entity); }

    class MapLoadTest : public VeltraneTest::ScriptedSceneTest
    {
    protected:
        // Holds the records and the interned string table. Bytes serializes them, so tests edit
        // the fields and then call Load.
        SceneFileFixture scene;

        // Node.lua must exist before any load whose records point at it. seen outlives each test,
        // so it is emptied here.
        void SetUp() override
        {
            ScriptedSceneTest::SetUp();
            game.Write("Scripts/Node.lua", NodeClass);
            seen.clear();
        }

        // Properties are {name index, kind, value}: kind 0 stores a string-table index and kind 1
        // a plain int. The tag name is interned with surrounding spaces, yet the tests read
        // self.tag as the given tag, so they rely on the loader matching it without them.
        SceneScript Node(const std::string& tag, const std::vector<SceneProperty>& more = {})
        {
            SceneScript script;
            script.path = scene.Intern("Scripts/Node.lua");
            script.properties.push_back({scene.Intern(" tag "), 0, scene.Intern(tag)});
            script.properties.insert(script.properties.end(), more.begin(), more.end());
            return script;
        }

        // Taking the log first drops older lines, so a test's next Take returns only what this
        // load wrote.
        bool Load(const int flags = Map::LoadScripts, Map::Callback callback = &Seen)
        {
            game.Write("scene.map", scene.Bytes());
            log.Take();
            return Map::Load("scene.map", callback, nullptr, flags);
        }

        size_t Entities() const { return world->entities.Size(); }
    };
}

// Versions 4, 8, 9 and 10 check which record fields each format reads. The fixture is rebuilt on
// every pass so no record or string carries over.
TEST_F(MapLoadTest, RecordsBecomeEntitiesWithTheirSettings)
{
    for (const int version : {4, 8, 9, 10})
    {
        scene = SceneFileFixture();
        scene.version = version;
        SceneRecord parent = scene.Record(1, 1, "parent");
        parent.position[0] = 5;
        parent.group = 7;
        parent.mass = 2;
        parent.hidden = 1;
        parent.colors[0][1] = 0.25f;
        parent.characterangle = 30;
        parent.navigation = 1;
        // Three class-6 children with ids 10 to 12 and the names kid0 to kid2.
        for (int i = 0; i < 3; ++i) parent.children.push_back(scene.Record(6, 10 + i, "kid" + std::to_string(i)));
        SceneRecord camera = scene.Record(3, 2, "eye");
        camera.fov = 60;
        camera.range[0] = 0.1f;
        camera.range[1] = 5000;
        // The parent, its three kids and the camera reach the callback, which makes five. Neither
        // the class-17 record nor the class-99 record does.
        scene.records = {parent, camera, scene.Record(17, 3, "joint"), scene.Record(99, 4, "unknown")};
        scene.trailing = 5;
        ASSERT_TRUE(Load(0));
        const auto lines = log.Take();
        ASSERT_EQ(seen.size(), 5u) << version;
        Entity* const loaded = seen[0];
        EXPECT_EQ(loaded->GetKeyValue("name"), "parent");
        EXPECT_EQ(loaded->GetPosition().x, 5);
        EXPECT_TRUE(loaded->Hidden());
        EXPECT_EQ(loaded->GetColor(0).y, 0.25f);
        // Groups are read only from version 9 on, and the character angle only from version 8 on.
        EXPECT_EQ(loaded->group, version >= 9 ? 7 : 0) << version;
        EXPECT_EQ(loaded->GetCharacterControllerAngle(), version >= 8 ? 30 : 0) << version;
        EXPECT_TRUE(loaded->GetNavigationMode());
        // seen[1] is kid0, handed right after its parent. Its navigation stays off, so the
        // parent's setting is not passed down.
        EXPECT_FALSE(seen[1]->GetNavigationMode());
        ASSERT_EQ(loaded->CountChildren(), 3);
        // Kids are kept newest first: read as 0, 1, 2 they stand as 2, 1, 0.
        EXPECT_EQ(loaded->kids.front()->GetKeyValue("name"), "kid2");
        EXPECT_EQ(loaded->kids.back()->GetKeyValue("name"), "kid0");
        EXPECT_EQ(seen[1]->GetKeyValue("name"), "kid0");
        auto* const eye = dynamic_cast<Camera*>(seen[4]);
        ASSERT_NE(eye, nullptr);
        EXPECT_EQ(eye->GetRange().x, 0.5f);
        EXPECT_EQ(eye->GetRange().y, 100);
        // Version 10 logs one line. Older versions log a second line, the warning that stops the
        // read at class 99.
        EXPECT_EQ(lines.size(), version == 10 ? 1u : 2u) << version;
        if (version < 10)
        {
            EXPECT_EQ(lines.back(), "Warning: Unknown map object class 99; the rest of the file is not read.");
        }
        // Only the two roots are released; the kids are reached through their parent.
        for (Entity* const entity : {seen[0], seen[4]}) entity->Release();
        seen.clear();
    }
}

TEST_F(MapLoadTest, PropertiesAreConvertedByTheirDeclaredTypes)
{
    SceneRecord a = scene.Record(1, 1, "a");
    // Traced: "2.5" becomes 2.5 and "1" becomes true. The int 7 for count is read as 0. Target 2
    // is b's id, so it resolves to an entity, and untyped keeps its default of 5.
    a.scripts.push_back(Node("a", {{scene.Intern("speed"), 0, scene.Intern("2.5")},
                                   {scene.Intern("count"), 1, 7},
                                   {scene.Intern("on"), 0, scene.Intern("1")},
                                   {scene.Intern("target"), 1, 2},
                                   {scene.Intern("untyped"), 1, 9}}));
    SceneRecord b = scene.Record(1, 2, "b");
    // Target 77 names no record and speed is stored as an int, so b's described entry shows false
    // and 0.
    b.scripts.push_back(Node("b", {{scene.Intern("target"), 1, 77}, {scene.Intern("speed"), 1, 4}}));
    scene.records = {a, b};
    ASSERT_TRUE(Load());
    ASSERT_EQ(seen.size(), 2u);
    // An id that names nothing, and an int or a float stored as an int, leave nothing
    // useful: only an entity reads the stored int. Vectors, which the script owns, are
    // tested from Lua, whose collector takes them.
    EXPECT_EQ(Global("described"), "a 2.5 0 true false true 5|b 0 0 false false false 5|");
    // Start runs in record order, a before b.
    EXPECT_EQ(Global("started"), "a;b;");
    for (Entity* const entity : seen) entity->Release();
}

TEST_F(MapLoadTest, ConnectionsJoinScriptsOfLoadedEntities)
{
    // Version 3 files carry no connections, so calling the output later changes nothing and taken
    // stays nil.
    for (const int version : {3, 10})
    {
        scene = SceneFileFixture();
        scene.version = version;
        SceneRecord a = scene.Record(1, 1, "a");
        a.scripts.push_back(Node("a"));
        // Connection fields are {source script, output, target id, target script, function,
        // arguments}. Each argument is {entity id, script, function} and supplies that entity's
        // function result.
        const int node = scene.Intern("Scripts/Node.lua");
        // An argument gap stays nil; a connection to a missing entity adds nothing but its
        // fields are still consumed.
        a.connections.push_back({node, scene.Intern("open"), 2, node, scene.Intern("Take"),
                                 {{2, node, scene.Intern("Tag")}, {55, node, scene.Intern("Tag")}, {1, node, scene.Intern("Tag")}}});
        a.connections.push_back({node, scene.Intern("open"), 99, node, scene.Intern("Take"), {{1, node, scene.Intern("tag")}}});
        SceneRecord b = scene.Record(1, 2, "b");
        b.scripts.push_back(Node("b"));
        scene.records = {a, b};
        // The Lua state persists across passes, so the globals from the previous version are
        // cleared.
        Run("taken = nil started = nil");
        ASSERT_TRUE(Load());
        ASSERT_EQ(seen.size(), 2u);
        // Fires a's "open" output. Traced for version 10: Take on b gets b:Tag()="b", nil for id
        // 55, and a:Tag()="a", giving "b(b,nil,a)". The connection aimed at id 99 adds nothing.
        seen[0]->GetComponent("node")->CallOutputs("open");
        EXPECT_EQ(Global("taken"), version == 3 ? "nil" : "b(b,nil,a)") << version;
        for (Entity* const entity : seen) entity->Release();
        seen.clear();
    }
}

TEST_F(MapLoadTest, StartRunsBeforeTheCallbackUnlessDeferred)
{
    SceneRecord a = scene.Record(1, 1, "a");
    a.scripts.push_back(Node("a"));
    scene.records = {a, scene.Record(1, 2, "b")};
    // Each case pairs the flags with the value started should have, both at the last callback and
    // after the load.
    const std::vector<std::pair<int, std::string>> cases = {
        {Map::LoadScripts, "a;"}, {Map::LoadScripts | Map::DeferStartScriptFunction, "nil"}, {0, "nil"}};
    for (const auto& c : cases)
    {
        Run("started = nil");
        // The callback copies started into atcallback every time it is handed an entity, so the
        // final value is what the last callback saw.
        ASSERT_TRUE(Load(c.first, [](Entity* entity, Object*) {
            seen.push_back(entity);
            std::string text = "atcallback = tostring(started)";
            Interpreter::ExecuteString(text);
        }));
        EXPECT_EQ(Global("started"), c.second) << c.first;
        EXPECT_EQ(Global("atcallback"), c.second) << c.first;
        ASSERT_EQ(seen.size(), 2u);
        // Scripts become components only when LoadScripts is set; a holds one script.
        EXPECT_EQ(seen[0]->components.size(), c.first & Map::LoadScripts ? 1u : 0u);
        for (Entity* const entity : seen) entity->Release();
        seen.clear();
    }
}

TEST_F(MapLoadTest, ScriptsThatFreeLoadedEntitiesAreSafe)
{
    // The first entity's "Start" frees the second, whose own "Start" and callback then
    // never come.
    game.Write("Scripts/Killer.lua", "function Script:Start() free('b') end\n");
    // Gives scripts a free(name) that goes through FreeNamed.
    lua_register(Interpreter::L, "free", &FreeNamedFromLua);
    SceneRecord a = scene.Record(1, 1, "a");
    SceneScript script;
    script.path = scene.Intern("Scripts/Killer.lua");
    a.scripts.push_back(script);
    SceneRecord b = scene.Record(1, 2, "b");
    b.scripts.push_back(Node("b"));
    scene.records = {a, b, scene.Record(1, 3, "c"), scene.Record(1, 4, "d")};
    Run("started = nil");
    // The callback frees the last entity when it is handed the one before.
    ASSERT_TRUE(Load(Map::LoadScripts, [](Entity* entity, Object*) {
        seen.push_back(entity);
        // Freeing d here means it never reaches the callback.
        if (entity->GetKeyValue("name") == "c") FreeNamed("d");
    }));
    // b held the only Node script, and its Start never ran, so started stays nil.
    EXPECT_EQ(Global("started"), "nil");
    // Only a and c are handed back.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1]->GetKeyValue("name"), "c");
    for (Entity* const entity : seen) entity->Release();
}

TEST_F(MapLoadTest, ACallbackThatReleasesTheWorldEndsTheLoad)
{
    // The first brush merges into a model before the callback releases the world; the
    // last would merge into the same model. The world stays until the load is over, and
    // the load merges and calls nothing more.
    SceneRecord last = scene.Box(3, "last", 1);
    last.position[0] = 4;
    scene.records = {scene.Box(1, "first", 1), scene.Record(1, 2, "pivot"), last, scene.Record(1, 4, "after")};
    // Static so the capture-less callback can reach the world it releases.
    static World* ending;
    ending = world;
    // The fixture no longer points at the world that the callback releases.
    world = nullptr;
    ASSERT_TRUE(Load(Map::LoadScripts, [](Entity* entity, Object*) {
        seen.push_back(entity);
        EXPECT_EQ(ending->Release(), 0);
        EXPECT_EQ(World::GetCurrent(), nullptr);
    }));
    // The first brush merges and is not handed. Only the pivot reaches the callback before the
    // world is released, and nothing after it is handed.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(World::GetCurrent(), nullptr);
}

// What a load makes goes to its world, whatever a script makes current meanwhile; what a
// load makes with no world current is released with the load. Either way nothing leaks.
TEST_F(MapLoadTest, LoadsThatMeetNoWorldLeaveNothingBehind)
{
    game.Write("Scripts/Lost.lua", "function Script:Start() noworld() end\n");
    // Start of Lost.lua clears the current world partway through the load.
    lua_register(Interpreter::L, "noworld", [](lua_State*) {
        World::SetCurrent(nullptr);
        return 0;
    });
    lua_register(Interpreter::L, "loadscene", [](lua_State* L) {
        // Loads scene.map with no callback and returns whether the load succeeded.
        lua_pushboolean(L, Map::Load("scene.map", Map::LoadScripts));
        return 1;
    });
    SceneRecord lost = scene.Record(1, 1, "lost");
    SceneScript script;
    script.path = scene.Intern("Scripts/Lost.lua");
    lost.scripts.push_back(script);
    SceneRecord second = scene.Box(3, "second", 1);
    second.position[0] = 4;
    scene.records = {lost, scene.Box(2, "first", 1), second};
    ASSERT_TRUE(Load());
    EXPECT_EQ(World::GetCurrent(), nullptr);
    size_t models = 0;
    // Counts the models in the load's world, even though no world is current any more.
    for (Entity* const entity : world->entities.items) models += entity->GetClass() == Object::ModelClass;
    EXPECT_EQ(models, 1u) << "the brushes merge into a model of the load's world";
    // The lost pivot and the merged model.
    EXPECT_EQ(Entities(), 2u);
    // The loaded entities belong to the world, so they are forgotten here rather than released.
    seen.clear();

    // A Delete that loads the map while its world goes: no world is current any more.
    game.Write("Scripts/Reload.lua", "function Script:Delete() loaded = loadscene() end\n");
    // Makes the world current again so Pivot::Create places the pivot in it.
    World::SetCurrent(world);
    Pivot* const pivot = Pivot::Create();
    ASSERT_NE(pivot->AddComponent("Scripts/Reload.lua"), nullptr);
    Run("loaded = nil");
    // Releasing the world deletes the pivot, whose Delete runs the nested load.
    world->Release();
    // Released above, so the fixture must not use it again.
    world = nullptr;
    EXPECT_EQ(Global("loaded"), "true");
    EXPECT_TRUE(seen.empty());
}

TEST_F(MapLoadTest, StaticBrushesMergeIntoSharedModels)
{
    SceneRecord first = scene.Box(1, "first", 1, "Materials/wall.mat");
    SceneRecord second = scene.Box(2, "second", 1, "Materials/wall.mat");
    // Box size 1 spans -0.5 to 0.5. Moved by 4, the second box spans 3.5 to 4.5, so the shared
    // shape's box runs from -0.5 to 4.5.
    second.position[0] = 4;
    first.navigation = second.navigation = 1;
    // A child of a merged brush survives the merge and is handed back.
    second.children.push_back(scene.Record(1, 5, "riding"));
    SceneRecord heavy = scene.Box(3, "heavy", 1);
    // Any mass, a script or a different collision type keeps a brush out of the shared model.
    heavy.mass = 0.001f;
    SceneRecord scripted = scene.Box(4, "scripted", 1);
    scripted.scripts.push_back(Node("s"));
    SceneRecord other = scene.Box(6, "other", 1);
    other.collisiontype = 3;
    scene.records = {first, second, heavy, scripted, other};
    // Gives the material path an existing file to point at.
    game.Write("Materials/wall.mat", "");
    ASSERT_TRUE(Load());
    std::vector<std::string> names;
    for (Entity* const entity : seen) names.push_back(entity->GetKeyValue("name"));
    // Merged brushes are never handed back. Only the child and the two unmerged brushes are.
    EXPECT_EQ(names, (std::vector<std::string>{"riding", "heavy", "scripted"}));
    // The two plain brushes share a model and a surface; the other collision type has its own.
    // Each model collides as the mesh of its brushes, placed where they stood.
    std::vector<Model*> models;
    for (Entity* const entity : world->entities.items)
    {
        if (entity->GetClass() == Object::ModelClass) models.push_back(static_cast<Model*>(entity));
    }
    ASSERT_EQ(models.size(), 2u);
    for (Model* const model : models)
    {
        EXPECT_EQ(model->CountSurfaces(), 1);
        ASSERT_NE(model->GetShape(), nullptr);
        EXPECT_EQ(model->GetShape()->type, Shape::PolyMeshType);
    }
    // Picks the model whose collision type is not 3, that is, the one the two plain brushes
    // formed.
    Model* const shared = models[0]->collisiontype == 3 ? models[1] : models[0];
    EXPECT_TRUE(shared->GetNavigationMode());
    EXPECT_NEAR(shared->GetShape()->aabb.min.x, -0.5f, 1e-4f);
    EXPECT_NEAR(shared->GetShape()->aabb.max.x, 4.5f, 1e-4f);
    // The child ends with no parent but keeps its world position: x is 4, the position of its
    // former parent.
    EXPECT_EQ(seen[0]->GetParent(), nullptr);
    EXPECT_EQ(seen[0]->GetPosition(true).x, 4);
}

TEST_F(MapLoadTest, BrokenFilesBuildNothing)
{
    scene.records = {scene.Record(1, 1, "a")};
    std::string bytes = scene.Bytes();
    // Points the object table 1 << 20 bytes in, so the reader reports damage.
    SceneFileFixture::Patch(bytes, static_cast<size_t>(scene.ObjectTableOffset()), 1 << 20);
    game.Write("broken.map", bytes);
    const size_t before = Entities();
    log.Take();
    // Flags 0: the load logs its "Loading map" line and then the damage error.
    EXPECT_FALSE(Map::Load("broken.map", 0));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Loading map \"" + FileSystem::RealPath("broken.map") + "\"...",
                                                    "Error: Map file is damaged."}));
    // With LoadQuiet only the read failure is logged.
    EXPECT_FALSE(Map::Load("missing.map", Asset::LoadQuiet));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Error: Failed to read file \"" +
                                                    FileSystem::RealPath("missing.map") + "\"."}));
    // A failed load leaves the world's entity count as it was.
    EXPECT_EQ(Entities(), before);
}

TEST_F(MapLoadTest, OutOfRangeStringsAndScriptExtensionsAreFatal)
{
    SceneRecord a = scene.Record(1, 1, "a");
    // Index 40 lies past the string table. The load exits with status 1, so it runs in a child
    // process.
    a.name = 40;
    scene.records = {a};
    game.Write("strings.map", scene.Bytes());
    const auto strings = VeltraneTest::RunInChild([] { Map::Load("strings.map", 0); });
    EXPECT_EQ(strings.status, 1);
    EXPECT_NE(strings.output.find("String index out of range."), std::string::npos);

    // -1 puts the name back in range, so only the .txt script extension triggers the assert.
    a.name = -1;
    SceneScript script;
    script.path = scene.Intern("Scripts/Node.txt");
    a.scripts.push_back(script);
    scene.records = {a};
    game.Write("script.map", scene.Bytes());
    const auto extension = VeltraneTest::RunInChild([] { Map::Load("script.map", Map::LoadScripts); });
    EXPECT_EQ(extension.status, 1);
    EXPECT_NE(extension.output.find("Assert failed."), std::string::npos);
}

TEST_F(MapLoadTest, PathsOutsideTheWorkingFolderAreRefused)
{
    SceneRecord a = scene.Record(1, 1, "a");
    // Both the material, which climbs out of the folder, and the absolute script path are refused
    // and logged. The entity still loads without them.
    a.material = scene.Intern("../../outside.mat");
    a.scripts.push_back(Node("a"));
    a.scripts[0].path = scene.Intern("/tmp/Node.lua");
    scene.records = {a};
    ASSERT_TRUE(Load());
    const auto lines = log.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->GetMaterial(), nullptr);
    EXPECT_TRUE(seen[0]->components.empty());
    const std::string outside = "Error: Map file path \"" + FileSystem::RealPath("../../outside.mat") +
                                "\" is outside the working folder.";
    EXPECT_NE(std::find(lines.begin(), lines.end(), outside), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::string("Error: Map file path \"/tmp/Node.lua\" is outside the working folder.")),
              lines.end());
    // A path that leaves a folder and comes back inside is accepted.
    EXPECT_TRUE(Map::SafePath("./Scripts/../Scripts/Node.lua"));
    seen[0]->Release();
}

TEST_F(MapLoadTest, ParticleRecordsTakeTheirSettingsInTheUsualOrder)
{
    // Class 14 records become emitters and class 15 records become attractors.
    SceneRecord smoke = scene.Record(14, 1, "smoke");
    SceneEmitter& e = *smoke.emitter;
    e.count = 20;
    e.paused = 1;
    e.acceleration[0] = 3;
    e.acceleration[1] = 2;
    e.acceleration[2] = 1;
    e.velocity[1][0] = 4;
    e.alphapoints = {{0.25f, 0.5f}, {1, 0}};
    // 2.9 columns are read as 2.
    e.columns = 2.9f;
    SceneRecord refused = scene.Record(14, 2, "refused");
    // That is 1048577, one more than 1 << 20. The record is refused, and its child goes with it.
    refused.emitter->count = 1048577;
    refused.children.push_back(scene.Record(1, 3, "under refused"));
    SceneRecord pull = scene.Record(15, 4, "pull");
    pull.force = 2;
    pull.attractorrange = 7;
    pull.alphamode = 1;
    scene.records = {smoke, refused, pull};
    ASSERT_TRUE(Load(0));
    // Only smoke and pull are handed back.
    ASSERT_EQ(seen.size(), 2u);
    auto* const emitter = dynamic_cast<Emitter*>(seen[0]);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->GetParticleCount(), 20);
    EXPECT_TRUE(emitter->GetPaused());
    VeltraneTest::ExpectNear(emitter->GetAcceleration(), Vec3(3, 2, 1));
    EXPECT_EQ(emitter->GetVelocity(1).x, 4);
    ASSERT_EQ(emitter->CountAlphaControlPoints(), 2);
    EXPECT_EQ(emitter->GetAlphaControlPointTime(0), 0.25f);
    EXPECT_EQ(emitter->GetAlphaControlPointValue(0), 0.5f);
    EXPECT_EQ(emitter->GetAnimationColumns(), 2);
    auto* const attractor = dynamic_cast<Attractor*>(seen[1]);
    ASSERT_NE(attractor, nullptr);
    EXPECT_EQ(attractor->GetForce(), 2);
    EXPECT_EQ(attractor->GetRange(), 7);
    EXPECT_TRUE(attractor->GetAlphaMode());
    for (Entity* const entity : seen) entity->Release();
}

// The sheet's counts are floats in the file: NaN and values no int holds convert as a
// script's numbers do.
TEST_F(MapLoadTest, EmitterSheetCountsBeyondAnIntLoad)
{
    SceneRecord sheet = scene.Record(14, 1, "sheet");
    // NaN columns become 0, and 3e9 rows become whatever ToInteger<int> gives for that float.
    sheet.emitter->columns = std::nanf("");
    sheet.emitter->rows = 3e9f;
    scene.records = {sheet};
    ASSERT_TRUE(Load(0));
    ASSERT_EQ(seen.size(), 1u);
    auto* const emitter = dynamic_cast<Emitter*>(seen[0]);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->GetAnimationColumns(), 0);
    EXPECT_EQ(emitter->GetAnimationRows(), ToInteger<int>(3e9f));
    seen[0]->Release();
}

TEST_F(MapLoadTest, LightmapsReloadFromTheSceneAndLiveWithTheirUsers)
{
    // Sizes 4 and 6 check both an even and an odd halving chain.
    for (const int size : {4, 6})
    {
        scene = SceneFileFixture();
        scene.lightmapsize = size;
        scene.lightmapcount = 2;
        SceneRecord box = scene.Box(1, "box", 1);
        // The mass keeps the box from merging, so it is handed back as a Brush.
        box.mass = 1;
        // Lightmap indices count from 0. With two lightmaps, index 1 is the second and index 2
        // names none, so face 1 gets no lightmap.
        box.faces[0].lightmap = 1;
        box.faces[1].lightmap = 2;
        scene.records = {box};
        ASSERT_TRUE(Load(0));
        ASSERT_EQ(seen.size(), 1u);
        auto* const brush = static_cast<Brush*>(seen[0]);
        Texture* const lightmap = brush->GetFace(0)->GetLightmap();
        ASSERT_NE(lightmap, nullptr);
        EXPECT_EQ(brush->GetFace(1)->GetLightmap(), nullptr);
        // The reader gave back the reference of its creation: the face and the surface
        // that draws it hold the only ones.
        EXPECT_EQ(lightmap->GetRefCount(), 2);
        EXPECT_EQ(lightmap->path, "scene.map");
        // Index 1's data starts past the table's first 8 bytes and the first lightmap's bytes.
        EXPECT_EQ(lightmap->dataoffset, scene.LightmapTableOffset() + 8 +
                                            static_cast<int>(SceneFile::LightmapBytes(size)));
        int level = 0;
        // Each level halves the size. The break at size 1 skips the final ++, so level ends at 2.
        for (int s = size; s >= 1; s /= 2, ++level)
        {
            std::vector<char> pixels(static_cast<size_t>(s * s * 4));
            lightmap->GetPixels(pixels.data(), level, 0, 0);
            // Samples every seventh byte of the level against the fixture's pattern for lightmap
            // 1.
            for (int b = 0; b < s * s * 4; b += 7)
            {
                EXPECT_EQ(static_cast<unsigned char>(pixels[static_cast<size_t>(b)]), SceneFileFixture::Pixel(1, level, b))
                    << size << " " << level << " " << b;
            }
            if (s == 1) break;
        }
        // 4, 2, 1 and 6, 3, 1: three levels each.
        EXPECT_EQ(level, 2);
        brush->Release();
        seen.clear();
    }
}

TEST_F(MapLoadTest, ModelRecordsLoadTheirFileAndFindItsLimbs)
{
    using VeltraneFixtures::ModelChunk;
    // The model file holds a root with one model child and one bone child.
    game.Write("Models/thing.mdl",
               ModelChunk::Root({ModelChunk::Model({ModelChunk::Model({}, 1, 0, 0), ModelChunk::Bone(0, {}, 2, 0, 0)})})
                   .Bytes());
    SceneRecord model = scene.Record(2, 1, "thing");
    model.modelpath = scene.Intern("Models/thing.mdl");
    // Four limb records follow, as model, bone, bone, model, with the names limb0 to limb3.
    for (const int classid : {2, 19, 19, 2})
    {
        SceneRecord limb = scene.Record(classid, 10 + static_cast<int>(model.children.size()), "limb");
        limb.name = scene.Intern("limb" + std::to_string(model.children.size()));
        limb.limb = 1;
        limb.position[1] = 5;
        model.children.push_back(limb);
    }
    SceneRecord other = scene.Record(2, 2, "other");
    other.modelpath = scene.Intern("Models/thing.txt");
    SceneRecord orphan = scene.Record(19, 3, "orphan");
    orphan.limb = 1;
    scene.records = {model, other, orphan};
    // Only the model, limb0 and limb1 reach the callback; neither other nor orphan does. The log
    // holds one "limb not found" error.
    ASSERT_TRUE(Load(0));
    const auto lines = log.Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Error: Model limb not found."), 1);
    ASSERT_EQ(seen.size(), 3u);
    auto* const loaded = dynamic_cast<Model*>(seen[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetKeyValue("name"), "thing");
    // The model's two children come from the file, not from the four records.
    EXPECT_EQ(loaded->CountChildren(), 2);
    // Limbs stay where the file put them and take the record's settings.
    EXPECT_EQ(seen[1]->GetParent(), loaded);
    EXPECT_EQ(seen[1]->GetKeyValue("name"), "limb0");
    EXPECT_EQ(seen[2]->GetKeyValue("name"), "limb1");
    EXPECT_EQ(seen[2]->GetClass(), Object::BoneClass);
    // The record's y of 5 is applied to the bone it matched.
    EXPECT_EQ(seen[2]->GetPosition().y, 5);
    loaded->Release();
}

TEST_F(MapLoadTest, ShapesComeFromTheirFileOrTheRecordsPrimitive)
{
    using VeltraneFixtures::ShapeFileFixture;
    const std::string hull = ShapeFileFixture::Header(1) + ShapeFileFixture::Hull(ShapeFileFixture::BoxCorners(0.5f));
    game.Write("Shapes/crate.phy", hull);
    // An upper-case ".PHY" still counts as a shape file.
    game.Write("Shapes/Upper.PHY", hull);
    const std::string crate = FileSystem::RealPath("Shapes/crate.phy");
    struct Case
    {
        const char* file;
        int type;
        // The shape's path, "box" for the primitive, "" for none.
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Shapes/crate.phy", 0, crate},
        {"./Shapes/../Shapes/crate.phy", 4, crate},
        {"Shapes/Upper.PHY", 0, FileSystem::RealPath("Shapes/Upper.PHY")},
        // Another extension counts as no file at all.
        {"Shapes/crate.txt", 1, "box"},
        // A named file that cannot be had leaves the record without a shape.
        {"../outside.phy", 1, ""},
        {"Shapes/missing.phy", 1, ""},
        {"", 7, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SceneRecord record = scene.Record(1, static_cast<int>(i) + 1, cases[i].file);
        record.shapefile = scene.Intern(cases[i].file);
        record.shapetype = cases[i].type;
        // Entries 6 to 8 give the primitive's size, 2, 3 and 4, which only the box case keeps.
        record.shape[6] = 2;
        record.shape[7] = 3;
        record.shape[8] = 4;
        scene.records.push_back(record);
    }
    ASSERT_TRUE(Load(0));
    const auto lines = log.Take();
    ASSERT_EQ(seen.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        Shape* const shape = seen[i]->GetShape();
        if (cases[i].expected.empty()) EXPECT_EQ(shape, nullptr) << cases[i].file;
        else if (cases[i].expected != "box") EXPECT_EQ(shape ? shape->path : "", cases[i].expected) << cases[i].file;
        else
        {
            ASSERT_NE(shape, nullptr);
            EXPECT_TRUE(shape->path.empty());
            VeltraneTest::ExpectNear(shape->size, Vec3(2, 3, 4));
        }
    }
    // One file read for both records naming it.
    Shape* const shared = seen[0]->GetShape();
    EXPECT_EQ(seen[1]->GetShape(), shared);
    // The shared file is logged as loaded once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Loading shape \"" + crate + "...\""), 1);
    const std::vector<std::string> refused = {
        "Error: Map file path \"" + FileSystem::RealPath("../outside.phy") + "\" is outside the working folder.",
        "Error: Failed to load shape \"" + FileSystem::RealPath("Shapes/missing.phy") + "\""};
    for (const std::string& line : refused) EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    // Two entities given the shape by hand hold as much as the two loaded ones did.
    const int loaded = shared->GetRefCount();
    // Each manual SetShape adds as much as a loaded entity holds, so the count doubles.
    for (int i = 0; i < 2; ++i) Pivot::Create(nullptr)->SetShape(shared);
    EXPECT_EQ(shared->GetRefCount(), 2 * loaded);
    for (Entity* const entity : seen) entity->Release();
}
