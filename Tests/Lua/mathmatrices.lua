dofile("testlib.lua")

-- Mat3 and Mat4: constructor choice, rows by field and by index, products, derived values.

-- The sixteen components in row order, read through the index entries.
local function cells(m)
    local list = {}
    for row = 0, 3 do
        local r = m[row]
        for _, c in ipairs({"x", "y", "z", "w"}) do list[#list + 1] = r[c] end
    end
    return list
end

local function cells3(m)
    local list = {}
    for row = 0, 2 do
        for _, c in ipairs(xyz(m[row])) do list[#list + 1] = c end
    end
    return list
end

local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
local zero = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
local sixteen = {}
for n = 1, 16 do sixteen[n] = n end

-- Mat4 constructor choice: numbers first, then one text, four Vec4, four Vec3, nothing.
local vectors3 = {Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 9), Vec3(10, 11, 12)}
local vectors4 = {Mat4(unpack(sixteen))[0], Mat4(unpack(sixteen))[1], Mat4(unpack(sixteen))[2], Mat4(unpack(sixteen))[3]}
local constructors = {
    {"Mat4()", function() return Mat4() end, identity, {}},
    {"Mat4(2)", function() return Mat4(2) end, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {}},
    {"Mat4(1, 2)", function() return Mat4(1, 2) end, {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {}},
    {"sixteen numbers", function() return Mat4:new(unpack(sixteen)) end, sixteen, {}},
    {"numeric text 5", function() return Mat4:new("5") end, {5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {}},
    {"text 1,2,3", function() return Mat4:new_local("1,2,3") end, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"1,2,3"}},
    {"Mat4(nil)", function() return Mat4(nil) end, zero, {}},
    {"Mat4:new(nil)", function() return Mat4:new(nil) end, zero, {""}},
    {"four Vec4", function() return Mat4(unpack(vectors4)) end, sixteen, {}},
    {"four Vec3", function() return Mat4(unpack(vectors3)) end, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}, {}},
}
for _, case in ipairs(constructors) do
    local results = {case[2]()}
    same(cells(results[1]), case[3], case[1])
    same({unpack(results, 2, table.maxn(results))}, case[4], case[1] .. " extra results")
end

local seventeen = {unpack(sixteen)}
seventeen[17] = 17
local refused = {
    {function() return Mat4(unpack(seventeen)) end, argerror("new", 2, "number", "[no object]")},
    {function() return Mat4(1, Vec3(), 2) end, argerror("new", 2, "number", "[no object]")},
    {function() return Mat4(1, nil) end, argerror("new", 2, "number", "[no object]")},
    {function() return Mat4(vectors3[1], vectors3[2], vectors3[3]) end, argerror("new", 2, "Vec3", "[no object]")},
    {function() return Mat4(vectors4[1], vectors4[2], vectors4[3], vectors3[4]) end, argerror("new", 2, "Vec4", "[no object]")},
    {function() return Mat4.new() end, argerror("new", 1, "[no object]", "Mat4")},
    {function() return Mat3(vectors3[1], vectors3[2]) end, argerror("new", 2, "Vec3", "[no object]")},
    {function() return Mat3(Mat3()) end, argerror("new", 2, "Mat3", "[no object]")},
    {function() return Mat3(1) end, argerror("new", 2, "number", "[no object]")},
}
for i, case in ipairs(refused) do raises(case[1], case[2], "refused constructor " .. i) end

-- Mat3 constructors.
same(cells3(Mat3()), {1, 0, 0, 0, 1, 0, 0, 0, 1}, "Mat3()")
same(cells3(Mat3(vectors3[1], vectors3[2], vectors3[3])), {1, 2, 3, 4, 5, 6, 7, 8, 9}, "Mat3 of three Vec3")
same(cells3(Mat3(Mat4(unpack(sixteen)))), {1, 2, 3, 5, 6, 7, 9, 10, 11}, "Mat3 of a Mat4 keeps the upper left")

-- Rows by index: truncated, low 32 bits, everything else is row i; a copy each time.
local m = Mat4(unpack(sixteen))
local rows = {
    {0, 1}, {1, 5}, {2, 9}, {3, 13}, {1.9, 5}, {4, 1}, {-1, 1}, {-0.5, 1}, {0 / 0, 1}, {1 / 0, 1},
    {1e300, 1}, {2 ^ 32 + 3, 13}, {-(2 ^ 32) + 1, 5}, {"2", 9},
}
local m3 = Mat3(vectors3[1], vectors3[2], vectors3[3])
local rows3 = {[1] = 1, [5] = 4, [9] = 7, [13] = 1}
for _, case in ipairs(rows) do
    local what = tostring(case[1])
    equal(getmetatable(m[case[1]]), Vec4, "Mat4 row class")
    equal(m[case[1]].x, case[2], "Mat4 [" .. what .. "]")
    equal(getmetatable(m3[case[1]]), Vec3, "Mat3 row class")
    equal(m3[case[1]].x, rows3[case[2]], "Mat3 [" .. what .. "]")
end
local copy = m[1]
copy.x = 100
equal(m[1].x, 5, "changing a row copy leaves the matrix")
local copy3 = m3[2]
copy3.z = 100
equal(m3[2].z, 9, "changing a Mat3 row copy leaves the matrix")

-- Writing rows by index copies the value into the row picked.
m[2] = vectors4[4]
same(cells(m), {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 13, 14, 15, 16}, "m[2] = v writes row k")
m[-1] = vectors4[2]
same(cells(m), {5, 6, 7, 8, 5, 6, 7, 8, 13, 14, 15, 16, 13, 14, 15, 16}, "m[-1] = v writes row i")
m3[0 / 0] = Vec3(0, 0, 0)
same(cells3(m3), {0, 0, 0, 4, 5, 6, 7, 8, 9}, "m3[NaN] = v writes row i")
m3[2.5] = Vec3(1, 1, 1)
same(cells3(m3), {0, 0, 0, 4, 5, 6, 1, 1, 1}, "m3[2.5] = v writes row k")
local index_errors = {
    {function() m[2] = nil end, argerror(".seti", 3, "nil", "value")},
    {function() m[2] = vectors3[1] end, argerror(".seti", 3, "Vec3", "Vec4")},
    {function() m[2] = 1 end, argerror(".seti", 3, "number", "Vec4")},
    {function() m3[0] = vectors4[1] end, argerror(".seti", 3, "Vec4", "Vec3")},
    {function() return rawget(Mat4, ".geti")(m, nil) end, argerror(".geti", 2, "nil", "number")},
    {function() return rawget(Mat3, ".geti")(m3, 1, 2) end, argerror(".geti", 3, "number", "[no object]")},
}
for i, case in ipairs(index_errors) do raises(case[1], case[2], "index error " .. i) end

-- Row fields alias the matrix; assigning one copies the value in.
local a = Mat4()
a.t.x = 5
equal(a:GetTranslation().x, 5, "m.t.x = 5 moves the matrix")
local v = Mat4(unpack(sixteen)).j
a.t = v
v.x = 99
same(cells(a), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 8}, "m.t = v copies v")
local field_errors = {
    {function() a.i = nil end, "invalid type in variable assignment.\n     value is 'nil'; 'value' expected.\n"},
    {function() a.j = vectors3[1] end, "invalid type in variable assignment.\n     value is 'Vec3'; 'Vec4' expected.\n"},
}
for i, case in ipairs(field_errors) do raises(case[1], case[2], "field error " .. i) end
for _, field in ipairs({"i", "j", "k", "t"}) do
    raises(function() return Mat4[field] end, "invalid 'self' in accessing variable '" .. field .. "'")
