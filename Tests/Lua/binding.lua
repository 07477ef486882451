dofile("testlib.lua")
testlog()

-- Arguments: extra nil, missing, dot instead of colon, nil for an optional number.
raises(function() Time:Update(60, nil) end, argerror("Update", 3, "nil", "[no object]"))
raises(function() Time:Delay() end, argerror("Delay", 2, "[no object]", "number"))
raises(function() Time.Millisecs() end, argerror("Millisecs", 1, "[no object]", "Time"))
equal(type(Time.Millisecs(Time)), "number", "Time.Millisecs(Time)")
raises(function() Time:Update(nil) end, argerror("Update", 2, "nil", "number"))
raises(function() Time:UPS("fast") end, argerror("UPS", 2, "string", "number"))
Time:Delay("1")

-- Strings: defaults, nil as the empty string, numbers as their text, pushed back.
local cases = {
    {{"missing"}, {"", "missing"}},
    {{"missing", "x"}, {"x", "missing"}},
    {{"missing", nil}, {"", "missing"}},
    {{5}, {"", "5"}},
}
for _, case in ipairs(cases) do
    local value, key = System:GetProperty(unpack(case[1], 1, 2))
    if #case[1] == 1 then value, key = System:GetProperty(case[1][1]) end
    equal(value, case[2][1], "GetProperty value")
    equal(key, case[2][2], "GetProperty key")
end

-- Print: the number overload is tried first, then the object forms, then text.
local prints = {
    {"5", "5", 0}, {"5.50", "5.5", 0}, {1000000, "1e+06", 0}, {"abc", "abc", 1}, {nil, "0x00000000", 0},
}
for _, case in ipairs(prints) do
    testlog()
    local results = select("#", System:Print(case[1]))
    equal(log(), case[2], "printed")
    equal(results, case[3], "results of Print")
end
equal(select(1, System:Print("abc")), "abc", "Print pushes the text back")
raises(function() System:Print(true) end, argerror("Print", 2, "boolean", "string"))
raises(function() System:Print() end, argerror("Print", 2, "[no object]", "string"))
equal(type(System:GetMemoryUsage()), "number", "GetMemoryUsage")

-- Debug: the non-fatal forms and the fatal ones in a child process.
equal(Debug:Assert(true, "ok"), "ok", "Assert #2 result")
equal(select("#", Debug:Assert(true)), 0, "Assert #1 results")
equal(select("#", Debug:Stop()), 0, "Stop #1")
equal(Debug:Stop("m"), "m", "Stop #2")
raises(function() Debug:Assert(1) end, argerror("Assert", 2, "number", "boolean"))
local fatal = {
    {'Debug:Assert(false, "bad")', "Error: bad\n"},
    {"Debug:Assert(false)", "Error: Assert failed.\n"},
    {"Debug:Assert(nil)", "Error: Assert failed.\n"},
    {'Debug:Error("x")', "Error: x\n"},
    {'Debug:Error("Lua Error: raw")', "Lua Error: raw\n"},
}
for _, case in ipairs(fatal) do
    local status, output = testchild(case[1])
    equal(status, 1, case[1] .. " exit status")
    equal(output, case[2], case[1] .. " output")
end

-- Self checks: nil self, the class table as self.
raises(function() Stream.GetPos(nil) end, "invalid 'self' in function 'GetPos'")
raises(function() Stream.GetPos(Stream) end, argerror("GetPos", 1, "class Stream", "Stream"))
raises(function() Object.GetClass(nil) end, "invalid 'self' in function 'GetClass'")

-- Object: counts, text forms, user data, constants through objects and tables.
local object = testobject()
equal(object:GetRefCount(), 1, "new count")
equal(object:AddRef(), 2, "AddRef")
equal(object:Release(), 1, "Release")
equal(object:GetClass(), 0, "GetClass")
equal(object:GetClassName(), "Object", "GetClassName")
equal(object:ToString(), Object:GetAddress(object), "ToString is the address")
equal(Object:GetAddress(nil), "0x00000000", "GetAddress(nil)")
raises(function() Object:GetAddress() end, argerror("GetAddress", 2, "[no object]", "Object"))
object:SetUserData(nil)
equal(object:GetUserData(), nil, "GetUserData after nil")
object:SetUserData(object)
equal(type(object:GetUserData()), "userdata", "GetUserData")
equal(object.BoneClass, 19, "constant through an object")
equal(Object.JointClass, 17, "constant through the class table")

-- A script's own values live with the userdata.
object.health = 10
equal(object.health, 10, "peer value")

-- Class tables answer their own entries; objects inherit through the chain.
local stream = teststream("data.bin", "w")
equal(Stream.GetClass, nil, "Stream.GetClass")
equal(Stream.PivotClass, nil, "Stream.PivotClass")
equal(stream:GetClass(), 0, "stream:GetClass()")
equal(stream.PivotClass, 1, "stream.PivotClass")
check(stream:Release() == 0, "stream released")

