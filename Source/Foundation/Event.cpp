/*
 * Keeps one global queue of event copies and hands each emitted event to entity scripts and to the
 * system callback. Producers call Emit. Consumers poll PeekEvent, then take records with
 * WaitEvent, which needs a non-empty queue. FlushEvents discards whatever is pending.
 */
#include "Foundation/Event.h"

#include "Foundation/Debug.h"
#include "Foundation/System.h"
#include "Foundation/ToInteger.h"

namespace Veltrane
{
    // These out-of-class definitions back the in-class constants whenever one is bound by
    // reference or otherwise odr-used.
    const int Event::TouchDown;
    const int Event::TouchMove;
    const int Event::TouchUp;
    const int Event::WindowClose;
    const int Event::WindowSize;
    const int Event::WindowActivate;
    const int Event::WindowDeactivate;
    const int Event::KeyDown;
    const int Event::KeyUp;
    const int Event::MouseDown;
    const int Event::MouseUp;
    const int Event::MouseMove;
    const int Event::WindowMove;

    std::list<Event> eventqueue;
    Event::EntityScriptCall Event::CallEntityScripts = nullptr;

    namespace
    {
        // The queue is bounded so that a program that never reads it does not grow
        // without end; the oldest record is the one given up.
        const size_t QueueSize = 100;
    }

    Event::Event(int id, Object* source, int data, float x, float y, float z)
        : id(id), source(source), data(data), x(ToInteger<int>(x)), y(ToInteger<int>(y)), z(ToInteger<int>(z))
    {
    }

    void Event::Emit()
    {
        // Once 100 records wait, the front one is dropped before the push, so the queue never
        // holds more than 100.
        if (eventqueue.size() >= QueueSize) eventqueue.pop_front();
        eventqueue.push_back(*this);

        if (CallEntityScripts)
        {
            // Only key and mouse-move events reach the scripts. Keys pass their data and 0, and
            // mouse moves pass x and y.
            switch (id)
            {
            case KeyDown: CallEntityScripts("OnKeyDown", data, 0); break;
            case KeyUp: CallEntityScripts("OnKeyUp", data, 0); break;
            case MouseMove: CallEntityScripts("OnMouseMove", x, y); break;
            default: break;
            }
        }

        if (System::callback_emitevent) System::callback_emitevent(this);
    }

    std::string Event::Debug()
    {
        return "{id=" + String(id) + ",source=" + GetAddress(source) + ",data=" + String(data) + ",x=" + String(x) +
               ",y=" + String(y) + ",z=" + String(z) + "}";
    }

    std::string Event::GetClassName() { return "Event"; }

    bool PeekEvent() { return !eventqueue.empty(); }

    Event WaitEvent()
    {
        // Debug::Error does not return, so a caller must check PeekEvent first.
        if (eventqueue.empty()) Debug::Error("Event queue error.");
        const Event event = eventqueue.front();
        eventqueue.pop_front();
        return event;
    }

    void FlushEvents() { eventqueue.clear(); }
}
