dofile("testlib.lua")

-- The navigation mesh is built in tiles 32 m square, whose sides lie where x or z is a
-- multiple of 32. A walker goes through a doorway 1.2 wide, and up and down stairs, wherever
-- they stand against the tiles: inside a tile, on the side between two, or where four
-- meet. Where four met, a walker stopped before the doorway and one sent up stairs whose
-- head touched the corner stood on the ground below it. The walls and steps are boxes or
-- triangles, turned about y; each scene is a world of its own. VELTRANE_TILES_EVERY plays
-- only every so many rows of the doorway and stair tables (the sanitizer build plays fewer).

testclock()
local every = tonumber(os.getenv("VELTRANE_TILES_EVERY") or "") or 1
local row = 0

-- Whether the next row of a table is played.
local function played()
    row = row + 1
    return row % every == 0
end

-- Places a scene is centred on: the middle of a tile, a side between two tiles, and a
-- corner where four meet.
local Places = {
    {"inside a tile", 16, 16},
    {"on the side between two tiles", 0, 16},
    {"on the side between two tiles", 16, -32},
    {"where four tiles meet", 0, 0},
    {"where four tiles meet", -32, -32},
}

for _, place in ipairs(Places) do
    for _, walls in ipairs({"boxes", "triangles"}) do
        for _, turn in ipairs({0, 90, 45, 135}) do
            for _, shift in ipairs({0, 0.05}) do
                for _, width in ipairs(turn % 90 == 0 and {0.9, 1.2} or {1.2}) do
                    local what = "a doorway " .. width .. " wide " .. place[1] .. " at " .. place[2] .. ", " .. place[3] ..
                                     ", " .. shift .. " along a wall of " .. walls .. " turned " .. turn
                    if played() then
                        -- Walls from side to side of the floor: the walker goes through the
                        -- doorway or nowhere.
                        local ended = throughdoorway(walls == "triangles", place[2], place[3], turn, width, shift, 22)
                        if width >= 1.2 then
                            check(ended > 2.9, what .. ": the walker stopped at " .. ended)
                        else
                            check(ended < 0, what .. ": the walker went on to " .. ended)
                        end
                    end
                end
            end
        end
    end
end

-- Stairs 2 wide of 0.3 treads up to a landing 2 up or more, their head (where the landing begins)
-- `side` along it from (x, z): its middle, or one end, on the point. They rise along the
-- direction `turn` degrees about y off x. One walker starting 3 before the first riser, on
-- their middle line, goes up to a metre onto the landing and back: gives the heights it ends at up there and down again, and
-- the landing's.
local function climb(triangles, x, z, riser, turn, side)
    local world = World:Create()
    navigationbox(false, x, -0.5, z, 28, 1, 28)
    local landing = 1 + math.ceil(2 / riser) * 0.3
    local a = math.rad(turn)
    -- navigationstairs places a point u along and v across from its (x, z) thus.
    local ox = x - landing * math.cos(a) - side * math.sin(a)
    local oz = z + landing * math.sin(a) - side * math.cos(a)
    local place, _, top = navigationstairs(triangles, ox, oz, riser, 1, 2, turn)
    local sx, sz = place(-2, 0)
    local walker = character(sx, 0, sz)
    buildtiles(world)
    local function walk(u, height)
        local px, pz = place(u, 0)
        check(walker:GoToPoint(px, height, pz, 1.4, 4), "the point " .. u .. " along the stairs is not walkable")
        for _ = 1, 30 * 4 do
            runframes(world, 15)
            if math.abs(walker:GetPosition(true).y - height) < 0.05 then break end
        end
        return walker:GetPosition(true).y
    end
    local up = walk(landing + 1, top)
    local down = walk(-2, 0)
    world:Release()
    return up, down, top
end

-- The head's middle on the point, or one end of it, with risers of 0.3; and risers of
-- 0.45, the head's middle on the point.
local Heads = {{side = 0, riser = 0.3}, {side = 1, riser = 0.3}, {side = -1, riser = 0.3}, {side = 0, riser = 0.45}}

for _, place in ipairs(Places) do
    for _, steps in ipairs({"boxes", "triangles"}) do
        for _, turn in ipairs({0, 90, 45, 135}) do
            for _, head in ipairs(Heads) do
                local what = "stairs of " .. head.riser .. " risers of " .. steps .. " turned " .. turn .. " whose head's " ..
                                 (head.side == 0 and "middle" or "end " .. head.side) .. " is " .. place[1] .. " at " ..
                                 place[2] .. ", " .. place[3]
                if played() then
                    local up, down, top = climb(steps == "triangles", place[2], place[3], head.riser, turn, head.side)
                    check(math.abs(up - top) < 0.05, what .. ": the walker stopped on the way up at " .. up)
                    check(math.abs(down) < 0.05, what .. ": the walker stopped on the way down at " .. down)
                end
            end
        end
    end
end

-- Two squads of eight, in rows of four 1.2 apart 4 and 5.2 from either side of the wall,
-- swap places through the doorway whose middle is where four tiles meet: all sixteen stand
-- on their points within 100 s, where none got through.
for _, turn in ipairs({0, 45}) do
    local what = "two squads of eight swapping through a doorway where four tiles meet, turned " .. turn
    local world = World:Create()
    navigationbox(false, 0, -0.5, 0, 40, 1, 40)
    local a = math.rad(turn)
    -- u across the wall, v along it.
    local function at(u, v) return u * math.cos(a) + v * math.sin(a), -u * math.sin(a) + v * math.cos(a) end
    for _, side in ipairs({-1, 1}) do
        local x, z = at(0, side * 10.3)
        navigationbox(false, x, 1.5, z, 0.6, 3, 19.4, turn)
    end
    local walkers = {}
    for _, side in ipairs({-1, 1}) do
        for n = 0, 7 do
            local u, v = side * (4 + math.floor(n / 4) * 1.2), (n % 4 - 1.5) * 1.2
            local x, z = at(u, v)
            local gx, gz = at(-u, v)
            walkers[#walkers + 1] = {walker = character(x, 0, z), x = gx, z = gz}
        end
    end
    buildtiles(world)
    for _, each in ipairs(walkers) do check(each.walker:GoToPoint(each.x, 0, each.z), what .. ": a point is not walkable") end
    local function there()
        local count = 0
        for _, each in ipairs(walkers) do
            local p = each.walker:GetPosition(true)
            if math.abs(p.x - each.x) < 0.3 and math.abs(p.z - each.z) < 0.3 then count = count + 1 end
        end
        return count
    end
    for _ = 1, 100 do
        if there() == #walkers then break end
        runframes(world, 60)
    end
    equal(there(), #walkers, what .. ": walkers on their points after 100 s")
    world:Release()
end