-- A deleted object's userdata is cut loose: calls raise the self error, and a new
-- object (perhaps at the same address) gets a fresh userdata without old values.
local before = testlive()
equal(object:Release(), 0, "last Release")
equal(testlive(), before - 1, "deleted")
raises(function() object:GetClass() end, "invalid 'self' in function 'GetClass'")
local fresh = {}
for i = 1, 20 do
    fresh[i] = testobject()
    equal(fresh[i].health, nil, "value of a new object")
    check(fresh[i] ~= object, "new object, new userdata")
end
for i = 1, 20 do fresh[i]:Release() end

-- The same for a value member pushed as a field alias: it dies with its owner.
local owner = testowner()
local member = testmember(owner)
equal(testmember(owner), member, "one userdata per object")
equal(member:GetClass(), 0, "alias usable")
owner:Release()
raises(function() member:GetClass() end, "invalid 'self' in function 'GetClass'")
equal(testlive(), before - 1, "nothing leaked")

-- Assigning to a constant of a class table stores a plain entry that hides it.
Object.PivotClass = 5
equal(Object.PivotClass, 5, "assigned constant")

-- The same on a class table with a base, which shares its handler with its objects:
-- a new name, a constant and an entry become plain entries; objects keep their fields.
Stream.Extra = 1
equal(Stream.Extra, 1, "new entry of a derived class table")
Stream.Seek = 7
equal(Stream.Seek, 7, "replaced entry of a derived class table")
local stream = teststream("assign.bin", "w")
stream.tag = "x"
equal(stream.tag, "x", "script value on an object")

-- Releasing the last reference of a value Lua owns deletes it once: the userdata is
-- emptied and the collector leaves it alone.
local copy = Vec3(1, 2, 3)
equal(copy:Release(), 0, "last reference of a collected copy")
raises(function() return copy:Length() end, "invalid 'self' in function 'Length'")
copy = nil
collectgarbage("collect")
local kept = Vec3(4, 5, 6)
kept:AddRef()
equal(kept:Release(), 1, "a copy with a reference left")
equal(kept.x, 4, "still usable")

-- A value returned by value is deleted exactly once, through its destructor: by the
-- collector, or by the Release of its last reference and never again by the collector.
local a, b = Vec3(1, 2, 3), Vec3(4, 5, 6)
local before = testdeleted()
local sum = a + b
testwatch(sum)
equal(sum.x, 5, "value result")
sum = nil
collectgarbage("collect")
equal(testdeleted(), before + 1, "collected value destroyed")
local released = a * 2
testwatch(released)
equal(released:Release(), 0, "last reference of a value result")
equal(testdeleted(), before + 2, "released value destroyed")
raises(function() return released.x end, "invalid 'self' in accessing variable 'x'")
raises(function() return released:Length() end, "invalid 'self' in function 'Length'")
released = nil
collectgarbage("collect")
equal(testdeleted(), before + 2, "not destroyed again")
local shared = a:Cross(b)
testwatch(shared)
equal(shared:AddRef(), 2, "a second reference")
equal(shared:Release(), 1, "one reference left")
equal(shared.z, -3, "still usable")
shared = nil
collectgarbage("collect")
equal(testdeleted(), before + 3, "collected with a reference left")
-- A value result takes script values of its own and keeps its fields and methods.
local tagged = a + b
tagged.tag = "sum"
equal(tagged.tag, "sum", "script value on a value result")
equal(tagged.y, 7, "field beside a script value")
equal(tagged:Dot(Vec3(1, 0, 0)), 5, "method beside a script value")
-- A field alias into a value result dies with it.
local inverse = Mat4():Inverse()
local row = inverse.t
testwatch(inverse)
equal(row.w, 1, "alias into a value result")
inverse = nil
collectgarbage("collect")
equal(testdeleted(), before + 4, "value result with an alias destroyed")
raises(function() return row.w end, "invalid 'self' in accessing variable 'w'")

-- What an object's name stands for follows every change of its class tables, however
-- often it was read before: entries added to a class or a base, removed again, and set
-- with rawset, before and after the accessors of fields.
local probe = Vec3(3, 4, 0)
for _ = 1, 3 do equal(probe:GetRefCount(), 1, "inherited method") equal(probe.x, 3, "field") end
local length = Vec3.Length
Vec3.GetRefCount = function() return 7 end
equal(probe:GetRefCount(), 7, "entry of the class before its base's")
Vec3.GetRefCount = nil
equal(probe:GetRefCount(), 1, "the base's again")
local refcount = Object.GetRefCount
rawset(Object, "GetRefCount", function() return 8 end)
equal(probe:GetRefCount(), 8, "base entry set raw")
rawset(Object, "GetRefCount", refcount)
equal(probe:GetRefCount(), 1, "base entry restored")
rawset(Vec3, "x", 99)
equal(probe.x, 99, "entry before the field's getter")
rawset(Vec3, "x", nil)
equal(probe.x, 3, "the getter again")
rawset(Vec3, "Length", function() return -1 end)
equal(probe:Length(), -1, "own entry set raw")
rawset(Vec3, "Length", length)
equal(probe:Length(), 5, "own entry restored")
probe.x = 6
equal(probe.x, 6, "setter")
