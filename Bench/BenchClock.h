#pragma once

#include <ctime>

namespace VeltraneBench
{
    // Seconds of processor time this thread has used: on a machine shared with other
    // work, time spent waiting for the processor is not the code's.
    inline double ThreadSeconds()
    {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
}
