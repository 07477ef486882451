dofile("testlib.lua")

-- The test command always provides a display; without one this is a broken set-up.
check((os.getenv("DISPLAY") or "") ~= "", "no display: run the tests under xvfb-run -a, as the test command does")

-- Windows as a game script makes and queries them. The runner has no window of its own,
-- so the first one made here becomes current.
equal(Window:GetCurrent(), nil, "no window before the first Create")

-- Create without arguments: a 1024 by 768 window, one result only.
equal(select("#", Window:Create()), 1, "Create() returns the window alone")
local w = Window:GetCurrent()
check(w ~= nil, "Create() makes a window and it becomes current")
same({w:GetWidth(), w:GetHeight(), w:GetClientWidth(), w:GetClientHeight()}, {1024, 768, 1024, 768}, "default size")

-- With a title the title comes back as a second result; the position is truncated.
local v, title = Window:Create("Second", 100.9, 50, 640, 480, Window.Titlebar + Window.Resizable)
equal(title, "Second", "Create returns its title")
same({v:GetWidth(), v:GetHeight()}, {640, 480}, "given size")
equal(Window:GetCurrent(), v, "the newest shown window is current")
equal(v:GetClassName(), "Object", "a window is pushed as Object")
v:SetLayout(10, 20, 300, 200)
same({v:GetClientWidth(), v:GetClientHeight()}, {300, 200}, "SetLayout resizes the client area")

-- nil and a number stand in for the title as strings.
local n, empty = Window:Create(nil)
equal(type(n), "userdata", "Create(nil) makes a window")
equal(empty, "", "Create(nil) returns an empty title")
local f, five = Window:Create(5)
equal(five, "5", "Create(5) returns the title as a string")
raises(function() Window:Create("x", nil) end, argerror("Create", 2, "string", "[no object]"))

-- A fresh window has no input.
same({v:KeyHit(Key.Space), v:KeyDown("65"), v:MouseDown(), v:MouseHit(), v:MouseHit(1)},
    {false, false, false, false, false}, "no keys or buttons")
equal(v:MouseZ(), 0, "no wheel")
v:FlushKeys()
v:FlushMouse()

v:Minimize()
same({v:Minimized(), v:Maximized()}, {true, false}, "Minimize")
v:Restore()
same({v:Minimized(), v:Maximized()}, {false, false}, "Restore")

-- No touch on the desktop; the mouse position agrees with MouseX and MouseY.
same({v:TouchDown(0), v:TouchHit(3)}, {false, false}, "no touches")
local touch = v:GetTouchPosition(0)
same({touch.x, touch.y}, {0, 0}, "touch position")
local mouse = v:GetMousePosition()
same(xyz(mouse), {v:MouseX(), v:MouseY(), 0}, "mouse position")
equal(v:Closed(), false, "not closed")

raises(function() v.KeyHit(nil, 1) end, "invalid 'self' in function 'KeyHit'")
raises(function() v:SetMousePosition("a", "b") end, argerror("SetMousePosition", 2, "string", "number"))

-- A hidden window never becomes current.
local h = Window:Create("Hidden", 0, 0, 240, 160, Window.Hidden)
check(h ~= nil, "hidden window made")
equal(Window:GetCurrent(), f, "the hidden window leaves the current one alone")

-- Positions and sizes at the ends of the int range place a window without overflow.
local two = 2
local edges = {
    {"edge", two ^ 31 - 1, -two ^ 31, 64, 64, Window.Titlebar},
    {"centered", 0, 0, -two ^ 31, 64, Window.Center},
}
for _, edge in ipairs(edges) do
    local window = Window:Create(unpack(edge))
    check(window ~= nil, edge[1] .. " window made")
    window:Release()
end
