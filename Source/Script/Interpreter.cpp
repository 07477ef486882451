#include "Script/Interpreter.h"

#include <array>
#include <cstdio>

#include "Foundation/CaselessPath.h"
#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Object.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Script/BoundObjects.h"
#include "Script/LuaHeaders.h"
#include "Script/LuaThreads.h"
#include "Script/StackGuard.h"

// The collector's step threshold, for CollectorPause: Lua's API can stop the collector
// but not give back the threshold it had.
extern "C"
{
#include "lstate.h"
}

namespace Veltrane
{
    lua_State* Interpreter::L = nullptr;
    Client* Interpreter::client = nullptr;
    bool Interpreter::connected = false;
    bool Interpreter::running = false;
    std::map<std::string, bool> Interpreter::hiddenglobals;
    std::map<std::string, bool> Interpreter::ExecutedFiles;
    std::set<std::string> Interpreter::FailedFiles;
    int (*Interpreter::RegisterInterface)(lua_State*) = nullptr;
    bool Interpreter::scriptcall = false;
    std::string Interpreter::fault;
    bool Interpreter::resetpending = false;
    int Interpreter::generation = 0;
    unsigned int Interpreter::calls = 0;

    namespace
    {
        const char* const HiddenAtStart[] = {"componenttable", "scriptbasetable", "entityscripttable", "Vec2", "Vec3",
            "Vec4", "Mat3", "Mat4", "AABB", "Window", "Buffer", "Context", "World", "Entity", "Model", "Camera", "Pivot",
            "Material", "Shader"};
        const char* const ScriptTables[] = {"componenttable", "scriptbasetable", "entityscripttable"};

        bool ScriptRunning() { return Interpreter::running; }

        // Where the state keeps the runner of protected work: entering protection pushes
        // it from the registry, since making a function allocates, and a collection step
        // that an allocation runs may raise an error before the protection begins.
        char protectedwork;
        // And of the indexing that IndexProtected runs.
        char protectedindex;

        // The texts of Interpreter::Name, in its order, and their registry keys in the
        // current state.
        const std::array<const char*, 2> NameTexts = {"LuaErrorHandler", "componenttable"};
        std::array<int, 2> namekeys = {};

        struct ProtectedWork
        {
            void (*run)(const void*);
            const void* work;
        };

        // The value of the key in the table, both its arguments, metamethods and all.
        int IndexValue(lua_State* L)
        {
            lua_gettable(L, 1);
            return 1;
        }

        int RunWork(lua_State* L)
        {
            const ProtectedWork& work = *static_cast<const ProtectedWork*>(lua_touserdata(L, 1));
            lua_settop(L, 0);
            work.run(work.work);
            return 0;
        }

        // The text of the error value on top of the stack. Nothing is converted by Lua,
        // which would make a string, and with it maybe run a collection step that raises
        // again: a number is written out as Lua writes numbers.
        std::string ErrorText(lua_State* L)
        {
            if (lua_type(L, -1) == LUA_TNUMBER)
            {
                char text[32];
                std::snprintf(text, sizeof(text), LUA_NUMBER_FMT, lua_tonumber(L, -1));
                return text;
            }
            size_t length = 0;
            const char* const text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
            return text ? std::string(text, length) : "(error object is not a string)";
        }

        // The error's line, its own lines joined into one.
        void PrintError(lua_State* L)
        {
            std::string joined;
            for (std::string piece : String::Split(ErrorText(L), "\n"))
            {
                if (!joined.empty()) joined += "|";
                joined += String::Trim(piece);
            }
            System::Print("Lua Error: " + joined);
        }

        // Any Lua frame at all, whether or not Invoke started it.
        bool LuaCodeActive()
        {
            lua_Debug ar;
            return Interpreter::L && lua_getstack(Interpreter::L, 0, &ar) != 0;
        }

        void CollectLuaGarbage() { Interpreter::CollectGarbage(); }

        void PushObjectToLua(Object* object, bool owned)
        {
            if (!Interpreter::L) Interpreter::GetStackSize();
            BoundObjects::PushOwnClass(Interpreter::L, object, owned);
        }

