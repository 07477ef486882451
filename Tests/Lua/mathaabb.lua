dofile("testlib.lua")

-- AABB: constructors, aliased fields that only Update brings in line, and the tests
-- against points, boxes, planes and segments.

local function same_box(b, expected, what)
    same(xyz(b.min), expected[1], what .. " min")
    same(xyz(b.max), expected[2], what .. " max")
    same(xyz(b.center), expected[3], what .. " center")
    same(xyz(b.size), expected[4], what .. " size")
    equal(b.radius, expected[5], what .. " radius")
end

-- Constructors.
local constructors = {
    {"AABB()", function() return AABB() end, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0}},
    {"six numbers", function() return AABB(0, 0, 0, 2, 4, 4) end, {{0, 0, 0}, {2, 4, 4}, {1, 2, 2}, {2, 4, 4}, 3}},
    {"corners sorted per axis", function() return AABB:new(1, 1, 1, 0, 0, 0) end,
        {{0, 0, 0}, {1, 1, 1}, {0.5, 0.5, 0.5}, {1, 1, 1}, 0.8660253882408142}},
    {"numeric texts", function() return AABB("0", "0", "0", "2", "4", "4") end, {{0, 0, 0}, {2, 4, 4}, {1, 2, 2}, {2, 4, 4}, 3}},
    {"two Vec3 kept as given", function() return AABB:new_local(Vec3(1, 1, 1), Vec3(0, 0, 0)) end,
        {{1, 1, 1}, {0, 0, 0}, {0.5, 0.5, 0.5}, {-1, -1, -1}, 0.8660253882408142}},
}
for _, case in ipairs(constructors) do
    same_box(case[2](), case[3], case[1])
    equal(select("#", case[2]()), 1, case[1] .. " results")
end
local refused = {
    {function() return AABB(0, 0, 0, 1, 1, 1, 1) end, argerror("new", 2, "number", "[no object]")},
    {function() return AABB(0, 0, 0, 1, 1) end, argerror("new", 2, "number", "[no object]")},
    {function() return AABB(Vec3()) end, argerror("new", 2, "Vec3", "[no object]")},
    {function() return AABB(Vec3(), nil) end, argerror("new", 2, "Vec3", "[no object]")},
    {function() return AABB(AABB()) end, argerror("new", 2, "AABB", "[no object]")},
    {function() return AABB.new() end, argerror("new", 1, "[no object]", "AABB")},
}
for i, case in ipairs(refused) do raises(case[1], case[2], "refused constructor " .. i) end

-- No point lies in a box whose corners are reversed, unless the margin makes up for it.
local reversed = AABB(Vec3(1, 1, 1), Vec3(0, 0, 0))
equal(reversed:IntersectsPoint(Vec3(0.5, 0.5, 0.5)), false, "reversed box holds nothing")
equal(reversed:IntersectsPoint(Vec3(0.5, 0.5, 0.5), 0.5), true, "unless the margin makes up for it")

