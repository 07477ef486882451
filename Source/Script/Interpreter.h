#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

struct lua_State;
struct lua_Debug;

namespace Veltrane
{
    class Address;
    class Object;
    class Client;
    class Vec2;
    class Vec3;
    class Vec4;
    class Mat3;
    class Mat4;
    class AABB;

    // Owner of the process's one Lua state. Every engine call into Lua goes through
    // here: a StackGuard notes the height, the function and its arguments are pushed,
    // Invoke runs it, and the guard restores the height (MethodCall does the middle for a
    // function of a script object).
    class Interpreter
    {
    public:
        static const int STEP_LINE = 1;
        static const int STEP_OUT = 2;
        static const int STEP_IN = 3;

        // The state the engine works on: the main state, or the coroutine that runs while
        // one does (see LuaThreads). Never keep it past the call that found it.
        static lua_State* L;
        static Client* client;
        static bool connected;
        static bool running;
        static std::map<std::string, bool> hiddenglobals;
        static std::map<std::string, bool> ExecutedFiles;
        // Files that raised an error while running: require reports them as failed
        // instead of running their side effects a second time.
        static std::set<std::string> FailedFiles;
        static std::map<int, std::map<std::string, int>> breakpoints;
        static int steppingmode;
        static int LastUpdateTime;
        static Address DebuggerAddress;
        static bool skipdebugdefaultglobals;

        // Registers the Lua programming interface into a new state. The interface
        // library sits above the interpreter, so the program (or a test runner) sets
        // this; while it is null a state gets the standard libraries only.
        static int (*RegisterInterface)(lua_State* L);
        // Brings the current window to the front when the debugger lets a stopped
        // script go on. Windows live above the interpreter, so the program sets this;
        // while it is null a continue only resumes the script.
        static void (*ActivateWindow)();
        // A Reset asked for while Lua code runs: closing the state then would free the
        // very frames that are executing, so it waits until no script runs.
        static bool resetpending;
        // Counts the states made so far: what a script made in one state (a class
        // global, an instance table) is gone in the next.
        static int generation;
        // A script reaches the stack operations through their bindings, where a bad
        // index or count is its own mistake, not the engine's. A binding sets
        // `scriptcall` before the operation: its checks then note a failure in `fault`
        // (instead of ending the program) and the operation does nothing, and the
        // binding raises the text as a Lua error. The first check clears the flag, so
        // whatever the operation runs afterwards keeps the fatal errors.
        static bool scriptcall;
        static std::string fault;
        // Counts Invoke's calls: a frame of the engine tells from it whether any script
        // ran while it called out.
        static unsigned int calls;

        // State.
        static void Reset();
        static int GetStackSize();
        static void SetStackSize(const int height);
        static void CollectGarbage();

        // Stack operations. Each push makes room first: a frame that has none left raises
        // the Lua error "stack overflow".
        static void Room(const int slots);
        static void Pop(const int n = 1);
        static void PushValue(const int index);
        static void Remove(const int index);
        static void PushNull();
        static void PushBool(const bool value);
        static void PushInt(const int value);
        static void PushFloat(const float value);
        static void PushString(const std::string& text);
        static void PushObject(Object* object);
        static void PushCObject(Object* object);
        // Defined with the math value types, which they copy.
        static void PushVec2(const Vec2& value);
        static void PushVec3(const Vec3& value);
        static void PushVec4(const Vec4& value);
        static void PushMat3(const Mat3& value);
        static void PushMat4(const Mat4& value);
        static void PushAABB(const AABB& box);
        static void TakeOwnership(Object* object);
        static void ReleaseObject(Object* object);
        static void NewTable();
        static void GetGlobal(const std::string& name);
        static void SetGlobal(const std::string& name);
        static void GetField(const std::string& name, const int index = -1);
        static void GetField(const char* name, const int index = -1);
        static void SetField(const std::string& name, const int index = -2);
        static void SetField(const char* name, const int index = -2);
        static void GetTable(const int index = -2);
        static void SetTable(const int index = -3);
        static bool IsTable(const int index = -1);
        static bool IsFunction(const int index = -1);
        static bool IsBool(const int index = -1);
        static bool IsString(const int index = -1);
        static bool IsObject(const int index = -1);
        static bool ToBool(const int index = -1);
        static Object* ToObject(const int index = -1);
        static std::string ToString(const int index = -1);
        static std::string GetVariableValue(const int index, const int depth, const bool quote);
        // A text on one line as a value's text is written, without the quotes.
        static std::string LineOf(const std::string& text);
        // Appends what GetVariableValue gives, but never grows the text past the limit:
        // false when the value was cut there.
        static bool AppendVariableValue(std::string& text, const int index, const int depth, const bool quote, const std::size_t limit);

