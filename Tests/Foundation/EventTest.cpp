/*
 * Checks the global event queue and the emit path. Each Emit stores a copy of the event in
 * eventqueue and then, in that order, calls the entity-script seam for key and mouse-move events
 * and then the emit callback. PeekEvent, WaitEvent and FlushEvents read and empty the queue,
 * oldest first. The fixture points both seams at recorders that log into heard, together with the
 * queue length at that moment, and TearDown clears the seams and flushes so that no queued event
 * leaks into the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Event.h"
#include "Foundation/System.h"
#include "Support/Fatal.h"

using namespace Veltrane;

namespace
{
    // What reached the entity scripts and the emit callback, in order.
    struct Heard
    {
        std::string what;
        int a;
        int b;
        // Every expectation on this is 1, which shows that the emitted event is already queued
        // when the scripts and the callback see it.
        size_t queued;  // queue length when it was heard
    };

    std::vector<Heard> heard;

    // For key events the tests expect a to be the key code and b to be zero; for mouse moves they
    // expect a and b to be x and y.
    void ScriptCall(const std::string& name, int a, int b) { heard.push_back({name, a, b, eventqueue.size()}); }
    // The id goes in a so that the last record can be matched against the emitted event's id.
    void EmitCallback(Event* event) { heard.push_back({"callback", event->id, event->data, eventqueue.size()}); }

    class EventTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            FlushEvents();
            heard.clear();
            Event::CallEntityScripts = ScriptCall;
            System::callback_emitevent = EmitCallback;
        }

        void TearDown() override
        {
            Event::CallEntityScripts = nullptr;
            System::callback_emitevent = nullptr;
            FlushEvents();
        }
    };
}

TEST_F(EventTest, QueueKeepsTheNewestHundredOldestFirst)
{
    // Data runs from 0 to 149. The queue holds at most 100 events and drops the oldest, so data 50
    // to 149 remain, in order.
    for (int i = 0; i < 150; ++i) Event(Event::WindowSize, nullptr, i).Emit();
    ASSERT_EQ(eventqueue.size(), 100u);
    for (int expected = 50; expected < 150; ++expected)
    {
        ASSERT_TRUE(PeekEvent());
        EXPECT_EQ(WaitEvent().data, expected);
    }
    EXPECT_FALSE(PeekEvent());
}

TEST_F(EventTest, InputEventsReachScriptsAfterQueueingAndBeforeTheCallback)
{
    struct Case
    {
        int id;
        int data;
        float x;
        float y;
        std::vector<std::string> calls;  // entity script name (if any), then the callback
        int a;
        int b;
    };
    // Only KeyDown, KeyUp and MouseMove reach a script. KeyUp with x 3 and y 4 still gives 66 and
    // 0, so key scripts receive no position.
    const Case cases[] = {
        {Event::KeyDown, 65, 0, 0, {"OnKeyDown", "callback"}, 65, 0},
        {Event::KeyUp, 66, 3, 4, {"OnKeyUp", "callback"}, 66, 0},
        {Event::MouseMove, 0, 10, 20, {"OnMouseMove", "callback"}, 10, 20},
        {Event::MouseDown, 1, 10, 20, {"callback"}, 0, 0},
        {Event::MouseUp, 1, 10, 20, {"callback"}, 0, 0},
        {Event::WindowClose, 0, 0, 0, {"callback"}, 0, 0},
        {Event::TouchDown, 0, 5, 5, {"callback"}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Flushed for each case so that the queue holds exactly the one event at the moment it is
        // heard.
        FlushEvents();
        heard.clear();
        Event(c.id, nullptr, c.data, c.x, c.y).Emit();
        ASSERT_EQ(heard.size(), c.calls.size());
        for (size_t i = 0; i < heard.size(); ++i)
        {
            EXPECT_EQ(heard[i].what, c.calls[i]);
            EXPECT_EQ(heard[i].queued, 1u);
        }
        // Only cases with a script call check the script's arguments; the callback, always last,
        // is checked below through its id.
        if (c.calls.size() == 2)
        {
            EXPECT_EQ(heard[0].a, c.a);
            EXPECT_EQ(heard[0].b, c.b);
        }
        EXPECT_EQ(heard.back().a, c.id);
    }
}

TEST_F(EventTest, WithoutWorldTheEventIsStillQueuedAndPassedOn)
{
    Event::CallEntityScripts = nullptr;
    Event(Event::KeyDown, nullptr, 65).Emit();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].what, "callback");
    ASSERT_TRUE(PeekEvent());
    EXPECT_EQ(WaitEvent().data, 65);
}

TEST_F(EventTest, FieldsAndTheirTextForms)
{
    Event key(Event::KeyDown, nullptr, 65, 0, 0, 0);
    EXPECT_EQ(key.Debug(), "{id=8,source=0x00000000,data=65,x=0,y=0,z=0}");
    EXPECT_EQ(key.GetClassName(), "Event");

    // Positions are truncated toward zero.
    const Event move(Event::MouseMove, nullptr, 0, 10.9f, -3.7f, 0.5f);
    // Truncation toward zero: 10.9 gives 10, -3.7 gives -3 and 0.5 gives 0.
    EXPECT_EQ(move.x, 10);
    EXPECT_EQ(move.y, -3);
    EXPECT_EQ(move.z, 0);

    Event source;
    Event window(Event::WindowSize, &source, 0, 640, 480, 0);
    EXPECT_EQ(window.Debug(), "{id=5,source=" + Object::GetAddress(&source) + ",data=0,x=640,y=480,z=0}");

    // The queue keeps its own copy of every field.
    window.Emit();
    // Changed after Emit, yet the queued copy still reads 640.
    window.x = 1;
    const Event copy = WaitEvent();
    EXPECT_EQ(copy.id, Event::WindowSize);
    EXPECT_EQ(copy.source, &source);
    EXPECT_EQ(copy.x, 640);
    EXPECT_EQ(copy.y, 480);
}

TEST_F(EventTest, FlushEmptiesTheQueue)
{
    Event(Event::KeyUp, nullptr, 1).Emit();
    Event(Event::KeyUp, nullptr, 2).Emit();
    FlushEvents();
    EXPECT_FALSE(PeekEvent());
}

TEST_F(EventTest, QueuedEventsOfADestroyedSourceNameNone)
{
    Object* const gone = new Object;
    Object kept;
    Event(Event::WindowClose, gone).Emit();
    Event(Event::WindowClose, &kept).Emit();
    Event copy(Event::KeyDown, gone);
    // Deleting the source clears it both in the local event and in its queued copy, while the
    // other queued event keeps its live source.
    delete gone;
    EXPECT_EQ(static_cast<Object*>(copy.source), nullptr);
    EXPECT_EQ(static_cast<Object*>(WaitEvent().source), nullptr);
    EXPECT_EQ(static_cast<Object*>(WaitEvent().source), &kept);
}

TEST_F(EventTest, WaitingOnAnEmptyQueueIsFatal)
{
    // Run in a child because waiting on an empty queue ends the process with status 1.
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([] { WaitEvent(); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "Error: Event queue error.\n");
}
