/*
 * Implements the System services for Linux. Print writes each line to stdout under the stdio lock,
 * flushes, then hands the text to the hooks under CALLBACK_PRINT; the global logmode switches all
 * of it off. Hooks sit in a multimap by id, and CallHooks copies the matching functions before
 * calling any. ParseCommandLine fills Arguments for GetProperty, and CollectGarbage runs the Lua
 * seam before draining Object::Garbage.
 */
#include "Foundation/System.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>
#include <vector>

#include "Foundation/Object.h"

namespace Veltrane
{
    std::multimap<int, System::Hook> System::hooks;
    std::map<std::string, std::string> System::Arguments;
    std::map<std::string, void*> System::callbacks;
    System::TextCallback System::callback_print = nullptr;
    System::TextCallback System::callback_debugerror = nullptr;
    System::EventCallback System::callback_emitevent = nullptr;
    System::PathCallback System::callback_materialloadbestguess = nullptr;
    // Stays null until the interpreter sets it; CollectGarbage then skips the Lua pass.
    void (*System::LuaCollectGarbage)() = nullptr;

    // Read by every Print overload and set by SetLogMode; while false nothing is written and no
    // print hook runs.
    bool logmode = true;

    namespace
    {
        std::string StreamText(const double value)
        {
            // A default output text stream, independent of any global locale.
            std::ostringstream stream;
            // With the classic locale the point is always '.', and the default precision gives six
            // significant digits: 3.14159265 becomes "3.14159", 1e20 becomes "1e+20".
            stream.imbue(std::locale::classic());
            stream << value;
            return stream.str();
        }
    }

    void System::Print(const std::string& text)
    {
        if (!logmode) return;
        // One locked write of the line, then the flush.
        flockfile(stdout);
        fwrite_unlocked(text.data(), 1, text.size(), stdout);
        fputc_unlocked('\n', stdout);
        funlockfile(stdout);
        std::fflush(stdout);

        // Hooks run after the flush; a print hook that calls Print re-enters this function and its
        // own hooks.
        CallHooks(CALLBACK_PRINT, text);
    }

    // With the log off the overloads below do not even form their text.
    void System::Print(const char* text)
    {
        if (logmode) Print(std::string(text ? text : ""));
    }
    void System::Print(int value)
    {
        if (logmode) Print(String(value));
    }
    void System::Print(long value)
    {
        if (logmode) Print(String(value));
    }
    void System::Print(unsigned long value)
    {
        if (logmode) Print(String(value));
    }
    void System::Print(double value)
    {
        if (logmode) Print(String(value));
    }
    void System::Print(float value)
    {
        if (logmode) Print(String(static_cast<double>(value)));
    }
    void System::Print(Object* object)
    {
        if (logmode) Print(object ? object->ToString() : Object::GetAddress(nullptr));
    }
    void System::Print(Object& object)
    {
        if (logmode) Print(object.ToString());
    }

    void System::AddHook(const int id, Hook function)
    {
        // Inserting with the upper_bound hint places the hook after those already under the id, so
        // hooks of one id run in the order added.
        hooks.insert(hooks.upper_bound(id), std::make_pair(id, function));
    }

    void System::RemoveHook(const int id, Hook function)
    {
        const auto range = hooks.equal_range(id);
        for (auto it = range.first; it != range.second; ++it)
        {
            if (it->second == function)
            {
                hooks.erase(it);
                // Only the first matching entry goes; a function added twice under one id needs
                // two removals.
                return;
            }
        }
    }

    void System::CallHooks(const int id, const std::string& text)
    {
        std::vector<Hook> functions;
        const auto range = hooks.equal_range(id);
        for (auto it = range.first; it != range.second; ++it) functions.push_back(it->second);
        if (functions.empty()) return;
        // A hook sees the text only up to its first NUL byte, and may write into this buffer
        // without touching the caller's string.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        for (const Hook function : functions) function(buffer.data());
    }

    void System::SetCallback(const int type, const TextCallback function)
    {
        if (type == 1) callback_print = function;
        if (type == 2) callback_debugerror = function;
    }

