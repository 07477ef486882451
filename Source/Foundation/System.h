#pragma once

#include <map>
#include <string>

namespace Veltrane
{
    class Object;
    class Event;

    // Process-wide services: the log, global hooks, numbered and named callbacks,
    // command-line properties and a few queries.
    class System
    {
    public:
        static constexpr int CALLBACK_NAVTILEUPDATE = 5;
        static constexpr int DebugErrorHook = 100;

        // A global hook receives the text its id carries (the logged line, the fatal
        // message), or null for ids that carry none; the table keeps the functions
        // typed, so calling one back needs no cast.
        typedef void (*Hook)(char* text);

        static std::multimap<int, Hook> hooks;
        static std::map<std::string, std::string> Arguments;
        // The numbered callbacks, each with the signature of its slot.
        typedef void (*TextCallback)(char*);
        typedef void (*EventCallback)(Event*);
        typedef char* (*PathCallback)(char*);

        static std::map<std::string, void*> callbacks;
        static TextCallback callback_print;
        static TextCallback callback_debugerror;
        static EventCallback callback_emitevent;
        static PathCallback callback_materialloadbestguess;

        static void Print(const std::string& text);
        static void Print(const char* text);
        static void Print(int value);
        static void Print(long value);
        static void Print(unsigned long value);
        static void Print(double value);
        static void Print(float value);
        static void Print(Object* object);
        static void Print(Object& object);

        static void AddHook(const int id, Hook function);
        static void RemoveHook(const int id, Hook function);
        // Calls every hook under the id, in table order, with one shared NUL-terminated
        // copy of the text that lives only during the calls. The functions are taken
        // before any is called, so a hook may add or remove hooks.
        static void CallHooks(const int id, const std::string& text);
        // Type 1 (print) and 2 (debug error) take a text callback, 3 (emit event) an
        // event callback, 4 (material best-guess loading) a path callback; a type whose
        // slot has another signature, or no slot, changes nothing.
        static void SetCallback(const int type, TextCallback function);
        static void SetCallback(const int type, EventCallback function);
        static void SetCallback(const int type, PathCallback function);
        static void SetCallback(const std::string& name, void* function);

        static void ParseCommandLine(int argc, const char** argv);
        static std::string GetProperty(const std::string& key, std::string defaultvalue = "");

        // The name of the platform the engine runs on: "Linux" here.
        static std::string GetPlatformName();
        // The resident size in bytes (/proc/self/statm), clamped to the int range; 0 when
        // the query fails. The namespace-level GetMemoryUsage() below always returns 0.
        static int GetMemoryUsage();
        static int Notify(const std::string& text, int value);
        static void CollectGarbage();

        // Seam the interpreter fills in: a full Lua collection.
        static void (*LuaCollectGarbage)();
    };

    const int CALLBACK_PRINT = 1;

    extern bool logmode;

    void Print(const std::string& text);
    void Print(int value);
    void Print(float value);
    void Print(Object* object);
    void SetLogMode(const bool on);

    std::string String(int value);
    std::string String(unsigned int value);
    std::string String(long value);
    std::string String(unsigned long value);
    std::string String(double value);
    std::string IntToString(int value);

    int GetMemoryUsage();
    void GenerateError();
}
