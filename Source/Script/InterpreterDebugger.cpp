#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Foundation/Time.h"
#include "Network/Client.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"

// The interpreter's side of the remote debugger: the hook that every script runs
// through, breakpoints, and the call-stack text. The transport over the network
// client (Connect, Disconnect, DebugStart and the message loop of DebugUpdate) is
// the debugger link's; until it exists no client is made and the link stays down.

namespace Veltrane
{
    std::map<int, std::map<std::string, int>> Interpreter::breakpoints;
    int Interpreter::steppingmode = 0;
    int Interpreter::LastUpdateTime = 0;
    Address Interpreter::DebuggerAddress;
    bool Interpreter::skipdebugdefaultglobals = true;

    namespace
    {
        const int CallStackMessage = -101;

        // A stop: the debugger gets the call stack and the script waits for it.
        void StopInDebugger()
        {
            if (!Interpreter::IsConnected() || !Interpreter::client) return;
            Interpreter::client->Send(CallStackMessage, Interpreter::GetCallStack(), 3, 1);
            Interpreter::DebugUpdate("", true);
        }

        bool StepEnds(const int event)
        {
            switch (Interpreter::steppingmode)
            {
            case Interpreter::STEP_LINE: return event == LUA_HOOKLINE;
            case Interpreter::STEP_OUT: return event == LUA_HOOKRET || event == LUA_HOOKTAILRET;
            case Interpreter::STEP_IN: return event == LUA_HOOKCALL;
            default: return false;
            }
        }
    }

    bool Interpreter::Connect(const std::string& host, const int port, const int)
    {
        LastUpdateTime = Time::Millisecs();
        if (!L) Reset();
        DebuggerAddress = Address(host, static_cast<unsigned short>(port & 0xffff));
        // Seam of the debugger link: without a client no connection can be started.
        return false;
    }

    bool Interpreter::Disconnect(const int)
    {
        if (!connected) return true;
        // Seam of the debugger link: the graceful disconnect with its timeout.
        connected = false;
        return true;
    }

    bool Interpreter::IsConnected() { return connected; }

    bool Interpreter::DebugStart()
    {
        // Seam of the debugger link: asks the client to connect to DebuggerAddress.
        return false;
    }

    void Interpreter::DebugUpdate(const std::string&, const bool)
    {
        if (!connected) return;
        // Seam of the debugger link: the message loop over the client.
    }

    void Interpreter::DebuggerStop()
    {
        if (!IsConnected() || !client) return;
        System::Print("Sending stack to debugger...");
        StopInDebugger();
    }

    void Interpreter::DebugHook(lua_State* state, lua_Debug* ar)
    {
        if (StepEnds(ar->event))
        {
            steppingmode = 0;
            StopInDebugger();
            return;
        }
        if (ar->event == LUA_HOOKLINE && breakpoints.find(ar->currentline - 1) != breakpoints.end())
        {
            lua_getinfo(state, "S", ar);
            if (IsBreakpoint(ar->source, ar->currentline))
            {
                StopInDebugger();
                return;
            }
        }
        const int now = Time::Millisecs();
        if (now - LastUpdateTime >= 200)
        {
            LastUpdateTime = now;
            DebugUpdate("", false);
        }
    }

    int Interpreter::GetCallStackSize()
    {
        lua_Debug ar;
        int levels = 0;
        while (lua_getstack(L, levels, &ar)) ++levels;
        return levels;
    }

    std::string Interpreter::GetCallStack()
    {
        const int top = lua_gettop(L);
        const int levels = GetCallStackSize();
        std::string text;
        std::string indent;
        for (int i = 0; i < levels; ++i)
        {
            const int level = levels - 1 - i;
            lua_Debug ar;
            lua_getstack(L, level, &ar);
            lua_getinfo(L, "nSluf", &ar);
            lua_pop(L, 1);
            text += indent + "Level" + Veltrane::String(level) + " {\n";
            text += indent + "\tsource: " + ar.source + "\n";
            text += indent + "\tshort_src: " + ar.short_src + "\n";
            text += indent + "\tlinedefined: " + Veltrane::String(ar.linedefined) + "\n";
            text += indent + "\tlastlinedefined: " + Veltrane::String(ar.lastlinedefined) + "\n";
            text += indent + "\twhat: " + ar.what + "\n";
            text += indent + "\tcurrentline: " + Veltrane::String(ar.currentline) + "\n";
            if (ar.name) text += indent + "\tname: " + ar.name + "\n";
            if (ar.namewhat) text += indent + "\tnamewhat: " + ar.namewhat + "\n";
            text += indent + "\tnups: " + Veltrane::String(ar.nups) + "\n";
            text += indent + "\tlocals {\n";
            for (int n = 1;; ++n)
            {
                const char* const name = lua_getlocal(L, &ar, n);
                if (!name) break;
                const std::string local = name;
                if (local.compare(0, 2, "(*") != 0 && local.compare(0, 1, "_") != 0)
                {
                    text += indent + "\t\t" + local + "=" + GetVariableValue(-1, 3, true) + "\n";
                }
                lua_pop(L, 1);
            }
            text += indent + "\t}\n";
            indent += "\t";
        }
        for (int k = levels - 1; k >= 1; --k) text += std::string(k, '\t') + "}\n";
        text += "\n\tGlobals {\n";
        lua_getglobal(L, "_G");
        if (lua_istable(L, -1))
        {
            const int globals = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, globals))
            {
                if (!lua_isfunction(L, -1))
                {
                    const std::string name = GetVariableValue(-2, 0, false);
                    const auto hidden = hiddenglobals.find(name);
                    if (!skipdebugdefaultglobals || hidden == hiddenglobals.end() || !hidden->second)
                    {
                        text += "\t" + name + "=" + GetVariableValue(-1, 3, true) + "\n";
                    }
                }
                lua_pop(L, 1);
            }
        }
        lua_settop(L, top);
        return text + "\t}\n}";
    }

    void Interpreter::SetBreakpoint(const std::string& file, const int line) { breakpoints[line][file] = 0; }

    void Interpreter::RemoveBreakpoint(const std::string& file, const int line)
    {
        const auto entry = breakpoints.find(line);
        if (entry == breakpoints.end()) return;
        entry->second.erase(file);
        if (entry->second.empty()) breakpoints.erase(entry);
    }

    bool Interpreter::IsBreakpoint(const std::string& source, const int currentline)
    {
        const auto entry = breakpoints.find(currentline - 1);
        if (entry == breakpoints.end()) return false;
        const std::string name = String::Replace(String::Lower(source), "/", "\\");
        return entry->second.find(name) != entry->second.end();
    }

    bool Interpreter::LoadBreakpoints(const std::string& path)
    {
        Stream* const stream = FileSystem::ReadFile(path);
        if (!stream) return false;
        while (!stream->EOF())
        {
            const std::string name = stream->ReadLine();
            if (stream->EOF()) break;
            for (const std::string& piece : String::Split(stream->ReadLine(), ",")) SetBreakpoint(name, String::Int(piece));
        }
        delete stream;
        return true;
    }
}
