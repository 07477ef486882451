dofile("testlib.lua")
-- The sample game as its program runs it, for long enough that its boxes come to rest on
-- the floor, and a picture of its last frame.
testgamecontent()
App = {}
assert(loadstring(read("Scripts/App.lua"), "App.lua"))()
check(App:Start(), "Start")
for frame = 1, 150 do check(App:Loop(), "frame " .. frame) end
App:Draw()
local path = testscreenshot("SampleGame.png")
equal(read(path):sub(1, 8), "\137PNG\r\n\26\n", "a PNG file")

-- What the game said: every box came down onto the floor (the tall one stands on its
-- end), the hum loaded, and nothing went wrong.
local output = log()
check(output:find("Window of 800 x 600", 1, true), "start line")
check(output:find('hum.wav...', 1, true), "the hum loaded")
for _, line in ipairs({"Box 1 landed at height 0.50.", "Box 2 landed at height 1.00.", "Box 3 landed at height 0.50."}) do
    check(output:find(line, 1, true), line .. " in:\n" .. output)
end
check(not output:find("Error", 1, true) and not output:find("Warning", 1, true), "no error line in:\n" .. output)
check(testsounds() >= 1, "the hum is playing within the listener's range")

-- Pixels of the picture: the camera's clear colour above the walls, the floor in front,
-- and the tall box's face lit by the sun well beyond the ambient light alone.
local function pixel(x, y, expected, what)
    local actual = {testpixel(x, y)}
    for i = 1, 3 do
        check(math.abs(actual[i] - expected[i]) <= 12,
            what .. ": expected " .. table.concat(expected, ", ") .. " got " .. table.concat(actual, ", "))
    end
end
pixel(400, 150, {115, 166, 230}, "sky")
pixel(400, 500, {122, 136, 109}, "floor")
pixel(400, 300, {208, 131, 33}, "lit box")
App.window:Release()
