dofile("testlib.lua")
dofile("Data/scenes.lua")

-- Script components through the entity table: the fields that link them, the calls by
-- name, the flowgraph output call, and the entries an entity answers with nothing.
write("Scripts/Door.lua", [[
Script.speed = 2 --float
function Script:Open(a, b) self.opened = tostring(a) .. "," .. tostring(b) return "ignored" end
function Script:Take(extra) self.extra = extra end
function Script:Draw() end
function Script:Fire() return self.component:CallOutputs("opened") end
]])
write("Scripts/Position.lua", "function Script:Take() taken = true end\n")

local world = World:Create()
local pivot = Pivot:Create()
pivot.health = 10
local door = testaddcomponent(pivot, "Scripts/Door.lua")
equal(door:GetClassName(), "Component", "pushed as a component")
equal(pivot:GetComponent("DOOR"), door, "found by any case")
local none, name = pivot:GetComponent("lamp")
equal(none, nil, "no such component")
equal(name, "lamp", "the name again")
equal(pivot.door.speed, 2, "the entity's field is the instance table")
equal(pivot.door.entity, pivot, "the instance's entity")
equal(pivot.door.component, door, "the instance's component")
equal(pivot.health, 10, "script fields stay")

-- A script named after a field of the binding: the field keeps its value, the
-- component stays, and the failed store is reported.
testlog()
local before = pivot.position.x
local position = testaddcomponent(pivot, "Scripts/Position.lua")
check(position ~= nil, "the component stays")
equal(pivot.position.x, before, "the field keeps its value")
check(log():find("Lua Error: ", 1, true) ~= nil, "the store's error is printed")
check(pivot:CallFunction("Take"), "the component is called")
equal(taken, true, "it ran")

-- The overloads of CallFunction and what they give back.
local ok, again, extra = pivot:CallFunction("Open", 1, 2)
equal(ok, true, "two integers")
equal(again, "Open", "the name again")
equal(extra, nil, "no third result")
equal(pivot.door.opened, "1,2", "the integers follow self")
pivot:CallFunction("Open", 7)
equal(pivot.door.opened, "7,0", "the second integer defaults to 0")
ok, again = pivot:CallFunction("Take", pivot)
equal(ok, true, "an object")
equal(pivot.door.extra, pivot, "the object arrives")
pivot:CallFunction("Take")
equal(pivot.door.extra, nil, "no extra object")
ok, again = pivot:CallFunction("Missing")
equal(ok, false, "no component has it")
equal(again, "Missing", "the name again")
ok, again = pivot:CallFunction(5, pivot)
equal(ok, false, "the hook-id form does nothing")
equal(again, nil, "and gives one result")
equal(pivot:CallFunction("12"), false, "a numeric text reaches the hook-id form")

-- What an entity leaves alone.
local a, b = pivot:SetString("k", "v")
equal(a .. b, "kv", "SetString gives both back")
equal(pivot:SetObject("k", pivot), "k", "SetObject gives the name back")
equal(pivot:SetFloat("k", 1), "k", "SetFloat gives the name back")
equal(pivot:OnCollision(pivot, Vec3(), Vec3(), 1), nil, "OnCollision gives nothing")
equal(rawget(pivot.door, "k"), nil, "nothing reached the component")

-- The flowgraph output call gives the name back.
equal(pivot.door:Fire(), "opened", "CallOutputs")
equal(door:CallOutputs("x"), "x", "called on the component")

-- Colours, intensities and material.
equal(Color.Diffuse, 0, "diffuse")
equal(Color.Specular, 1, "specular")
pivot:SetColor(1, 0, 0)
pivot:SetColor(1, 0, 0, 1, Color.Specular, true)
local material = Material:Create()
pivot:SetColor(material:GetColor(), 2)
pivot:SetIntensity(2)
equal(pivot:GetIntensity(), 2, "intensity")
equal(pivot:GetIntensity(Color.Specular), 1, "another slot")
equal(pivot:GetIntensity(7), 0, "no such slot")
pivot:SetMaterial(material)
equal(pivot:GetMaterial(), material, "material")
equal(material:GetRefCount(), 2, "the entity holds it")
pivot:SetMaterial(nil)
equal(pivot:GetMaterial(), nil, "removed")
material:Release()

-- Copies carry new instances of the same scripts.
local copy = pivot:Copy()
equal(copy:GetClassName(), "Pivot", "the copy's class")
check(copy:GetComponent("door") ~= door, "a new instance")
equal(copy.door.speed, 2, "read from the class")
local instance = pivot:Instance(false)
pivot:CopyTo(instance, 1)
pivot:CopyKids(instance, 0)
raises(function() pivot:CopyTo(nil, 1) end, argerror("CopyTo", 2, "nil", "value"))
raises(function() pivot:CopyKids(nil, 0) end, argerror("CopyKids", 2, "nil", "value"))

