#pragma once

namespace Veltrane
{
    // Drives the game script "Scripts/App.lua": Start once, then Loop for every frame.
    // It keeps no state of its own; the script holds its objects in Lua.
    class App
    {
    public:
        virtual ~App() = default;

        // Runs the game script and its App:Start(); false ends the program.
        virtual bool Start();
        // One frame: the texture-reload key, then the script's App:Loop(); false ends the loop.
        virtual bool Loop();
    };
}
