dofile("testlib.lua")

-- A released object is refused wherever an object is expected, as any wrong argument is.
local function released(class, ...)
    local object = class(...)
    object:Release()
    return object
end

local v = released(Vec3, 1, 2, 3)
local m = released(Mat4)
local row = Mat4()[1]
row:Release()
local o = testobject()
o:Release()
local releasedarguments = {
    {function() AABB().size = v end, "invalid type in variable assignment.\n     value is 'Vec3'; 'Vec3' expected.\n"},
    {function() return Vec3(1):Dot(v) end, argerror("Dot", 2, "Vec3", "const Vec3")},
    {function() return Vec3(1) + v end, argerror(".add", 2, "Vec3", "const Vec3")},
    {function() return Mat3(m) end, argerror("new", 2, "Mat4", "[no object]")},
    {function() Mat4()[1] = row end, argerror(".seti", 3, "Vec4", "Vec4")},
    {function() System:Print(o) end, argerror("Print", 2, "Object", "string")},
}
for i, case in ipairs(releasedarguments) do raises(case[1], case[2], "released argument " .. i) end
raises(function() return v.x end, "invalid 'self' in accessing variable 'x'", "a released self")

-- Entries meant for the runtime check their self as the public ones do.
raises(function() return Mat4[".get"].k(Vec3(1, 2, 3)) end, "invalid 'self' in accessing variable 'k'", "getter of another class")
raises(function() Vec3[".set"].x(Mat4()[1], 1) end, "invalid 'self' in accessing variable 'x'", "setter of another class")
Vec3.__gc(1)
Vec3.__gc(Vec3)
Vec3[".collector"](1)
-- A collector called by a script deletes only what Lua owns, and empties it.
local owned = Vec3(1, 2, 3)
Vec3[".collector"](owned)
raises(function() return owned.x end, "invalid 'self' in accessing variable 'x'", "a collected value")
Vec3.__gc(owned)
local alias = AABB()
Vec3[".collector"](alias.min)
Vec3.__gc(alias.min)
equal(alias.min.x, alias.min.x, "an alias is not Lua's to delete")
Vec3[".collector"](Mat4())
collectgarbage()

-- The runtime's events called by a script with operands left out see nils.
AABB.__index(AABB)
AABB.__index(Vec3(1, 2, 3))
raises(function() Vec3.__add(Vec3(1)) end, argerror(".add", 2, "nil", "value"), "__add without a right operand")

-- The self error comes before any parameter is converted: a long text given with a
-- wrong self leaves nothing behind.
raises(function() Stream.WriteString(nil, string.rep("x", 100)) end, "invalid 'self' in function 'WriteString'", "self before text")

-- The runtime's own table is no part of the interface.
equal(tolua, nil, "tolua")
