dofile("testlib.lua")

-- The Math table: 23 statics, each with one overload, float or double results, and the
-- trigonometric angle handed back.

local function results(...) return {n = select("#", ...), ...} end

-- {call, arguments, expected results}
local cases = {
    {"Hex", {255}, {"0x000000ff"}},
    {"Hex", {3.9}, {"0x00000003"}},
    {"Hex", {2147483647}, {"0x7fffffff"}},
    {"Hex", {0}, {"0x00000000"}},
    {"Hex", {"16"}, {"0x00000010"}},
    {"Sin", {30}, {0.4999999994818579, 30}},
    {"Sin", {"30"}, {0.4999999994818579, 30}},
    {"Cos", {60}, {math.cos(60 * 0.0174532925), 60}},
    {"Tan", {45}, {math.tan(45 * 0.0174532925), 45}},
    {"ASin", {1}, {90}},
    {"ACos", {1}, {0}},
    {"ASin", {-0.5}, {-30}},
    {"ATan", {1}, {45}},
    {"ATan2", {1, 0}, {90}},
    {"ATan2", {0, -1}, {180}},
    {"Degrees", {math.pi}, {180}},
    {"Radians", {180}, {3.1415927410125732}},
    {"IncAngle", {10, 350, 5}, {355}},
    {"IncAngle", {10, 350, -50}, {370}},
    {"IncAngle", {350, 10, 5}, {5}},
    {"IncAngle", {10, 10, 5}, {10}},
    {"Pow2", {5}, {4}},
    {"Pow2", {1000}, {512}},
    {"Pow2", {1024}, {1024}},
    {"Pow2", {0}, {0}},
    {"Pow2", {-8}, {0}},
    {"Pow2", {2 ^ 20 - 1}, {2 ^ 20}},
    {"Round", {2.5}, {3}},
    {"Round", {-2.5}, {-2}},
    {"Round", {2.4}, {2}},
    {"Sgn", {0}, {1}},
    {"Sgn", {-0.5}, {-1}},
    {"Clamp", {5, 10, 0}, {0}},
    {"Clamp", {5, 0, 10}, {5}},
    {"Clamp", {-5, 0, 10}, {0}},
    {"Inc", {10, 0, 3}, {3}},
    {"Inc", {10, 9, 3}, {10}},
    {"Inc", {0, 10, 3}, {7}},
    {"Inc", {5, 5, 3}, {5}},
    {"Curve", {10, 0, 4}, {2.5}},
    {"Curve", {10, 0, 0.5}, {10}},
    {"CurveAngle", {10, 350, 2}, {360}},
    {"Mod", {-90, 360}, {270}},
    {"Mod", {370, 360}, {9.999999999999964}},
    {"Mod", {0.1, 1}, {0.1}},
    {"Min", {1, 2}, {1}},
    {"Min", {0.1, 2}, {0.10000000149011612}},
    {"Max", {1, 2}, {2}},
    {"Abs", {-3}, {3}},
    {"Abs", {0.1}, {0.10000000149011612}},
}
for _, case in ipairs(cases) do
    local what = "Math:" .. case[1] .. "(" .. table.concat(case[2], ", ") .. ")"
    local got = results(Math[case[1]](Math, unpack(case[2])))
    equal(got.n, #case[3], what .. " results")
    for i, value in ipairs(case[3]) do equal(got[i], value, what .. " result " .. i) end
end

-- Results outside a function's domain come back as they are.
local nan = Math:ASin(2)
check(nan ~= nan, "ASin(2) is not a number")
equal(Math:Mod(1, 0), 0, "Mod by 0: the fraction of an infinite quotient is 0")
check(math.abs(Math:Tan(90)) > 1e6, "Tan(90) is huge")

-- Hex and Pow2 truncate any number to 32 bits without failing.
local wide = {{-1, "0xffffffff"}, {4294967296 + 255, "0x000000ff"}, {0 / 0, "0x00000000"}, {1 / 0, "0x00000000"},
    {-1 / 0, "0x00000000"}, {1e300, "0x00000000"}, {-2.9, "0xfffffffe"}}
for _, case in ipairs(wide) do equal(Math:Hex(case[1]), case[2], "Math:Hex(" .. tostring(case[1]) .. ")") end
for _, n in ipairs({0 / 0, 1 / 0, -1 / 0, 1e300, -1e300}) do
    equal(Math:Pow2(n), 0, "Math:Pow2(" .. tostring(n) .. ")")
end

-- Rnd: from min toward max, one argument being the minimum; math.randomseed seeds it.
for _ = 1, 200 do
    local r = Math:Rnd()
    check(r >= 0 and r < 1, "Rnd() in [0, 1): " .. r)
    r = Math:Rnd(5)
    check(r >= 1 and r <= 5, "Rnd(5) between 1 and 5: " .. r)
    r = Math:Rnd(-3, -2)
    check(r >= -3 and r <= -2, "Rnd(-3, -2): " .. r)
end
math.randomseed(42)
local first = {Math:Rnd(), Math:Rnd(0, 100)}
math.randomseed(42)
equal(Math:Rnd(), first[1], "randomseed repeats Rnd")
equal(Math:Rnd(0, 100), first[2], "randomseed repeats Rnd with bounds")

-- Argument errors name the entry; there is no fallback and no self.
local errors = {
    {function() return Math:Rnd(nil, 5) end, argerror("Rnd", 2, "nil", "number")},
    {function() return Math:Sin() end, argerror("Sin", 2, "[no object]", "number")},
    {function() return Math:Sin(30, 1) end, argerror("Sin", 3, "number", "[no object]")},
    {function() return Math.Sin(30) end, argerror("Sin", 1, "number", "Math")},
    {function() return Math:Hex("ff") end, argerror("Hex", 2, "string", "number")},
    {function() return Math:Clamp(1, 2) end, argerror("Clamp", 4, "[no object]", "number")},
    {function() return Math:Abs(Vec3()) end, argerror("Abs", 2, "Vec3", "number")},
    {function() return Math:Min(true, 1) end, argerror("Min", 2, "boolean", "number")},
}
for i, case in ipairs(errors) do raises(case[1], case[2], "error " .. i) end
equal(Math.DeltaAngle, nil, "no DeltaAngle")
equal(Math.Lerp, nil, "no Lerp")
equal(Math.Log2, nil, "no Log2")