    void System::SetCallback(const int type, const EventCallback function)
    {
        if (type == 3) callback_emitevent = function;
    }

    void System::SetCallback(const int type, const PathCallback function)
    {
        if (type == 4) callback_materialloadbestguess = function;
    }

    void System::SetCallback(const std::string& name, void* function) { callbacks[name] = function; }

    void System::ParseCommandLine(int argc, const char** argv)
    {
        if (!argv) return;
        std::string pending;
        for (int i = 1; i < argc; ++i)
        {
            const std::string argument = argv[i] ? argv[i] : "";
            // Trace: prog +map level1 -debug gives Arguments["map"] = "level1" and
            // Arguments["debug"] = "1"; argv[0] is skipped.
            if (!pending.empty())
            {
                // The value of a pending key, whatever it begins with.
                Arguments[pending] = argument;
                pending.clear();
            }
            else if (argument.size() > 1)
            {
                // Arguments of one character, and those starting with neither '+' nor '-', are
                // ignored; a repeated key keeps its last value.
                if (argument[0] == '+') pending = argument.substr(1);
                else if (argument[0] == '-') Arguments[argument.substr(1)] = "1";
            }
        }
        // A key still pending after the last argument gets no value.
    }

    std::string System::GetProperty(const std::string& key, std::string defaultvalue)
    {
        const auto it = Arguments.find(key);
        // defaultvalue comes back only when the key is absent; a key given an empty value returns
        // the empty text.
        return it == Arguments.end() ? defaultvalue : it->second;
    }

    std::string System::GetPlatformName() { return "Linux"; }

    int System::GetMemoryUsage()
    {
        // The resident size, from the second field of /proc/self/statm (in pages), in
        // bytes and clamped to the int range; 0 when the query fails.
        std::FILE* file = std::fopen("/proc/self/statm", "r");
        if (!file) return 0;
        unsigned long long size = 0;
        unsigned long long resident = 0;
        const int read = std::fscanf(file, "%llu %llu", &size, &resident);
        std::fclose(file);
        if (read != 2) return 0;
        const long pagesize = sysconf(_SC_PAGESIZE);
        if (pagesize <= 0) return 0;
        const unsigned long long limit = static_cast<unsigned long long>(INT_MAX);
        const unsigned long long page = static_cast<unsigned long long>(pagesize);
        // Guards the product: with 4096-byte pages, INT_MAX / 4096 is 524287, so 524288 resident
        // pages or more give INT_MAX, while 1000 pages give 4096000.
        if (resident > limit / page) return INT_MAX;
        return static_cast<int>(resident * page);
    }

    int System::Notify(const std::string&, int value) { return value; }

    void System::CollectGarbage()
    {
        if (LuaCollectGarbage) LuaCollectGarbage();
        // Objects a destructor queues meanwhile are deleted in the same pass.
        while (!Object::Garbage.empty())
        {
            std::vector<Object*> objects;
            // Swapping empties Object::Garbage before any delete, so each listed object is deleted
            // once and objects queued meanwhile wait for the next round of the loop.
            objects.swap(Object::Garbage);
            for (Object* object : objects) delete object;
        }
    }

    void Print(const std::string& text) { System::Print(text); }
    void Print(int value) { System::Print(value); }
    void Print(float value) { System::Print(value); }
    void Print(Object* object) { System::Print(object); }
    // Turning the log off also silences the CALLBACK_PRINT hooks, as System::Print returns before
    // calling them.
    void SetLogMode(const bool on) { logmode = on; }

    // Integers as a default stream writes them in the classic locale: plain decimal.
    std::string String(int value) { return std::to_string(value); }
    std::string String(unsigned int value) { return std::to_string(value); }
    std::string String(long value) { return std::to_string(value); }
    std::string String(unsigned long value) { return std::to_string(value); }
    std::string String(double value) { return StreamText(value); }
    std::string IntToString(int value) { return std::to_string(value); }

    int GetMemoryUsage() { return 0; }

    // The thrown value is a const char*, so only a catch of that type or a catch-all stops it.
    void GenerateError() { throw "an error!"; }
}
