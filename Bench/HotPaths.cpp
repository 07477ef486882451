// The hot paths of scripts and math against their references, in one table: script
// loops through the bindings against a hand-written C userdata doing the same work
// (each with the debugger link down and up), and the math operations against glm with
// whole results consumed. Each row is timed in rounds that run the measure and its
// reference back to back, in processor time; the table gives the median times and the
// median of the rounds' ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchDebugger.h"
#include "BenchInterpreter.h"
#include "MathKernels.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"

using namespace Veltrane;
using namespace VeltraneBench;

namespace
{
    // Eleven rounds is odd, so Median's index size / 2 (here 5) falls on the true middle of the
    // sorted times.
    const int Rounds = 11;
    // Each timed kernel call runs 2097152 operations and divides its time by this count.
    const int KernelOperations = 1 << 21;

    // A vector as a script extension written by hand would bind it: three floats inside
    // the userdata, one metatable, no engine object.
    struct CVec
    {
        float x, y, z;
    };

    // The name serves both as the registry key of the metatable and as the global constructor, so
    // scripts write CVec3(1, 2, 3).
    const char* const CVecName = "CVec3";

    // Leaves the new userdata, with the CVec3 metatable set, on top of the stack; the caller fills
    // in its three floats.
    CVec* NewCVec(lua_State* L)
    {
        CVec* const v = static_cast<CVec*>(lua_newuserdata(L, sizeof(CVec)));
        luaL_getmetatable(L, CVecName);
        lua_setmetatable(L, -2);
        return v;
    }

    CVec* CheckCVec(lua_State* L, const int index) { return static_cast<CVec*>(luaL_checkudata(L, index, CVecName)); }

    // Only the one-character keys x, y and z match. A null key (a non-string, non-number key), an
    // empty key or a longer one such as "xy" (key[1] nonzero) gives nullptr.
    float* Component(CVec* v, const char* key)
    {
        if (!key || !key[0] || key[1]) return nullptr;
        switch (key[0])
        {
        case 'x': return &v->x;
        case 'y': return &v->y;
        case 'z': return &v->z;
        default: return nullptr;
        }
    }

    int CVecNew(lua_State* L)
    {
        const float x = static_cast<float>(luaL_checknumber(L, 1));
        const float y = static_cast<float>(luaL_checknumber(L, 2));
        const float z = static_cast<float>(luaL_checknumber(L, 3));
        *NewCVec(L) = CVec{x, y, z};
        return 1;
    }

    // Components are read straight from the userdata. Any other key is looked up raw in the
    // metatable: rawget replaces the pushed key with its value, the one result returned, nil when
    // absent.
    int CVecIndex(lua_State* L)
    {
        float* const component = Component(CheckCVec(L, 1), lua_tostring(L, 2));
        if (component)
        {
            lua_pushnumber(L, *component);
            return 1;
        }
        lua_getmetatable(L, 1);
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        return 1;
    }

    // An unknown key raises a Lua error instead of being stored; the value must be a number.
    int CVecNewIndex(lua_State* L)
    {
        float* const component = Component(CheckCVec(L, 1), lua_tostring(L, 2));
        if (!component) return luaL_error(L, "no such field");
        *component = static_cast<float>(luaL_checknumber(L, 3));
        return 0;
    }

    // Each addition pushes a fresh userdata, so every v + w in the reference loop allocates, as
    // the bound value result it is compared with does.
    int CVecAdd(lua_State* L)
    {
        const CVec a = *CheckCVec(L, 1);
        const CVec b = *CheckCVec(L, 2);
        *NewCVec(L) = CVec{a.x + b.x, a.y + b.y, a.z + b.z};
        return 1;
    }

    // luaL_register with a null name fills the metatable on top of the stack, which is then
    // popped. This must run before any reference script calls CVec3; main calls it right after
    // starting the interpreter.
    void RegisterCVec(lua_State* L)
    {
        luaL_newmetatable(L, CVecName);
        const luaL_Reg entries[] = {{"__index", CVecIndex}, {"__newindex", CVecNewIndex}, {"__add", CVecAdd}, {nullptr, nullptr}};
        luaL_register(L, nullptr, entries);
        lua_pop(L, 1);
        lua_register(L, CVecName, CVecNew);
    }

    struct LuaRow
    {
        int iterations;
        const char* measure;
        const char* reference;
        const char* script;
        const char* referencescript;
        // The reference is the same script with no debugger hook at all.
        bool unhooked;
    };

