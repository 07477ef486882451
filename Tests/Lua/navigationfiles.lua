dofile("testlib.lua")

-- Files of walkers meeting head-on where they cannot pass abreast get by each other as two
-- walkers do: one file waits or goes back out whole and the other comes through. Each
-- walker is timed against its own walk, with its file and without the other, plus going
-- in and back out of the corridor or doorway, plus the other file's whole walk, and ends
-- on its own point. Each scene is a world of its own about the middle of tile (16, 16).
-- VELTRANE_FILES_EVERY plays only every so many rows of each table (the sanitizer build
-- plays fewer).
testclock()
local C = 16
local every = tonumber(os.getenv("VELTRANE_FILES_EVERY") or "") or 1

local function solid(triangles)
    return function(x, y, z, sx, sy, sz) return navigationbox(triangles, C + x, y, C + z, sx, sy, sz) end
end
local box, triangles = solid(false), solid(true)

local function across(entity, point)
    local p = entity:GetPosition(true)
    return math.sqrt((p.x - C - point[1]) ^ 2 + (p.z - C - point[3]) ^ 2)
end

local function rows(list)
    local played = {}
    for i = 1, #list, every do played[#played + 1] = list[i] end
    return played
end

-- Walkers from the starts sent at the speed to the points on the levels given, those of
-- the starts the list of which to use names; run until all stand within 0.3 of their
-- points, for up to the seconds given. Gives, per walker, when it came to stay within 0.3
-- (math.huge for never), how far it stands off its point 3 s later, the farthest any
-- walker went back along x from the farthest it had got towards its point, and, in a
-- corridor of the length given along x, the least that any walker had one of the other
-- file on its left (+z walking along +x) across the corridor while level with it, the
-- first `first` walkers being one file.
local function walk(scene, starts, points, use, speed, seconds, first, length)
    local world = World:Create()
    scene()
    local walkers = {}
    for n, s in ipairs(starts) do
        if use[n] then
            local w = character(C + s[1], s[2], C + s[3])
            local p = points[n]
            await(function() return w:GoToPoint(C + p[1], p[2], C + p[3], speed, math.max(1, speed)) end,
                "a point never became walkable", function() runframes(world, 1) end)
            walkers[n] = w
        end
    end
    local arrived, best, backed, side = {}, {}, 0, math.huge
    for frame = 1, seconds * 60 do
        runframes(world, 1)
        local all, at = true, {}
        for n, w in pairs(walkers) do
            local p = w:GetPosition(true)
            at[n] = p
            local on = across(w, points[n]) < 0.3 and math.abs(p.y - points[n][2]) < 0.5
            arrived[n] = on and (arrived[n] or frame / 60) or nil
            all = all and on
            local towards = (p.x - C) * (points[n][1] > starts[n][1] and 1 or -1)
            best[n] = math.max(best[n] or towards, towards)
            backed = math.max(backed, best[n] - towards)
        end
        for n, p in pairs(at) do
            for m, q in pairs(at) do
                if length and (n <= first) ~= (m <= first) and math.abs(p.x - C) < length / 2 and
                    math.abs(q.x - C) < length / 2 and math.abs(p.x - q.x) < 1 then
                    side = math.min(side, (q.z - p.z) * (points[n][1] > starts[n][1] and 1 or -1))
                end
            end
        end
        if all then break end
    end
    runframes(world, 3 * 60)
    local off = {}
    for n, w in pairs(walkers) do
        arrived[n] = arrived[n] or math.huge
        off[n] = across(w, points[n])
    end
    world:Release()
    return arrived, off, backed, side
end

-- The first `first` walkers walk one way and the rest the other: each file alone, then
-- both. Each walker of the two files stands on its point, and comes to it no later than
-- its walk alone, plus the other file's whole walk alone, plus `through` walked in and back
-- out at the speed, plus the second that two face to face wait before one gives way.
-- In a corridor of the length given where two pass abreast, none goes back more than 1, and
-- the files keep each to its right: each walker passes those of the other file with them
-- half a metre or more to its left.
local function meet(what, scene, starts, points, first, speed, seconds, through, length)
    local ones, others = {}, {}
    for n = 1, #starts do
        ones[n] = n <= first
        others[n] = n > first
    end
    local all = {}
    for n = 1, #starts do all[n] = true end
    local alone = walk(scene, starts, points, ones, speed, seconds)
    local alonetoo = walk(scene, starts, points, others, speed, seconds)
    local last = {0, 0}
    for n = 1, #starts do
        if n > first then alone[n] = alonetoo[n] end
        local file = n <= first and 1 or 2
        last[file] = math.max(last[file], alone[n])
    end
    local both, off, backed, side = walk(scene, starts, points, all, speed, seconds, first, length)
    for n = 1, #starts do
        local bound = alone[n] + last[n <= first and 2 or 1] + 2 * through / speed + 1
        check(both[n] <= bound, what .. ": walker " .. n .. " came to its point at " .. both[n] .. " s, alone " ..
            alone[n] .. " s, allowed " .. bound .. " s")
        check(off[n] < 0.05, what .. ": walker " .. n .. " stands " .. off[n] .. " off its point")
    end
    if length then
        check(backed < 1, what .. ": one went back " .. backed)
        check(side >= 0.5, what .. ": one passed one of the other file " .. side .. " to its left")
    end
