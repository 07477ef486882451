dofile("testlib.lua")

-- Vec3 and dVec3 as scripts use them: constructors, fields, indexes, operators, methods.

local float01 = 0.10000000149011612
local d = dVec3(1, 2, 3)

-- Constructors: which overload runs, what it makes, and what else comes back.
local constructors = {
    {"Vec3()", function() return Vec3() end, {0, 0, 0}, {}},
    {"Vec3(5)", function() return Vec3(5) end, {5, 5, 5}, {}},
    {"Vec3:new(5)", function() return Vec3:new(5) end, {5, 5, 5}, {"5"}},
    {"Vec3:new_local(5)", function() return Vec3:new_local(5) end, {5, 5, 5}, {"5"}},
    {"Vec3:new(nil)", function() return Vec3:new(nil) end, {0, 0, 0}, {""}},
    {"Vec3 of text 1,2", function() return Vec3("1,2") end, {1, 2, 2}, {}},
    {"Vec3(1, 2)", function() return Vec3(1, 2) end, {1, 2, 2}, {}},
    {"Vec3 of text 4", function() return Vec3("4") end, {4, 4, 4}, {}},
    {"Vec3 of two numeric texts", function() return Vec3("1", "2") end, {1, 2, 2}, {}},
    {"Vec3:new(1, 2, 3)", function() return Vec3:new(1, 2, 3) end, {1, 2, 3}, {}},
    {"Vec3(0.1)", function() return Vec3(0.1) end, {float01, float01, float01}, {}},
    {"Vec3(dVec3)", function() return Vec3(dVec3(0.1, 2, 3)) end, {float01, 2, 3}, {}},
    {"dVec3:new(1, 2, 3)", function() return dVec3:new(1, 2, 3) end, {1, 2, 3}, {1, 2, 3}},
    {"dVec3(1, 2, 3)", function() return dVec3(1, 2, 3) end, {1, 2, 3}, {}},
    {"dVec3:new(0.5, 2)", function() return dVec3:new(0.5, 2) end, {0.5, 2, 2}, {0.5, 2}},
    {"dVec3:new_local of a numeric text", function() return dVec3:new_local("7") end, {7, 7, 7}, {"7"}},
    {"dVec3(1/3)", function() return dVec3(1 / 3) end, {0.33333333333333, 0.33333333333333, 0.33333333333333}, {}},
    {"dVec3(1/3, 1/3)", function() return dVec3(1 / 3, 1 / 3) end, {1 / 3, 1 / 3, 1 / 3}, {}},
    {"dVec3(Vec3)", function() return dVec3(Vec3(0.1, 2, 3)) end, {float01, 2, 3}, {}},
    {"dVec3(0.1)", function() return dVec3(0.1) end, {0.1, 0.1, 0.1}, {}},
}
for _, case in ipairs(constructors) do
    local results = {case[2]()}
    same(xyz(results[1]), case[3], case[1])
    same({unpack(results, 2, table.maxn(results))}, case[4], case[1] .. " extra results")
end

local refused = {
    {function() return Vec3(Vec3()) end, argerror("new", 2, "Vec3", "[no object]")},
    {function() return dVec3(d) end, argerror("new", 2, "dVec3", "[no object]")},
    {function() return Vec3(true) end, argerror("new", 2, "boolean", "[no object]")},
    {function() return Vec3({}) end, argerror("new", 2, "table", "[no object]")},
    {function() return Vec3(1, 2, 3, 4) end, argerror("new", 2, "number", "[no object]")},
    {function() return Vec3:new_local(1, 2, 3, 4) end, argerror("new", 2, "number", "[no object]")},
    {function() return Vec3.new(1, 2, 3) end, argerror("new", 1, "number", "Vec3")},
    {function() return dVec3.new_local() end, argerror("new", 1, "[no object]", "dVec3")},
}
for i, case in ipairs(refused) do raises(case[1], case[2], "refused constructor " .. i) end

-- new leaves the vector to the script; new_local and a call of the table give it to
-- Lua's collector, as they do every vector result.
local kept = Vec3:new(1, 2, 3)
check(not testcollected(kept), "Vec3:new is not collected")
local collected = {Vec3(1, 2, 3), Vec3:new_local(1, 2, 3), dVec3(1), kept + kept, kept:Normalize(), kept:xy()}
for i, value in ipairs(collected) do check(testcollected(value), "collected value " .. i) end
equal(kept:Release(), 0, "the script frees what new made")
raises(function() return kept.x end, "invalid 'self' in accessing variable 'x'")

