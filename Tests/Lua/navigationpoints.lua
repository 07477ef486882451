dofile("testlib.lua")

-- Walkers sent to points of their own: each stands on its point, within a few centimetres,
-- however near the others stand once they are a metre or more apart; and two walking
-- different ways that meet face to face in a doorway or a corridor get past each other,
-- side by side where they fit so, one after the other where not. Each scene is a world of
-- its own about the middle of tile (16, 16).
local C = 16

local function box(x, y, z, sx, sy, sz) return navigationbox(false, C + x, y, C + z, sx, sy, sz) end

local function triangles(x, y, z, sx, sy, sz) return navigationbox(true, C + x, y, C + z, sx, sy, sz) end

local function across(entity, point)
    local p = entity:GetPosition(true)
    return math.sqrt((p.x - C - point[1]) ^ 2 + (p.z - C - point[3]) ^ 2)
end

-- Walkers from the starts sent to the points at the speed, gaining a speed of 1 or of the
-- speed in a second, whichever is more, or at the acceleration given; the tile builds on a
-- thread, so each is sent once its point is walkable.
local function send(world, starts, points, speed, acceleration)
    local walkers = {}
    for n, start in ipairs(starts) do
        local w = character(C + start[1], start[2], C + start[3])
        local p = points[n]
        await(function() return w:GoToPoint(C + p[1], p[2], C + p[3], speed, acceleration or math.max(1, speed)) end,
            "a point never became walkable",
            function() runframes(world, 1) end)
        walkers[n] = w
    end
    return walkers
end

testclock()

