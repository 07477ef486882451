/*
 * Tests connections between components of one Lua class, Node. AddOutput links a named output of a
 * source to a function of a target, SetArgument fills numbered argument slots with values got by
 * calling a function of some component, and CallOutputs fires every output of that name in the
 * order added. Results are read from the global log that Take appends to. The cases cover argument
 * slots and failures, nested firing, and components released before or during firing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Components/ComponentFixture.h"
#include "Components/Connection.h"

using namespace Veltrane;
using VeltraneTest::ComponentCase;

namespace
{
    // Take logs name(args), Two returns two values, None nothing, Value the node's name, Fail
    // raises an error and Fire fires another output.
    const char* const NodeClass = R"lua(
function Script:Take(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  log = (log or "") .. self.name .. "(" .. table.concat(parts, ",") .. ")"
end
function Script:Two() return "first", "second" end
function Script:None() end
function Script:Value() return self.name end
function Script:Fail() error("argument failed") end
function Script:Fire(output) self.component:CallOutputs(output) end
)lua";

    // Lets the class functions fire outputs through a global C function of the test.
    int Fire(lua_State* L)
    {
        // Argument 1 is a component, argument 2 the output name.
        auto* const component = static_cast<Component*>(Interpreter::ToObject(1));
        component->CallOutputs(lua_tostring(L, 2));
        return 0;
    }

    class ConnectionTest : public ComponentCase
    {
    protected:
        std::vector<Component*> nodes;

        // Each node is its own component of the shared class, told apart by its name field and
        // released in TearDown.
        Component* Node(const std::string& name)
        {
            Component* const node = Component::Load("Scripts/Node.lua");
            node->SetString("name", name);
            nodes.push_back(node);
            return node;
        }

        void SetUp() override
        {
            ComponentCase::SetUp();
            Write("Scripts/Node.lua", NodeClass);
            // Registered after the base SetUp, whose Reset makes the state this function must live
            // in.
            lua_register(Interpreter::L, "fire", Fire);
        }

        void TearDown() override
        {
            for (Component* const node : nodes)
                if (node) node->Release();
            ComponentCase::TearDown();
        }

        static std::string Log()
        {
            const std::string text = Eval("log");
            Run("log = nil");
            return text;
        }
    };
}

TEST_F(ConnectionTest, OutputsFireInOrderWithTheirArguments)
{
    const int height = Interpreter::GetStackSize();
    Component* const a = Node("a");
    Component* const b = Node("b");
    Component* const c = Node("c");
    a->CallOutputs("open");
    // No outputs yet, so nothing is logged.
    EXPECT_EQ(Log(), "nil");

    a->AddOutput("open", b, "Take");
    a->AddOutput("close", c, "Take");
    Connection* const third = a->AddOutput("open", c, "Take");
    // Slot 2 makes room for three arguments; slots 0 and 1 stay empty and give nil, and only the
    // first return value of Two is passed.
    third->SetArgument(b, "Two", 2);
    ASSERT_EQ(third->arguments.size(), 3u);
    EXPECT_EQ(third->arguments[0].component, nullptr);
    // A negative slot is ignored and the size stays 3.
    third->SetArgument(b, "None", -1);
    EXPECT_EQ(third->arguments.size(), 3u);
    a->CallOutputs("open");
    EXPECT_EQ(Log(), "b()c(nil,nil,first)");
    // Output names match by exact case.
    a->CallOutputs("Open");
    EXPECT_EQ(Log(), "nil");

    third->SetArgument(b, "None", 0);
    // A missing function gives nil and logs a warning, and the connection still fires.
    third->SetArgument(b, "Missing", 1);
    log.Take();
    EXPECT_TRUE(third->Fire());
    EXPECT_EQ(Log(), "c(nil,nil,first)");
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Warning: Componentis missing function \"Missing\"."}));

    // A failing argument passes its error value on.
    third->SetArgument(b, "Fail", 1);
    EXPECT_TRUE(third->Fire());
    EXPECT_NE(Log().find("argument failed"), std::string::npos);
    Connection* const missing = a->AddOutput("none", b, "Missing");
    // A connection fails when its target function is missing or raises an error.
    EXPECT_FALSE(missing->Fire());
    Connection* const failing = a->AddOutput("fail", b, "Fail");
    EXPECT_FALSE(failing->Fire());
    EXPECT_EQ(Interpreter::GetStackSize(), height);
}

TEST_F(ConnectionTest, NestedFiresRunBeforeTheOuterWalkGoesOn)
{
    Component* const a = Node("a");
    Component* const b = Node("b");
    Component* const c = Node("c");
    Connection* const nested = a->AddOutput("go", b, "Fire");
    // b.Fire gets Value's result, b, as the output name, so it fires b's output b to c before a's
    // second output runs.
    nested->SetArgument(b, "Value", 0);
    a->AddOutput("go", c, "Take");
    b->AddOutput("b", c, "Take");
    Run("function Fire(self, output) fire(self.component, output) end");
    Run("componenttable[next(componenttable)].x = 1");  // the tables stay plain
    Expose(b, "bt");
    // A function set on b's instance table is called instead of the class one; its brackets show
    // c() ran inside it: [c()]c().
    Run("bt.Fire = function(self, output) log = (log or '') .. '[' fire(self.component, output) log = log .. ']' end");
    a->CallOutputs("go");
    EXPECT_EQ(Log(), "[c()]c()");

    // A self-connection fires its own component.
    a->AddOutput("self", a, "Take");
    a->CallOutputs("self");
    EXPECT_EQ(Log(), "a()");
}

TEST_F(ConnectionTest, DestroyedEndsTakeTheirConnectionsWithThem)
{
    Component* const a = Node("a");
    Component* const b = Node("b");
    Component* const c = Node("c");
    a->AddOutput("go", b, "Take")->SetArgument(c, "Value", 0);
    Connection* const toc = a->AddOutput("go", c, "Take");
    toc->SetArgument(b, "Value", 0);
    a->AddOutput("go", a, "Take");
    // Only toc targets c; being an argument source does not count as an input.
    ASSERT_EQ(c->inputs.size(), 1u);

    // An argument whose component died gives nil.
    c->Release();
    nodes[2] = nullptr;
    // Releasing c removes toc, while the connection to b that reads an argument from c stays.
    EXPECT_EQ(a->outputs.size(), 2u);
    a->CallOutputs("go");
    // The dead argument gives b(nil), then the self-connection logs a().
    EXPECT_EQ(Log(), "b(nil)a()");

    b->Release();
    nodes[1] = nullptr;
    // Releasing b removes its connection, leaving only a's self-connection.
    EXPECT_EQ(a->outputs.size(), 1u);
    a->Release();
    nodes[0] = nullptr;
}

TEST_F(ConnectionTest, ASourceOrTargetDestroyedWhileFiringIsNotTouchedAgain)
{
    Component* const a = Node("a");
    Component* const b = Node("b");
    Component* const c = Node("c");
    // Only c is released in TearDown; a and b are released from Lua below.
    nodes = {c};
    Expose(a, "at");
    Expose(c, "ct");
    // Raw pointers as light userdata let the release function reach them from Lua.
    lua_pushlightuserdata(Interpreter::L, a);
    lua_setglobal(Interpreter::L, "source");
    lua_pushlightuserdata(Interpreter::L, b);
    lua_setglobal(Interpreter::L, "target");
    lua_register(Interpreter::L, "release", [](lua_State* L) {
        static_cast<Component*>(lua_touserdata(L, 1))->Release();
        return 0;
    });

    // An argument's function destroys the target, and the connection with it, while
    // the connection fires: no function of the target is called any more.
    Run("at.Kill = function(self) release(target) return 'gone' end");
    Connection* const killer = a->AddOutput("kill", b, "Take");
    killer->SetArgument(a, "Kill", 0);
    killer->SetArgument(a, "Value", 1);
    a->AddOutput("kill", b, "Take");
    a->CallOutputs("kill");
    // Kill releases b while the first connection fires, so neither connection to b calls Take and
    // both are gone from a's outputs.
    EXPECT_EQ(Log(), "nil");
    EXPECT_TRUE(a->outputs.empty());

    // The target's function releases the source whose output it is.
    Run("ct.Drop = function(self) release(source) log = 'dropped ' end");
    a->AddOutput("go", c, "Drop");
    a->AddOutput("go", c, "Take");
    a->CallOutputs("go");
    // Drop logs and releases a, yet the Take of the second connection still runs, and c is left
    // with no inputs.
    EXPECT_EQ(Log(), "dropped c()");
    EXPECT_TRUE(c->inputs.empty());
}