end

-- Files of the counts given start 1 from either end of a corridor of boxes or triangles,
-- 1.2 apart along it, and are sent to points 3 past its far end, spread across it the
-- spacing given apart: a line 1.2 apart is a wall that only those standing on it let
-- anyone through. A doorway in a wall 0.4 thick stands between files that start 2 from it,
-- and points 4 from it; files may start a little to their left. Fourteen of these rows
-- failed: four against four in a corridor 1.5 wide pushed each other in and out of it for
-- good, three against three in one 1.7 wide and 20 long never came through, and walkers
-- came up to 1.6 times as late as allowed in others; in the corridors 2.5 and 3 wide,
-- where two pass abreast, the files went through each other, walkers passing those of the
-- other file up to 2 to their right, and one went back up to 4.6.
local function corridor(solid, width, length)
    return function()
        box(0, -0.5, 0, 60, 1, 60)
        solid(0, 1.5, -(width / 2 + 0.2), length, 3, 0.4)
        solid(0, 1.5, width / 2 + 0.2, length, 3, 0.4)
    end
end
local function doorway(solid, width)
    return function()
        box(0, -0.5, 0, 60, 1, 60)
        local side = 15 - width / 2
        solid(0, 1.5, -(width + side) / 2, 0.4, 3, side)
        solid(0, 1.5, (width + side) / 2, 0.4, 3, side)
    end
