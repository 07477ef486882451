// The cost of crossing into the engine through the bound interface, against a plain
// Lua C function doing the same work. Each benchmark times both loops of one script
// and reports the bound time per call with the ratio bound / plain as a counter.
// Calls that return a value (a vector made in its userdata) are measured in HotPaths.cpp.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Foundation/Object.h"
#include "Foundation/Time.h"
#include "BenchInterpreter.h"
#include "Lua/LuaInterface.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"

using namespace Veltrane;

namespace
{
    const int Calls = 100000;

    int PlainGetCurrent(lua_State* L)
    {
        lua_pushnumber(L, Time::GetCurrent());
        return 1;
    }

    int PlainGetRefCount(lua_State* L)
    {
        Object* const object = *static_cast<Object**>(lua_touserdata(L, 1));
        lua_pushnumber(L, object->GetRefCount());
        return 1;
    }

    void StartInterpreter()
    {
        if (!VeltraneBench::StartInterpreter()) return;
        lua_register(Interpreter::L, "PlainGetCurrent", PlainGetCurrent);
        lua_register(Interpreter::L, "PlainGetRefCount", PlainGetRefCount);
        Object* const object = new Object;
        object->Push(false);
        lua_setglobal(Interpreter::L, "object");
    }

    double Seconds(const std::string& loop)
    {
        std::string source = "for i = 1, " + std::to_string(Calls) + " do " + loop + " end";
        const auto start = std::chrono::steady_clock::now();
        Interpreter::ExecuteString(source);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void Compare(benchmark::State& state, const std::string& bound, const std::string& plain)
    {
        StartInterpreter();
        double ratio = 0.0;
        for (auto _ : state)
        {
            const double boundtime = Seconds(bound);
            const double plaintime = Seconds(plain);
            state.SetIterationTime(boundtime / Calls);
            ratio = boundtime / plaintime;
        }
        state.counters["vs_plain"] = ratio;
    }

    void StaticCall(benchmark::State& state) { Compare(state, "Time:GetCurrent()", "PlainGetCurrent(Time)"); }
    void MethodCall(benchmark::State& state) { Compare(state, "object:GetRefCount()", "PlainGetRefCount(object)"); }
}

BENCHMARK(StaticCall)->UseManualTime()->Iterations(5);
BENCHMARK(MethodCall)->UseManualTime()->Iterations(5);
