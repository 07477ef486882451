// Script arithmetic through the math bindings against the same loop on plain Lua tables
// of numbers with the same operators. Each benchmark runs both loops of one million
// operations, reports the bound loop's time per operation and the ratio bound / tables
// as a counter. Argument 1 runs with a debugger link up, so the interpreter's debugger
// hook sees every line and call; argument 0 runs as games run, with no link.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchDebugger.h"
#include "BenchInterpreter.h"
#include "Lua/LuaInterface.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"

using namespace Veltrane;

namespace
{
    const int Operations = 1000000;

    const char* const Vec3Bound = R"(
        local b = Vec3(0.5, 0.25, 0.125)
        local c = Vec3(0, 0, 0)
        for i = 1, N do c = c + b end
    )";

    const char* const Vec3Tables = R"(
        local mt = {}
        mt.__add = function(p, q) return setmetatable({x = p.x + q.x, y = p.y + q.y, z = p.z + q.z}, mt) end
        local b = setmetatable({x = 0.5, y = 0.25, z = 0.125}, mt)
        local c = setmetatable({x = 0, y = 0, z = 0}, mt)
        for i = 1, N do c = c + b end
    )";

    const char* const Mat4Bound = R"(
        local m = Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1)
        local n = Mat4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)
        local p
        for i = 1, N do p = m * n end
    )";

    // Rows i, j, k, t of four numbers each; row r of the product is the left matrix's
    // rows weighted by row r of the right one, as the engine multiplies.
    const char* const Mat4Tables = R"(
        local mt = {}
        mt.__mul = function(a, b)
            local r = {}
            for row = 0, 12, 4 do
                local bx, by, bz, bw = b[row + 1], b[row + 2], b[row + 3], b[row + 4]
                for col = 1, 4 do
                    r[row + col] = a[col] * bx + a[4 + col] * by + a[8 + col] * bz + a[12 + col] * bw
                end
            end
            return setmetatable(r, mt)
        end
        local m = setmetatable({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, mt)
        local n = setmetatable({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, mt)
        local p
        for i = 1, N do p = m * n end
    )";

    void StartInterpreter()
    {
        if (!VeltraneBench::StartInterpreter()) return;
        lua_pushnumber(Interpreter::L, Operations);
        lua_setglobal(Interpreter::L, "N");
    }

    double Seconds(const char* source)
    {
        lua_State* const L = Interpreter::L;
        const auto start = std::chrono::steady_clock::now();
        if (luaL_loadstring(L, source) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
            std::abort();
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void Compare(benchmark::State& state, const char* bound, const char* tables)
    {
        StartInterpreter();
        VeltraneBench::BenchDebugger debugger;
        if (state.range(0) && !debugger.Link()) state.SkipWithError("no debugger link");
        double ratio = 0.0;
        for (auto _ : state)
        {
            const double boundtime = Seconds(bound);
            const double tabletime = Seconds(tables);
            state.SetIterationTime(boundtime / Operations);
            ratio = boundtime / tabletime;
        }
        state.counters["vs_tables"] = ratio;
    }

    void Vec3Addition(benchmark::State& state) { Compare(state, Vec3Bound, Vec3Tables); }
    void Mat4Product(benchmark::State& state) { Compare(state, Mat4Bound, Mat4Tables); }
}

BENCHMARK(Vec3Addition)->ArgName("debugger")->Arg(1)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kNanosecond);
BENCHMARK(Mat4Product)->ArgName("debugger")->Arg(1)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kNanosecond);