end
local corridors = rows({
    {"corridor", box, 1.5, 10, 4, 4, 1.4, 1.2},
    {"corridor", triangles, 1.5, 10, 4, 4, 1.4, 2},
    {"corridor", box, 1.5, 10, 3, 3, 3, 1.2},
    {"corridor", box, 1.7, 12, 3, 3, 1.4, 1.2},
    {"corridor", triangles, 1.7, 20, 3, 3, 1.4, 2},
    {"corridor", box, 1.7, 20, 2, 2, 1.4, 1.2},
    {"corridor", box, 2, 10, 4, 4, 1.4, 1.2},
    {"corridor", box, 2.5, 10, 4, 4, 1.4, 2},
    {"corridor", box, 3, 10, 4, 4, 1.4, 2},
    {"corridor", triangles, 3, 20, 4, 4, 1.4, 2},
    {"corridor", triangles, 2.5, 12, 4, 2, 1.4, 2},
    {"corridor", box, 3, 10, 3, 3, 3, 1.2},
    {"corridor", box, 2.5, 10, 2, 2, 1.4, 2, 0.6},
    {"doorway", box, 1.2, 2, 4, 4, 1.4, 2},
    {"doorway", triangles, 1.4, 2, 3, 3, 1.4, 1.2},
    {"doorway", box, 2, 2, 4, 4, 1.4, 1.2},
})
for _, row in ipairs(corridors) do
    local kind, solid, width, length, west, east, speed, spacing, shift = unpack(row)
    shift = shift or 0
    local what = west .. " against " .. east .. " in a " .. kind .. " " .. width .. " wide" ..
        (kind == "corridor" and " and " .. length .. " long" or "") ..
        (solid == box and " of boxes" or " of triangles") .. " at " .. speed .. ", points " .. spacing .. " apart" ..
        (shift > 0 and ", starting " .. shift .. " to their left" or "")
    local scene = kind == "corridor" and corridor(solid, width, length) or doorway(solid, width)
    local starts, points = {}, {}
    for k = 0, west - 1 do
        starts[#starts + 1] = {-length / 2 - 1 - k * 1.2, 0, shift}
        points[#points + 1] = {length / 2 + 3, 0, (k - (west - 1) / 2) * spacing}
    end
    for k = 0, east - 1 do
        starts[#starts + 1] = {length / 2 + 1 + k * 1.2, 0, -shift}
        points[#points + 1] = {-length / 2 - 3, 0, (k - (east - 1) / 2) * spacing}
    end
    local through = kind == "corridor" and length + 2 or 2.4
    meet(what, scene, starts, points, west, speed, 150, through, kind == "corridor" and width >= 2.5 and length or nil)
end

-- Squads of four and six cross on stairs 2 or 1.5 wide up to a floor 3.2 up, through a doorway 1.4
-- wide at their head or foot: one squad from the ground floor to points 2 apart upstairs,
-- the other from upstairs to points on the ground floor. Four against four on stairs 1.5
-- wide stood jammed at the doorway, the last coming to its point after 123 s, 1.9 times
-- as late as allowed.
local Top = 3.2
local function stairs(at, width)
    return function()
        box(0, -0.5, 0, 40, 1, 40)
        box(5, Top - 0.15, 0, 10, 0.3, 12)
        local middle = -6 + width / 2
        for i = 1, 16 do box(-4.8 + (i - 0.5) * 0.3, 0.1 * i, middle, 0.3, 0.2 * i, width) end
        local function wall(x, y)
            local north, south = 6 - (middle + 0.7), middle - 0.7 + 8
            box(x, y + 1.5, 6 - north / 2, 0.4, 3, north)
            box(x, y + 1.5, middle - 0.7 - south / 2, 0.4, 3, south)
        end
        if at == "head" then wall(1.2, Top) else wall(-6, 0) end
    end
end
local squads = rows({
    {"head", 2, 6},
    {"head", 1.5, 4},
    {"foot", 1.5, 6},
})
for _, row in ipairs(squads) do
    local at, width, count = unpack(row)
    local what = count .. " against " .. count .. " on stairs " .. width .. " wide through a doorway at their " .. at
    local starts, points = {}, {}
    for k = 0, count - 1 do
        starts[#starts + 1] = {-14 - (k % 2) * 2, 0, -4 + math.floor(k / 2) * 2}
        points[#points + 1] = {3 + (k % 2) * 2, Top, -4 + math.floor(k / 2) * 2}
    end
    for k = 0, count - 1 do
        starts[#starts + 1] = {7 + (k % 2) * 2, Top, -4 + math.floor(k / 2) * 2}
        points[#points + 1] = {-10 - (k % 2) * 2, 0, -4 + math.floor(k / 2) * 2}
    end
    meet(what, stairs(at, width), starts, points, count, 1.4, 150, 8, false)
end

-- Guards walking to and fro between the ends of a corridor, each sent on to the other end
-- once within 0.5 of the one it goes to, two and two starting at either end 3 apart. Each
-- makes at least a third as many trips as on the open floor, where every trip is its walk
-- alone: a trip takes its walk, going in and back out and the others' walk at most. In a
-- corridor 1.5 wide and 10 long one made 5 trips in 240 s where the open floor takes 18.
local patrols = rows({
    {1.5, 10, 4},
    {1.7, 20, 4},
})
local function patrol(width, length, count, seconds)
    local world = World:Create()
    if width > 0 then corridor(box, width, length)() else box(0, -0.5, 0, 60, 1, 60) end
    local ends = {{-length / 2 - 2, 0, 0}, {length / 2 + 2, 0, 0}}
    local guards, going, trips = {}, {}, {}
    for k = 1, count do
        local from = k % 2 + 1
        local e = ends[from]
        guards[k] = character(C + e[1] + (from == 1 and -3 or 3) * math.floor((k - 1) / 2), 0, C)
        going[k] = 3 - from
        trips[k] = 0
    end
    for k, g in ipairs(guards) do
        local p = ends[going[k]]
        await(function() return g:GoToPoint(C + p[1], 0, C + p[3]) end, "an end never became walkable",
            function() runframes(world, 1) end)
    end
    for _ = 1, seconds * 60 do
        runframes(world, 1)
        for k, g in ipairs(guards) do
            if across(g, ends[going[k]]) < 0.5 then
                trips[k] = trips[k] + 1
                going[k] = 3 - going[k]
                local p = ends[going[k]]
                g:GoToPoint(C + p[1], 0, C + p[3])
            end
        end
    end
    world:Release()
    return trips
end
for _, row in ipairs(patrols) do
    local width, length, count = unpack(row)
    local what = count .. " guards in a corridor " .. width .. " wide and " .. length .. " long"
    local open = patrol(0, length, count, 240)
    local trips = patrol(width, length, count, 240)
    for k = 1, count do
        check(trips[k] >= math.floor(open[k] / 3), what .. ": guard " .. k .. " made " .. trips[k] ..
            " trips in 240 s, " .. open[k] .. " on the open floor")
    end
end
