#include "Foundation/Time.h"

#include <sys/time.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace Veltrane
{
    int (*Time::MillisecsSource)() = nullptr;
    void (*Time::DelaySource)(int) = nullptr;

    int32_t time__ = 0;
    int32_t systemtime__ = 0;
    int32_t starttime__ = 0;
    int32_t timeoffset__ = 0;
    int32_t pausetime__ = 0;
    bool timepausestate = false;
    bool timeinitialized = false;
    int32_t stepmode__ = 0;
    float speed__ = 1.0f;
    int32_t stepcarry__ = 0;
    int32_t stepups__ = 0;

    namespace
    {
        // The wall time at which the newest paused frame of Step ended.
        int32_t pausedframeend = 0;

        // Millisecond values wrap at 32 bits: a difference is formed modulo 2^32 and read
        // as a signed 32-bit value, so that it stays right across the wrap and a wall clock
        // that steps back gives a negative difference.
        int32_t Diff(const int32_t a, const int32_t b)
        {
            return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
        }

        int32_t Sum(const int32_t a, const int32_t b)
        {
            return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
        }

        // The common start of Update and Step: records the frame mode, and gives the
        // paused-corrected wall time of a frame that counts. Nothing counts while
        // paused; the first frame only starts the clock (time 0, the speed kept).
        bool BeginFrame(const int32_t mode, int32_t& now)
        {
            stepmode__ = mode;
            if (timepausestate) return false;
            now = Time::Millisecs();
            if (!timeinitialized)
            {
                InitTime();
                return false;
            }
            now = Diff(now, timeoffset__);
            return true;
        }

        // The target frame time: 1000 / ups as a 32-bit float.
        float FrameTime(const int ups) { return 1000.0f / static_cast<float>(ups); }

        // Sleeps out the rest of a frame that began at start, truncated toward zero; gives
        // the frame's end. The difference is formed in float; a value past the int range
        // (a wall clock stepped far back, or ups 0) is held at the largest int.
        int32_t WaitOutFrame(const int32_t start, const int32_t now, const int ups)
        {
            const int32_t elapsed = Diff(now, start);
            const float frame = FrameTime(ups);
            if (frame <= static_cast<float>(elapsed)) return now;
            const float rest = frame - static_cast<float>(elapsed);
            const int32_t wait = rest >= 2147483648.0f ? INT_MAX : static_cast<int32_t>(rest);
            Time::Delay(wait);
            return Sum(now, wait);
        }
    }

    int Time::Millisecs()
    {
        if (MillisecsSource) return MillisecsSource();
        timeval now;
        gettimeofday(&now, nullptr);
        // Seconds x 1000 in 32-bit arithmetic (wrapping), plus the whole milliseconds.
        const uint32_t seconds = static_cast<uint32_t>(now.tv_sec) * 1000u;
        return static_cast<int32_t>(seconds + static_cast<uint32_t>(now.tv_usec / 1000));
    }

    void Time::Delay(int ms)
    {
        if (DelaySource)
        {
            DelaySource(ms);
            return;
        }
        if (ms <= 0) return;
        timespec request;
        request.tv_sec = ms / 1000;
        request.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
        timespec remaining;
        // A signal cuts the sleep short; sleep out the rest.
        while (nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
    }

    void InitTime()
    {
        if (timeinitialized) return;
        timeinitialized = true;
        const int32_t now = Time::Millisecs();
        starttime__ = now;
        systemtime__ = now;
        time__ = 0;
        stepcarry__ = 0;
    }

    void Time::Update(int ups)
    {
        int32_t now;
        if (!BeginFrame(0, now)) return;
        int32_t elapsed = Diff(now, systemtime__);
        if (elapsed < 1) elapsed = 1;
        time__ = Diff(now, starttime__);
        const float frame = FrameTime(ups);
        // 0.9 x speed in 32-bit, elapsed / frame in 32-bit, the sum in 64-bit with the
        // weight 1 - 0.9f (0.10000002384185791), stored as a 32-bit float.
        const float kept = 0.9f * speed__;
        const float ratio = static_cast<float>(elapsed) / frame;
        speed__ = static_cast<float>(static_cast<double>(kept) + (1.0 - static_cast<double>(0.9f)) * static_cast<double>(ratio));
        systemtime__ = now;
    }

    void Time::Step(int ups)
    {
        // A run of steps carries the milliseconds' fractions from one frame to the next;
        // an Update between them measured the wall instead.
        const bool stepping = stepmode__ == 1;
        int32_t now;
        if (!BeginFrame(1, now))
        {
            // A paused game, a pause menu, still runs at its frame rate rather than
            // flat out; its clock stands still.
            if (timepausestate) pausedframeend = WaitOutFrame(pausedframeend, Millisecs(), ups);
            return;
        }
        now = WaitOutFrame(systemtime__, now, ups);
        speed__ = 1.0f;
        systemtime__ = now;
        // The application time under Step is the sum of the fixed frames, whatever each
        // took, so that a stepped game runs the same on any machine: 1000 / ups ms a
        // frame, the fractions carried in units of 1 / ups ms so that no drift builds up.
        if (!stepping || ups != stepups__) stepcarry__ = 0;
        stepups__ = ups;
        if (ups > 0)
        {
            const int64_t total = 1000 + static_cast<int64_t>(stepcarry__);
            time__ = Sum(time__, static_cast<int32_t>(total / ups));
            stepcarry__ = static_cast<int32_t>(total % ups);
        }
        // An Update after the steps measures on from the stepped time.
        starttime__ = Diff(now, time__);
    }

    void Time::Pause()
    {
        if (!timeinitialized) InitTime();
        if (timepausestate) return;
        timepausestate = true;
        pausetime__ = Millisecs();
        // The first paused frame ends a frame after the last one counted.
        pausedframeend = Sum(systemtime__, timeoffset__);
    }

    void Time::Resume()
    {
        if (!timepausestate) return;
        timepausestate = false;
        timeoffset__ = Sum(timeoffset__, Diff(Millisecs(), pausetime__));
    }

    void Time::Reset()
    {
        timeinitialized = false;
        systemtime__ = 0;
        speed__ = 1.0f;
        time__ = 0;
        timeoffset__ = 0;
        pausetime__ = 0;
        stepcarry__ = 0;
    }

    int Time::GetCurrent() { return timeinitialized ? time__ : 0; }

    float Time::GetSpeed() { return speed__; }

    float Time::UPS(int ups) { return static_cast<float>(ups) / speed__; }
}