-- A pair side by side sent to points 1 to 6 apart, at a slow walk, the default and a run;
-- a line of twelve points 1.2 apart and a grid of sixteen 2 apart, from a block; a line
-- and grids of points exactly a metre apart, where those standing on theirs let the one
-- sent to the middle through; two on a floor 3.2 up, over the others' floor. The crowd's
-- separation held each of them 0.3 to 0.7 off its point, and points a metre apart were
-- one gathering, up to 2 off; the one sent to the middle stood 2.2 off it for good.
local pairs2 = function(d) return {{-6, 0, -d / 2}, {-6, 0, d / 2}}, {{6, 0, -d / 2}, {6, 0, d / 2}} end
local line = function()
    local starts, points = {}, {}
    for n = 0, 11 do
        starts[#starts + 1] = {-8 - math.floor(n / 4) * 1.2, 0, (n % 4 - 1.5) * 1.2}
        points[#points + 1] = {4, 0, (n - 5.5) * 1.2}
    end
    return starts, points
end
local grid = function()
    local starts, points = {}, {}
    for n = 0, 15 do
        starts[#starts + 1] = {-10 + (n % 4) * 1.2, 0, -8 + math.floor(n / 4) * 1.2}
        points[#points + 1] = {2 + (n % 4) * 2, 0, 2 + math.floor(n / 4) * 2}
    end
    return starts, points
end
-- Points a metre apart, `across` to a row, from a block of rows of four 1.2 apart.
local metre = function(count, across)
    local starts, points = {}, {}
    for n = 0, count - 1 do
        starts[#starts + 1] = {-10 + (n % 4) * 1.2, 0, -8 + math.floor(n / 4) * 1.2}
        points[#points + 1] = {2 + n % across, 0, 2 + math.floor(n / across)}
    end
    return starts, points
end
local upstairs = function() return {{-3, 3.2, -2}, {-3, 3.2, 2}}, {{3, 3.2, -2}, {3, 3.2, 2}} end
local owns = {
    {"two 1 apart", function() return pairs2(1) end, 1.4, 30},
    {"a line of eight 1 apart", function() return metre(8, 8) end, 1.4, 40},
    {"a grid of nine 1 apart at a run", function() return metre(9, 3) end, 4, 30},
    {"a grid of nine 1 apart", function() return metre(9, 3) end, 1.4, 40},
    {"two 2 apart", function() return pairs2(2) end, 1.4, 30},
    {"two 3 apart at a slow walk", function() return pairs2(3) end, 0.5, 40},
    {"two 4 apart at a run", function() return pairs2(4) end, 4, 30},
    {"two 6 apart", function() return pairs2(6) end, 1.4, 30},
    {"a line of twelve 1.2 apart", line, 1.4, 60},
    {"a grid of sixteen 2 apart at a run", grid, 4, 40},
    {"two 4 apart on a floor 3.2 up", upstairs, 1.4, 20},
}
for _, row in ipairs(owns) do
    local what, scene, speed, seconds = unpack(row)
    local world = World:Create()
    box(0, -0.5, 0, 30, 1, 30)
    box(0, 3.05, 0, 10, 0.3, 10)
    local starts, points = scene()
    local walkers = send(world, starts, points, speed)
    runframes(world, seconds * 60)
    for n, w in ipairs(walkers) do
        check(across(w, points[n]) < 0.03, what .. ": walker " .. n .. " stands " .. across(w, points[n]) .. " off its point")
    end
    world:Release()
end

-- A guard on its post, and a walker coming to stand 2.5 beside it, or 1.2 beside it, each
-- at its own point.
for _, gap in ipairs({1.2, 2.5}) do
    local what = "a guard with a walker coming to stand " .. gap .. " beside it"
    local world = World:Create()
    box(0, -0.5, 0, 30, 1, 30)
    local post, beside = {0, 0, 0}, {0, 0, gap}
    local guard = send(world, {{0, 0, -3}}, {post}, 1.4)[1]
    runframes(world, 5 * 60)
    local walker = send(world, {{-8, 0, gap}}, {beside}, 1.4)[1]
    runframes(world, 15 * 60)
    check(across(guard, post) < 0.03, what .. ": the guard stands " .. across(guard, post) .. " off its post")
    check(across(walker, beside) < 0.03, what .. ": the walker stands " .. across(walker, beside) .. " off its point")
    world:Release()
end

-- A walker sent to a point a metre from a character standing still, coming from its own
-- side of the point or from past the character, stands on its point, and the character
-- where it stood: such a point was the character's place, and the walker stood round it,
-- 0.1 off from its own side and 1.9 from past it.
for _, from in ipairs({6, -6}) do
    local what = "a walker coming from " .. from .. " to a point a metre from a character standing still"
    local world = World:Create()
    box(0, -0.5, 0, 30, 1, 30)
    local still = character(C, 0, C)
    runframes(world, 60)
    local point = {1, 0, 0}
    local walker = send(world, {{from, 0, 3}}, {point}, 1.4)[1]
    runframes(world, 30 * 60)
    check(across(walker, point) < 0.03, what .. ": the walker stands " .. across(walker, point) .. " off its point")
    check(across(still, {0, 0, 0}) < 0.1, what .. ": the character was pushed " .. across(still, {0, 0, 0}))
    world:Release()
end

-- Two walkers sent from 6 (8 in a corridor) on either side through a doorway in a wall 0.4
-- thick, or along a corridor 12 long, of boxes or triangles, to each other's start: level
-- with each other or 0.3 to the side, walking or running. Each gets within 0.3 of its point
-- in the time given; in a frame neither goes farther than its speed takes it, and their
-- middles never come nearer than their two radii less 1 cm. Two of 0.8 pass side by side
-- where the gap is 1.6 or more and the mesh leaves their agents room; where not, one goes
-- back before the other. They stood face to face for good in every gap but 3 (doors) and
-- 2.5 (corridors).
local function doorway(solid, width)
    local side = 15 - width / 2
    solid(0, 1.5, -(width + side) / 2, 0.4, 3, side)
    solid(0, 1.5, (width + side) / 2, 0.4, 3, side)
    return 6
end
local function corridor(solid, width)
    solid(0, 1.5, -(width / 2 + 0.2), 12, 3, 0.4)
    solid(0, 1.5, width / 2 + 0.2, 12, 3, 0.4)
    return 8
end
local headon = {
    {doorway, box, 1.2, 0, 1.4, 30},
    {doorway, box, 1.5, 0, 1.4, 30},
    {doorway, triangles, 1.5, 0.3, 4, 45},
    {doorway, box, 2, 0.3, 1.4, 30},
    {doorway, box, 2.5, 0, 4, 45},
    {doorway, box, 3, 0.3, 1.4, 20},
    {corridor, box, 1.2, 0.3, 1.4, 45},
    {corridor, box, 1.6, 0, 1.4, 45},
    {corridor, triangles, 1.6, 0.3, 4, 50},
    {corridor, box, 2, 0.3, 1.4, 45},
    {corridor, box, 2.2, 0, 1.4, 45},
    {corridor, box, 2.5, 0.3, 4, 30},
}
for _, row in ipairs(headon) do
    local kind, solid, width, shift, speed, seconds = unpack(row)
    local what = (kind == doorway and "a doorway " or "a corridor ") .. width .. (solid == box and " of boxes" or
        " of triangles") .. ", " .. shift .. " to the side at " .. speed
    local world = World:Create()
    box(0, -0.5, 0, 30, 1, 30)
    local far = kind(solid, width)
    local points = {{far, 0, 0}, {-far, 0, shift}}
    local walkers = send(world, {{-far, 0, 0}, {far, 0, shift}}, points, speed)
    local last, closest, fastest = {}, math.huge, 0
    for n, w in ipairs(walkers) do last[n] = w:GetPosition(true) end
    local frame = 0
    while frame < seconds * 60 and (across(walkers[1], points[1]) > 0.3 or across(walkers[2], points[2]) > 0.3) do
        runframes(world, 1)
        frame = frame + 1
        for n, w in ipairs(walkers) do
            local p = w:GetPosition(true)
            fastest = math.max(fastest, math.sqrt((p.x - last[n].x) ^ 2 + (p.z - last[n].z) ^ 2))
            last[n] = p
        end
        closest = math.min(closest, across(walkers[1], {last[2].x - C, 0, last[2].z - C}))
    end
    for n, w in ipairs(walkers) do
        check(across(w, points[n]) <= 0.3, what .. ": walker " .. n .. " stands " .. across(w, points[n]) .. " off its point")
    end
    check(fastest < speed / 60 + 0.005, what .. ": went " .. fastest .. " in a frame")
    check(closest > 0.79, what .. ": their middles came " .. closest .. " apart")
    world:Release()
end

-- Two guards walked round one route in opposite directions, each sent on to the next
-- corner once within 0.5 of the one it goes to, on an open floor and round a block in a
-- corridor 1.6 wide: both keep going round, past each other (some 15 corners in 120 s on
-- the floor, 4 to 11 in the corridor, where one goes back before the other at each
-- meeting). Reaching a corner at once from either side, both stood short of it for good.
for _, width in ipairs({0, 1.6}) do
    local what = width == 0 and "guards on an open floor" or "guards in a corridor 1.6 wide"
    local world = World:Create()
    box(0, -0.5, 0, 30, 1, 30)
    local h = 4 + width / 2
    if width > 0 then
        local outer = 8 + 2 * width
        box(0, 1.5, 0, 8, 3, 8)
        box(0, 1.5, -(outer / 2 + 0.2), outer + 0.8, 3, 0.4)
        box(0, 1.5, outer / 2 + 0.2, outer + 0.8, 3, 0.4)
        box(-(outer / 2 + 0.2), 1.5, 0, 0.4, 3, outer)
        box(outer / 2 + 0.2, 1.5, 0, 0.4, 3, outer)
    end
    local route = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}}
    local guards = send(world, {route[1], route[3]}, {route[2], route[2]}, 1.4)
    local going, way, reached = {2, 2}, {1, -1}, {0, 0}
    for _ = 1, 120 * 60 do
        runframes(world, 1)
        for n, g in ipairs(guards) do
            if across(g, route[going[n]]) < 0.5 then
                reached[n] = reached[n] + 1
                going[n] = (going[n] - 1 + way[n]) % 4 + 1
                local p = route[going[n]]
                g:GoToPoint(C + p[1], 0, C + p[3])
            end
        end
    end
    for n = 1, 2 do check(reached[n] >= 3, what .. ": guard " .. n .. " reached " .. reached[n] .. " corners in 120 s") end
    world:Release()
end

-- Walkers at a run that gain and lose speed slowly brake in time to stop on their points:
-- once within half a metre of its point a walker never goes farther from it than the
-- nearest it came, by a millimetre, and it is on it (3 cm) no later than its walk there,
-- braking at four fifths of its acceleration, and a second, and the 4 s a turn back round
-- the end of a wall may cost it. (Reading how far it went from the first time within 5 cm,
-- as this table did, saw no overshoot under 5 cm.)
-- The crowd slowed them over the last metre only: 3 m/s at 1 m/s² ran 3.5 past its point
-- and stood on it at 21 s against a 9.5 s walk; 2 at 1 ran 1 past. Alone on the open floor,
-- round the end of a wall, down stairs, following a pivot, sent again every second, and
-- pairs whose points lie 1 and 2 apart, whom the crowd keeps apart on the way and who
-- close in on their points as they slow. Each row: the scene, the starts, the points, the
-- speed, the acceleration, how far the way is, how it is sent there and what a turn costs.
-- The follower and the walker sent again by the script's own clock play alike under every
-- stepped clock: a follower looked again where its pivot was by the application's time, so
-- under Time:Step(6000) once in 100 s of the game.
local function wallend() box(-5, 1.5, 0, 30, 3, 0.4) end
local function flight() navigationstairs(false, C - 6, C, 0.2, 0, 3) end
local function brakes(rate, what, scene, starts, points, speed, acceleration, length, how, turn)
    local world = World:Create()
    box(0, -0.5, 0, 40, 1, 40)
    if scene then scene() end
    local walkers, target = {}, nil
    if how == "Follow" then
        target = Pivot:Create()
        target:SetPosition(C + points[1][1], points[1][2], C + points[1][3])
        local w = character(C + starts[1][1], starts[1][2], C + starts[1][3])
        await(function() return w:Follow(target, speed, acceleration) end, "a point never became walkable",
            function() rate.frames(world, 1) end)
        walkers[1] = w
    else
        walkers = send(world, starts, points, speed, acceleration)
    end
    what = what .. " " .. rate.what
    local bound = length / speed + speed / (2 * acceleration) + speed / (1.6 * acceleration) + 1 + (turn or 0)
    local nearest, back, on = {}, {}, {}
    local frames = math.ceil((bound + 3) / rate.seconds)
    local resend = math.floor(1 / rate.seconds + 0.5)
    for frame = 1, frames do
        if how == "again" and frame % resend == 0 then
            local p = points[1]
            walkers[1]:GoToPoint(C + p[1], p[2], C + p[3], speed, acceleration)
        end
        rate.frames(world, 1)
        for n, w in ipairs(walkers) do
            local off = across(w, points[n])
            if off < 0.5 then
                nearest[n] = math.min(nearest[n] or off, off)
                back[n] = math.max(back[n] or 0, off - nearest[n])
            end
            on[n] = off < 0.03 and (on[n] or frame * rate.seconds) or nil
        end
    end
    local figures = {}
    for n = 1, #walkers do
        check((back[n] or math.huge) < 0.001, what .. ": walker " .. n .. " went " .. tostring(back[n]) ..
            " from its point past the nearest it came within half a metre of it")
        check((on[n] or math.huge) <= bound, what .. ": walker " .. n .. " stood on its point at " .. tostring(on[n]) ..
            " s, allowed " .. bound .. " s")
        figures[#figures + 1] = on[n]
    end
    world:Release()
    return figures
end
local alone = {{-12, 0, 0}}
local run = {
    {"alone", nil, alone, {{12, 0, 0}}, 3, 1, 24},
    {"alone", nil, alone, {{12, 0, 0}}, 4, 2, 24},
    {"alone", nil, alone, {{12, 0, 0}}, 5, 4, 24},
    {"alone", nil, alone, {{12, 0, 0}}, 6, 6, 24},
    {"alone", nil, alone, {{12, 0, 0}}, 2, 1, 24},
    {"alone", nil, alone, {{12, 0, 0}}, 6, 1, 24},
    {"alone", nil, alone, {{12, 0, 0}}, 3, 10, 24},
    {"alone", nil, alone, {{12, 0, 0}}, 6, 10, 24},
    {"round the end of a wall", wallend, {{4, 0, -3}}, {{4, 0, 3}}, 6, 1, 14, nil, 4},
    {"round the end of a wall", wallend, {{-4, 0, -3}}, {{-4, 0, 3}}, 4, 2, 30, nil, 4},
    {"down stairs", flight, {{-0.5, 2, 0}}, {{-14, 0, 0}}, 5, 1, 14},
    {"following a pivot", nil, alone, {{8, 0, 0}}, 5, 1, 20, "Follow"},
    {"sent again every second", nil, alone, {{8, 0, 0}}, 4, 1, 20, "again"},
    {"a pair 1 apart", nil, {{-12, 0, -0.5}, {-12, 0, 0.5}}, {{8, 0, -0.5}, {8, 0, 0.5}}, 6, 1, 20},
    {"a pair 1 apart", nil, {{-12, 0, -0.5}, {-12, 0, 0.5}}, {{8, 0, -0.5}, {8, 0, 0.5}}, 3, 1, 20},
    {"a pair 2 apart", nil, {{-12, 0, -1}, {-12, 0, 1}}, {{8, 0, -1}, {8, 0, 1}}, 5, 2, 20},
}
for _, row in ipairs(run) do
    local what, scene, starts, points, speed, acceleration, length, how, turn = unpack(row)
    what = what .. " at " .. speed .. " m/s and " .. acceleration .. " m/s²"
    local played = atrates(function(rate)
        return brakes(rate, what, scene, starts, points, speed, acceleration, length, how, turn)
    end, how and Clocks or {60})
    if how then alike(played, 0.05, what .. ": when each stood on its point", Clocks) end
end