        // A destructor comes here to drop the anchor: the work is protected.
        bool SetLuaPersistence(Object* object, bool persistent)
        {
            lua_State* const L = Interpreter::L;
            if (!L) return false;
            bool found = false;
            Interpreter::Protect([&] {
                lua_getglobal(L, "objecttable");
                if (!lua_istable(L, -1)) return;
                found = true;
                object->Push(false);
                if (persistent) lua_pushvalue(L, -1);
                else lua_pushnil(L);
                lua_rawset(L, -3);
            });
            return found;
        }

        std::string ReadWholeStream(Stream* stream)
        {
            std::string text;
            while (!stream->EOF()) text.push_back(static_cast<char>(stream->ReadUChar()));
            delete stream;
            return text;
        }

        // The disk may hold the file under other letter cases than the path asks for.
        Stream* OpenScript(const std::string& path)
        {
            Stream* stream = FileSystem::ReadFile(path);
            if (stream) return stream;
            const std::string found = CaselessPath::Find(path);
            return found.empty() || found == path ? nullptr : FileSystem::ReadFile(found);
        }

        // Chunks the interpreter compiled from files are named by their absolute path.
        // The result ends with "/", so a script in the root folder still gives "/";
        // it is empty when no calling frame comes from a file.
        std::string CallingScriptFolder(lua_State* L)
        {
            lua_Debug ar;
            for (int level = 1; lua_getstack(L, level, &ar); ++level)
            {
                if (!lua_getinfo(L, "S", &ar) || !ar.source || ar.source[0] != '/') continue;
                const std::string source = ar.source;
                return source.substr(0, source.rfind('/') + 1);
            }
            return "";
        }
    }

    // Lua takes its callers' word for indexes: one that reaches below the current frame,
    // or a pseudo-index where a real slot is needed, reads or writes outside the stack.
    // A positive index above the top is harmless for a read (Lua answers nil there).
    std::string Interpreter::IndexFault(const int index, const bool slot)
    {
        const int top = lua_gettop(L);
        bool valid = false;
        if (index <= LUA_REGISTRYINDEX) valid = !slot;
        else if (index < 0) valid = -index <= top;
        else if (index > 0) valid = !slot || index <= top;
        return valid ? "" : "Lua index " + Veltrane::String(index) + " is out of range.";
    }

    // An operation that takes values off the stack needs that many in the frame.
    std::string Interpreter::HeightFault(const int needed)
    {
        return needed < 0 || lua_gettop(L) < needed ? "Stack size error." : "";
    }

    bool Interpreter::StackChecksPass(const std::string& first, const std::string& second)
    {
        const bool script = scriptcall;
        scriptcall = false;
        const std::string& found = first.empty() ? second : first;
        if (found.empty()) return true;
        if (!script) Debug::Error(found);
        if (fault.empty()) fault = found;
        return false;
    }

    void Interpreter::InstallSeams()
    {
        Debug::ScriptRunning = ScriptRunning;
        Debug::DebuggerStop = DebuggerStop;
        System::LuaCollectGarbage = CollectLuaGarbage;
        Object::LuaPush = PushObjectToLua;
        Object::LuaSetPersistence = SetLuaPersistence;
    }

    void Interpreter::Reset()
    {
        if (LuaCodeActive())
        {
            resetpending = true;
            return;
        }
        resetpending = false;
        // Objects watched for the old state must not reach into it once it is closed,
        // and closing it runs the collectors of what Lua owned.
        BoundObjects::Forget();
        // Only the main state can be closed; no coroutine runs while no code does.
        if (L) lua_close(G(L)->mainthread);
        L = nullptr;
        ReplaceDebuggerClient();
        hiddenglobals.clear();
        ExecutedFiles.clear();
        FailedFiles.clear();
        connected = false;

        System::Print("Initializing Lua...");
        for (const char* name : HiddenAtStart) hiddenglobals[name] = true;

        L = luaL_newstate();
        ++generation;
        // The debugger hook comes with a debugger link, not with the state.
        UpdateDebugHook();
        lua_atpanic(L, PanicHook);
        InstallSeams();

        luaL_openlibs(L);
        LuaThreads::Install(L);
        lua_pushlightuserdata(L, &protectedwork);
        lua_pushcfunction(L, RunWork);
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_pushlightuserdata(L, &protectedindex);
        lua_pushcfunction(L, IndexValue);
        lua_rawset(L, LUA_REGISTRYINDEX);
        for (size_t i = 0; i < NameTexts.size(); ++i)
        {
            lua_pushstring(L, NameTexts[i]);
            namekeys[i] = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        tolua_open(L);
        if (RegisterInterface) RegisterInterface(L);
        BoundObjects::InstallObjectCollectors(L);

        // The anchor table of persistent objects; nothing else creates it.
        lua_newtable(L);
        lua_setglobal(L, "objecttable");

        const int height = lua_gettop(L);
        lua_getglobal(L, "_G");
        if (lua_istable(L, -1))
        {
            const int walk = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, walk))
            {
                hiddenglobals[GetVariableValue(-2, 0, false)] = true;
                lua_pop(L, 1);
            }
            lua_settop(L, walk);
        }
        for (const char* name : ScriptTables)
        {
            NewTable();
            SetGlobal(name);
        }
        SetStackSize(height);
        Debug::Assert(height == 0, "Assert failed.");

