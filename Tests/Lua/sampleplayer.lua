dofile("testlib.lua")
-- The sample game played by hand: keys and clicks reach its window as a player's do,
-- through the window back end's event queue, and do what its help line says. Without a
-- frame limit the game makes no click of its own and ends only when told to.
startsample(0)

local output = {}
local function printed(pattern)
    for _, line in ipairs(output) do
        if line:find(pattern) then return line end
    end
end

-- Runs frames until the condition holds, at most count of them; the game goes on all along.
local function run(count, condition)
    for _ = 1, count do
        check(sampleframe(), "the game goes on")
        for _, line in ipairs(testlog()) do output[#output + 1] = line end
        if condition and condition() then return true end
    end
    return condition == nil
end

local function landed()
    local count = 0
    for _, line in ipairs(output) do
        if line:find("^Box %d landed at height") then count = count + 1 end
    end
    return count == #App.crates
end
check(#App.crates == 3 and run(600, landed), "the crates land:\n" .. table.concat(output, "\n"))

-- A left click on the floor in front of the door sends the walker there.
local screen = App.camera:Project(Vec3(4, 0, 7))
local x, y = math.floor(screen.x + 0.5), math.floor(screen.y + 0.5)
testclick(App.window, 1, x, y)
run(1)
check(printed("^Left button at " .. x .. ", " .. y .. "$"), "the click is reported")
local sent = printed("^Walker sent to ") or ""
local goalx, goalz = sent:match("^Walker sent to (%-?[%d.]+), (%-?[%d.]+)%.$")
check(goalx and math.abs(goalx - 4) < 0.2 and math.abs(goalz - 7) < 0.2,
    "the click sends the walker:\n" .. table.concat(output, "\n"))
check(run(600, function() return printed("^Walker reached its goal") end),
    "the walker arrives:\n" .. table.concat(output, "\n"))
local there = App.walker:GetPosition(true)
check(math.abs(there.x - 4) < 0.5 and math.abs(there.z - 7) < 0.5, "the walker stands at the goal")

-- Space pushes the crates, which otherwise lie still.
local function positions()
    local list = {}
    for i, crate in ipairs(App.crates) do list[i] = crate.entity:GetPosition(true) end
    return list
end
local function moved(from, to)
    return math.sqrt((to.x - from.x) ^ 2 + (to.z - from.z) ^ 2)
end
local before = positions()
run(30)
local resting = positions()
for i = 1, #before do check(moved(before[i], resting[i]) < 0.01, "crate " .. i .. " lies still") end
testkey(App.window, Key.Space)
run(1)
check(printed("^Key Space$"), "Space is reported")
run(30)
local pushed = positions()
for i = 1, #resting do
    check(moved(resting[i], pushed[i]) > 0.5, "Space pushes crate " .. i .. ": it went " .. moved(resting[i], pushed[i]))
end

-- Escape ends the game.
testkey(App.window, Key.Escape)
check(not App:Loop(), "Escape ends the loop")
for _, line in ipairs(testlog()) do output[#output + 1] = line end
equal(output[#output], "Escape pressed.", "the last line")
local all = table.concat(output, "\n")
check(not all:find("Error", 1, true) and not all:find("Warning", 1, true), "no error line in:\n" .. all)
App.window:Release()
