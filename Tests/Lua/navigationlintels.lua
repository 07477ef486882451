dofile("testlib.lua")

-- Walkers of 1.8 (the characters' and the agents' height) sent through a doorway 2 wide
-- in a wall 0.6 thick: under a lintel of 2.0 or more, as games build them, they walk
-- through; under one of 1.7 they stop short of the wall, where the navigation mesh ends.
-- The walls are boxes or triangles; the floor's top lies at a height on the cells the mesh
-- is measured in, or between them. Each scene is a world of its own within tile
-- (16, 16), whose middle is at 16, 16.
local C = 16

local function box(triangles, x, y, z, sx, sy, sz) return navigationbox(triangles, C + x, y, C + z, sx, sy, sz) end

testclock()

-- A doorway 2 wide in a wall across x = 0, from side to side of a floor whose top is at
-- the height given, under a lintel at the height given over it; and whatever else the
-- scene has. A walker sent from 3 before it to 3 past it goes through, or stops short of
-- the wall.
local function doorway(what, triangles, floor, lintel, through, scene)
    local world = World:Create()
    box(false, 0, floor - 0.5, 0, 28, 1, 28)
    box(triangles, 0, floor + 1.5, -7.5, 0.6, 3, 13)
    box(triangles, 0, floor + 1.5, 7.5, 0.6, 3, 13)
    box(triangles, 0, floor + (lintel + 3) / 2, 0, 0.6, 3 - lintel, 2)
    if scene then scene(floor) end
    local walker = character(C - 3, floor, C)
    await(function() return walker:GoToPoint(C + 3, floor, C) end, what .. ": the far side never became walkable",
        function() runframes(world, 1) end)
    runframes(world, 8 * 60)
    local x = walker:GetPosition(true).x - C
    if through then
        check(x > 2.9, what .. ": the walker stopped at " .. x)
    else
        check(x < -0.7, what .. ": the walker went on to " .. x)
    end
    world:Release()
end

local rows = {
    {lintel = 1.7, through = false},
    {lintel = 2.0, through = true},
    {lintel = 2.1, through = true},
    {lintel = 2.4, through = true},
}
for _, walls in ipairs({"boxes", "triangles"}) do
    for _, floor in ipairs({0, 0.1}) do
        for _, row in ipairs(rows) do
            local what = "a lintel at " .. row.lintel .. " over a floor at " .. floor .. ", walls of " .. walls
            doorway(what, walls == "triangles", floor, row.lintel, row.through)
        end
    end
end

-- The same doorway under a lintel at 1.85, which is walked through, and at 1.81, which
-- never is, over floors at 0 and 0.1 whose walls are boxes and triangles, with something
-- far taller or deeper than the doorway in its tile or reaching into it from beside: a
-- mast 1 across 300 or 600 high by the wall, one just over the tile's edge, a pile 300
-- deep under the floor, a platform 400 up; and a walker on a platform atop a pillar 300
-- high walks across it. With the mast the walker stopped short of the wall under 1.85,
-- and under 1.9 with the one 600 high.
local tall = {
    {"a mast 300 high by the wall", function(floor) box(false, 8, floor + 150, 8, 1, 300, 1) end},
    {"a mast 600 high by the wall", function(floor) box(false, 8, floor + 300, 8, 1, 600, 1) end},
    {"a mast 300 high just over the tile's edge", function(floor) box(false, 17, floor + 150, 0, 1, 300, 1) end},
    {"a pile reaching 300 below the floor", function(floor) box(false, 8, floor - 150, 9, 2, 300, 2) end},
    {"a platform 400 up", function(floor) box(false, 8, floor + 400.25, 8, 8, 0.5, 8) end},
}
for _, body in ipairs(tall) do
    for _, floor in ipairs({0, 0.1}) do
        for _, lintel in ipairs({1.81, 1.85}) do
            local walls = floor == 0 and "boxes" or "triangles"
            local what = "a lintel at " .. lintel .. " over a floor at " .. floor .. ", walls of " .. walls .. ", " .. body[1]
            doorway(what, walls == "triangles", floor, lintel, lintel == 1.85, body[2])
        end
    end
end

local world = World:Create()
box(false, 0, -0.5, 0, 28, 1, 28)
box(false, 6, 150, 6, 2, 300, 2)
box(false, 6, 300.25, 6, 8, 0.5, 8)
local walker = character(C + 3, 300.5, C + 3)
await(function() return walker:GoToPoint(C + 9, 300.5, C + 9) end, "the platform 300 up never became walkable",
    function() runframes(world, 1) end)
runframes(world, 8 * 60)
local p = walker:GetPosition(true)
check(math.abs(p.x - C - 9) < 0.1 and math.abs(p.z - C - 9) < 0.1 and p.y > 300,
    "the walker on the platform 300 up went to " .. p.x - C .. ", " .. p.y .. ", " .. p.z - C)
world:Release()
