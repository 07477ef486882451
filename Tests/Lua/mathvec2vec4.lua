dofile("testlib.lua")

-- Vec2 (constructors and measures, no operators) and Vec4 (no constructors; rows,
-- colours and their sums and products).

local function xy(v) return {v.x, v.y} end
local function xyzw(v) return {v.x, v.y, v.z, v.w} end

-- A Vec4 of Lua's own making: a copy of a matrix row.
local function vec4(x, y, z, w) return Mat4(x, y, z, w)[0] end

-- Vec2 constructors.
local constructors = {
    {"Vec2()", function() return Vec2() end, {0, 0}, {}},
    {"Vec2(5)", function() return Vec2(5) end, {5, 5}, {}},
    {"Vec2:new(5)", function() return Vec2:new(5) end, {5, 5}, {"5"}},
    {"Vec2:new_local(nil)", function() return Vec2:new_local(nil) end, {0, 0}, {""}},
    {"Vec2 of text 3,4", function() return Vec2("3,4") end, {3, 4}, {}},
    {"Vec2(3, 4)", function() return Vec2(3, 4) end, {3, 4}, {}},
    {"Vec2 of text 7", function() return Vec2("7") end, {7, 7}, {}},
    {"Vec2 of two numeric texts", function() return Vec2:new("1", "2") end, {1, 2}, {}},
}
for _, case in ipairs(constructors) do
    local results = {case[2]()}
    same(xy(results[1]), case[3], case[1])
    same({unpack(results, 2, table.maxn(results))}, case[4], case[1] .. " extra results")
end
local refused = {
    {function() return Vec2(1, 2, 3) end, argerror("new", 2, "number", "[no object]")},
    {function() return Vec2(Vec2()) end, argerror("new", 2, "Vec2", "[no object]")},
    {function() return Vec2(Vec3()) end, argerror("new", 2, "Vec3", "[no object]")},
    {function() return Vec2.new() end, argerror("new", 1, "[no object]", "Vec2")},
}
for i, case in ipairs(refused) do raises(case[1], case[2], "refused constructor " .. i) end

-- Vec2 methods.
local v = Vec2(3, 4)
equal(v:Length(), 5, "Length")
same(xy(v:Normalize()), {0.6000000238418579, 0.800000011920929}, "Normalize")
same(xy(v), {3, 4}, "Normalize leaves the vector")
same(xy(Vec2(0, 0):Normalize()), {0, 0}, "Normalize of zero")
equal(Vec2(0, 0):DistanceToPoint(v), 5, "DistanceToPoint")
equal(Vec2(1, 2):ToString(), "1.000000, 2.000000", "ToString")
equal(Vec2(-0.5, 1e6):ToString(), "-0.500000, 1000000.000000", "ToString of other numbers")
raises(function() return v:DistanceToPoint(Vec3()) end, argerror("DistanceToPoint", 2, "Vec3", "const Vec2"))
raises(function() return Vec2.ToString(Vec2) end, argerror("ToString", 1, "class Vec2", "const Vec2"))
raises(function() return Vec2.Normalize(nil) end, "invalid 'self' in function 'Normalize'")

-- Vec2 fields; no operators and no index entries.
v.r = 8
v.g = "9"
same(xy(v), {8, 9}, "colour names")
v.y = 0.1
equal(v.y, 0.10000000149011612, "a 32-bit float")
raises(function() v.x = {} end, "invalid type in variable assignment.\n     value is 'table'; 'number' expected.\n")
equal(v[0], nil, "a numeric key does not reach the components")
equal(Vec2(1, 2) == Vec2(1, 2), false, "distinct Vec2 values are never equal")
equal(v == v, true, "a Vec2 equals itself")
for _, operation in ipairs({
    function() return v + v end, function() return v - v end, function() return v * 2 end, function() return v / 2 end,
}) do
    raises(operation, "Attempt to perform operation on an invalid operand")
end