end
equal(Mat3.i, nil, "Mat3 has no fields")

-- A row alias dies with its matrix: afterwards it raises instead of reaching freed memory.
local orphan = Mat4(unpack(sixteen)).k
equal(orphan.x, 9, "alias while the matrix lives")
collectgarbage()
collectgarbage()
raises(function() return orphan.x end, "invalid 'self' in accessing variable 'x'")

-- Products.
local move = Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1)
local scale = Mat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1)
local point = move * Vec3(1, 1, 1)
equal(getmetatable(point), Vec3, "m * p is a Vec3")
same(xyz(point), {11, 21, 31}, "m * p")
same(xyz((move * scale) * Vec3(1, 1, 1)), {12, 23, 34}, "the right matrix applies first")
same(xyz((scale * move) * Vec3(1, 1, 1)), {22, 63, 124}, "the left matrix applies last")
same(cells3(Mat3(Vec3(2, 0, 0), Vec3(0, 3, 0), Vec3(1, 0, 1)) * Mat3(Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1))),
    {0, 3, 0, 2, 0, 0, 1, 0, 1}, "Mat3 product")
local product_errors = {
    {function() return move * 2 end, argerror(".mul", 2, "number", "const Vec3")},
    {function() return move * nil end, argerror(".mul", 2, "nil", "value")},
    {function() return m3 * move end, argerror(".mul", 2, "Mat4", "const Mat3")},
    {function() return m3 * Vec3() end, argerror(".mul", 2, "Vec3", "const Mat3")},
    {function() return 2 * move end, "Attempt to perform operation on an invalid operand"},
    {function() return move + move end, "Attempt to perform operation on an invalid operand"},
}
for i, case in ipairs(product_errors) do raises(case[1], case[2], "product error " .. i) end

