dofile("testlib.lua")

-- Walkers meeting head-on in corridors of every width from 1.6 to 2.6 by 0.1, 10 long, of
-- boxes: one against one at 1.4 m/s, and files of four each way at mixed speeds; and a slow
-- walker with a faster one behind it. Each scene is a world of its own about the middle of
-- tile (16, 16).
-- VELTRANE_WIDTHS_EVERY plays only every so many widths (the sanitizer build plays fewer).
testclock()
local C = 16
local every = tonumber(os.getenv("VELTRANE_WIDTHS_EVERY") or "") or 1
local Length = 10

local function box(x, y, z, sx, sy, sz) return navigationbox(false, C + x, y, C + z, sx, sy, sz) end

local function corridor(width, length)
    box(0, -0.5, 0, 40, 1, 40)
    box(0, 1.5, -(width / 2 + 0.2), length, 3, 0.4)
    box(0, 1.5, width / 2 + 0.2, length, 3, 0.4)
end

-- How long a walker takes over the distance at the speed, gaining it, and losing it at four
-- fifths of its acceleration, by hand.
local function walk(distance, speed, acceleration)
    return distance / speed + speed / (2 * acceleration) + speed / (1.6 * acceleration)
end

-- Walkers sent at once from the starts to the points at their speeds, gaining each its speed
-- in a second, in a corridor of the width and length given (none: the open floor), until all stand
-- within 0.3 of their points or the seconds run out, then until all are on them (up to 10 s).
-- Gives, per walker, when it came to stay within 0.3 of its point (math.huge for never), the
-- longest it stood still on its way, how far it ends off its point 2 s later, and when it
-- first came within 0.3 of it.
local function play(width, starts, points, speeds, seconds, length)
    local world = World:Create()
    if width then corridor(width, length or Length) else box(0, -0.5, 0, 40, 1, 40) end
    local probes = {}
    for n, s in ipairs(starts) do
        probes[#probes + 1] = {C + s[1], C + s[3]}
        probes[#probes + 1] = {C + points[n][1], C + points[n][3]}
    end
    awaitwalkable(world, probes, "the corridor")
    buildtiles(world)
    local walkers = {}
    for n, s in ipairs(starts) do
        local w = {entity = character(C + s[1], 0, C + s[3]), stood = 0, longest = 0}
        check(w.entity:GoToPoint(C + points[n][1], 0, C + points[n][3], speeds[n], speeds[n]), "a point was refused")
        w.last = w.entity:GetPosition(true)
        walkers[n] = w
    end
    local function off(n)
        local p = walkers[n].entity:GetPosition(true)
        return math.sqrt((p.x - C - points[n][1]) ^ 2 + (p.z - C - points[n][3]) ^ 2)
    end
    for frame = 1, seconds * 60 do
        runframes(world, 1)
        local all = true
        for n, w in ipairs(walkers) do
            local p = w.entity:GetPosition(true)
            local moved = math.sqrt((p.x - w.last.x) ^ 2 + (p.z - w.last.z) ^ 2)
            w.last = p
            local near = off(n) < 0.3
            w.came = near and (w.came or frame / 60) or nil
            w.first = w.first or w.came
            w.stood = (not near and moved < 0.1 / 60) and w.stood + 1 / 60 or 0
            w.longest = math.max(w.longest, w.stood)
            all = all and near
        end
        if all then break end
    end
    -- The crowd slows each onto its point over its last metre.
    for _ = 1, 600 do
        local on = true
        for n = 1, #walkers do on = on and off(n) < 0.05 end
        if on then break end
        runframes(world, 1)
    end
    runframes(world, 120)
    local came, longest, ends, first = {}, {}, {}, {}
    for n, w in ipairs(walkers) do
        came[n], longest[n], ends[n], first[n] = w.came or math.huge, w.longest, off(n), w.first or math.huge
    end
    world:Release()
    return came, longest, ends, first
end

-- One against one, from 1.5 outside either end to the other's start; four against four, a
-- file 1.2 apart from 1 outside either end to points 3 past the far end, 1.2 apart across
-- the way, at 1.0, 1.8, 1.4 and 2.2 m/s from its head (the other file's head at 2.2).
local function one()
    local far = Length / 2 + 1.5
    return {{-far, 0, 0}, {far, 0, 0}}, {{far, 0, 0}, {-far, 0, 0}}, {1.4, 1.4}
end
local function files()
    local starts, points, speeds = {}, {}, {}
    local mixed = {1.0, 1.8, 1.4, 2.2}
    for _, side in ipairs({-1, 1}) do
        for k = 0, 3 do
            starts[#starts + 1] = {side * (Length / 2 + 1 + k * 1.2), 0, 0}
            points[#points + 1] = {-side * (Length / 2 + 3), 0, (k - 1.5) * 1.2}
            speeds[#speeds + 1] = side < 0 and mixed[k + 1] or mixed[4 - k]
        end
    end
    return starts, points, speeds
end

-- A corridor never gets slower to cross as it widens: neither the last arrival nor the mean
-- of all rises by more than a second over what any narrower corridor gave (where two do not
-- pass, who gives way and how deep the two were in when they met shift by that much). Where the
-- mesh leaves the agents of two room side by side (from 2.0, the walls on its cells as they
-- lie here) they pass abreast: one against one, neither stands still a second, and each is
-- on its point within 3 s of its walk by hand; in files none stands still 3 s. Each walker
-- ends on its point. Two of 1.4 stood 2 s in corridors 1.9 to 2.3 wide and arrived 4 s
-- late, files of four 10 s, where the crowd made one wait for the other to come through as
-- where two do not pass.
local Abreast = 2.0
for _, row in ipairs({{"one against one", one, 1}, {"four against four at mixed speeds", files, 3}}) do
    local kind, scene, still = unpack(row)
    local starts, points, speeds = scene()
    local least
    for k = 0, 10, every do
        local width = 1.6 + k / 10
        local what = kind .. " in a corridor " .. width .. " wide"
        local came, longest, ends = play(width, starts, points, speeds, 90)
        local last, sum = 0, 0
        for n = 1, #came do
            check(came[n] < math.huge and ends[n] < 0.05, what .. ": walker " .. n .. " ends " .. ends[n] .. " off its point")
            last, sum = math.max(last, came[n]), sum + came[n]
            if width >= Abreast - 0.01 then
                check(longest[n] < still, what .. ": walker " .. n .. " stood still " .. longest[n] .. " s")
                if #came == 2 then
                    local bound = walk(2 * (Length / 2 + 1.5), speeds[n], speeds[n]) + 3
                    check(came[n] <= bound, what .. ": walker " .. n .. " came at " .. came[n] .. " s, allowed " .. bound)
                end
            end
        end
        local figures = {last, sum / #came}
        if least then
            for i, name in ipairs({"the last arrival", "the mean arrival"}) do
                check(figures[i] <= least[i] + 1, what .. ": " .. name .. " " .. figures[i] .. " s, " .. least[i] ..
                    " s in a narrower corridor")
            end
        end
        least = least and {math.min(least[1], figures[1]), math.min(least[2], figures[2])} or figures
    end
end

-- A walker at 0.8 m/s sent 9 along a corridor 20 long of the width given, or on the open
-- floor, with another 1.3 behind it sent 2 beyond its point at a speed of its own: the one
-- ahead keeps its pace, at its point when it is alone (within a frame), and the one behind
-- trails it, or goes by it where they pass, gets by it on its point after, and is on its own
-- point within its walk by hand or the other's, whichever is longer, and 6 s; both end on
-- their points. In a corridor 1.5 wide the one ahead crawled at 0.3 and came at 46 s against
-- 22 s alone, in one 3 wide it lost 6 s, on the open floor 3: the crowd's own separation cut
-- a walker's speed the harder a neighbour pushed it along its way.
local ahead, behind = {{-6, 0, 0}}, {{-7.3, 0, 0}}
local slow = {{3, 0, 0}}
local alones = {}
for _, row in ipairs({{1.5, 3}, {2, 0.8}, {2, 0.9}, {2, 3}, {3, 0.7}, {3, 3}, {false, 0.8}, {false, 3}}) do
    local width, speed = unpack(row)
    local where = width and "in a corridor " .. width .. " wide" or "on the open floor"
    local what = "a walker of 0.8 m/s with one of " .. speed .. " m/s behind it " .. where
    local key = tostring(width)
    if not alones[key] then
        alones[key] = play(width, ahead, slow, {0.8}, 30, 20)[1]
        local by = walk(9, 0.8, 0.8)
        check(math.abs(alones[key] - by) < 0.5, what .. ": alone it came at " .. alones[key] .. " s, by hand at " .. by .. " s")
    end
    local came, _, ends, first = play(width, {ahead[1], behind[1]}, {slow[1], {5, 0, 0}}, {0.8, speed}, 60, 20)
    check(math.abs(first[1] - alones[key]) <= 1 / 60, what .. ": it came at " .. first[1] .. " s, alone at " ..
        alones[key] .. " s")
    local bound = math.max(walk(12.3, speed, speed), first[1]) + 6
    check(came[2] <= bound, what .. ": the one behind came at " .. came[2] .. " s, allowed " .. bound .. " s")
    for n = 1, 2 do check(ends[n] < 0.05, what .. ": walker " .. n .. " ends " .. ends[n] .. " off its point") end
end

-- Walkers of 1.4 m/s sent 9 along a corridor 20 long of the width given, or on the open floor,
-- with another sent 2 beyond that point from the given distance behind it and across from it,
-- at the given share of its speed, in rows just under and just over where the one ahead used to
-- wait or not: the one ahead keeps its pace, at its point within a frame of its walk alone or
-- sooner, and the other gets by it on its point within its walk by hand and 3 s; each pair of
-- rows comes out within half a second of each other. One ahead waited for another up to touching
-- distance behind it and lost 2.6 s, and one a tenth farther back cost it nothing and the other
-- 2.5 s; it waited a second for one beside it as fast as itself, and not at all for one 4%
-- faster, which lost 2.3 s.
local pairsof = {
    {"0.9 and 1.1 behind it", 2, {{0.9, 0, 1}, {1.1, 0, 1}}},
    {"0.9 and 1.1 behind it", false, {{0.9, 0, 1}, {1.1, 0, 1}}},
    {"beside it, as fast and 4% faster", 3, {{0, 1, 1}, {0, 1, 1.04}}},
    {"beside it, as fast and 4% faster", false, {{0, 1, 1}, {0, 1, 1.04}}},
}
for _, row in ipairs(pairsof) do
    local name, width, cases = unpack(row)
    local where = width and "in a corridor " .. width .. " wide" or "on the open floor"
    local alone = play(width, ahead, slow, {1.4}, 30, 20)[1]
    local by = walk(9, 1.4, 1.4)
    check(math.abs(alone - by) < 0.5, where .. ": alone it came at " .. alone .. " s, by hand at " .. by .. " s")
    local got = {}
    for k, case in ipairs(cases) do
        local back, across, share = unpack(case)
        local what = "a walker with another " .. back .. " behind it and " .. across .. " across at " .. share ..
            " of its speed " .. where
        local start = {-6 - back, 0, across}
        local came, _, ends, first = play(width, {ahead[1], start}, {slow[1], {5, 0, 0}}, {1.4, 1.4 * share}, 60, 20)
        check(first[1] <= alone + 1 / 60, what .. ": it came at " .. first[1] .. " s, alone at " .. alone .. " s")
        local bound = walk(math.sqrt((11 + back) ^ 2 + across ^ 2), 1.4 * share, 1.4 * share) + 3
        check(came[2] <= bound, what .. ": the other came at " .. came[2] .. " s, allowed " .. bound .. " s")
        for n = 1, 2 do check(ends[n] < 0.05, what .. ": walker " .. n .. " ends " .. ends[n] .. " off its point") end
        got[k] = {first[1], came[2]}
    end
    for i, who in ipairs({"the one ahead", "the other"}) do
        check(math.abs(got[1][i] - got[2][i]) <= 0.5, "walkers with another " .. name .. " " .. where .. ": " .. who ..
            " came at " .. got[1][i] .. " and " .. got[2][i] .. " s")
    end
end
