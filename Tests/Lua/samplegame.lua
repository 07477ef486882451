dofile("testlib.lua")
-- The sample game as its program runs it with +frames: the clock stepped a frame at a
-- time, its map loaded, its crates dropped, its walker sent by the click it makes on its
-- own, and a picture of its last frame.
startsample(200)
-- The hum holds one channel all along; a knock holds another while it sounds.
local frames, channels = 0, 0
repeat
    local going = sampleframe()
    frames = frames + 1
    channels = math.max(channels, (testsounds()))
until not going
equal(frames, 200, "frames run")
App:Draw()
local path = testscreenshot("SampleGame.png")
equal(read(path):sub(1, 8), "\137PNG\r\n\26\n", "a PNG file")

-- What the game said: the map and its content loaded, every crate came down onto the
-- floor with a knock, the walker reached the goal of the click and on its way entered
-- the trigger, whose output opened the door; nothing went wrong.
local output = log()
local function said(line) check(output:find(line, 1, true), line .. " in:\n" .. output) end
said("Window of 800 x 600")
said("Network driver ready.")
for _, file in ipairs({"Maps/start.map", "Prefabs/crate.pfb", "Models/pillar.mdl", "Scripts/Objects/Door.lua",
    "Sounds/knock.wav", "Sounds/hum.wav", "Materials/Sample/fire.mat", "Shaders/Effects/glow.shader"}) do
    said(file)
end
for n = 1, 3 do
    said("Box " .. n .. " knocked.")
    said("Box " .. n .. " landed at height 0.50.")
end
said("Walker sent to 4.0, 7.0.")
said("Trigger entered by Walker.")
said("Walker reached its goal at 4.0, 7.0.")
said("Door opened.")
check(output:find("Trigger entered", 1, true) < output:find("Door opened", 1, true), "the door opens after the trigger")
said("Ran 200 frames.")
check(not output:find("Error", 1, true) and not output:find("Warning", 1, true), "no error line in:\n" .. output)
check(channels >= 2, "a knock played beside the hum: " .. channels .. " channels at most")

-- Pixels of the picture: the camera's clear colour above the walls, the floor in front,
-- and a pillar's face lit by the sun well beyond the ambient light alone. The floor is
-- drawn with its lightmap, warm and brightest in its middle; the sun lights the flat floor
-- evenly, so the floor darkens along a row towards its edge by the lightmap alone.
local function pixel(x, y, expected, what)
    local actual = {testpixel(x, y)}
    for i = 1, 3 do
        check(math.abs(actual[i] - expected[i]) <= 12,
            what .. ": expected " .. table.concat(expected, ", ") .. " got " .. table.concat(actual, ", "))
    end
end
pixel(400, 100, {115, 166, 230}, "sky")
pixel(400, 450, {113, 116, 81}, "floor")
pixel(60, 450, {93, 95, 66}, "floor towards its edge")
local middle = testpixel(400, 450)
local edge = testpixel(60, 450)
check(middle - edge >= 12, "the floor's lightmap shows: " .. middle .. " in the middle, " .. edge .. " towards the edge")
pixel(622, 250, {208, 131, 33}, "lit pillar")
App.window:Release()
