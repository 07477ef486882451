/*
 * Tests how a world's walks call a Lua function given by name: over the entities in a box, over
 * the visible entities, and through entity scripts for an event. The fixture supplies a game
 * folder's interpreter, a world, a log capture and Run and Global for Lua. Each test here also
 * gets three sphere-picked pivots along x, which TearDown releases before the fixture tears down.
 */
#include <gtest/gtest.h>

#include <string>

#include "Fixtures/ScriptedSceneFixture.h"
#include "Support/Fatal.h"

using namespace Veltrane;

namespace
{
    // Named walks over a world of three pivots, in a game folder's interpreter.
    class NamedCallbackTest : public VeltraneTest::ScriptedSceneTest
    {
    protected:
        Pivot* pivots[3] = {};

        void SetUp() override
        {
            ScriptedSceneTest::SetUp();
            // The pivots sit at x 0, 10 and 20, so a box from -1 to 11 holds the first two and a
            // box from -1 to 21 holds all three.
            for (int i = 0; i < 3; ++i) pivots[i] = At(static_cast<float>(i * 10), 0, 0);
            for (Pivot* const pivot : pivots) pivot->SetPickMode(Entity::SpherePick);
        }

        void TearDown() override
        {
            // In the event test each pivot carries an extra reference, so this release is the one
            // that frees it after the world has gone.
            for (Pivot* const pivot : pivots) pivot->Release();
            ScriptedSceneTest::TearDown();
        }

        // The box spans min to max in x and one unit either side of zero in y and z, and it is
        // updated only after both corners are set.
        static AABB Box(const float min, const float max)
        {
            AABB box;
            box.min = Vec3(min, -1, -1);
            box.max = Vec3(max, 1, 1);
            box.Update();
            return box;
        }
    };
}

TEST_F(NamedCallbackTest, TheBoxWalkCallsTheNamedFunctionPerEntity)
{
    // Each call appends the argument count, the type of the first argument and the second as text,
    // so '2userdatanil;' means the entity arrived as userdata with no extra object. Two such
    // entries stand for the two pivots inside the box.
    Run("calls = '' function visit(...) calls = calls .. select('#', ...) .. type(select(1, ...)) .. tostring(select(2, ...)) .. ';' end");
    const int height = Interpreter::GetStackSize();
    world->ForEachEntityInAABBDo(Box(-1, 11), "visit", nullptr);
    EXPECT_EQ(Global("calls"), "2userdatanil;2userdatanil;");
    // The walk must leave the Lua stack at the height it found.
    EXPECT_EQ(Interpreter::GetStackSize(), height);

    // The extra object arrives; the name is looked up for every entity, and errors
    // stop nothing.
    Run("calls = '' function visit(entity, extra) calls = calls .. 'a'; function visit() calls = calls .. 'b' error('stop') end end");
    log.Take();
    // The first entity runs the outer visit, which appends 'a' and redefines visit. The other two
    // run the new one, so 'abb' shows the name is looked up again for each entity. Their two
    // errors become two log lines, and the walk still goes on.
    world->ForEachEntityInAABBDo(Box(-1, 21), "visit", pivots[0]);
    EXPECT_EQ(Global("calls"), "abb");
    EXPECT_EQ(log.Take().size(), 2u);
    // A name with no global and a name that holds a string both call nothing, log nothing and
    // leave the stack as it was.
    world->ForEachEntityInAABBDo(Box(-1, 21), "missing", nullptr);
    world->ForEachEntityInAABBDo(Box(-1, 21), "calls", nullptr);
    EXPECT_EQ(Interpreter::GetStackSize(), height);
    EXPECT_TRUE(log.Take().empty());

    Run("calls = '' function visit(camera, entity, extra) calls = calls .. 'v' end");
    // With no camera the visible walk makes no call.
    world->ForEachVisibleEntityDo(nullptr, "visit", nullptr);
    EXPECT_EQ(Global("calls"), "");
    EXPECT_EQ(Interpreter::GetStackSize(), height);
}

TEST_F(NamedCallbackTest, AReplacedErrorHandlerEndsAWorldWalk)
{
    Run("function visit() end LuaErrorHandler = 5");
    // Replacing the error handler with a number is fatal, so the walk runs in a child process.
    // That process ends with status 1 after printing the assertion message.
    const VeltraneTest::Outcome outcome =
        VeltraneTest::RunInChild([this] { world->ForEachEntityInAABBDo(Box(-1, 1), "visit", nullptr); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("Assert failed.\n"), std::string::npos) << outcome.output;
}

TEST_F(NamedCallbackTest, AnEventScriptThatReleasesTheWorldEndsTheEventsCalls)
{
    // The first entity's script releases the world: the others hear nothing, and the
    // world goes when the calls are over. The pivots are held here beyond it.
    game.Write("Scripts/Keys.lua", "function Script:OnKeyDown() heard = (heard or 0) + 1 endworld() end\n");
    // The world pointer is kept in a static so that the capture-free function given to Lua can
    // reach it. The fixture's pointer is cleared, leaving the release to the script alone.
    static World* ending;
    ending = world;
    world = nullptr;
    lua_register(Interpreter::L, "endworld", [](lua_State*) {
        // The release leaves no references, yet the world still holds its entities while the
        // event's calls go on.
        EXPECT_EQ(ending->Release(), 0);
        EXPECT_NE(ending->entities.Size(), 0u);
        return 0;
    });
    for (Pivot* const pivot : pivots)
    {
        // The extra reference keeps each pivot alive past the world's end, for TearDown to
        // release.
        pivot->AddRef();
        ASSERT_NE(pivot->AddComponent("Scripts/Keys.lua"), nullptr);
    }
    World::CallEntityScripts("OnKeyDown", 65, 0);
    // Only the first entity's script ran before the world was released.
    EXPECT_EQ(Global("heard"), "1");
    EXPECT_EQ(World::GetCurrent(), nullptr);
    for (Pivot* const pivot : pivots) EXPECT_EQ(pivot->world, nullptr);
}
