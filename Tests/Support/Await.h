#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace VeltraneTest
{
    // Work done on other threads (navigation tiles, the sound mixer, a debugger's session,
    // the other end of a link) takes whatever time a busy machine gives it: a wait for it
    // asks for what it waits for until it holds, for up to this long by the wall clock,
    // however many turns that is.
    constexpr int Patience = 60000;

    // Asks until the condition holds, a millisecond apart; a condition that has to poll
    // something first does so itself. False once the time is up.
    inline bool Await(const std::function<bool()>& condition, const int milliseconds = Patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
}
