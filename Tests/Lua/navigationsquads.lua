dofile("testlib.lua")

-- Squads of eight sent at once through one door 1.2 wide, along a corridor of points, and
-- through a gate shut by SetPosition before them. Each squad is timed against its walk
-- with nobody else about, itself checked against its walk by hand, and every walker ends
-- on its own point and stays there. Each scene is a world of its own about the middle of
-- tile (16, 16).
testclock()
local C = 16
local Speed = 1.4
-- What going back out of a doorway and in again costs a squad that gives way, as the files
-- table allows: 2.4 each way at the speed, and the second two face to face wait.
local Backing = 2 * 2.4 / Speed + 1
-- The longest a door stays unused while squads still have to go through it: squads that
-- stood packed in its mouth left it unused for tens of seconds.
local Idle = 6

-- How long a walker of the squad takes from its start through the places given to its point
-- at the speed, gaining it at 1 m/s² and losing it at four fifths of that; the squad's walk by
-- hand is its walkers' longest, behind a file of the rest a touching distance apart through
-- a door that takes one at a time.
local function byhand(squad, via)
    local longest = 0
    for n, start in ipairs(squad[1]) do
        local from, length = start, 0
        for _, place in ipairs(via) do
            length = length + math.sqrt((place[1] - from[1]) ^ 2 + (place[3] - from[3]) ^ 2)
            from = place
        end
        length = length + math.sqrt((squad[2][n][1] - from[1]) ^ 2 + (squad[2][n][3] - from[3]) ^ 2)
        longest = math.max(longest, length / Speed + Speed / 2 + Speed / 1.6)
    end
    return longest + (#squad[1] - 1) / Speed
end

-- A comparison run is checked itself before it bounds another: its squad stands on its
-- points, and within twice its walk by hand (a squad of pairs filing into a corridor that
-- takes one at a time takes half as long again).
local function compared(what, came, squad, via)
    local limit = 2 * byhand(squad, via)
    check(came <= limit, what .. ": alone it stood on its points at " .. came .. " s, its walk by hand " .. limit .. " s")
    return came
end

-- The longest that no walker went through, from the first that did to the last.
local function idle(times)
    table.sort(times)
    local longest = 0
    for i = 2, #times do longest = math.max(longest, times[i] - times[i - 1]) end
    return longest
end

local function box(x, y, z, sx, sy, sz) return navigationbox(false, C + x, y, C + z, sx, sy, sz) end

local function across(entity, point)
    local p = entity:GetPosition(true)
    return math.sqrt((p.x - C - point[1]) ^ 2 + (p.z - C - point[3]) ^ 2)
end

-- A wall 0.4 thick along x at z from -20 to 20 but for a door 1.2 wide about x = 0, as
-- turned gives it: the wall along z through x instead.
local function wall(at, along)
    for _, side in ipairs({-1, 1}) do
        local middle = side * (0.6 + 10)
        if along == "z" then box(at, 1.5, middle, 0.4, 3, 20) else box(middle, 1.5, at, 20, 3, 0.4) end
    end
end

-- Builds the scene, sends the squads (each a list of starts and a list of points) and runs
-- up to the seconds given until every walker stands within 0.3 of its point, then until
-- each is on it (up to 10 s) and 2 s more.
-- Gives, per squad, when its last walker came to stay within 0.3 of its point, and when its
-- first and last walker went through the door (`crossed` tells of a walker's step); per
-- walker, how far it ends off its point and how far it went in the last 2 s; and when any
-- walker went through. `each` is the scene's own work at every frame.
local function play(scene, squads, seconds, crossed, each)
    local world = World:Create()
    scene()
    local probes = {}
    for _, squad in ipairs(squads) do
        for n, s in ipairs(squad[1]) do
            probes[#probes + 1] = {C + s[1], C + s[3]}
            probes[#probes + 1] = {C + squad[2][n][1], C + squad[2][n][3]}
        end
    end
    awaitwalkable(world, probes, "the scene")
    local walkers = {}
    for k, squad in ipairs(squads) do
        for n, s in ipairs(squad[1]) do
            local w = character(C + s[1], 0, C + s[3])
            local p = squad[2][n]
            check(w:GoToPoint(C + p[1], 0, C + p[3], Speed, 1), "a walker was refused its point")
            walkers[#walkers + 1] = {entity = w, point = p, squad = k}
        end
    end
    local came, first, last, crossings, frame = {}, {}, {}, {}, 0
    local function run(frames)
        for _ = 1, frames do
            frame = frame + 1
            if each then each(frame) end
            local before = {}
            for n, w in ipairs(walkers) do before[n] = w.entity:GetPosition(true) end
            runframes(world, 1)
            for n, w in ipairs(walkers) do
                local p = w.entity:GetPosition(true)
                if crossed and crossed(before[n].x - C, before[n].z - C, p.x - C, p.z - C) then
                    first[w.squad] = first[w.squad] or frame / 60
                    last[w.squad] = frame / 60
                    crossings[#crossings + 1] = frame / 60
                end
                w.came = across(w.entity, w.point) < 0.3 and (w.came or frame / 60) or nil
            end
        end
    end
    local function all(near)
        for _, w in ipairs(walkers) do
            if near and across(w.entity, w.point) >= near or not near and not w.came then return false end
        end
        return true
    end
    repeat run(60) until all() or frame >= seconds * 60
    -- The crowd slows each onto its point over its last metre.
    for _ = 1, 10 do
        if all(0.05) then break end
        run(60)
    end
    local from = {}
    for n, w in ipairs(walkers) do from[n] = w.entity:GetPosition(true) end
    run(120)
    local off, moved = {}, {}
    for n, w in ipairs(walkers) do
        came[w.squad] = math.max(came[w.squad] or 0, w.came or math.huge)
        off[n] = across(w.entity, w.point)
        local p = w.entity:GetPosition(true)
        moved[n] = math.sqrt((p.x - from[n].x) ^ 2 + (p.z - from[n].z) ^ 2)
    end
    world:Release()
    return came, first, last, off, moved, crossings
end

-- Every walker stands on its point, still.
local function settled(what, off, moved)
    for n = 1, #off do
        check(off[n] < 0.05, what .. ": walker " .. n .. " stands " .. off[n] .. " off its point")
        check(moved[n] < 0.05, what .. ": walker " .. n .. " went " .. moved[n] .. " in the last 2 s")
    end
end

-- A squad leaves a room 10.8 x 9 by its door 1.2 wide for points 1.2 apart along a corridor
-- of the width given outside the door, to one side of it (or, mirrored, to the other), in
-- the order of its file: the first through the door walks farthest. Alone it stands on its
-- points within its walk by hand and 3 s. With another squad coming in from the corridor's
-- other side to points in the room, each squad is through within its walk alone, the
-- other's and the backing, and the door is never unused for long while they go through it.
-- One sent to a point near the door came into the corridor before those sent beyond it,
-- and neither the squad alone nor the two ever stood on their points in either layout: one
-- a step short of its point held the rest in the room, or two of them swapped places in the
-- corridor for good. The squad alone was once bounded by its own time in a corridor 3 wide,
-- where it took longer, 29 to 33 s, than in those it bounded.
local function corridor(width)
    return function()
        box(0, -0.5, 0, 44, 1, 44)
        wall(0.2, "x")
        box(-5.2, 1.5, 4.8, 0.4, 3, 9)
        box(5.2, 1.5, 4.8, 0.4, 3, 9)
        box(0, 1.5, 9.4, 10.8, 3, 0.4)
        box(0, 1.5, -width - 0.2, 40, 3, 0.4)
    end
end
local door = {{0, 0, 0.2}}
local function indoor(_, z0, _, z1) return (z0 - 0.2) * (z1 - 0.2) < 0 end
for _, width in ipairs({1.7, 2}) do
    for _, side in ipairs({1, -1}) do
        local what = "a squad leaving for a corridor " .. width .. " wide, to its " .. (side > 0 and "right" or "left")
        local leave, come = {{}, {}}, {{}, {}}
        for k = 0, 7 do
            leave[1][k + 1] = {(k % 2 - 0.5) * 1.2, 0, 1.5 + math.floor(k / 2) * 1.2}
            leave[2][k + 1] = {side * (2 + (7 - k) * 1.2), 0, -width / 2}
            come[1][k + 1] = {-side * (13.5 + k * 1.2), 0, -width / 2}
            come[2][k + 1] = {-3 + (k % 4) * 2, 0, 5 + math.floor(k / 4) * 2}
        end
        local scene = corridor(width)
        local walk = byhand(leave, door) + 3
        local alone, _, _, off, moved = play(scene, {leave}, 90)
        check(alone[1] <= walk, what .. ": on its points at " .. alone[1] .. " s, its walk by hand and 3 s " .. walk .. " s")
        settled(what, off, moved)
        local coming = compared(what .. ", the other squad", play(scene, {come}, 90)[1], come, door)
        local both, crossings
        both, _, _, off, moved, crossings = play(scene, {leave, come}, 150, indoor)
        local allowed = {alone[1] + coming + Backing, coming + alone[1] + Backing}
        for k, name in ipairs({"leaving", "coming in"}) do
            check(both[k] <= allowed[k], what .. " while another comes in: the squad " .. name .. " stood on its points at " ..
                both[k] .. " s, allowed " .. allowed[k] .. " s")
        end
        local unused = idle(crossings)
        check(unused <= Idle, what .. " while another comes in: nobody went through the door for " .. unused .. " s")
        settled(what .. " while another comes in", off, moved)
    end
end

-- A gate 0.3 thick, a body off the navigation mesh, across the middle of a corridor 12 long
-- of the width given between two rooms, shut by SetPosition before a squad that has come
-- into the corridor, its head at the gate, and opened 15 s later: the squad it held goes on
-- at once, its first walker through the gap within a second, and stands on its points
-- within its walk without the gate, the time the gate stood shut and 5 s, where a file
-- pressed against a gate spreads out again. With a squad on either side, each is through
-- within its walk alone, the other's, the time shut and the backing out of the corridor.
local Shut, Open = 6, 21
local function gated(width, moves)
    local gate, open = nil, false
    local scene = function()
        box(0, -0.5, 0, 60, 1, 60)
        box(0, 1.5, width / 2 + 10, 12, 3, 20)
        box(0, 1.5, -width / 2 - 10, 12, 3, 20)
        gate = Pivot:Create()
        local shape = Shape:Box(0, 0, 0, 0, 0, 0, 0.3, 3, width)
        gate:SetShape(shape)
        shape:Release()
        gate:SetPosition(C, 20, C)
    end
    local each = function(frame)
        if moves and frame == Shut * 60 then gate:SetPosition(C, 1.5, C) end
        if moves and frame == Open * 60 then
            gate:SetPosition(C, 20, C)
            open = true
        end
    end
    local through = function(x0, _, x1) return open and x0 * x1 < 0 end
    return scene, each, through
end
local function pairsof(x, dx)
    local list = {}
    for k = 0, 7 do list[k + 1] = {x + math.floor(k / 2) * dx, 0, (k % 2 - 0.5) * 1.2} end
    return list
end
local east, west = {pairsof(-7, -1.2), pairsof(11.6, -1.2)}, {pairsof(7, 1.2), pairsof(-11.6, 1.2)}
for _, row in ipairs({{1.7, {east}}, {2.5, {east}}, {2.5, {east, west}}}) do
    local width, held = unpack(row)
    local what = (#held == 1 and "a squad" or "two squads") .. " held by a gate in a corridor " .. width .. " wide"
    local free = {}
    for k, squad in ipairs(held) do
        local scene, each = gated(width, false)
        free[k] = compared(what .. ", squad " .. k .. " without the gate", play(scene, {squad}, 90, nil, each)[1], squad, {})
    end
    local scene, each, through = gated(width, true)
    local came, first, _, off, moved = play(scene, held, 150, through, each)
    for k = 1, #held do
        local allowed = free[k] + Open - Shut + 5
        if #held > 1 then allowed = free[k] + free[3 - k] + Open - Shut + 2 * 14 / Speed + 1 end
        check(came[k] <= allowed, what .. ": squad " .. k .. " stood on its points at " .. came[k] .. " s, allowed " ..
            allowed .. " s")
    end
    if #held == 1 then
        check(first[1] and first[1] <= Open + 1, what .. ": its first walker went through at " .. tostring(first[1]) .. " s")
    end
    settled(what, off, moved)
end

-- Three squads of eight at once through a door 1.2 wide at the end of a corridor 10 long of
-- the width given, where two do not pass abreast: one from the room at the corridor's other
-- end, two from the big room beyond the door (mirrored, the scene turned round). They go
-- through one after another, the door never unused for long while they do. Each but the
-- last stands on its points within its walk alone, the passage of the other squads along
-- the corridor and through its door (from the first of a squad going into it to the last
-- leaving it) and the backing; the last, within its walk alone and the backing once the
-- others are through. Squads giving way stood packed in the door's mouth, the head of
-- another pressed into it, whole files standing for tens of seconds, or for good.
-- VELTRANE_SQUADS_EVERY plays only every so many rows (the sanitizer build plays fewer).
local every = tonumber(os.getenv("VELTRANE_SQUADS_EVERY") or "") or 1
local function doorway(width, mirror)
    return function()
        box(0, -0.5, 0, 44, 1, 44)
        box(mirror * -3, 1.5, width / 2 + 10, 10, 3, 20)
        box(mirror * -3, 1.5, -width / 2 - 10, 10, 3, 20)
        wall(mirror * 2.2, "z")
    end
end
local rows = {{2, 1}, {1.7, -1}, {2, -1}, {1.7, 1}}
for n = 1, #rows, every do
    local width, mirror = unpack(rows[n])
    local what = "three squads at a door " .. (mirror > 0 and "" or "mirrored ") .. "after a corridor " .. width .. " wide"
    local function block(x, z, dx)
        local list = {}
        for k = 0, 7 do list[k + 1] = {mirror * (x + math.floor(k / 4) * dx), 0, z + (k % 4) * 1.2} end
        return list
    end
    local squads = {
        {block(-10, -1.8, -1.2), block(12, -1.8, 1.2)},
        {block(6, -4, 1.2), block(-16, -4, -1.2)},
        {block(6, 2, 1.2), block(-16, 2, -1.2)},
    }
    local mouths = {{mirror * -8, 0, 0}, {mirror * 2.2, 0, 0}}
    local ways = {mouths, {mouths[2], mouths[1]}, {mouths[2], mouths[1]}}
    local function through(x0, _, x1)
        return (x0 - mirror * 2.2) * (x1 - mirror * 2.2) < 0 or (x0 + mirror * 8) * (x1 + mirror * 8) < 0
    end
    local scene = doorway(width, mirror)
    local alone, passage = {}, {}
    for k, squad in ipairs(squads) do
        local came, first, last = play(scene, {squad}, 90, through)
        alone[k] = compared(what .. ", squad " .. k, came[1], squad, ways[k])
        passage[k] = last[1] - first[1]
    end
    local came, _, gone, off, moved, crossings = play(scene, squads, 150, through)
    local lastone = 1
    for k = 2, #squads do
        if came[k] > came[lastone] then lastone = k end
    end
    for k = 1, #squads do
        local allowed = alone[k] + Backing
        for j = 1, #squads do
            if j ~= k and k ~= lastone then allowed = allowed + passage[j] end
            if j ~= k and k == lastone then allowed = math.max(allowed, gone[j] + alone[k] + Backing) end
        end
        check(came[k] <= allowed, what .. ": squad " .. k .. " stood on its points at " .. came[k] .. " s, allowed " ..
            allowed .. " s")
    end
    local unused = idle(crossings)
    check(unused <= Idle, what .. ": nobody went through the corridor's mouths for " .. unused .. " s")
    settled(what, off, moved)
end