-- Fields: the vectors alias the box, writing one changes it alone until Update.
local b = AABB(0, 0, 0, 2, 4, 4)
b.max = Vec3(4, 4, 4)
same_box(b, {{0, 0, 0}, {4, 4, 4}, {1, 2, 2}, {2, 4, 4}, 3}, "b.max = v")
b.min.x = 2
same(xyz(b.min), {2, 0, 0}, "b.min.x = 2 writes the box")
b.radius = 7
equal(b.radius, 7, "radius written")
b.radius = "0.1"
equal(b.radius, 0.10000000149011612, "radius is a 32-bit float")
equal(select("#", b:Update()), 0, "Update returns nothing")
same_box(b, {{2, 0, 0}, {4, 4, 4}, {3, 2, 2}, {2, 4, 4}, 3}, "after Update")
local corner = Vec3(1, 1, 1)
b.min = corner
corner.x = 9
equal(b.min.x, 1, "assigning copies the vector")
equal(b.min, b.min, "one alias per member")
local field_errors = {
    {function() b.min = nil end, "invalid type in variable assignment.\n     value is 'nil'; 'value' expected.\n"},
    {function() b.size = Mat4()[0] end, "invalid type in variable assignment.\n     value is 'Vec4'; 'Vec3' expected.\n"},
    {function() b.radius = "wide" end, "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
}
for i, case in ipairs(field_errors) do raises(case[1], case[2], "field error " .. i) end
for _, field in ipairs({"min", "max", "center", "size", "radius"}) do
    raises(function() return AABB[field] end, "invalid 'self' in accessing variable '" .. field .. "'")
end

-- An alias of a collected box raises instead of reaching freed memory.
local orphan = AABB(0, 0, 0, 1, 1, 1).center
equal(orphan.x, 0.5, "alias while the box lives")
collectgarbage()
collectgarbage()
raises(function() return orphan.x end, "invalid 'self' in accessing variable 'x'")

-- The tests, margins defaulting to 0; touching counts.
local unit = AABB(0, 0, 0, 1, 1, 1)
local tests = {
    {"point on a face", unit:IntersectsPoint(Vec3(1, 0.5, 0.5)), true},
    {"point outside", unit:IntersectsPoint(Vec3(1.5, 0.5, 0.5)), false},
    {"point 0.5 outside with margin 0.5", unit:IntersectsPoint(Vec3(1.5, 0.5, 0.5), 0.5), true},
    {"boxes sharing a face", unit:IntersectsAABB(AABB(1, 0, 0, 2, 1, 1)), true},
    {"boxes apart", unit:IntersectsAABB(AABB(2, 0, 0, 3, 1, 1)), false},
    {"boxes apart within the margin", unit:IntersectsAABB(AABB(2, 0, 0, 3, 1, 1), 1), true},
    {"box in front", unit:IntersectsPlane(Plane(0, 1, 0, 1)), 1},
    {"box behind", unit:IntersectsPlane(Plane(0, 1, 0, -2)), -1},
    {"box cut", unit:IntersectsPlane(Plane(0, 1, 0, -0.5)), 0},
    {"flat box on the plane", AABB(0, 0, 0, 1, 0, 1):IntersectsPlane(Plane(0, 1, 0, 0)), 0},
    {"a face on the plane, the rest in front", unit:IntersectsPlane(Plane(0, 1, 0, 0)), 1},
    {"distance outside", unit:DistanceToPoint(Vec3(3, 0.5, 0.5)), 2},
    {"distance with margin", unit:DistanceToPoint(Vec3(3, 0.5, 0.5), 0.5), 1.5},
    {"distance inside", unit:DistanceToPoint(Vec3(0.5, 0.5, 0.5)), 0},
    {"distance never below 0", unit:DistanceToPoint(Vec3(3, 0.5, 0.5), 5), 0},
    {"segment through", unit:IntersectsLine(Vec3(-1, 0.5, 0.5), Vec3(2, 0.5, 0.5)), true},
    {"segment from inside", unit:IntersectsLine(Vec3(0.5, 0.5, 0.5), Vec3(5, 5, 5)), true},
    {"segment short of the box", unit:IntersectsLine(Vec3(2, 0.5, 0.5), Vec3(3, 0.5, 0.5)), false},
    {"segment short of the box, margin 1", unit:IntersectsLine(Vec3(2, 0.5, 0.5), Vec3(3, 0.5, 0.5), 1), true},
}
for _, case in ipairs(tests) do equal(case[2], case[3], case[1]) end
same_box(unit, {{0, 0, 0}, {1, 1, 1}, {0.5, 0.5, 0.5}, {1, 1, 1}, 0.8660253882408142}, "the tests change nothing")

-- IntersectsPlane takes a copy of the plane.
local plane = Plane(0, 1, 0, 1)
unit:IntersectsPlane(plane)
equal(plane:DistanceToPoint(0, 0, 0), 1, "the plane is unchanged")

local errors = {
    {function() return unit:IntersectsPlane(nil) end, argerror("IntersectsPlane", 2, "nil", "value")},
    {function() return unit:IntersectsPlane(Vec3()) end, argerror("IntersectsPlane", 2, "Vec3", "Plane")},
    {function() return unit:IntersectsPoint(Vec3(), nil) end, argerror("IntersectsPoint", 3, "nil", "number")},
    {function() return unit:IntersectsAABB(Vec3()) end, argerror("IntersectsAABB", 2, "Vec3", "const AABB")},
    {function() return unit:IntersectsLine(Vec3()) end, argerror("IntersectsLine", 3, "[no object]", "const Vec3")},
    {function() return unit:DistanceToPoint(Vec3(), 0, 0) end, argerror("DistanceToPoint", 4, "number", "[no object]")},
    {function() return AABB.Update(nil) end, "invalid 'self' in function 'Update'"},
    {function() return AABB.IntersectsAABB(nil, unit) end, "invalid 'self' in function 'IntersectsAABB'"},
    {function() return unit + unit end, "Attempt to perform operation on an invalid operand"},
}
for i, case in ipairs(errors) do raises(case[1], case[2], "error " .. i) end
