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

-- A world of a floor 28 square about (x, z) and stairs of 0.3 treads up to a landing 2 up
-- or more, `width` wide, their head (where the landing begins) `side` along it from
-- (x, z): its middle, or one end, on the point. They rise along the direction `turn`
-- degrees about y off x. Gives the world, a function placing a point u along the stairs
-- (their first riser at 1, the landing from `landing` on) and v across them, `landing`
-- and the landing's height.
local function stairsworld(triangles, x, z, riser, turn, side, width)
    local world = World:Create()
    navigationbox(false, x, -0.5, z, 28, 1, 28)
    local landing = 1 + math.ceil(2 / riser) * 0.3
    local a = math.rad(turn)
    -- navigationstairs places a point u along and v across from its (x, z) thus.
    local ox = x - landing * math.cos(a) - side * math.sin(a)
    local oz = z + landing * math.sin(a) - side * math.cos(a)
    local place, _, top = navigationstairs(triangles, ox, oz, riser, 1, width, turn)
    return world, place, landing, top
end

-- Walkers up the stairs, 2 wide for a lone walker and 4 for a squad. The walker starts 3
-- before the first riser on their middle line and goes up to a metre onto the landing; the
-- squad of eight, in two rows of four 1.2 apart 3 and 4.2 before it, to points in two such
-- rows 0.9 and 2.1 onto the landing, the front row to the far one. Then each goes back to
-- where it started. Gives the heights each ends at up there and down again, and the
-- landing's.
local function climb(triangles, x, z, riser, turn, side, squad)
    local world, place, landing, top = stairsworld(triangles, x, z, riser, turn, side, squad and 4 or 2)
    local walkers = {}
    for n = 0, squad and 7 or 0 do
        local row, across = math.floor(n / 4), squad and (n % 4 - 1.5) * 1.2 or 0
        local sx, sz = place(-2 - 1.2 * row, across)
        local gx, gz = place(landing + (squad and 2.1 - 1.2 * row or 1), across)
        walkers[#walkers + 1] = {walker = character(sx, 0, sz), start = {sx, sz}, goal = {gx, gz}}
    end
    buildtiles(world)
    local function walk(to, height)
        for _, each in ipairs(walkers) do
            local p = each[to]
            check(each.walker:GoToPoint(p[1], height, p[2], 1.4, 4), "the point " .. p[1] .. ", " .. p[2] .. " is not walkable")
        end
        local heights = {}
        for _ = 1, (squad and 60 or 30) * 4 do
            runframes(world, 15)
            local there = 0
            for n, each in ipairs(walkers) do
                heights[n] = each.walker:GetPosition(true).y
                if math.abs(heights[n] - height) < 0.05 then there = there + 1 end
            end
            if there == #walkers then break end
        end
        return heights
    end
    local up = walk("goal", top)
    local down = walk("start", 0)
    world:Release()
    return up, down, top
end

-- A player's character walking by SetInput from 3 before the first riser of the stairs of
-- a walker alone, straight up them at 1.4 m/s: gives the height it ends at once it is a
-- metre onto the landing, or after 10 seconds, and the landing's. It climbed where the
-- walker stood at the stairs' foot: there the navigation mesh, not the character, was at
-- fault.
local function input(triangles, x, z, riser, turn, side)
    local world, place, landing, top = stairsworld(triangles, x, z, riser, turn, side, 2)
    local sx, sz = place(-2, 0)
    local player = character(sx, 0, sz)
    local ux, uz = place(1, 0)
    ux, uz = ux - sx, uz - sz
    -- A move walks along (sin h, 0, cos h).
    local heading = math.deg(math.atan2(ux, uz))
    for _ = 1, 10 * 60 do
        player:SetInput(heading, 1.4, 0, 0, false, 4 / 60)
        runframes(world, 1)
        local p = player:GetPosition(true)
        if ((p.x - sx) * ux + (p.z - sz) * uz) / 3 > landing + 3 then break end
    end
    local height = player:GetPosition(true).y
    world:Release()
    return height, top
end

-- The head's middle on the point, or one end of it, with risers of 0.3; and risers of
-- 0.45 and 0.5, the head's middle on the point. Rising towards -x or -z with risers of
-- 0.5, in the middle of a tile and on the side between two at 16, -32, the stairs' first
-- riser lay on a line between two rows of the mesh's cells: the walker stood on the floor
-- at their foot, and so did a squad.
local Heads = {{side = 0, riser = 0.3}, {side = 1, riser = 0.3}, {side = -1, riser = 0.3}, {side = 0, riser = 0.45},
               {side = 0, riser = 0.5}}

for _, place in ipairs(Places) do
    for _, steps in ipairs({"boxes", "triangles"}) do
        for _, turn in ipairs({0, 90, 180, 270, 45, 135}) do
            for _, head in ipairs(Heads) do
                local what = "stairs of " .. head.riser .. " risers of " .. steps .. " turned " .. turn .. " whose head's " ..
                                 (head.side == 0 and "middle" or "end " .. head.side) .. " is " .. place[1] .. " at " ..
                                 place[2] .. ", " .. place[3]
                if played() then
                    local triangles = steps == "triangles"
                    local up, down, top = climb(triangles, place[2], place[3], head.riser, turn, head.side)
                    check(math.abs(up[1] - top) < 0.05, what .. ": the walker stopped on the way up at " .. up[1])
                    check(math.abs(down[1]) < 0.05, what .. ": the walker stopped on the way down at " .. down[1])
                    if turn % 90 == 0 and head.riser == 0.5 then
                        local ended = input(triangles, place[2], place[3], head.riser, turn, head.side)
                        check(math.abs(ended - top) < 0.05, what .. ": a player's character stopped at " .. ended)
                    end
                end
            end
        end
    end
end

-- A squad of eight up stairs 4 wide of 0.5 risers rising each way along the axes, whose
-- head's middle is in the middle of a tile or where four meet.
for _, place in ipairs({Places[1], Places[4]}) do
    for _, steps in ipairs({"boxes", "triangles"}) do
        for _, turn in ipairs({0, 90, 180, 270}) do
            local what = "a squad of eight up stairs of 0.5 risers of " .. steps .. " turned " .. turn ..
                             " whose head's middle is " .. place[1] .. " at " .. place[2] .. ", " .. place[3]
            if played() then
                local up, down, top = climb(steps == "triangles", place[2], place[3], 0.5, turn, 0, true)
                for n = 1, #up do
                    check(math.abs(up[n] - top) < 0.05, what .. ": walker " .. n .. " stopped on the way up at " .. up[n])
                    check(math.abs(down[n]) < 0.05, what .. ": walker " .. n .. " stopped on the way down at " .. down[n])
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