-- Fields: the colour names are the same components; numbers are stored as the class's type.
local v = Vec3(1, 2, 3)
v.r = 7
equal(v.x, 7, "v.r sets x")
v.b = 9
equal(v.z, 9, "v.b sets z")
equal(v.g, 2, "v.g reads y")
v.x = "2"
equal(v.x, 2, "a numeric string is converted")
v.x = 0.1
equal(v.x, float01, "Vec3 keeps a 32-bit float")
local dv = dVec3()
dv.y = 0.1
equal(dv.g, 0.1, "dVec3 keeps the double")
for _, field in ipairs({"x", "y", "z", "r", "g", "b"}) do
    raises(function() v[field] = nil end, "invalid type in variable assignment.\n     value is 'nil'; 'number' expected.\n")
    raises(function() dv[field] = "abc" end, "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n")
    raises(function() return Vec3[field] end, "invalid 'self' in accessing variable '" .. field .. "'")
    raises(function() dVec3[field] = 1 end, "invalid 'self' in accessing variable '" .. field .. "'")
end

-- Indexes are 0-based, truncated toward zero to 64 bits with the low 32 bits kept;
-- everything but 1 and 2 selects x, and no index fails.
local indexes = {
    {0, "x"}, {1, "y"}, {2, "z"}, {1.9, "y"}, {-0.5, "x"}, {3, "x"}, {-1, "x"}, {100, "x"}, {"2", "z"},
    {" 1 ", "y"}, {0 / 0, "x"}, {1 / 0, "x"}, {-1 / 0, "x"}, {1e300, "x"}, {2 ^ 32 + 1, "y"},
    {-(2 ^ 32) + 2, "z"}, {2 ^ 63, "x"}, {-(2 ^ 63), "x"}, {2 ^ 40 + 2, "z"}, {4294967295, "x"},
}
for _, class in ipairs({Vec3, dVec3}) do
    local w = class(1, 2, 3)
    local values = {x = 1, y = 2, z = 3}
    for _, case in ipairs(indexes) do
        local what = tostring(case[1])
        equal(w[case[1]], values[case[2]], "read [" .. what .. "]")
        w[case[1]] = 40
        equal(w[case[2]], 40, "write [" .. what .. "]")
        w[case[2]] = values[case[2]]
    end
    w[7] = 4
    same(xyz(w), {4, 2, 3}, "w[7] = 4")
    raises(function() w[0] = nil end, argerror(".seti", 3, "nil", "number"))
    raises(function() w[0] = "abc" end, argerror(".seti", 3, "string", "number"))
end

-- Operators: new collected values, operands unchanged, dispatch on the left operand.
local a, b = Vec3(1, 2, 3), Vec3(4, 6, 8)
local operations = {
    {"a + b", function() return a + b end, Vec3, {5, 8, 11}},
    {"a - b", function() return a - b end, Vec3, {-3, -4, -5}},
    {"a * b", function() return a * b end, Vec3, {4, 12, 24}},
    {"a * 2", function() return a * 2 end, Vec3, {2, 4, 6}},
    {"b / a", function() return b / a end, Vec3, {4, 3, 2.6666667461395264}},
    {"b / 2", function() return b / 2 end, Vec3, {2, 3, 4}},
    {"a + d", function() return a + d end, dVec3, {2, 4, 6}},
    {"d - a", function() return d - a end, dVec3, {0, 0, 0}},
    {"d + a", function() return d + a end, dVec3, {2, 4, 6}},
    {"d - d", function() return d - d end, dVec3, {0, 0, 0}},
    {"d * d", function() return d * d end, dVec3, {1, 4, 9}},
    {"d / d", function() return d / d end, dVec3, {1, 1, 1}},
    {"d * 0.1", function() return dVec3(1, 1, 1) * 0.1 end, dVec3, {float01, float01, float01}},
    {"d * dVec3(0.1, 0.1)", function() return dVec3(1, 1, 1) * dVec3(0.1, 0.1) end, dVec3, {0.1, 0.1, 0.1}},
    {"d / 2", function() return d / 2 end, dVec3, {0.5, 1, 1.5}},
}
for _, case in ipairs(operations) do
    local result = case[2]()
    equal(getmetatable(result), case[3], case[1] .. " class")
    same(xyz(result), case[4], case[1])
end
same(xyz(a), {1, 2, 3}, "left operand unchanged")
same(xyz(b), {4, 6, 8}, "right operand unchanged")
local q = Vec3(1, -1, 0) / 0
check(q.x == 1 / 0 and q.y == -1 / 0 and q.z ~= q.z, "division by zero gives infinities and NaN")

local operand_errors = {
    {function() return a - d end, argerror(".sub", 2, "dVec3", "const Vec3")},
    {function() return a + 1 end, argerror(".add", 2, "number", "const Vec3")},
    {function() return a * nil end, argerror(".mul", 2, "nil", "value")},
    {function() return a / "x" end, argerror(".div", 2, "string", "const Vec3")},
    {function() return d + 1 end, argerror(".add", 2, "number", "const dVec3")},
    {function() return d * a end, argerror(".mul", 2, "Vec3", "const dVec3")},
    {function() return 2 * a end, "Attempt to perform operation on an invalid operand"},
    {function() return a < b end, "Attempt to perform operation on an invalid operand"},
}
for i, case in ipairs(operand_errors) do raises(case[1], case[2], "operand " .. i) end
check(not pcall(function() return -a end), "no unary minus")
check(not pcall(function() return a .. b end), "no concatenation")

