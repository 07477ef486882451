dofile("testlib.lua")

-- Followers go by the game's own time, and a game plays the same at any stepped rate and
-- twice alike. Each scene is a world of its own about the middle of tile (16, 16).
testclock()
local C = 16

local function distance(a, b)
    local p, q = a:GetPosition(true), b:GetPosition(true)
    return math.sqrt((p.x - q.x) ^ 2 + (p.z - q.z) ^ 2)
end

-- A floor 40 square, built, in a world of its own.
local function floor()
    local world = World:Create()
    navigationbox(false, C, -0.5, C, 40, 1, 40)
    awaitwalkable(world, {{C, C}, {C - 12, C}, {C + 12, C}, {C, C - 12}, {C, C + 12}}, "the floor")
    buildtiles(world)
    return world
end

-- A raider, a pivot going round a circle of 5 about the middle at 1.4 m/s, and scouts of
-- 2, 4 and 6 m/s following it from 8 and more off, each in a world of its own, under
-- Time:Step(60), Step(600) and Step(6000): from 5 s on each keeps within 2.5 of the raider
-- and never stands a second, and each stands where it stood under the other clocks after
-- 17 s. A follower looked again where its target was by the application's time, about a
-- second of it, so under Step(600) once in 10 s of the game and under Step(6000) once in
-- 100 s: a scout of 5 m/s kept 2.8 from the raider at Step(60) and 7.8 at Step(600), and
-- scouts stood still 13 to 17 s of 17 while the raider went round.
local function around(seconds) return C + 5 * math.cos(seconds * 1.4 / 5), C + 5 * math.sin(seconds * 1.4 / 5) end
for _, speed in ipairs({2, 4, 6}) do
    local what = "a scout of " .. speed .. " m/s following a raider round a circle"
    local played = atrates(function(rate)
        local world = floor()
        local raider = Pivot:Create()
        raider:SetPosition(C + 5, 0, C)
        local scout = character(C - 8, 0, C)
        check(scout:Follow(raider, speed, speed), what .. ": the raider was refused")
        local farthest, stood, longest = 0, 0, 0
        local last = scout:GetPosition(true)
        for frame = 1, 17 * 60 do
            local x, z = around(frame / 60)
            raider:SetPosition(x, 0, z)
            rate.frames(world, 1)
            local p = scout:GetPosition(true)
            stood = math.sqrt((p.x - last.x) ^ 2 + (p.z - last.z) ^ 2) < 0.001 and stood + 1 / 60 or 0
            last = p
            if frame > 5 * 60 then
                farthest = math.max(farthest, distance(scout, raider))
                longest = math.max(longest, stood)
            end
        end
        check(farthest < 2.5, what .. " " .. rate.what .. ": it came " .. farthest .. " from the raider")
        check(longest < 1, what .. " " .. rate.what .. ": it stood still " .. longest .. " s")
        world:Release()
        return {last.x, last.z}
    end, Clocks)
    alike(played, 0.001, what .. ": where it stands after 17 s", Clocks)
end

-- A game played twice: walkers patrolling between corners by GoToPoint, scouts following
-- two raiders going round and a chaser following a patroller, started once the mesh is
-- built after 1 and after 37 frames of the world standing by, as a game starts after
-- waiting for its mesh for as long as its tiles take to build. Every character stands in
-- the same place after 20 s of each. The application's time at the start, which the
-- frames spent waiting shift, set when followers looked again where their targets were:
-- two runs of one game parted after some minutes.
local function game(waiting)
    local world = floor()
    runframes(world, waiting)
    local corners = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}}
    local characters, patrols = {}, {}
    for k = 1, 4 do
        local w = character(C + corners[k][1], 0, C + corners[k][2])
        local next = k % 4 + 1
        check(w:GoToPoint(C + corners[next][1], 0, C + corners[next][2]), "a corner was refused")
        characters[#characters + 1] = w
        patrols[#patrols + 1] = {w, next}
    end
    local raiders = {Pivot:Create(), Pivot:Create()}
    for k, raider in ipairs(raiders) do
        raider:SetPosition(C + (k == 1 and 5 or -5), 0, C)
        for n = 1, 2 do
            local scout = character(C + (k == 1 and 12 or -12), 0, C + 2 * n - 3)
            check(scout:Follow(raider, 2 + n, 2), "a raider was refused")
            characters[#characters + 1] = scout
        end
    end
    local chaser = character(C, 0, C - 12)
    check(chaser:Follow(characters[1], 3, 3), "the patroller was refused")
    characters[#characters + 1] = chaser
    for frame = 1, 20 * 60 do
        local x, z = around(frame / 60)
        raiders[1]:SetPosition(x, 0, z)
        raiders[2]:SetPosition(2 * C - x, 0, 2 * C - z)
        runframes(world, 1)
        for _, patrol in ipairs(patrols) do
            local w, k = unpack(patrol)
            local p = w:GetPosition(true)
            if math.abs(p.x - C - corners[k][1]) + math.abs(p.z - C - corners[k][2]) < 0.5 then
                patrol[2] = k % 4 + 1
                w:GoToPoint(C + corners[patrol[2]][1], 0, C + corners[patrol[2]][2])
            end
        end
    end
    local places = {}
    for _, w in ipairs(characters) do
        local p = w:GetPosition(true)
        places[#places + 1] = p.x
        places[#places + 1] = p.z
    end
    world:Release()
    return places
end
local once, again = game(1), game(37)
for i = 1, #once do
    equal(again[i], once[i], "a game played twice: coordinate " .. i .. " of where its characters stand after 20 s")
end