        ExecuteFile("Scripts/Error.lua");
        GetGlobal("LuaErrorHandler");
        Debug::Assert(lua_isfunction(L, -lua_gettop(L)) != 0, "Assert failed.");
    }

    int Interpreter::GetStackSize()
    {
        if (!L || (resetpending && !LuaCodeActive())) Reset();
        return lua_gettop(L);
    }

    void Interpreter::SetStackSize(const int height)
    {
        const int current = lua_gettop(L);
        // A negative height would move the top below the frame.
        if (height < 0 || current < height) Debug::Error("Stack size error.");
        if (height < current) lua_settop(L, height);
    }

    void Interpreter::CollectGarbage()
    {
        if (L) lua_gc(L, LUA_GCCOLLECT, 0);
    }

    void Interpreter::Pop(const int n)
    {
        if (!StackChecksPass(HeightFault(n))) return;
        lua_pop(L, n);
    }

    void Interpreter::Room(const int slots)
    {
        if (L->stack_last - L->top <= slots) BoundObjects::MakeRoom(L, slots);
    }

    void Interpreter::PushValue(const int index)
    {
        if (!StackChecksPass(IndexFault(index, false))) return;
        Room(1);
        lua_pushvalue(L, index);
    }

    void Interpreter::Remove(const int index)
    {
        if (!StackChecksPass(IndexFault(index, true))) return;
        lua_remove(L, index);
    }

    void Interpreter::PushNull()
    {
        Room(1);
        lua_pushnil(L);
    }

    void Interpreter::PushBool(const bool value)
    {
        Room(1);
        lua_pushboolean(L, value);
    }

    void Interpreter::PushInt(const int value)
    {
        Room(1);
        // Through a 32-bit float on purpose: scripts see integers as the engine's floats
        // hold them. Rounding a float that came from an integer leaves it as it is.
        lua_pushnumber(L, static_cast<double>(static_cast<float>(value)));
    }

    void Interpreter::PushFloat(const float value)
    {
        Room(1);
        lua_pushnumber(L, static_cast<double>(value));
    }

    void Interpreter::PushString(const std::string& text)
    {
        Room(1);
        lua_pushstring(L, text.c_str());
    }

    void Interpreter::PushObject(Object* object)
    {
        if (object) object->Push(false);
        else PushNull();
    }

    void Interpreter::PushCObject(Object* object)
    {
        Room(1);
        lua_pushlightuserdata(L, object);
    }

    void Interpreter::TakeOwnership(Object* object)
    {
        object->Push(true);
        lua_pop(L, 1);
    }

    void Interpreter::ReleaseObject(Object* object)
    {
        Debug::Assert(object->GetRefCount() != 0, "Assert failed.");
        object->Release();
    }

    void Interpreter::NewTable()
    {
        Room(1);
        lua_newtable(L);
    }

    void Interpreter::GetGlobal(const std::string& name)
    {
        Room(2);
        lua_getglobal(L, name.c_str());
    }
    void Interpreter::SetGlobal(const std::string& name) { lua_setglobal(L, name.c_str()); }

    void Interpreter::GetField(const std::string& name, const int index) { GetField(name.c_str(), index); }

    void Interpreter::GetField(const char* name, const int index)
    {
        if (!StackChecksPass(IndexFault(index, false))) return;
        Room(2);
        lua_getfield(L, index, name);
    }

    void Interpreter::SetField(const std::string& name, const int index) { SetField(name.c_str(), index); }

    void Interpreter::SetField(const char* name, const int index)
    {
        if (!StackChecksPass(IndexFault(index, false), HeightFault(1))) return;
        lua_setfield(L, index, name);
    }

    void Interpreter::GetTable(const int index)
    {
        if (!StackChecksPass(IndexFault(index, false), HeightFault(1))) return;
        lua_gettable(L, index);
    }

    void Interpreter::SetTable(const int index)
    {
        if (!StackChecksPass(IndexFault(index, false), HeightFault(2))) return;
        lua_settable(L, index);
    }

    bool Interpreter::IsTable(const int index)
    {
        if (!StackChecksPass(IndexFault(index, false))) return false;
        return lua_istable(L, index);
    }

    bool Interpreter::IsFunction(const int index)
    {
        if (!StackChecksPass(IndexFault(index, false))) return false;
        return lua_isfunction(L, index);
    }

    bool Interpreter::IsBool(const int index)
    {
        if (!StackChecksPass(IndexFault(index, false))) return false;
        return lua_isboolean(L, index);
    }

    bool Interpreter::IsString(const int index)
    {
        if (!StackChecksPass(IndexFault(index, false))) return false;
        return lua_isstring(L, index) != 0;
    }

    bool Interpreter::IsObject(const int index)
    {
        if (!StackChecksPass(IndexFault(index, false))) return false;
        return lua_isuserdata(L, index) != 0;
    }

    bool Interpreter::ToBool(const int index)
    {
        if (!StackChecksPass(IndexFault(index, false))) return false;
        return lua_toboolean(L, index) != 0;
    }

    Object* Interpreter::ToObject(const int index)
    {
        if (!StackChecksPass(IndexFault(index, false)) || lua_type(L, index) == LUA_TNONE) return nullptr;
        return BoundObjects::ToObject(L, index);
    }

    std::string Interpreter::ToString(const int index)
    {
        if (!StackChecksPass(IndexFault(index, false))) return "";
        if (!lua_isstring(L, index)) Debug::Error("Lua index " + Veltrane::String(index) + " is not a string.");
        return lua_tostring(L, index);
    }

    namespace
    {
        // False, with the text cut back to the limit, when it grew past it.
        bool Within(std::string& text, const std::size_t limit)
        {
            if (text.size() <= limit) return true;
            text.resize(limit);
            return false;
        }

        // How much of a text to take into the room left: one byte past the room when it
        // does not fit, so that the cut shows.
        std::size_t Taken(const std::size_t length, const std::size_t room) { return length <= room ? length : room + 1; }

        // A NUL would end the debugger's text early, and a carriage return or a line feed
        // break its lines, in a name as in a value.
        void AppendEscaped(std::string& text, const char* const data, const std::size_t length)
        {
            for (std::size_t i = 0; i < length; ++i)
            {
                switch (data[i])
                {
                case '\n': text += ' '; break;
                case '\0': text += "\\0"; break;
                case '\r': text += "\\r"; break;
                default: text += data[i];
                }
            }
        }

        void AppendString(std::string& text, const char* const data, const std::size_t length, const bool quote, const std::size_t limit)
        {
            if (quote) text += '"';
            AppendEscaped(text, data, Taken(length, limit - text.size()));
            if (quote) text += '"';
        }

        // The walk stops at the first pair cut, so a table far larger than the limit costs
        // no more than the limit.
        bool AppendTable(std::string& text, const int at, const int depth, const std::size_t limit)
        {
            lua_State* const L = Interpreter::L;
            const int top = lua_gettop(L);
            lua_pushvalue(L, at);
            const int table = lua_gettop(L);
            text += "{";
            bool whole = true;
            bool first = true;
            lua_pushnil(L);
            while (whole && lua_next(L, table))
            {
                if (!first) text += ",";
                first = false;
                whole = Interpreter::AppendVariableValue(text, -2, 0, false, limit);
                if (whole)
                {
                    text += "=";
                    whole = Interpreter::AppendVariableValue(text, -1, depth - 1, true, limit);
                }
                lua_pop(L, 1);
            }
            lua_settop(L, top);
            if (!whole) return false;
            text += "}";
            return Within(text, limit);
        }
    }

    std::string Interpreter::LineOf(const std::string& text)
    {
        std::string line;
        AppendEscaped(line, text.data(), text.size());
        return line;
    }

    std::string Interpreter::GetVariableValue(const int index, const int depth, const bool quote)
    {
        std::string text;
        AppendVariableValue(text, index, depth, quote, std::string::npos);
        return text;
    }

    bool Interpreter::AppendVariableValue(std::string& text, const int index, const int depth, const bool quote, const std::size_t limit)
    {
        if (!Within(text, limit)) return false;
        const int at = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
        const int type = lua_type(L, at);
        if (type == LUA_TNUMBER || (type == LUA_TSTRING && lua_isnumber(L, at)))
        {
            text += Veltrane::String(static_cast<double>(lua_tonumber(L, at)));
            return Within(text, limit);
        }
        switch (type)
        {
        case LUA_TSTRING:
        {
            size_t length = 0;
            const char* const data = lua_tolstring(L, at, &length);
            AppendString(text, data, length, quote, limit);
            break;
        }
        case LUA_TTABLE:
            if (depth <= 0) text += "{}";
            else return AppendTable(text, at, depth, limit);
            break;
        case LUA_TNIL: text += "nil"; break;
        case LUA_TFUNCTION: text += lua_iscfunction(L, at) ? "[CFunction]" : "[Function]"; break;
        case LUA_TTHREAD: text += "[Thread]"; break;
        case LUA_TLIGHTUSERDATA: text += "[LightUserData]"; break;
        case LUA_TBOOLEAN: text += lua_toboolean(L, at) ? "true" : "false"; break;
        case LUA_TUSERDATA:
        {
            if (!BoundObjects::IsBound(L, at))
            {
                text += "<userdata>";
                break;
            }
            Object* const object = BoundObjects::ToObject(L, at);
            text += !object || depth < 1 ? Object::GetAddress(object) : object->Debug();
            break;
        }
        default: text += "(?)";
        }
        return Within(text, limit);
    }

    int Interpreter::CollectorPause::depth = 0;
    std::size_t Interpreter::CollectorPause::threshold = 0;

    Interpreter::CollectorPause::CollectorPause(lua_State* state) : active(state && L && G(state) == G(L))
    {
        if (!active || depth++ > 0) return;
        threshold = G(L)->GCthreshold;
        G(L)->GCthreshold = MAX_LUMEM;
    }

    Interpreter::CollectorPause::~CollectorPause()
    {
        if (active && --depth == 0) G(L)->GCthreshold = threshold;
    }

    bool Interpreter::Invoke(const int arguments, const int results, const int errorhandler)
    {
        // The function and its arguments must lie in the frame, and the results need
        // room: Lua checks neither. The texts are made only for a fault: every call into
        // a script comes here.
        const int top = lua_gettop(L);
        const bool room = arguments >= 0 && (results <= 0 || lua_checkstack(L, results));
        const bool fits = room && top >= arguments + 1 && (errorhandler >= 0 || -errorhandler <= top);
        if (fits) scriptcall = false;
        else if (!StackChecksPass(room ? HeightFault(arguments + 1) : "Stack size error.",
                     errorhandler < 0 ? IndexFault(errorhandler, true) : ""))
        {
            return false;
        }
        const bool wasrunning = running;
        running = true;
        ++calls;
        if (errorhandler > 0) Debug::Assert(lua_isfunction(L, errorhandler), "Assert failed.");
        const bool paused = CollectorPause::depth > 0;
        if (paused) G(L)->GCthreshold = CollectorPause::threshold;
        const bool success = lua_pcall(L, arguments, results, errorhandler) == 0;
        if (paused)
        {
            CollectorPause::threshold = G(L)->GCthreshold;
            G(L)->GCthreshold = MAX_LUMEM;
        }
        if (!success) HandleError();
        running = wasrunning;
        return success;
    }

    bool Interpreter::IndexProtected(const int table, const int errorhandler)
    {
        const int t = table < 0 ? lua_gettop(L) + 1 + table : table;
        if (!lua_checkstack(L, 3)) Debug::Error("Stack size error.");
        lua_pushlightuserdata(L, &protectedindex);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_insert(L, -2);
        lua_pushvalue(L, t);
        lua_insert(L, -2);
        if (Invoke(2, 1, errorhandler - lua_gettop(L) - 1)) return true;
        lua_pop(L, 1);
        return false;
    }

    void Interpreter::PushName(const Name name)
    {
        Room(1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, namekeys[static_cast<size_t>(name)]);
    }

    bool Interpreter::RunProtected(void (*run)(const void*), const void* work)
    {
        if (!L) GetStackSize();
        const int top = lua_gettop(L);
        if (!lua_checkstack(L, 2)) Debug::Error("Stack size error.");
        ProtectedWork protectedrun = {run, work};
        lua_pushlightuserdata(L, &protectedwork);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_pushlightuserdata(L, &protectedrun);
        // The error comes without the script error handler, so it may be of any type.
        const bool done = lua_pcall(L, 1, 0, 0) == 0;
        if (!done) PrintError(L);
        lua_settop(L, top);
        return done;
    }

    void Interpreter::HandleError()
    {
        Debug::Assert(IsString(-1), "Assert failed.");
        PrintError(L);
    }

    int Interpreter::CheckError()
    {
        const int height = lua_gettop(L);
        Debug::Assert(height > 0 && lua_isfunction(L, 1), "Assert failed.");
        return -height;
    }

    int Interpreter::PanicHook(lua_State*)
    {
        Debug::Error("Lua panic triggered.");
    }

    int ErrorCallback(lua_State*)
    {
        System::Print("Error callback!");
        return 0;
    }

    // Script execution

    bool Interpreter::ExecuteFile(const std::string& path)
    {
        const std::string real = FileSystem::RealPath(path);
        return RunFile(real) == RunResult::Ran;
    }

    Interpreter::RunResult Interpreter::RunFile(const std::string& real)
    {
        const StackGuard guard;
        const std::string key = String::Lower(real);
        ExecutedFiles[key] = true;
        System::Print("Executing file \"" + real + "\"");

        RunResult result = RunResult::Ran;
        Stream* const stream = OpenScript(real);
        if (!stream)
        {
            System::Print("Error: Failed to read file \"" + real + "\".");
            result = RunResult::Unreadable;
        }
        else
        {
            const std::string text = ReadWholeStream(stream);
            const int status = luaL_loadbuffer(L, text.data(), text.size(), real.c_str());
            if (status != 0)
            {
                HandleError();
                result = RunResult::CompileError;
            }
            else if (!Invoke(0, 0, 0))
            {
                result = RunResult::RuntimeError;
            }
        }
        NoteRunResult(key, result);
        return result;
    }

    void Interpreter::NoteRunResult(const std::string& key, const RunResult result)
    {
        switch (result)
        {
        // Nothing ran, so a later require may try again.
        case RunResult::Unreadable:
        case RunResult::CompileError: ExecutedFiles.erase(key); break;
        // Its side effects happened; running it again would repeat them.
        case RunResult::RuntimeError: FailedFiles.insert(key); break;
        case RunResult::Ran: FailedFiles.erase(key); break;
        }
    }

    bool Interpreter::RunCompiledChunk(const int status)
    {
        if (status != 0)
        {
            HandleError();
            return false;
        }
        return Invoke(0, 0, 0);
    }

    bool Interpreter::ExecuteString(std::string& text)
    {
        const StackGuard guard;
        return RunCompiledChunk(luaL_loadbuffer(L, text.data(), text.size(), ""));
    }

    bool Interpreter::EvaluateString(const std::string& text)
    {
        if (!L) Reset();
        const int height = lua_gettop(L);
        const bool compiled = luaL_loadbuffer(L, text.data(), text.size(), "") == 0;
        if (!compiled) System::Print(std::string("Lua:") + lua_tostring(L, -1));
        SetStackSize(height);
        return compiled;
    }

    bool Interpreter::EvaluateFile(const std::string& path)
    {
        if (!L) Reset();
        Stream* const stream = OpenScript(FileSystem::RealPath(path));
        if (!stream) return false;
        return EvaluateString(ReadWholeStream(stream));
    }

    bool dofile(const std::string& path)
    {
        if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return Interpreter::ExecuteFile(path);
        // Text run by ExecuteString has no file; such callers get the working folder.
        const std::string folder = Interpreter::L ? CallingScriptFolder(Interpreter::L) : "";
        return Interpreter::ExecuteFile(folder + path);
    }

    bool require(const std::string& path)
    {
        const std::string key = String::Lower(FileSystem::RealPath(path));
        const auto entry = Interpreter::ExecutedFiles.find(key);
        if (entry != Interpreter::ExecutedFiles.end() && entry->second) return Interpreter::FailedFiles.count(key) == 0;
        return Interpreter::ExecuteFile(key);
    }
}