-- Equality is exact, per class table, and a value equals itself.
local equalities = {
    {Vec3(1, 2, 3), Vec3(1, 2, 3), true}, {Vec3(1, 2, 3), Vec3(1, 2, 4), false},
    {Vec3(0.1), Vec3(0.1), true}, {dVec3(0.1), dVec3(0.1), true}, {dVec3(0.1), dVec3(float01), false},
    {Vec3(1, 2, 3), dVec3(1, 2, 3), false}, {dVec3(1, 2, 3), Vec3(1, 2, 3), false},
    {Vec3(0 / 0), Vec3(0 / 0), false},
}
for i, case in ipairs(equalities) do equal(case[1] == case[2], case[3], "equality " .. i) end
check(q == q, "a value equals itself")

-- Methods.
local n = Vec3(3, 4, 0)
same(xyz(n:Normalize()), {0.6000000238418579, 0.800000011920929, 0}, "Normalize")
same(xyz(n), {3, 4, 0}, "Normalize leaves the vector")
same(xyz(Vec3(0, 0, 0):Normalize()), {0, 0, 0}, "Normalize of zero")
same(xyz(dVec3(0, 0, 0):Normalize()), {0, 0, 0}, "dVec3 Normalize of zero")
same(xyz(dVec3(0, 3, 4):Normalize()), {0, 0.6, 0.8}, "dVec3 Normalize")
same(xyz(a:Inverse()), {-1, -2, -3}, "Inverse")
same(xyz(d:Inverse()), {-1, -2, -3}, "dVec3 Inverse")
same(xyz(Vec3(1, 0, 0):Cross(Vec3(0, 1, 0))), {0, 0, 1}, "Cross")
same(xyz(dVec3(0, 1, 0):Cross(dVec3(1, 0, 0))), {0, 0, -1}, "dVec3 Cross")
equal(Vec3(1, 2, 3):Dot(Vec3(4, 5, 6)), 32, "Dot")
equal(n:Length(), 5, "Length")
equal(n:DistanceToPoint(Vec3(0, 0, 0)), 5, "DistanceToPoint")
local third = dVec3(1 / 3, 0, 0)
equal(third:Length(), 0.3333333432674408, "dVec3 Length in float")
equal(third:Dot(dVec3(1, 0, 0)), 0.3333333432674408, "dVec3 Dot in float")
equal(third:DistanceToPoint(dVec3(0, 0, 0)), 1 / 3, "dVec3 DistanceToPoint in double")
equal(third:DistanceToPoint(Vec3(0, 0, 0)), 1 / 3, "dVec3 DistanceToPoint of a Vec3")
local pairs_of = {{"xy", {1, 2}}, {"zy", {3, 2}}, {"xz", {1, 3}}}
for _, case in ipairs(pairs_of) do
    local pair = a[case[1]](a)
    equal(getmetatable(pair), Vec2, case[1] .. " class")
    same({pair.x, pair.y}, case[2], case[1])
end
equal(a:GetClassName(), "Vec3", "Object entries through the base")
equal(dVec3.xy, nil, "dVec3 has no xy")

local method_errors = {
    {function() return a:Length(1) end, argerror("Length", 2, "number", "[no object]")},
    {function() return a:Dot(nil) end, argerror("Dot", 2, "nil", "value")},
    {function() return a:Cross(d) end, argerror("Cross", 2, "dVec3", "const Vec3")},
    {function() return a:DistanceToPoint(d) end, argerror("DistanceToPoint", 2, "dVec3", "const Vec3")},
    {function() return d:DistanceToPoint(1) end, argerror("DistanceToPoint", 2, "number", "const dVec3")},
    {function() return Vec3.Normalize(Vec3) end, argerror("Normalize", 1, "class Vec3", "Vec3")},
    {function() return Vec3.Length(nil) end, "invalid 'self' in function 'Length'"},
    {function() return dVec3.Dot(nil, d) end, "invalid 'self' in function 'Dot'"},
    {function() return Vec3.xz(nil) end, "invalid 'self' in function 'xz'"},
}
for i, case in ipairs(method_errors) do raises(case[1], case[2], "method error " .. i) end

-- The operator entries name the C++ operator in their self errors.
local operators = {
    {".eq", "operator==", {a}}, {".seti", "operator&[]", {0, 1}}, {".geti", "operator[]", {0}},
    {".sub", "operator-", {a}}, {".add", "operator+", {a}}, {".mul", "operator*", {2}},
    {".div", "operator/", {2}},
}
for _, case in ipairs(operators) do
    raises(function() return rawget(Vec3, case[1])(nil, unpack(case[3])) end,
        "invalid 'self' in function '" .. case[2] .. "'", "Vec3 " .. case[1])
    local args = {unpack(case[3])}
    if args[1] == a then args[1] = d end
    raises(function() return rawget(dVec3, case[1])(nil, unpack(args)) end,
        "invalid 'self' in function '" .. case[2] .. "'", "dVec3 " .. case[1])
end
