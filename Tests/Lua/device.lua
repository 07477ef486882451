dofile("testlib.lua")

-- The key codes are a plain table a script may change.
Key.A = "mine"
equal(Key.A, "mine", "Key entries are writable")

-- The device starts in landscape and keeps the orientation it is given.
equal(Device:GetOrientation(), Device.Landscape, "landscape at start")
Device:SetOrientation(Device.Portrait)
equal(Device:GetOrientation(), 1, "portrait once set")
equal(Device.LandscapeLeft, nil, "no LandscapeLeft")

-- The acceleration is a fresh zero vector each time, so changing one changes no other.
local a = Device:GetAcceleration()
a.x = 5
local b = Device:GetAcceleration()
same(xyz(b), {0, 0, 0}, "no acceleration on the desktop")
check(a ~= b, "each call returns a copy")