    // The iteration count becomes the global N of both scripts. The first row runs one loop twice,
    // with and without the hook, to price the hook alone.
    const LuaRow LuaRows[] = {
        {5000000, "empty Lua loop, per iteration", "no debugger hook", "for i = 1, N do end", "for i = 1, N do end", true},
        {200000, "`v.x` get (bound `Vec3`)", "hand-written C userdata", "local v, s = Vec3(1, 2, 3) for i = 1, N do s = v.x end",
         "local v, s = CVec3(1, 2, 3) for i = 1, N do s = v.x end", false},
        {200000, "`v.x` set (bound `Vec3`)", "hand-written C userdata", "local v = Vec3(1, 2, 3) for i = 1, N do v.x = i end",
         "local v = CVec3(1, 2, 3) for i = 1, N do v.x = i end", false},
        {200000, "`v:GetRefCount()` (inherited method)", "own method `v:Length()`",
         "local v = Vec3(1, 2, 3) for i = 1, N do v:GetRefCount() end",
         "local v = Vec3(1, 2, 3) for i = 1, N do v:Length() end", false},
        {200000, "`v + w` (value result)", "hand-written C userdata", "local v, w, r = Vec3(1, 2, 3), Vec3(4, 5, 6) for i = 1, N do r = v + w end",
         "local v, w, r = CVec3(1, 2, 3), CVec3(4, 5, 6) for i = 1, N do r = v + w end", false},
    };

    // Sorts a copy; for an even count this takes the upper of the two middle values.
    double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    // Seconds per loop iteration of a script, the garbage it left collected within the time.
    double ScriptSeconds(const int iterations, const char* script, const bool unhooked)
    {
        lua_State* const L = Interpreter::L;
        lua_pushnumber(L, iterations);
        lua_setglobal(L, "N");
        // Saved so that an unhooked reference can clear the hook and the next script runs under it
        // again.
        const lua_Hook hook = lua_gethook(L);
        const int mask = lua_gethookmask(L);
        if (unhooked) lua_sethook(L, nullptr, 0, 0);
        // Collecting before the clock starts keeps earlier garbage out of this time; collecting
        // again inside it charges the script for its own.
        lua_gc(L, LUA_GCCOLLECT, 0);
        const double start = ThreadSeconds();
        // A failing script prints its error and aborts the whole run.
        if (luaL_loadstring(L, script) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
            std::abort();
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
        const double seconds = ThreadSeconds() - start;
        lua_sethook(L, hook, mask, 0);
        return seconds / iterations;
    }

    struct Result
    {
        std::string measure;
        std::string reference;
        std::string setting;
        double now;
        double ref;
        double ratio;
    };

    // Within each round the measure and its reference run back to back, so both see the same
    // machine state. The median of the per-round ratios can differ from the ratio of the two
    // medians.
    template <typename Now, typename Reference>
    Result Paired(const std::string& measure, const std::string& reference, const std::string& setting, Now now, Reference ref)
    {
        std::vector<double> nows;
        std::vector<double> refs;
        std::vector<double> ratios;
        for (int round = 0; round < Rounds; ++round)
        {
            nows.push_back(now());
            refs.push_back(ref());
            ratios.push_back(nows.back() / refs.back());
        }
        return Result{measure, reference, setting, Median(nows), Median(refs), Median(ratios)};
    }

    // Only the rows whose measure contains the text given on the command line, if any.
    std::string filter;

    // With no filter given the text is empty, which find locates at 0 in every measure, so every
    // row is selected.
    bool Selected(const std::string& measure) { return measure.find(filter) != std::string::npos; }

    // The measure always runs with whatever hook is set; only a row marked unhooked runs its
    // reference with none.
    void LuaResults(const std::string& setting, std::vector<Result>& results)
    {
        for (const LuaRow& row : LuaRows)
        {
            if (!Selected(row.measure)) continue;
            results.push_back(Paired(row.measure, row.reference, setting,
                [&] { return ScriptSeconds(row.iterations, row.script, false); },
                [&] { return ScriptSeconds(row.iterations, row.referencescript, row.unhooked); }));
        }
    }

    // For example 2.5e-9 seconds prints as "2.5 ns".
    std::string Nanoseconds(const double seconds)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.1f ns", seconds * 1e9);
        return text;
    }
}

int main(int argc, char** argv)
{
    if (argc > 1) filter = argv[1];
    StartInterpreter();
    RegisterCVec(Interpreter::L);

    std::vector<Result> results;
    // Rows are measured with the link down first, then again in the scope where the debugger is
    // linked.
    LuaResults("link down", results);
    {
        BenchDebugger debugger;
        // Without a link the program ends with status 1, before any table is printed.
        if (!debugger.Link())
        {
            std::fprintf(stderr, "no debugger link\n");
            return 1;
        }
        LuaResults("link up", results);
    }
    // The math rows run after the debugger's scope has closed, with setting "C++" and glm as
    // reference.
    for (const KernelPair& pair : HotKernels)
    {
        if (!Selected(pair.name)) continue;
        results.push_back(Paired(pair.name, "glm", "C++", [&] { return pair.timedveltrane(KernelOperations); },
            [&] { return pair.timedglm(KernelOperations); }));
    }

    // The table is printed only once every selected row has been measured.
    std::printf("| measure | setting | now | reference | ratio |\n|---|---|---|---|---|\n");
    for (const Result& r : results)
    {
        std::printf("| %s | %s | %s | %s %s | %.2f |\n", r.measure.c_str(), r.setting.c_str(), Nanoseconds(r.now).c_str(),
            r.reference.c_str(), Nanoseconds(r.ref).c_str(), r.ratio);
    }
    return 0;
}
