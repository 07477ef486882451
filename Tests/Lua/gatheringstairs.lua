dofile("testlib.lua")

-- A crowd sent to a point on the upper floor of a two-storey hall goes up its 16 steps and
-- stands round the point, none left on the stairs or at their foot while there is floor
-- beside the point: the first up stood where the rest come off the stairs, and those behind
-- stood in a file back down them for good. Each scene is a world of its own about the
-- middle of tile (16, 16).
local C = 16
-- The upper floor's top, the risers and treads of the stairs.
local Top, Riser, Tread = 3.2, 0.2, 0.3

local function box(x, y, z, sx, sy, sz) return navigationbox(false, C + x, y, C + z, sx, sy, sz) end

-- The upper floor over x 0 to 10 and z -6 to 6, the ground floor walkable beneath it. The
-- stairs climb along x: up to the floor's edge at x = 0 from its side, or beside its south
-- edge onto a landing that joins it, a rail between them.
local function hall(layout, width)
    box(0, -0.5, 0, 30, 1, 30)
    box(5, Top - 0.15, 0, 10, 0.3, 12)
    local steps = Top / Riser
    for i = 1, steps do
        if layout == "straight" then
            box(-steps * Tread + (i - 0.5) * Tread, Riser * i / 2, -6 + width / 2, Tread, Riser * i, width)
        else
            box((i - 0.5) * Tread, Riser * i / 2, -6 - width / 2, Tread, Riser * i, width)
        end
    end
    if layout == "beside" then
        box(steps * Tread + 1, Top / 2, -6 - width / 2, 2, Top, width)
        box(steps * Tread / 2, Top + 0.5, -6.05, steps * Tread, 1, 0.1)
    end
end

testclock()

-- How many, the stairs, their width, the point (x, z) on the upper floor, and the seconds
-- they have to come up and stand: rows of eight 1.2 apart start on the ground floor 7 and
-- more from the stairs. Of 24 sent to the point 3, -2, 5 were left on the stairs, of 32 13;
-- of 24 sent to 2, -3, 11, and to 1.5, -5, a metre from the head of the stairs, 18.
local rows = {
    {8, "straight", 2, 3, -2, 60},
    {24, "straight", 2, 3, -2, 150},
    {32, "straight", 2, 3, -2, 150},
    {24, "straight", 2, 2, -3, 150},
    {24, "straight", 2, 1.5, -5, 150},
    {32, "straight", 1.5, 3, -2, 150},
    {48, "beside", 2, 3, -2, 150},
}
for _, row in ipairs(rows) do
    local count, layout, width, px, pz, seconds = unpack(row)
    local what = count .. " up stairs " .. width .. " wide " .. layout .. " the floor to " .. px .. ", " .. pz
    local world = World:Create()
    hall(layout, width)
    local walkers = {}
    for n = 0, count - 1 do
        local w = character(C - 7 - math.floor(n / 8) * 1.2, 0, C - 4 + (n % 8) * 1.2)
        await(function() return w:GoToPoint(C + px, Top, C + pz) end, what .. ": the floor never became walkable",
            function() runframes(world, 1) end)
        walkers[#walkers + 1] = w
    end
    runframes(world, seconds * 60)
    -- Up, within a step of the floor.
    for n, w in ipairs(walkers) do
        local p = w:GetPosition(true)
        check(p.y > Top - 0.5, what .. ": walker " .. n .. " stands below at " .. p.x - C .. ", " .. p.y .. ", " .. p.z - C)
    end
    -- Still and apart.
    local last, most, closest = {}, 0, math.huge
    for n, w in ipairs(walkers) do last[n] = w:GetPosition(true) end
    runframes(world, 2 * 60)
    for n, w in ipairs(walkers) do
        local p = w:GetPosition(true)
        most = math.max(most, math.sqrt((p.x - last[n].x) ^ 2 + (p.z - last[n].z) ^ 2))
        for m = n + 1, #walkers do
            local q = walkers[m]:GetPosition(true)
            if math.abs(p.y - q.y) < 1.8 then closest = math.min(closest, math.sqrt((p.x - q.x) ^ 2 + (p.z - q.z) ^ 2)) end
        end
    end
    check(most < 0.05, what .. ": they stand still, one went " .. most)
    check(closest >= 0.8, what .. ": they stand apart " .. closest)
    world:Release()
end
