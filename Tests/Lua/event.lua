dofile("testlib.lua")

-- Made with new: not collected, all fields at their defaults.
local plain = Event:new()
equal(plain:GetClassName(), "Event", "class name")
equal(plain.id, 0, "default id")
equal(plain.source, nil, "default source")
equal(plain.data, 0, "default data")
equal(plain:Debug(), "{id=0,source=0x00000000,data=0,x=0,y=0,z=0}", "default text")
equal(plain:Release(), 0, "new is the script's to release")

-- Made by calling the class: a key-down event for key code 65 from a window.
local window = testobject()
local key = Event(Event.KeyDown, window, 65)
equal(key.id, 8, "id")
equal(key.source, window, "source")
equal(key.data, 65, "data")
equal(key:Debug(), "{id=8,source=" .. Object:GetAddress(window) .. ",data=65,x=0,y=0,z=0}", "key text")
equal(key.MouseMove, 12, "constants through an instance")

-- The position is given only to the constructor, truncated toward zero.
local move = Event:new_local(Event.MouseMove, nil, 0, 10.9, -3.7, 0.5)
equal(move:Debug(), "{id=12,source=0x00000000,data=0,x=10,y=-3,z=0}", "truncated position")

-- Fields: numbers are truncated, numeric text converts, nil clears the source only.
key.id = 2.9
equal(key.id, 2, "id truncated")
key.id = "3"
equal(key.id, 3, "id from text")
key.data = -7.5
equal(key.data, -7, "data truncated")
key.source = nil
equal(key.source, nil, "source cleared")
key.source = window
equal(key.source, window, "source set")
equal(window:GetRefCount(), 1, "the source takes no reference")

local function assignment(found, wanted)
    return "invalid type in variable assignment.\n     value is '" .. found .. "'; '" .. wanted .. "' expected.\n"
end
raises(function() key.id = nil end, assignment("nil", "number"), "id = nil")
raises(function() key.data = "x" end, assignment("string", "number"), "data = text")
raises(function() key.source = 5 end, assignment("number", "Object"), "source = number")
raises(function() key.source = Event end, assignment("class Event", "Object"), "source = class table")
equal(key.id, 3, "a failed assignment stores nothing")
raises(function() return rawget(Event, ".get").id(nil) end, "invalid 'self' in accessing variable 'id'", "nil self")

-- Constructor argument errors name the first overload's failed check.
raises(function() return Event("x") end, argerror("new", 2, "string", "number"), "id as text")
raises(function() return Event(1, 5) end, argerror("new", 3, "number", "Object"), "source as number")
raises(function() return Event(1, nil, nil) end, argerror("new", 4, "nil", "number"), "explicit nil data")
raises(function() return Event(1, nil, 0, 0, 0, 0, 7) end, argerror("new", 8, "number", "[no object]"), "extra argument")
raises(function() return Event.new() end, argerror("new", 1, "[no object]", "Event"), "static call with a dot")
raises(function() return Event:new(1, window, 2, {}) end, argerror("new", 5, "table", "number"), "table position")

-- An event never hands out a destroyed source: it reads nil from then on.
local collected = Event(Event.KeyDown, Vec3(1, 2, 3))
collectgarbage()
equal(collected.source, nil, "a collected source")
local owner = testobject()
local named = Event(Event.KeyDown, owner)
named.source = owner
owner:Release()
equal(named.source, nil, "a released source")

-- Positions beyond the integer range convert as every integer argument does.
equal(Event(1, nil, 0, 1e308, -1e308, 0 / 0):Debug(), "{id=1,source=0x00000000,data=0,x=0,y=0,z=0}", "huge and NaN")
-- (The bounds are computed at run time: Lua's compiler mishandles -2^31 as a constant.)
local two = 2
equal(Event(1, nil, 0, two ^ 31, -two ^ 31, two ^ 31 + 256):Debug(), "{id=1,source=0x00000000,data=0,x=-2147483648,y=-2147483648,z=-2147483392}", "32-bit wrap")

-- Events from scripts are records only: nothing here reaches the engine's queue.
check(not Event.Emit, "no Emit for scripts")
window:Release()
