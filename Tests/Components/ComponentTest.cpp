/*
 * Tests script components loaded from Lua class files. A class file runs once per lower-cased path
 * into a shared base that its components hold references to; the base records properties scanned
 * from annotated lines, and the class lives on as a global named after the file until its last
 * component is released. Each component has its own instance table inside the global
 * componenttable, reached by CallFunction and the Set calls. The cases cover the property scan,
 * sharing and cleanup, failed loads, calls with each argument type, and a component whose instance
 * table or interpreter state has gone.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Components/ComponentFixture.h"
#include "Math/Vec3.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using VeltraneTest::ComponentCase;

namespace
{
    // Empty subclass that only gives these cases their own suite name.
    class ComponentTest : public ComponentCase
    {
    };

    // Lines ending in a --type note become properties; the lines vary what the scan meets: a
    // repeated name, mixed-case type words, text after the type, a commented-out line, strings
    // holding = or --, and lines without a note.
    const char* const Door = R"(Script.speed = 2.5 --float Speed of the door
Script.target = nil --Entity
Script.Name = "door" --STRING label -- more
--Script.hidden = 1 --int
Script.pair = "a=b" --string
Script.quoted = "x--y" --string
Script.plain = 1
Script.table = {}
Script.speed = 3 --Int
opened = 0
function Script:Open(a, b) self.opened = (self.opened or 0) + 1; self.args = tostring(a) .. "," .. tostring(b) end
function Script:Start(extra) self.extra = tostring(extra) end
function Script:Fail() error("broken") end
function Script:UpdateMatrix() self.matrix = true end
function Script:UpdatePhysics() self.physics = true end
function Script:Collision(entity, position, normal, speed)
  self.hit = tostring(entity) .. " " .. type(position) .. " " .. type(normal) .. " " .. speed
end
function Script:Cleanup() cleanups = (cleanups or 0) + 1; cleanedself = self end
)";
}

TEST_F(ComponentTest, ThePropertyScanReadsAnnotatedScriptLines)
{
    Write("Scripts/Door.lua", Door);
    Component* const door = Component::Load("Scripts/Door.lua");
    ASSERT_NE(door, nullptr);
    // speed takes its later annotation, Int, lower-cased; the commented-out line and the lines
    // without a note are absent, and quoted keeps what the scan reads after the -- inside its
    // string.
    const std::map<std::string, std::string> expected = {
        {"speed", "int"}, {"target", "entity"}, {"Name", "string"}, {"quoted", "y\""}};
    EXPECT_EQ(door->base->properties, expected);
    // The class name is the file name lower-cased, as String.lua clashing with the global string
    // shows in the failure cases.
    EXPECT_EQ(door->base->classname, "door");
    door->Release();

    // Without annotations the property map stays empty, yet the assigned values still reach the
    // instance.
    Write("Scripts/Plain.lua", "Script.a = 1\nScript.b = {}\n");
    Component* const plain = Component::Load("Scripts/Plain.lua");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->base->properties.empty());
    Expose(plain, "p");
    EXPECT_EQ(Eval("p.a"), "1");
    EXPECT_EQ(Eval("type(p.b)"), "table");
    plain->Release();
}

TEST_F(ComponentTest, OneClassServesEveryCaseOfThePathAndLivesWithItsInstances)
{
    Write("Scripts/Door.lua", Door);
    Component* const first = Component::Load("Scripts/Door.lua");
    Component* const second = Component::Load("scripts/door.lua");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->base, second->base);
    // Two loads share one base with two references; the log shows the file was executed once.
    EXPECT_EQ(first->base->GetRefCount(), 2);
    EXPECT_EQ(first->base->path, Key("Scripts/Door.lua"));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Loading component \"" + game / "Scripts/Door.lua" + "...\"",
                                                   "Executing file \"" + Key("Scripts/Door.lua") + "\""}));

    Expose(first, "a");
    Expose(second, "b");
    Run("a.speed = 10 a.Name = 'left'");
    // Scalar fields are per instance, so changing a leaves b with the class values; the table
    // field is shared, and each instance has its own component value.
    EXPECT_EQ(Eval("b.speed"), "3");
    EXPECT_EQ(Eval("b.Name"), "door");
    EXPECT_EQ(Eval("rawequal(a.table, b.table)"), "true");
    EXPECT_EQ(Eval("a.component ~= nil and a.component ~= b.component"), "true");
    // The class table is published as the global door, while Script is no longer set.
    EXPECT_EQ(Eval("Script"), "nil");
    EXPECT_EQ(Eval("door.speed"), "3");

    first->Release();
    // The class stays while one component still uses it; the last release deletes the script, runs
    // Cleanup once and removes the global.
    EXPECT_EQ(Eval("type(door)"), "table");
    EXPECT_TRUE(log.Take().empty());
    second->Release();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Deleting script \"" + Key("Scripts/Door.lua") + "\""}));
    EXPECT_EQ(Eval("cleanups"), "1");
    EXPECT_EQ(Eval("rawequal(cleanedself, Script)"), "true");
    EXPECT_EQ(Eval("door"), "nil");
    // The instance tables went with their components.
    EXPECT_EQ(Eval("next(componenttable)"), "nil");

    // Once the class is gone, a new load reads the file again.
    Component* const again = Component::Load("Scripts/Door.lua");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(log.Take().front(), "Loading component \"" + game / "Scripts/Door.lua" + "...\"");
    again->Release();
}

TEST_F(ComponentTest, FailedLoadsReturnNullAndTheProgramGoesOn)
{
    struct Case
    {
        const char* file;
        const char* text;  // null: no file at all
        std::vector<std::string> middle;  // the lines between the loading and the error line
    };
    const std::string missing = game / "Scripts/Missing.lua";
    // Missing file, syntax error, runtime error, and two class names that are already globals;
    // only the syntax and runtime cases get as far as executing.
    const Case cases[] = {
        {"Scripts/Missing.lua", nullptr, {}},
        {"Scripts/Syntax.lua", "Script.x = = 1", {"Executing file \"" + Key("Scripts/Syntax.lua") + "\"", ""}},
        {"Scripts/Runtime.lua", "Script.x = 1\nerror('no')",
         {"Executing file \"" + Key("Scripts/Runtime.lua") + "\"", ""}},
        {"Scripts/String.lua", "Script.x = 1\nran = true", {"Error: Script class name \"string\" is already a global."}},
        {"Scripts/componenttable.lua", "ran = true",
         {"Error: Script class name \"componenttable\" is already a global."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        if (c.text) Write(c.file, c.text);
        EXPECT_EQ(Component::Load(c.file), nullptr);
        std::vector<std::string> lines = log.Take();
        ASSERT_EQ(lines.size(), c.middle.size() + 2);
        EXPECT_EQ(lines.front(), "Loading component \"" + game / c.file + "...\"");
        for (size_t i = 0; i < c.middle.size(); ++i)
        {
            // An empty entry means a Lua error line, whose text varies, so only its prefix is
            // checked.
            if (c.middle[i].empty())
                EXPECT_EQ(lines[i + 1].rfind("Lua Error: ", 0), 0u) << lines[i + 1];
            else
                EXPECT_EQ(lines[i + 1], c.middle[i]);
        }
        EXPECT_EQ(lines.back(), "Error: Failed to load component \"" + game / c.file + "\"");
    }
    // No chunk of a name clash ran, the clashing globals are intact, and the failed classes left
    // no global.
    EXPECT_EQ(Eval("ran"), "nil");
    EXPECT_EQ(Eval("type(string.format)"), "function");
    EXPECT_EQ(Eval("type(componenttable)"), "table");
    EXPECT_EQ(Eval("syntax"), "nil");
    EXPECT_EQ(Eval("runtime"), "nil");
}

TEST_F(ComponentTest, CreateNewOnAClassThatFailedEndsTheProcess)
{
    Write("Scripts/Broken.lua", "error('no')");
    // Asking CreateNew of a class that failed ends the process with status 1, so it runs in a
    // child.
    const VeltraneTest::Outcome outcome =
        VeltraneTest::RunInChild([] { Component::Load("Scripts/Broken.lua", Asset::CreateNew); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("Script classname broken not found.\n"), std::string::npos) << outcome.output;
}

TEST_F(ComponentTest, CallsReachTheInstanceWithItselfAsSelf)
{
    Write("Scripts/Door.lua", Door);
    Component* const door = Component::Load("Scripts/Door.lua");
    Component* const other = Component::Load("Scripts/Door.lua");
    Expose(door, "d");
    Expose(other, "o");
    log.Take();
    // Stack height before the calls; compared again after an error and after the Set calls to show
    // nothing is left on the stack.
    const int height = Interpreter::GetStackSize();

    EXPECT_TRUE(door->ContainsFunction("Open"));
    // Only function fields count; speed is a number and Missing does not exist.
    EXPECT_FALSE(door->ContainsFunction("speed"));
    EXPECT_FALSE(door->ContainsFunction("Missing"));
    EXPECT_FALSE(door->CallFunction("Missing", nullptr));
    // A null component arrives as nil, so extra becomes the string nil; another component arrives
    // as its own component value.
    EXPECT_TRUE(door->CallFunction("Start", nullptr));
    EXPECT_EQ(Eval("d.extra"), "nil");
    EXPECT_TRUE(door->CallFunction("Start", other));
    EXPECT_EQ(Eval("d.extra == tostring(o.component)"), "true");
    EXPECT_TRUE(door->CallFunction("Open", 3, -4));
    EXPECT_EQ(Eval("d.args"), "3,-4");
    // A null entity passes nil, vectors pass as userdata and the float as a number: nil userdata
    // userdata 2.5.
    EXPECT_TRUE(door->CallFunction("Collision", nullptr, Vec3(1, 2, 3), Vec3(0, 1, 0), 2.5f));
    EXPECT_EQ(Eval("d.hit"), "nil userdata userdata 2.5");
    // Open counted on the instance, because self is the instance table; the global opened keeps 0.
    EXPECT_EQ(Eval("d.opened"), "1");
    EXPECT_EQ(Eval("opened"), "0");

    const std::pair<int, const char*> hooks[] = {{7, "matrix"}, {4, "physics"}};
    // Numeric hooks are tried with the ids the test pairs with each function; id 2 is expected to
    // find nothing on Door.
    for (const auto& hook : hooks) EXPECT_TRUE(door->CallFunction(hook.first, nullptr)) << hook.second;
    EXPECT_EQ(Eval("d.matrix and d.physics"), "true");
    EXPECT_FALSE(door->CallFunction(2, nullptr));

    // A Lua error still returns true: the call was made, and the error is logged as one Lua Error
    // line holding its message.
    EXPECT_TRUE(door->CallFunction("Fail", nullptr));
    const std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Lua Error: ", 0), 0u);
    EXPECT_NE(lines[0].find("broken"), std::string::npos);
    EXPECT_EQ(Interpreter::GetStackSize(), height);

    door->SetString("s", "text");
    door->SetFloat("f", 1.5f);
    door->SetInt("i", 7);
    door->SetBool("b", true);
    // SetObject stores another component as its component value, and null as nil.
    door->SetObject("o", other, false);
    door->SetObject("n", nullptr, false);
    // Set values land in the instance: text .. 1.5 .. 7 .. true concatenates to text1.57true.
    EXPECT_EQ(Eval("d.s .. d.f .. d.i .. tostring(d.b)"), "text1.57true");
    EXPECT_EQ(Eval("d.o == o.component"), "true");
    EXPECT_EQ(Eval("d.n"), "nil");
    EXPECT_EQ(Interpreter::GetStackSize(), height);
    other->Release();
    door->Release();
}

TEST_F(ComponentTest, WithoutItsInstanceTableAComponentCallsAndStoresNothing)
{
    Write("Scripts/Door.lua", Door);
    Component* const door = Component::Load("Scripts/Door.lua");
    // With componenttable replaced by a number no instance can be found: lookups and calls fail
    // and the Set call does nothing.
    Run("saved = componenttable componenttable = 5");
    EXPECT_FALSE(door->ContainsFunction("Open"));
    EXPECT_FALSE(door->CallFunction("Open", 1, 2));
    door->SetString("s", "text");
    // An empty table lacks this instance, so calls still fail and SetInt adds nothing.
    Run("componenttable = {}");
    EXPECT_FALSE(door->CallFunction("Open", nullptr));
    door->SetInt("i", 1);
    EXPECT_EQ(Eval("next(componenttable)"), "nil");
    Run("componenttable = saved");
    // With the original table back, the instance works again.
    EXPECT_TRUE(door->CallFunction("Open", nullptr));

    // A new state has neither the instance table nor the class: the class dies quietly
    // as far as Lua goes.
    Interpreter::Reset();
    // After Reset the call fails, yet releasing the last component still prints the deleting line.
    EXPECT_FALSE(door->CallFunction("Open", nullptr));
    log.Take();
    door->Release();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Deleting script \"" + Key("Scripts/Door.lua") + "\""}));
}