        // Names that the engine's calls into scripts look up for every call, kept interned
        // in the registry for the life of the state, so that pushing one hashes nothing.
        enum class Name { LuaErrorHandler, componenttable };
        static void PushName(const Name name);

        // While one lives, Lua's collector takes no step: the engine's look-ups and pushes
        // before a call into a script then run no finalizer (a script's own among them),
        // so nothing raises or re-enters there, outside the call's protection. The step
        // comes with the first allocation after, inside the call. A script that Invoke
        // runs meanwhile (a flowgraph argument's function) runs with the collector.
        class CollectorPause
        {
        public:
            // The interpreter's state, or a coroutine of it; another state is not paused.
            explicit CollectorPause(lua_State* state = L);
            ~CollectorPause();
            CollectorPause(const CollectorPause&) = delete;
            CollectorPause& operator=(const CollectorPause&) = delete;

        private:
            friend class Interpreter;
            const bool active;
            static int depth;
            // The collector's own step threshold, given back when the pause ends.
            static std::size_t threshold;
        };

        // Calls and errors.
        static bool Invoke(const int arguments, const int results, const int errorhandler);
        // Runs engine work on the script stack in a protected frame of its own, for the
        // work of destructors and of the engine's calls into scripts, whose callers go on
        // whatever happens: a Lua error raised there (by a metamethod of a table the work
        // reads, by a finalizer that a collection step of one of its pushes runs, by a
        // call too deep) ends the work with its "Lua Error: " line instead of leaving
        // through the caller. The frame's values go with it. False when the work failed.
        template <typename Work>
        static bool Protect(const Work& work)
        {
            return RunProtected([](const void* it) { (*static_cast<const Work*>(it))(); }, &work);
        }
        // Replaces the key on top with its value in the table at the index, metamethods
        // and all, under the script error handler at the (absolute) index: an error
        // there is reported as a failed call's and leaves nothing; false then.
        static bool IndexProtected(const int table, const int errorhandler);
        static void HandleError();
        static int CheckError();
        static int PanicHook(lua_State* L);

        // Script execution.
        static bool ExecuteFile(const std::string& path);
        static bool ExecuteString(std::string& text);
        static bool EvaluateFile(const std::string& path);
        static bool EvaluateString(const std::string& text);

        // Remote debugger link. The transport (Connect, Disconnect, DebugStart and the
        // message loop of DebugUpdate) belongs to the debugger link's own source.
        static bool Connect(const std::string& host, const int port, const int timeout);
        static bool Disconnect(const int timeout);
        static bool IsConnected();
        static bool DebugStart();
        static void DebugUpdate(const std::string& text, const bool block);
        static std::string GetCallStack();
        static int GetCallStackSize();
        static void SetBreakpoint(const std::string& file, const int line);
        static void RemoveBreakpoint(const std::string& file, const int line);
        static bool IsBreakpoint(const std::string& source, const int currentline);
        static bool LoadBreakpoints(const std::string& path);
        static void DebugHook(lua_State* L, lua_Debug* ar);

    private:
        enum class RunResult { Ran, Unreadable, CompileError, RuntimeError };

        // Protect's work as a plain function of the work object: calls into scripts
        // come here for every entity of every frame.
        static bool RunProtected(void (*run)(const void*), const void* work);

        static std::string IndexFault(const int index, const bool slot);
        static std::string HeightFault(const int needed);
        static bool StackChecksPass(const std::string& first, const std::string& second = "");
        static RunResult RunFile(const std::string& real);
        static bool RunCompiledChunk(const int status);
        static void NoteRunResult(const std::string& key, const RunResult result);
        static void InstallSeams();
        static void ReplaceDebuggerClient();
        static void DebuggerStop();
        // Installs the debugger hook on every coroutine while it has work, removes it otherwise.
        static void UpdateDebugHook();
    };

    // Lua's own dofile and require are replaced by these two.
    bool dofile(const std::string& path);
    bool require(const std::string& path);

    int ErrorCallback(lua_State* L);
}