-- The named walks give the name back; a table is no extra object.
local box = AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1))
local seen = 0
function visit(entity, extra) seen = seen + 1 end
pivot:SetPickMode(Entity.SpherePick)
equal(world:ForEachEntityInAABBDo(box, "visit"), "visit", "the name again")
check(seen >= 1, "the walk visited")
equal(world:ForEachVisibleEntityDo(nil, "visit"), "visit", "no camera sees nothing")
raises(function() world:ForEachEntityInAABBDo(box, "visit", {}) end, argerror("ForEachEntityInAABBDo", 4, "table", "Object"))

-- A script call fails whole, its lookups included, as an error of its function does: the
-- error is printed and the caller goes on, the entity's destruction too. Here the
-- instance refuses a name it lacks.
write("Scripts/Picky.lua", [[
function Script:Refuse() setmetatable(self, {__index = function(_, name) error("no field " .. name, 2) end}) end
]])
local picky = Pivot:Create()
testaddcomponent(picky, "Scripts/Picky.lua")
picky:CallFunction("Refuse")
testlog()
equal(picky:CallFunction("Missing"), false, "no function found")
equal(log(), "Lua Error: no field Missing", "the lookup's error")
picky:Release()
local lines = testlog()
equal(lines[1], "Lua Error: no field Delete", "the destruction's lookup error")
check(#lines == 2 and lines[2]:find("^Deleting script ") ~= nil, "destroyed all the same: " .. tostring(lines[2]))

-- A guard on _G that refuses the error handler's look-up while a component is added fails
-- the entity's field named after the script, as its error says, but the component keeps
-- its entity: its functions reach it.
write("Scripts/Holder.lua", "function Script:Where() return self.entity end\n")
local guarded = Pivot:Create()
local hidden = LuaErrorHandler
LuaErrorHandler = nil
setmetatable(_G, {__index = function(_, name) error("no global " .. name, 2) end})
testlog()
testaddcomponent(guarded, "Scripts/Holder.lua")
setmetatable(_G, nil)
LuaErrorHandler = hidden
local printed = testlog()
equal(printed[#printed], "Lua Error: no global LuaErrorHandler", "the look-up's error")
equal(guarded:GetComponent("Holder") ~= nil, true, "the component is there")
equal(componenttable[guarded:GetComponent("Holder")]:Where(), guarded, "its entity")
guarded:Release()
testlog()

-- The engine calls a script's function itself, under the error handler: a handler's
-- traceback goes from the function straight to the engine's call that ran it.
write("Scripts/Trace.lua", "function Script:UpdateWorld() error('boom') end\n")
local traced = Pivot:Create()
testaddcomponent(traced, "Scripts/Trace.lua")
local handler = LuaErrorHandler
LuaErrorHandler = function(message) return debug.traceback(message) end
local here = debug.getinfo(1, "S").source
local defined = debug.getinfo(LuaErrorHandler, "S").linedefined
local script = debug.getinfo(trace.UpdateWorld, "S").source
local function traceback(caller, line)
    return "Lua Error: [string \"" .. script .. "\"]:1: boom|stack traceback:|[string \"" .. here .. "\"]:" ..
        defined .. ": in function <[string \"" .. here .. "\"]:" .. defined .. ">|[C]: in function 'error'|" ..
        "[string \"" .. script .. "\"]:1: in function <[string \"" .. script .. "\"]:1>|[C]: in function '" .. caller ..
        "'|[string \"" .. here .. "\"]:" .. line .. ": in main chunk"
end
testlog()
traced:CallFunction("UpdateWorld")
equal(log(), traceback("CallFunction", debug.getinfo(1, "l").currentline - 1), "CallFunction's traceback")
world:Update()
equal(log(), traceback("Update", debug.getinfo(1, "l").currentline - 1), "UpdateWorld's traceback")

-- A handler that is no function: the call still runs, its error is reported as Lua's
-- error in error handling, and the game goes on.
LuaErrorHandler = nil
equal(traced:CallFunction("UpdateWorld"), true, "called without a handler")
equal(log(), "Lua Error: error in error handling", "without a handler")
LuaErrorHandler = handler
traced:Release()

-- A class loaded while another loads: the enclosing file goes on filling its own class
-- when its top-level code loads a prefab of another class, and the same class loaded again
-- from inside its own load (here by a guard on _G that hears the load set `Script`) is
-- refused, as a name another live class holds is, instead of sharing the global with it.
os.execute("mkdir -p Prefabs")
write("Scripts/Outer.lua", 'nestedentity = Prefab:Load("Prefabs/inner.pfb")\nfunction Script:Ask() return "outer" end\n')
write("Scripts/Inner.lua", 'function Script:Ask() return "inner" end\n')
write("Scripts/Again.lua", 'function Script:Ask() return "again" end\n')
writemap("Prefabs/inner.pfb", {{name = "inner", script = "Scripts/Inner.lua"}})
writemap("Prefabs/again.pfb", {{name = "again", script = "Scripts/Again.lua"}})
local function guard(t, key, value)
    if key == "Script" and not nestedentity then nestedentity = Prefab:Load("Prefabs/again.pfb") end
    rawset(t, key, value)
end
for _, case in ipairs({
    {"a prefab of another class", "Scripts/Outer.lua", "outer", "inner", {}},
    {"the same class from a guard", "Scripts/Again.lua", "again", nil, {
        'Error: Script class name "again" is already a global.', 'Error: Failed to load component "'}},
}) do
    local what, path, answer, nestedanswer, errors = unpack(case)
    nestedentity = nil
    local outer = Pivot:Create()
    -- The load sets `Script` anew, which a guard hears only when it is not set.
    Script = nil
    if path == "Scripts/Again.lua" then setmetatable(_G, {__newindex = guard}) end
    testlog()
    local component = testaddcomponent(outer, path)
    setmetatable(_G, nil)
    local printed = {}
    for _, line in ipairs(testlog()) do
        if line:find("^Error") or line:find("^Lua Error") then printed[#printed + 1] = line end
    end
    check(component ~= nil, what .. ": the class loads")
    equal(#printed, #errors, what .. ": error lines")
    for i, line in ipairs(errors) do equal(printed[i]:sub(1, #line), line, what .. ": error line " .. i) end
    equal(outer[answer]:Ask(), answer, what .. ": its own class")
    check(nestedentity ~= nil, what .. ": the nested prefab loads")
    if nestedanswer then equal(nestedentity[nestedanswer]:Ask(), nestedanswer, what .. ": the nested class") end
    -- Each class's last instance takes its own global and nothing else.
    nestedentity:Release()
    outer:Release()
    equal(rawget(_G, answer), nil, what .. ": the class global goes with the class")
end

-- A class whose last instance goes while a guard on _G, hearing the class's reset set
-- `Script`, loads the class anew: the new class keeps its global, and its own last
-- instance ends it as any class ends.
write("Scripts/Renewed.lua", "function Script:Hello() return 1 end\n")
local old, newer = Pivot:Create(), nil
testaddcomponent(old, "Scripts/Renewed.lua")
Script = nil
setmetatable(_G, {__newindex = function(t, key, value)
    if key == "Script" and not newer then
        newer = Pivot:Create()
        testaddcomponent(newer, "Scripts/Renewed.lua")
    end
    rawset(t, key, value)
end})
old:Release()
setmetatable(_G, nil)
check(newer ~= nil, "the class loaded anew")
equal(type(rawget(_G, "renewed")), "table", "the new class's global")
equal(newer.renewed:Hello(), 1, "the new class's instance")
newer:Release()
equal(rawget(_G, "renewed"), nil, "gone with the new class")

-- The same when the guard loads the class anew as the reset looks up the error handler:
-- the old class's cleanup runs on its own table.
write("Scripts/Anew.lua", "function Script:Cleanup() cleaned = (cleaned or 0) + self.generation end\n")
old = Pivot:Create()
testaddcomponent(old, "Scripts/Anew.lua")
rawget(_G, "anew").generation = 1
newer = nil
local handler = LuaErrorHandler
LuaErrorHandler = nil
setmetatable(_G, {__index = function(_, key)
    if key ~= "LuaErrorHandler" then return nil end
    if not newer then
        newer = Pivot:Create()
        testaddcomponent(newer, "Scripts/Anew.lua")
        rawget(_G, "anew").generation = 10
    end
    return handler
end})
old:Release()
setmetatable(_G, nil)
LuaErrorHandler = handler
equal(cleaned, 1, "the old class's cleanup")
equal(type(rawget(_G, "anew")), "table", "the new class's global")
newer:Release()
equal(cleaned, 11, "the new class's cleanup")
equal(rawget(_G, "anew"), nil, "gone with the new class")

copy:Release()
instance:Release()
pivot:Release()
world:Release()
