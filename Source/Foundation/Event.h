#pragma once

#include <list>
#include <string>

#include "Foundation/Object.h"
#include "Foundation/ObjectLink.h"

namespace Veltrane
{
    // A record of something that happened to a window or an input device. Producers
    // build one on the stack and emit it at once; the queue keeps copies.
    class Event : public Object
    {
    public:
        static const int TouchDown = 1;
        static const int TouchMove = 2;
        static const int TouchUp = 3;
        static const int WindowClose = 4;
        static const int WindowSize = 5;
        static const int WindowActivate = 6;
        static const int WindowDeactivate = 7;
        static const int KeyDown = 8;
        static const int KeyUp = 9;
        static const int MouseDown = 10;
        static const int MouseUp = 11;
        static const int MouseMove = 12;
        static const int WindowMove = 13;

        // Hands an input event to the scripts of the current world's entities: notes the
        // current world once and, when there is one, calls the named script function with
        // a and b on each of its entities in list order. The world subsystem fills it in;
        // without it no script hears of events.
        typedef void (*EntityScriptCall)(const std::string& name, int a, int b);
        static EntityScriptCall CallEntityScripts;

        int id = 0;
        // Reads null once the source is destroyed: a script may keep an event longer
        // than its source lives, and the queue may hold one of a deleted window.
        ObjectLink source;
        int data = 0;
        int x = 0;
        int y = 0;
        int z = 0;

        Event(int id = 0, Object* source = nullptr, int data = 0, float x = 0, float y = 0, float z = 0);

        void Emit();
        std::string Debug() override;
        std::string GetClassName() override;
    };

    extern std::list<Event> eventqueue;

    bool PeekEvent();
    Event WaitEvent();
    void FlushEvents();
}