-- Equality.
equal(m == m:Transpose():Transpose(), true, "m equals its double transpose")
equal(Mat4() == Mat4(), true, "two identities")
equal(Mat4() == Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2), false, "one component differs")
local nan = Mat4(0 / 0)
equal(nan == Mat4(0 / 0), false, "NaN is never equal")
equal(Mat4() == Mat3(), false, "another class")
equal(Mat3() == Mat3(), false, "Mat3 has no equality entry")

-- Derived values; none changes the matrix.
local t = Mat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1)
local before = cells(t)
same(cells(t:Transpose()), {2, 0, 0, 5, 0, 3, 0, 6, 0, 0, 4, 7, 0, 0, 0, 1}, "Transpose")
near(cells(t:Inverse()), {0.5, 0, 0, 0, 0, 1 / 3, 0, 0, 0, 0, 0.25, 0, -2.5, -2, -1.75, 1}, "Inverse")
near(cells(t * t:Inverse()), identity, "m * m:Inverse()")
same(xyz(t:GetTranslation()), {5, 6, 7}, "GetTranslation")
same(xyz(t:GetScale()), {2, 3, 4}, "GetScale")
same(xyz(Mat4():GetRotation()), {0, 0, 0}, "GetRotation of the identity")
equal(t:GetQuaternion():ToString(), "0.000000,0.000000,0.000000,1.000000", "GetQuaternion of a scale")
near(cells(Mat4(0, 3, 0, 4, 2, 0, 0, 0, 0, 0, 5, 0, 1, 2, 3, 1):Normalize()),
    {0, 0.6, 0, 0.8, 1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, "Normalize")
same(cells(t), before, "the matrix is unchanged")
local singular = Mat4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0):Inverse()
check(singular[0].x ~= singular[0].x or math.abs(singular[0].x) == 1 / 0, "Inverse of a singular matrix")
same(cells3(Mat3(Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 10)):Transpose()), {1, 4, 7, 2, 5, 8, 3, 6, 10}, "Mat3 Transpose")
near(cells3(Mat3(Vec3(2, 0, 0), Vec3(0, 4, 0), Vec3(0, 0, 8)):Inverse()), {0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125}, "Mat3 Inverse")

-- Self errors name the operator for the operator entries and the Lua name otherwise.
local self_errors = {
    {Mat4, ".mul", "operator*", {move}}, {Mat4, ".eq", "operator==", {move}}, {Mat4, ".geti", "operator[]", {0}},
    {Mat4, ".seti", "operator&[]", {0, vectors4[1]}}, {Mat4, "Inverse", "Inverse", {}},
    {Mat4, "GetQuaternion", "GetQuaternion", {}}, {Mat3, ".mul", "operator*", {m3}}, {Mat3, ".geti", "operator[]", {0}},
    {Mat3, ".seti", "operator&[]", {0, vectors3[1]}}, {Mat3, "Transpose", "Transpose", {}},
}
for _, case in ipairs(self_errors) do
    raises(function() return rawget(case[1], case[2])(nil, unpack(case[4])) end,
        "invalid 'self' in function '" .. case[3] .. "'", case[2])
end
raises(function() return t:GetScale(1) end, argerror("GetScale", 2, "number", "[no object]"))