-- Vec4 has no constructors.
raises(function() return Vec4(1, 2, 3, 4) end, "Attempt to call a non-callable object.")
equal(Vec4.new, nil, "Vec4.new")
equal(Vec4.new_local, nil, "Vec4.new_local")

-- Vec4 fields and indexes: everything but 0, 1 and 2 selects w.
local c = vec4(1, 2, 3, 4)
equal(getmetatable(c), Vec4, "a row copy is a Vec4")
local indexes = {
    {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 4}, {-1, 4}, {100, 4}, {3.7, 4}, {-0.9, 1}, {0 / 0, 1}, {1e300, 1},
    {2 ^ 32 + 2, 3}, {"1", 2},
}
for _, case in ipairs(indexes) do equal(c[case[1]], case[2], "Vec4 [" .. tostring(case[1]) .. "]") end
c[3.7] = 10
equal(c.w, 10, "c[3.7] = 10 sets w")
c[-1] = 11
equal(c.w, 11, "c[-1] = 11 sets w")
c.a = 0.5
equal(c.w, 0.5, "c.a sets w")
c.r = 6
equal(c.x, 6, "c.r sets x")
same({c.r, c.g, c.b, c.a}, xyzw(c), "colour names")
raises(function() c[0] = nil end, argerror(".seti", 3, "nil", "number"))
raises(function() return c:xy(1) end, argerror("xy", 2, "number", "[no object]"))

-- Vec4 operators.
local u = vec4(1, 2, 3, 4)
local w = vec4(10, 20, 30, 40)
same(xyzw(u + w), {11, 22, 33, 44}, "u + w")
same(xyzw(u * 2), {2, 4, 6, 8}, "u * 2")
same(xyzw(u), {1, 2, 3, 4}, "operands unchanged")
equal(u == vec4(1, 2, 3, 4), true, "equal components")
equal(u == vec4(1, 2, 3, 5), false, "w differs")
equal(u == Vec3(1, 2, 3), false, "another class")
raises(function() return u * w end, argerror(".mul", 2, "Vec4", "number"))
raises(function() return u + 1 end, argerror(".add", 2, "number", "const Vec4"))
raises(function() return rawget(Vec4, ".eq")(u, nil) end, argerror(".eq", 2, "nil", "value"))
for _, operation in ipairs({function() return u - w end, function() return u / 2 end, function() return 2 * u end}) do
    raises(operation, "Attempt to perform operation on an invalid operand")
end

-- Vec4 methods.
local three = u:xyz()
equal(getmetatable(three), Vec3, "xyz is a Vec3")
same({three.x, three.y, three.z}, {1, 2, 3}, "xyz")
three.x = 9
equal(u.x, 1, "xyz is a copy")
same(xy(u:xy()), {1, 2}, "xy")

-- A row field is the matrix's own row; a sum made from it is a new value.
local m = Mat4()
m.t.x = 5
equal(m:GetTranslation().x, 5, "m.t.x = 5 moves the matrix")
local row = m.t
row = row + vec4(1, 1, 1, 1)
equal(m.t.x, 5, "the row is unchanged by a sum made from it")
equal(row.x, 6, "the sum")

-- Field and operator self errors.
for _, field in ipairs({"x", "y", "z", "w", "r", "g", "b", "a"}) do
    raises(function() return Vec4[field] end, "invalid 'self' in accessing variable '" .. field .. "'")
end
for _, field in ipairs({"x", "y", "r", "g"}) do
    raises(function() Vec2[field] = 1 end, "invalid 'self' in accessing variable '" .. field .. "'")
end
local operators = {
    {".add", "operator+", {u}}, {".eq", "operator==", {u}}, {".mul", "operator*", {2}},
    {".seti", "operator&[]", {0, 1}}, {".geti", "operator[]", {0}},
}
for _, case in ipairs(operators) do
    raises(function() return rawget(Vec4, case[1])(nil, unpack(case[3])) end,
        "invalid 'self' in function '" .. case[2] .. "'", "Vec4 " .. case[1])
end
raises(function() return Vec4.xyz(nil) end, "invalid 'self' in function 'xyz'")
