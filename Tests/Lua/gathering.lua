dofile("testlib.lua")

-- Crowds as a game sends them: followers of a player standing still, a walker sent across a
-- crowd gathered at one point, walkers gathered on a balcony over one walking beneath. Each
-- scene lies within one tile of the navigation mesh, 16 to 16 on both sides of the middle
-- of tile (16, 16), so that a point accepted means the tile under every walker is built.
local C = 16

local function box(x, y, z, sx, sy, sz) return navigationbox(false, C + x, y, C + z, sx, sy, sz) end

local function character(x, y, z)
    local entity = Pivot:Create()
    entity:SetPosition(C + x, y, C + z)
    entity:SetMass(1)
    entity:SetPhysicsMode(Entity.CharacterPhysics)
    return entity
end

local function across(entity, x, z)
    local p = entity:GetPosition(true)
    return math.sqrt((p.x - C - x) ^ 2 + (p.z - C - z) ^ 2)
end

-- Runs frames, the game's own work first in each.
local function frames(world, count, each)
    for _ = 1, count do
        if each then each() end
        Time:Step()
        world:Update()
    end
end

-- The tile builds on a thread; until it stands, the point is refused.
local function send(world, walker, go, each)
    await(function() return go(walker) end, "the floor never became walkable", function() frames(world, 1, each) end)
end

-- How far each of them goes across the floor in the frames.
local function walked(world, walkers, count, each)
    local last, most = {}, {}
    for n, w in ipairs(walkers) do last[n], most[n] = w:GetPosition(true), 0 end
    for _ = 1, count do
        frames(world, 1, each)
        for n, w in ipairs(walkers) do
            local p = w:GetPosition(true)
            most[n] = most[n] + math.sqrt((p.x - last[n].x) ^ 2 + (p.z - last[n].z) ^ 2)
            last[n] = p
        end
    end
    return math.max(unpack(most))
end

local function closest(walkers)
    local least = math.huge
    for a = 1, #walkers do
        local p = walkers[a]:GetPosition(true)
        for b = a + 1, #walkers do least = math.min(least, across(walkers[b], p.x - C, p.z - C)) end
    end
    return least
end

testclock()

-- Followers of a player standing still stand round it two agents' radii or more away,
-- apart and still, and leave it where it stands, asleep or turning on the spot.
for _, rest in ipairs({"asleep", "turning on the spot"}) do
    local world = World:Create()
    box(0, -0.5, 0, 28, 1, 28)
    local player = character(0, 0, 0)
    local heading = 0
    local each = rest ~= "asleep" and function()
        heading = heading + 1
        player:SetInput(heading, 0)
    end or nil
    local followers = {}
    for n = 1, 8 do
        local angle = 2 * math.pi * n / 8
        followers[n] = character(8 * math.cos(angle), 0, 8 * math.sin(angle))
        send(world, followers[n], function(w) return w:Follow(player, 1.4, 1) end, each)
    end
    frames(world, 20 * 60, each)
    local what = "followers of a player " .. rest
    check(walked(world, followers, 2 * 60, each) < 0.05, what .. ": they stand still")
    check(closest(followers) >= 0.8, what .. ": they stand apart " .. closest(followers))
    local nearest = math.huge
    for _, f in ipairs(followers) do nearest = math.min(nearest, across(f, 0, 0)) end
    check(nearest >= 0.98, what .. ": they stand round it " .. nearest)
    check(across(player, 0, 0) < 0.01, what .. ": it stands where it stood " .. across(player, 0, 0))
    world:Release()
end

-- A walker sent across a crowd of 24 gathered at one point goes through it as fast as
-- round it, the crowd stepping aside, and the crowd stands apart and still again.
do
    local world = World:Create()
    box(0, -0.5, 0, 28, 1, 28)
    local crowd = {}
    for n = 1, 24 do
        local angle = 2 * math.pi * n / 24
        crowd[n] = character(9 * math.cos(angle), 0, 9 * math.sin(angle))
        send(world, crowd[n], function(w) return w:GoToPoint(C, 0, C) end)
    end
    frames(world, 16 * 60)
    local crossing = character(-9, 0, 0.5)
    send(world, crossing, function(w) return w:GoToPoint(C + 9, 0, C + 0.5) end)
    local frame = 0
    while frame < 30 * 60 and across(crossing, 9, 0.5) > 0.5 do
        frames(world, 1)
        frame = frame + 1
    end
    check(frame <= 18 * 60, "the walker through the crowd: " .. frame / 60 .. " s")
    frames(world, 60)
    check(walked(world, crowd, 2 * 60) < 0.05, "the crowd stands still again")
    check(closest(crowd) >= 0.8, "the crowd stands apart again " .. closest(crowd))
    world:Release()
