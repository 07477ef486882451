dofile("testlib.lua")
-- The sample game as its program runs it, for a few frames, and a picture of its last.
testgamecontent()
App = {}
assert(loadstring(read("Scripts/App.lua"), "App.lua"))()
check(App:Start(), "Start")
for frame = 1, 3 do check(App:Loop(), "frame " .. frame) end
App:Draw()
local path = testscreenshot("SampleGame.png")
equal(read(path):sub(1, 8), "\137PNG\r\n\26\n", "a PNG file")
check(#read(path) > 10000, "a picture with something in it")
check(log():find("Window of 800 x 600"), "start line")
App.window:Release()
