#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Foundation/Time.h"
#include "Network/Address.h"
#include "Network/Client.h"
#include "Network/Message.h"
#include "Network/NetworkDriver.h"
#include "Script/BreakpointBatch.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"
#include "Script/LuaThreads.h"

// The remote script debugger link: a network client of the current driver, polled from
// a Lua hook, with breakpoints, stepping and the call-stack text the debugger shows.
// The hook runs only while the link is up: with the link down a stop neither sends nor
// waits and a poll finds nothing, so scripts would pay for every line and call for
// nothing a script can see.

namespace Veltrane
{
    std::map<int, std::map<std::string, int>> Interpreter::breakpoints;
    int Interpreter::steppingmode = 0;
    int Interpreter::LastUpdateTime = 0;
    Address Interpreter::DebuggerAddress;
    bool Interpreter::skipdebugdefaultglobals = true;
    void (*Interpreter::ActivateWindow)() = nullptr;

    namespace
    {
        typedef std::unique_ptr<Message> MessagePtr;

        const int CallStackMessage = -101;
        const int ContinueMessage = -104;
        const int StepLineMessage = -105;
        const int StepInMessage = -106;
        const int StepOutMessage = -107;
        const int BreakpointsMessage = -111;
        const int BreakMessage = -112;
        const int DebuggerChannel = 3;
        const int ReliableFlags = 1;
        const int PollInterval = 200;
        const int HookEvents = LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE;

        // A stop's text travels as one message, which the transport bounds. So the text
        // shows at most the innermost levels, cuts each name and value to a bound and,
        // once it has used its budget, leaves out the rest of a list; a mark says where.
        // The largest text, every shown level's source and name cut, stays a few MiB.
        const int ShownLevels = 100;
        const std::size_t ValueBound = 16 * 1024;
        const std::size_t CallStackBudget = 1024 * 1024;
        const char* const CutMark = "[cut]";

        std::string Bounded(const std::string& text)
        {
            return text.size() <= ValueBound ? text : text.substr(0, ValueBound) + CutMark;
        }

        // A chunk loaded from text has that text for its source, line breaks and all.
        std::string BoundedLine(const std::string& text) { return Interpreter::LineOf(Bounded(text)); }

        // One "name=value" line of a locals or globals list, the value at the top of the
        // stack. Once the text has used its budget the line is only the mark, and false
        // says that the rest of the list is left out.
        bool AppendEntry(std::string& text, const std::string& indent, const std::string& name)
        {
            if (text.size() >= CallStackBudget)
            {
                text += indent + CutMark + "\n";
                return false;
            }
            text += indent + Bounded(name) + "=";
            if (!Interpreter::AppendVariableValue(text, -1, 3, true, text.size() + ValueBound)) text += CutMark;
            text += "\n";
            return true;
        }

        // Milliseconds on a clock that never steps back, so that setting the wall clock
        // can neither stop the polls nor make every event poll. Only differences count;
        // they are formed modulo 2^32 and so stay right when the count wraps.
        int PollClock()
        {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            return static_cast<int32_t>(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
        }

        int Since(const int start, const int now)
        {
            return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start));
        }

        void SendCallStack()
        {
            Interpreter::client->Send(CallStackMessage, Interpreter::GetCallStack(), DebuggerChannel, ReliableFlags);
        }

        // A stop: the debugger gets the call stack and the script waits for it.
        void StopInDebugger()
        {
            if (!Interpreter::IsConnected() || !Interpreter::client) return;
            SendCallStack();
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

        bool TimedOut(const int start, const int timeout) { return timeout > 0 && Time::Millisecs() - start > timeout; }

        // Polls until a message with the id arrives (true) or the timeout passes (false);
        // a timeout of 0 or less waits for ever. Other messages are passed over.
        bool AwaitMessage(const int id, const int timeout)
        {
            const int start = Time::Millisecs();
            for (;;)
            {
                const MessagePtr message(Interpreter::client->Update(0));
                if (message && message->id == id) return true;
                if (TimedOut(start, timeout)) return false;
                Time::Delay(1);
            }
        }

        void ApplyBreakpoints(Bank* payload)
        {
            for (const BreakpointChange& change : BreakpointBatch::Read(payload))
            {
                if (change.set) Interpreter::SetBreakpoint(change.file, change.line);
                else Interpreter::RemoveBreakpoint(change.file, change.line);
            }
        }

        // The stepping mode a resuming command leaves, or -1 for a message that resumes nothing.
        int ResumedStepping(const int id)
        {
            switch (id)
            {
            case ContinueMessage: return 0;
            case StepLineMessage: return Interpreter::STEP_LINE;
            case StepInMessage: return Interpreter::STEP_IN;
            case StepOutMessage: return Interpreter::STEP_OUT;
            default: return -1;
            }
        }
    }

    void Interpreter::ReplaceDebuggerClient()
    {
        // The old link is simply dropped: whoever resets the interpreter starts afresh.
        delete client;
        client = NetworkDriver::GetCurrent()->CreateClient();
    }

    void Interpreter::UpdateDebugHook()
    {
        if (!L) return;
        // A step still pending when the link went down ends at its event as it would
        // with the link up (a stop then does nothing), so the hook stays until it has.
        const bool wanted = connected || steppingmode != 0;
        if ((lua_gethook(L) == DebugHook) == wanted) return;
        if (wanted) LuaThreads::LendHook(L, DebugHook, HookEvents);
        else LuaThreads::ReturnHooks(L, DebugHook);
    }

