/*
 * Gathers printed log lines into one static list through a print hook: construction empties the
 * list and adds the hook, destruction removes it, and Take hands over what was gathered. The list
 * is static, so it outlives each capture and is shared by every capture in the program.
 */
#pragma once

#include <string>
#include <vector>

#include "Foundation/System.h"

namespace VeltraneTest
{
    // Collects the log lines printed while it lives.
    class LogCapture
    {
    public:
        LogCapture()
        {
            Lines().clear();
            Veltrane::System::AddHook(Veltrane::CALLBACK_PRINT, Record);
        }
        ~LogCapture() { Veltrane::System::RemoveHook(Veltrane::CALLBACK_PRINT, Record); }
        LogCapture(const LogCapture&) = delete;
        LogCapture& operator=(const LogCapture&) = delete;

        static std::vector<std::string>& Lines()
        {
            static std::vector<std::string> lines;
            return lines;
        }

        // The lines so far; the next call starts afresh.
        std::vector<std::string> Take()
        {
            std::vector<std::string> lines;
            // Swapping hands over the lines without copying them and leaves the shared list empty
            // for the next call.
            lines.swap(Lines());
            return lines;
        }

    private:
        static void Record(char* line) { Lines().push_back(line); }
    };
}
