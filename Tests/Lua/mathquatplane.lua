dofile("testlib.lua")

-- Quat and Plane: constructor choice, the methods, and the absence of operators.

-- Scripts see a quaternion's components only through its text.
local function quat(q)
    local list = {}
    for piece in q:ToString():gmatch("[^,]+") do list[#list + 1] = tonumber(piece) end
    return list
end

-- And a plane's numbers only through its distances: d at the origin, a, b, c beyond it.
local function plane(p)
    local d = p:DistanceToPoint(0, 0, 0)
    return {p:DistanceToPoint(1, 0, 0) - d, p:DistanceToPoint(0, 1, 0) - d, p:DistanceToPoint(0, 0, 1) - d, d}
end

local half = math.sqrt(0.5)
local up = Vec3(0, 1, 0)

-- Quat constructors.
local constructors = {
    {"Quat()", function() return Quat() end, {0, 0, 0, 1}, {}},
    {"Quat(1, 2, 3, 4)", function() return Quat(1, 2, 3, 4) end, {1, 2, 3, 4}, {}},
    {"Quat(5)", function() return Quat(5) end, {5, 5, 5, 5}, {}},
    {"Quat:new(5)", function() return Quat:new(5) end, {5, 5, 5, 5}, {"5"}},
    {"Quat:new_local(0.5)", function() return Quat:new_local(0.5) end, {0.5, 0.5, 0.5, 0.5}, {"0.5"}},
    {"text 1,2", function() return Quat("1,2") end, {1, 2, 2, 2}, {}},
    {"Quat(nil)", function() return Quat(nil) end, {0, 0, 0, 0}, {}},
    {"Quat:new(nil)", function() return Quat:new(nil) end, {0, 0, 0, 0}, {""}},
    {"angle and axis", function() return Quat(90, up) end, {0, half, 0, half}, {}},
    {"angle as numeric text", function() return Quat("90", up) end, {0, half, 0, half}, {}},
    {"Euler angles", function() return Quat(Vec3(0, 90, 0)) end, {0, -half, 0, half}, {}},
    {"four numeric texts", function() return Quat:new("1", "2", "3", "4") end, {1, 2, 3, 4}, {}},
}
for _, case in ipairs(constructors) do
    local results = {case[2]()}
    near(quat(results[1]), case[3], case[1])
    equal(select("#", case[2]()), 1 + #case[4], case[1] .. " results")
    for i, extra in ipairs(case[4]) do equal(results[1 + i], extra, case[1] .. " extra result") end
end
local refused = {
    {function() return Quat(1, 2, 3) end, argerror("new", 2, "number", "[no object]")},
    {function() return Quat(up, 90) end, argerror("new", 2, "Vec3", "[no object]")},
    {function() return Quat(90, nil) end, argerror("new", 2, "number", "[no object]")},
    {function() return Quat(Quat()) end, argerror("new", 2, "Quat", "[no object]")},
    {function() return Quat.new() end, argerror("new", 1, "[no object]", "Quat")},
}
for i, case in ipairs(refused) do raises(case[1], case[2], "refused Quat constructor " .. i) end

-- Quat methods; none changes the quaternion.
local q = Quat(90, up)
local r = Quat(90, Vec3(1, 0, 0))
near(quat(q:Multiply(q:Inverse())), {0, 0, 0, 1}, "q times its inverse")
near(quat(q:Inverse()), {0, -half, 0, half}, "Inverse is the conjugate")
near(quat(Quat(1, 2, 3, 4):Inverse()), {-1, -2, -3, 4}, "Inverse is not divided by the length")
near(quat(q:Multiply(r)), {0.5, 0.5, -0.5, 0.5}, "Multiply is the Hamilton product")
near(quat(Quat(0, 0, 0, 2):Normalize()), {0, 0, 0, 1}, "Normalize")
near(quat(q:Slerp(r, 0)), quat(q), "Slerp at 0")
near(quat(q:Slerp(r, 1)), quat(r), "Slerp at 1")
near(quat(q:Slerp(Quat(0, -half, 0, -half), 1)), {0, half, 0, half}, "Slerp takes the shorter way")
near(quat(Quat():Slerp(Quat(0, 0, 0, 1), 0.5)), {0, 0, 0, 1}, "Slerp of equal rotations")
near(quat(q), {0, half, 0, half}, "q unchanged")
local quat_errors = {
    {function() return q:Slerp(nil, 0.5) end, argerror("Slerp", 2, "nil", "value")},
    {function() return q:Slerp(r) end, argerror("Slerp", 3, "[no object]", "number")},
    {function() return q:Multiply(up) end, argerror("Multiply", 2, "Vec3", "const Quat")},
    {function() return q:ToString(1) end, argerror("ToString", 2, "number", "[no object]")},
    {function() return Quat.Multiply(nil, q) end, "invalid 'self' in function 'Multiply'"},
    {function() return Quat.Normalize(nil) end, "invalid 'self' in function 'Normalize'"},
    {function() return q * r end, "Attempt to perform operation on an invalid operand"},
}
for i, case in ipairs(quat_errors) do raises(case[1], case[2], "Quat error " .. i) end
equal(Quat(1, 2, 3, 4) == Quat(1, 2, 3, 4), false, "distinct quaternions are never equal")
equal(q == q, true, "a quaternion equals itself")
equal(q[0], nil, "no index entries")

-- Plane constructors.
local point = Vec3(0, 5, 0)
local planes = {
    {"Plane()", function() return Plane() end, {0, 0, 0, 0}},
    {"four numbers", function() return Plane(1, 2, 3, 4) end, {1, 2, 3, 4}},
    {"four numeric texts", function() return Plane:new("1", "2", "3", "4") end, {1, 2, 3, 4}},
    {"point and normal", function() return Plane:new_local(point, up) end, {0, 1, 0, -5}},
    {"normal not made unit", function() return Plane(point, Vec3(0, 2, 0)) end, {0, 2, 0, -10}},
}
for _, case in ipairs(planes) do
    near(plane(case[2]()), case[3], case[1])
    equal(select("#", case[2]()), 1, case[1] .. " results")
end
near({point.x, point.y, point.z}, {0, 5, 0}, "the point is unchanged")
local plane_refused = {
    {function() return Plane(1, 2, 3) end, argerror("new", 2, "number", "[no object]")},
    {function() return Plane(nil, up) end, argerror("new", 2, "nil", "[no object]")},
    {function() return Plane(point, nil) end, argerror("new", 2, "Vec3", "[no object]")},
    {function() return Plane("1,2,3,4") end, argerror("new", 2, "string", "[no object]")},
}
for i, case in ipairs(plane_refused) do raises(case[1], case[2], "refused Plane constructor " .. i) end

-- Plane methods.
local p = Plane(point, up)
equal(p:DistanceToPoint(Vec3(0, 7, 0)), 2, "distance of a Vec3")
equal(p:DistanceToPoint(0, 7, 0), 2, "distance of three numbers")
equal(p:DistanceToPoint("0", "3", "0"), -2, "numeric texts")
near(plane(p:Inverse()), {0, -1, 0, 5}, "Inverse")
near(plane(p), {0, 1, 0, -5}, "Inverse leaves the plane")
equal(select("#", p:Invert()), 0, "Invert returns nothing")
near(plane(p), {0, -1, 0, 5}, "Invert flips the plane itself")
local n = Plane(0, 2, 0, -10)
equal(select("#", n:Normalize()), 0, "Normalize returns nothing")
near(plane(n), {0, 1, 0, -10}, "Normalize divides the normal only")

local ground = Plane(0, 1, 0, 0)
local hit = Vec3(7, 7, 7)
equal(ground:IntersectsLine(Vec3(0, 10, 0), Vec3(0, -10, 0), hit), true, "front to back crosses")
near({hit.x, hit.y, hit.z}, {0, 0, 0}, "the crossing point")
hit = Vec3(7, 7, 7)
equal(ground:IntersectsLine(Vec3(0, -10, 0), Vec3(0, 10, 0), hit), false, "back to front does not")
near({hit.x, hit.y, hit.z}, {7, 7, 7}, "hit unchanged")
equal(select("#", ground:IntersectsLine(Vec3(0, 10, 0), Vec3(0, -10, 0), hit)), 1, "hit is not pushed back")
local box = AABB()
equal(ground:IntersectsLine(Vec3(1, 1, 1), Vec3(1, -3, 1), box.min), true, "a field alias as hit")
near({box.min.x, box.min.y, box.min.z}, {1, 0, 1}, "hit written into the owner")

local corner = Plane(1, 0, 0, -1):IntersectsPlanes(Plane(0, 1, 0, -2), Plane(0, 0, 1, -3))
equal(getmetatable(corner), Vec3, "IntersectsPlanes is a Vec3")
near({corner.x, corner.y, corner.z}, {1, 2, 3}, "IntersectsPlanes")

local plane_errors = {
    {function() return ground:IntersectsLine(Vec3(), Vec3(), nil) end, argerror("IntersectsLine", 4, "nil", "value")},
    {function() return ground:IntersectsPlanes(ground) end, argerror("IntersectsPlanes", 3, "[no object]", "const Plane")},
    {function() return ground:DistanceToPoint(1, 2) end, argerror("DistanceToPoint", 2, "number", "const Vec3")},
    {function() return ground:DistanceToPoint(nil) end, argerror("DistanceToPoint", 2, "nil", "value")},
    {function() return Plane.DistanceToPoint(nil, up) end, "invalid 'self' in function 'DistanceToPoint'"},
    {function() return Plane.Invert(nil) end, "invalid 'self' in function 'Invert'"},
    {function() return ground + ground end, "Attempt to perform operation on an invalid operand"},
}
for i, case in ipairs(plane_errors) do raises(case[1], case[2], "Plane error " .. i) end
equal(Plane(1, 2, 3, 4) == Plane(1, 2, 3, 4), false, "distinct planes are never equal")
equal(ground == ground, true, "a plane equals itself")