    bool Interpreter::Connect(const std::string& host, const int port, const int timeout)
    {
        LastUpdateTime = PollClock();
        if (!L) Reset();
        DebuggerAddress = Address(host, static_cast<unsigned short>(port & 0xffff));
        // Connecting drops whatever link the client had.
        connected = false;
        if (client->Connect(DebuggerAddress)) connected = AwaitMessage(Message::Connected, timeout);
        UpdateDebugHook();
        return connected;
    }

    bool Interpreter::Disconnect(const int timeout)
    {
        if (!connected) return true;
        client->Disconnect(false);
        const bool acknowledged = AwaitMessage(Message::Disconnected, timeout);
        if (!acknowledged) client->Disconnect(true);
        // Down either way: a link believed up after a forced drop would make the next
        // stop wait for a debugger that can no longer answer.
        connected = false;
        UpdateDebugHook();
        return acknowledged;
    }

    bool Interpreter::IsConnected() { return connected; }

    bool Interpreter::DebugStart() { return client && client->Connect(DebuggerAddress) != nullptr; }

    void Interpreter::DebugUpdate(const std::string&, const bool block)
    {
        if (!connected) return;
        const bool waspaused = timepausestate;
        Time::Pause();
        // Each break is one more level of waiting inside this call, and each resuming
        // command ends the innermost level; counting them keeps a debugger that sends
        // breaks without end from growing the native stack. Once the breaks are
        // resumed, this call goes on as it began: a poll takes what else is queued.
        int breaks = 0;
        for (;;)
        {
            const MessagePtr message(client->Update(0));
            if (!message)
            {
                if (!block && breaks == 0) break;
                Time::Delay(1);
                continue;
            }
            if (message->id == Message::Disconnected)
            {
                // Nothing can resume the script any more, at any level.
                connected = false;
                break;
            }
            const int stepping = ResumedStepping(message->id);
            if (stepping >= 0)
            {
                if (message->id == ContinueMessage && ActivateWindow) ActivateWindow();
                steppingmode = stepping;
                if (breaks == 0) break;
                --breaks;
            }
            else if (message->id == BreakMessage)
            {
                SendCallStack();
                ++breaks;
            }
            else if (message->id == BreakpointsMessage)
            {
                ApplyBreakpoints(message->data);
            }
            Time::Delay(1);
        }
        if (!waspaused) Time::Resume();
        UpdateDebugHook();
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
            UpdateDebugHook();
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
        const int now = PollClock();
        if (Since(LastUpdateTime, now) >= PollInterval)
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

    // The stack of the state that runs now: a coroutine's when a coroutine stopped.
    std::string Interpreter::GetCallStack()
    {
        // Its look-ups reach three tables deep.
        if (!lua_checkstack(L, 16)) return "";
        const int top = lua_gettop(L);
        const int levels = GetCallStackSize();
        const int shown = std::min(levels, ShownLevels);
        std::string text;
        if (shown < levels) text += std::string(CutMark) + " " + Veltrane::String(levels - shown) + " outer levels\n";
        std::string indent;
        for (int i = 0; i < shown; ++i)
        {
            const int level = shown - 1 - i;
            lua_Debug ar;
            lua_getstack(L, level, &ar);
            lua_getinfo(L, "nSluf", &ar);
            lua_pop(L, 1);
            text += indent + "Level" + Veltrane::String(level) + " {\n";
            text += indent + "\tsource: " + BoundedLine(ar.source) + "\n";
            text += indent + "\tshort_src: " + BoundedLine(ar.short_src) + "\n";
            text += indent + "\tlinedefined: " + Veltrane::String(ar.linedefined) + "\n";
            text += indent + "\tlastlinedefined: " + Veltrane::String(ar.lastlinedefined) + "\n";
            text += indent + "\twhat: " + ar.what + "\n";
            text += indent + "\tcurrentline: " + Veltrane::String(ar.currentline) + "\n";
            if (ar.name) text += indent + "\tname: " + BoundedLine(ar.name) + "\n";
            if (ar.namewhat) text += indent + "\tnamewhat: " + ar.namewhat + "\n";
            text += indent + "\tnups: " + Veltrane::String(ar.nups) + "\n";
            text += indent + "\tlocals {\n";
            bool listing = true;
            for (int n = 1;; ++n)
            {
                const char* const name = lua_getlocal(L, &ar, n);
                if (!name) break;
                const std::string local = name;
                if (listing && local.compare(0, 2, "(*") != 0 && local.compare(0, 1, "_") != 0)
                {
                    listing = AppendEntry(text, indent + "\t\t", local);
                }
                lua_pop(L, 1);
            }
            text += indent + "\t}\n";
            indent += "\t";
        }
        for (int k = shown - 1; k >= 1; --k) text += std::string(k, '\t') + "}\n";
        text += "\n\tGlobals {\n";
        lua_getglobal(L, "_G");
        if (lua_istable(L, -1))
        {
            const int globals = lua_gettop(L);
            bool listing = true;
            lua_pushnil(L);
            while (listing && lua_next(L, globals))
            {
                if (!lua_isfunction(L, -1))
                {
                    const std::string name = GetVariableValue(-2, 0, false);
                    const auto hidden = hiddenglobals.find(name);
                    if (!skipdebugdefaultglobals || hidden == hiddenglobals.end() || !hidden->second)
                    {
                        listing = AppendEntry(text, "\t", name);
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
