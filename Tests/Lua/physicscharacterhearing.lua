dofile("testlib.lua")
dofile("Data/scenes.lua")

-- What a character's own motion makes heard through `Collision`, at any frame rate: a landing
-- is heard once, by the character and by what it lands on, at the speed it lands with;
-- leaning on a wall by its walk it meets the wall at no speed, as a crate pressed against a
-- wall by a steady force does; walking on a floor is heard by nobody.
testclock()

write("Scripts/Walker.lua", [[
function Script:Collision(other, position, normal, speed)
    walkerheard[#walkerheard + 1] = {other = other, speed = speed}
end
]])
write("Scripts/Ground.lua", [[
function Script:Collision(other, position, normal, speed)
    groundheard[#groundheard + 1] = {other = other, speed = speed}
end
]])
write("grey.mat", "diffuse=1,1,1,1\n")

-- What was heard from the entity, at the speeds heard.
local function from(list, entity)
    local speeds = {}
    for _, call in ipairs(list) do
        if call.other == entity then speeds[#speeds + 1] = call.speed end
    end
    return speeds
end

local function box(width, height, depth, mass, x, y, z)
    return boxbody(width, height, depth, mass, x, y, z)
end

-- The speed a character lands with, by hand, as its step moves it: each step its fall
-- gains a step of gravity, moves it, and keeps 0.985 of itself; a jump goes into it at the
-- first step. `drop` is how far its feet come down to what it lands on.
local function landing(drop, jump)
    local v, y = jump or 0, 0
    for _ = 1, 10000 do
        v = v - 20 / 60
        if y + v / 60 <= -drop then return -v end
        y = y + v / 60
        v = v * 0.985
    end
end

-- A fall of the feet onto what each row builds, whose top is at y = 1, the floor's at 0: a
-- floor of a box or of triangles, a static block, a block of a map (its brushes merged into
-- one body, which a script does not reach), a 50 kg crate on the floor, and back from a jump
-- of 6 on a box floor. The row, what it builds (gives what the character lands on, if a
-- script may hear it), how far the feet fall, the jump.
local falls = {
    {"3 m onto a floor of a box", function() return box(40, 1, 40, 0, 0, 0.5, 0) end, 3},
    {"3 m onto a floor of triangles", function()
        local floor = trianglefloor(0, 0, 40, 40, 2, 2)
        floor:SetPosition(0, 1, 0)
        return floor
    end, 3},
    {"2 m onto a static block", function()
        box(40, 1, 40, 0, 0, -0.5, 0)
        return box(2, 1, 2, 0, 0, 0.5, 0)
    end, 2},
    {"2 m onto a block of a map", function()
        box(40, 1, 40, 0, 0, -0.5, 0)
        writemap("block.map", {{name = "block", place = {0, 0.5, 0}, brush = {lightmap = 0, material = "grey.mat"}}}, {128})
        check(Map:Load("block.map"), "the map loads")
    end, 2},
    {"2 m onto a 50 kg crate", function()
        box(40, 1, 40, 0, 0, -0.5, 0)
        return box(2, 1, 2, 50, 0, 0.5, 0)
    end, 2},
    {"back from a jump of 6", function() return box(40, 1, 40, 0, 0, 0.5, 0) end, 0, 6},
}
for _, fall in ipairs(falls) do
    local heard = atrates(function(rate)
        local world = World:Create()
        local under = fall[2]()
        if under then testaddcomponent(under, "Scripts/Ground.lua") end
        local walker = character(0.1, 1 + fall[3], 0)
        walker:SetMass(80)
        testaddcomponent(walker, "Scripts/Walker.lua")
        walkerheard, groundheard = {}, {}
        rate.frames(world, 1)
        if fall[4] then
            rate.run(world, 0.5)
            walkerheard, groundheard = {}, {}
            walker:SetInput(0, 0, 0, fall[4])
            rate.frames(world, 1)
            walker:SetInput(0, 0)
        end
        -- It lands, stands a second, and where it stands on a floor, walks on it for two.
        rate.run(world, 3)
        local floor = fall[1]:find("floor") or fall[4]
        if floor then
            for _ = 1, math.floor(2 / rate.seconds) do
                walker:SetInput(0, 2)
                rate.frames(world, 1)
            end
        end
        local what = fall[1] .. " " .. rate.what
        equal(#walkerheard, 1, what .. ": calls the character heard")
        local speed = walkerheard[1].speed
        if under then
            equal(walkerheard[1].other, under, what .. ": what the character heard")
            same(from(groundheard, walker), {speed}, what .. ": what it landed on heard")
        end
        local expected = landing(fall[3], fall[4])
        check(math.abs(speed - expected) < 0.05, what .. ": heard at " .. speed .. ", landing at " .. expected)
        world:Release()
        return speed
    end, {30, 60, 144, 600, 6000})
    alike(heard, 0.05, fall[1] .. ": the landing's speed", {30, 60, 144, 600, 6000})
end

-- Held still against a wall by its walk, a character meets it at every step at no speed,
-- whatever its input and acceleration, and walking into it at an angle slides along it
-- meeting it at none at every step; what it meets first it hears at its walk's speed along the wall's
-- normal. As a crate pressed against the wall by a steady force along it meets it: that
-- reference is played too. The wall, of a box or of triangles, has its face at x = 0.7; the
-- character starts a metre short of it, and leans on it for its last two seconds. The heading (90 walks straight into it), speed,
-- acceleration.
write("Scripts/Leaner.lua", [[
function Script:Collision(other, position, normal, speed)
    if other == leanedon then leaned[#leaned + 1] = speed end
end
]])
local walls = {
    {"a wall of a box", function() return box(0.6, 3, 40, 0, 1, 1.5, 0) end},
    {"a wall of triangles", function() return meshbox(0.6, 3, 40, 1, 1.5, 0, 8) end},
}
local leanings = {{90, 1, 1}, {90, 4, 1}, {90, 8, 1}, {90, 1, 10}, {90, 4, 10}, {90, 8, 10}, {45, 4, 10}, {45, 4, 1}}
for _, wall in ipairs(walls) do
    local resting = atrates(function(rate)
        local world = floorworld(nil, 40)
        leanedon = wall[2]()
        local crate = box(1, 1, 1, 20, 0.19, 0.5, 0)
        testaddcomponent(crate, "Scripts/Leaner.lua")
        leaned = {}
        for _ = 1, math.floor(2 / rate.seconds) do
            crate:AddForce(20 * 40, 0, 0)
            rate.frames(world, 1)
        end
        local what = "a crate pressed against " .. wall[1] .. " " .. rate.what
        check(#leaned > 0, what .. ": heard nothing")
        local last = leaned[#leaned]
        check(math.abs(last) < 0.05, what .. ": heard at " .. last)
        world:Release()
        return last
    end)
    alike(resting, 0.05, "a crate pressed against " .. wall[1])
    for _, lean in ipairs(leanings) do
        local heading, speed, acceleration = lean[1], lean[2], lean[3]
        local what = string.format("a character walking at %g m/s and %g m/s a step at %g degrees into %s", speed,
            acceleration, heading, wall[1])
        local heard = atrates(function(rate)
            local world = floorworld(nil, 40)
            leanedon = wall[2]()
            local walker = character(-0.7, 0, 0)
            walker:SetMass(80)
            testaddcomponent(walker, "Scripts/Leaner.lua")
            leaned = {}
            local at = what .. " " .. rate.what
            local steps = math.floor(4 / rate.seconds)
            local first
            for f = 1, steps do
                walker:SetInput(heading, speed, 0, 0, false, acceleration)
                rate.frames(world, 1)
                first = first or leaned[1]
                if f == math.floor(2 / rate.seconds) then leaned = {} end
            end
            check(first and math.abs(first - speed * math.sin(math.rad(heading))) < 0.03 * speed,
                  at .. ": met the wall at " .. tostring(first))
            check(#leaned >= steps - math.floor(2 / rate.seconds), at .. ": heard the wall " .. #leaned .. " times")
            local most = 0
            for _, s in ipairs(leaned) do most = math.max(most, math.abs(s)) end
            check(most < 0.05, at .. ": leaning on it, heard it at " .. most)
            check(math.abs(walker:GetPosition(true).x - 0.3) < 0.001, at .. ": stands off the wall at " .. walker:GetPosition(true).x)
            world:Release()
            return first
        end)
        alike(heard, 0.05, what .. ": the speed it met the wall at")
    end
end
leanedon = nil