end

-- Walkers gathered on a balcony 3.2 up are not moved by one walking to a point of its own
-- beneath them, and that one keeps to its line.
do
    local world = World:Create()
    box(0, -0.5, 0, 28, 1, 28)
    box(0, 3.05, 0, 8, 0.3, 8)
    local above = {}
    for n = 1, 4 do
        above[n] = character(n - 2, 3.2, 2)
        send(world, above[n], function(w) return w:GoToPoint(C, 3.2, C) end)
    end
    frames(world, 10 * 60)
    local stood = {}
    for n, w in ipairs(above) do stood[n] = w:GetPosition(true) end
    local beneath = character(-12, 0, 0)
    send(world, beneath, function(w) return w:GoToPoint(C + 12, 0, C) end)
    local off = 0
    for _ = 1, 20 * 60 do
        frames(world, 1)
        local p = beneath:GetPosition(true)
        if math.abs(p.x - C) < 11 then off = math.max(off, math.abs(p.z - C)) end
    end
    check(across(beneath, 12, 0) < 0.1, "the walker beneath reached its point")
    check(off < 0.005, "the walker beneath keeps to its line: " .. off)
    for n, w in ipairs(above) do
        local moved = across(w, stood[n].x - C, stood[n].z - C)
        check(moved < 0.005, "a walker on the balcony moved " .. moved)
    end
    world:Release()
end

-- A crowd sent into a room through its doorway goes in, whatever its number, the way it
-- stands and the width of the door: in two rows of eight 1.2 apart 4 to 5 before a wall
-- 3 high, in a block six wide, in a file or scattered, through a gap of 1.5, 2 or 3, to a
-- point 6 beyond it (8 for 48). Once the crowd stands each stands with its middle 0.3 or
-- more past the wall's inner face (0.2), none in the doorway or outside, apart and still. A crowd stopping where it meets those already
-- there stood in a column from the point back out through the door.
local formations = {
    rows = function(n) return -4 - math.floor(n / 8) * 1.2, (n % 8 - 3.5) * 1.2 end,
    block = function(n) return -2.5 - math.floor(n / 6) * 1.2, -3 + n % 6 * 1.2 end,
    file = function(n) return -3 - n * 1.2, 0 end,
    scattered = function(n) return -2.5 - (n * 37 % 17) / 2, ((n * 23 % 31) - 15) / 2 end,
}
-- The number, how they stand, the door's width, the point's depth beyond the wall, and the
-- seconds given: about half again as long as the last of them takes to come in.
local doorways = {
    {16, "rows", 1.5, 6, 70},
    {16, "rows", 2, 6, 70},
    {24, "rows", 2, 6, 70},
    {8, "file", 1.5, 6, 70},
    {24, "scattered", 3, 6, 70},
    {48, "block", 2, 8, 130},
}
for _, row in ipairs(doorways) do
    local count, formation, door, depth, seconds = unpack(row)
    local what = count .. " in " .. formation .. " through a doorway of " .. door
    local world = World:Create()
    box(0, -0.5, 0, 30, 1, 30)
    -- The wall across x = 0 from one side of the floor to the other, the gap in its middle.
    local side = 15 - door / 2
    box(0, 1.5, -(door + side) / 2, 0.4, 3, side)
    box(0, 1.5, (door + side) / 2, 0.4, 3, side)
    local walkers = {}
    for n = 0, count - 1 do
        local x, z = formations[formation](n)
        walkers[#walkers + 1] = character(x, 0, z)
        send(world, walkers[#walkers], function(w) return w:GoToPoint(C + depth, 0, C) end)
    end
    frames(world, seconds * 60)
    for n, w in ipairs(walkers) do
        local x = w:GetPosition(true).x - C
        check(x > 0.5, what .. ": walker " .. n .. " stands at " .. x .. " across the wall")
    end
    check(walked(world, walkers, 2 * 60) < 0.05, what .. ": they stand still")
    check(closest(walkers) >= 0.8, what .. ": they stand apart " .. closest(walkers))
    world:Release()
end
