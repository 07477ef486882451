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
            local world = World:Create()
            local triangles = walls == "triangles"
            box(false, 0, floor - 0.5, 0, 28, 1, 28)
            -- The wall across x = 0, from side to side of the floor, its doorway from z = -1 to 1.
            box(triangles, 0, floor + 1.5, -7.5, 0.6, 3, 13)
            box(triangles, 0, floor + 1.5, 7.5, 0.6, 3, 13)
            box(triangles, 0, floor + (row.lintel + 3) / 2, 0, 0.6, 3 - row.lintel, 2)
            local walker = character(C - 3, floor, C)
            await(function() return walker:GoToPoint(C + 3, floor, C) end, what .. ": the far side never became walkable",
                function() runframes(world, 1) end)
            runframes(world, 8 * 60)
            local x = walker:GetPosition(true).x - C
            if row.through then
                check(x > 2.9, what .. ": the walker stopped at " .. x)
            else
                check(x < -0.7, what .. ": the walker went on to " .. x)
            end
            world:Release()
        end
    end
end
