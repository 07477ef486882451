#pragma once

#include <cstdint>

namespace Veltrane
{
    // The application clock: advances only on Update or Step, stops while paused.
    class Time
    {
    public:
        static int Millisecs();
        static void Delay(int ms);
        static void Update(int ups = 60);
        static void Step(int ups = 60);
        static void Pause();
        static void Resume();
        static void Reset();
        static int GetCurrent();
        static float GetSpeed();
        static float UPS(int ups);

        // Tests replace the wall clock and the sleep; a fake delay advances the fake clock.
        static int (*MillisecsSource)();
        static void (*DelaySource)(int ms);
    };

    void InitTime();

    extern int32_t time__;
    extern int32_t systemtime__;
    extern int32_t starttime__;
    extern int32_t timeoffset__;
    extern int32_t pausetime__;
    extern bool timepausestate;
    extern bool timeinitialized;
    extern int32_t stepmode__;
    extern float speed__;
    // A run of steps: the fraction of a millisecond carried over, in units of 1 / ups ms,
    // and the ups it was counted for.
    extern int32_t stepcarry__;
    extern int32_t stepups__;
}
