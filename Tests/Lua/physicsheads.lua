dofile("testlib.lua")

-- Crates on the heads of characters of 80 kg, as a player sees them, beside the 80 kg crate
-- of the character's size (0.8 x 1.8 x 0.8, or 1.2 high crouched) in its place: what the
-- character bears, alone or stacked, lands on its head at any speed and rests there, goes
-- down with it as it crouches and up as it stands, jumps or climbs, and goes where what
-- carries the character takes it; what it cannot bear squeezes it out; nothing stays inside
-- it. On a box floor and on one of triangles, at 30, 60 and 144 updates a second.
testclock()

local world

local box = boxbody
local floors = characterfloors()
-- Under the sanitizers a share of the rows, on a box floor, at 60 updates a second (see
-- CMakeLists.txt).
local light = os.getenv("VELTRANE_CHARACTER_TABLES") == "light"
local lightfloors = light and {floors[1]} or floors
local rates = light and {60} or Rates
local fewrates = light and {60} or {30, 60}

local function scene(floor)
    if world then world:Release() end
    world = World:Create()
    floor[2]()
end

local function apart(a, b) return math.sqrt((a.x - b.x) ^ 2 + (a.z - b.z) ^ 2) end

-- How far the body's y axis leans from upright, in degrees.
local function lean(entity) return math.deg(math.acos(math.min(1, math.abs(Transform:Vector(0, 1, 0, entity, nil).y)))) end

-- The load's bottom over the head's top, and how far its middle is from the head's
-- axis; the feet of the crate in the character's place are its bottom.
local function onhead(load, size, carrier, top, crate)
    local p, q = carrier:GetPosition(true), load:GetPosition(true)
    local feet = crate and p.y - top / 2 or p.y
    return q.y - size / 2 - (feet + top), apart(p, q)
end

-- What the character does while a 0.8 m crate is dropped onto its head or set there: its
-- feet's height, its input at each frame, its velocity, by which the crate in its place
-- is moved along by PhysicsSetPosition and the crate is dropped where the head will be
-- when it comes down, and whether it rides a 4 x 4 m platform moved along there by
-- SetPosition.
local doings = {
    {"standing", 0},
    {"walking at 1.5 m/s", 0, function(w) w:SetInput(0, 1.5) end, Vec3(0, 0, 1.5)},
    {"crouched", 0, function(w) w:SetInput(0, 0, 0, 0, true) end},
    {"riding a platform at 1 m/s", 0.5, nil, Vec3(1, 0, 0), true},
}

-- Plays a drop at a rate: the crate's mass, how far over the head its bottom starts (0.01:
-- set down), on the character or on the crate in its place. The deepest the load went into
-- the head while over it, how far the character strayed from its way, and where the load
-- ends on the head (see onhead).
local function dropped(rate, floor, doing, mass, drop, crate)
    scene(floor)
    local base, top, speed = doing[2], doing[1] == "crouched" and 1.2 or 1.8, doing[4] or Vec3()
    local platform = doing[5] and box(4, 0.2, 4, 0, 0, base - 0.1, 0)
    local carrier = characterorcrate(crate, 0, base, 0, top)
    local f = 0
    local function way() return speed * (f * rate.seconds) end
    local function act()
        f = f + 1
        if not crate and doing[3] then doing[3](carrier) end
        if crate and not platform and doing[4] then
            local at = way()
            carrier:PhysicsSetPosition(at.x, base + top / 2, at.z, 1)
            carrier:PhysicsSetRotation(0, 0, 0, 1)
        end
        if platform then platform:SetPosition(way().x, base - 0.1, 0) end
        rate.frames(world, 1)
    end
    rate.run(world, 0.2)
    for _ = 1, 20 do act() end
    local start = carrier:GetPosition(true) - way()
    local ahead = speed * math.sqrt(2 * drop / 20)
    local load = box(0.8, 0.8, 0.8, mass, start.x + way().x + ahead.x, base + top + drop + 0.4, start.z + way().z + ahead.z)
    local deepest, strayed = 0, 0
    for _ = 1, 3 / rate.seconds do
        act()
        local below, off = onhead(load, 0.8, carrier, top, crate)
        if off < 0.4 then deepest = math.max(deepest, -below) end
        -- Across its way: at 30 updates a second a frame holds one step or two by turns.
        local moved = carrier:GetPosition(true) - start
        if speed ~= Vec3() then moved = moved - speed * (moved:Dot(speed) / speed:Dot(speed)) end
        strayed = math.max(strayed, math.sqrt(moved.x ^ 2 + moved.z ^ 2))
    end
    return deepest, strayed, onhead(load, 0.8, carrier, top, crate)
end

-- Dropped from up to a metre, or set down, a crate of 40 kg lands on the head and ends
-- there, as on the crate in its place, and no farther off its middle than there and 5 cm;
-- it goes no deeper into the head than 4 cm, where Bullet's split impulse begins, and no
-- deeper than into the crate and 3 cm; the character keeps to its way. A crate it bears
-- lands so whatever its mass (see the loads below). The crate in its place, moved by
-- PhysicsSetPosition once a frame, is played at 60 updates a second, where a frame is a
-- step.
for _, floor in ipairs(lightfloors) do
    for _, doing in ipairs(doings) do
        for _, mass in ipairs({40}) do
            for _, drop in ipairs(light and {0.01, 0.6} or {0.01, 0.3, 1}) do
                local what = string.format("a %g kg crate %s %g m onto the head of a character %s on %s", mass,
                    drop < 0.05 and "set" or "dropped", drop, doing[1], floor[1])
                local crate = atrates(function(rate) return {dropped(rate, floor, doing, mass, drop, true)} end, {60})[60]
                check(math.abs(crate[3]) < 0.02 and crate[4] < 0.4, what .. ": on the crate in its place it ended "
                    .. crate[3] .. " over it, " .. crate[4] .. " off its middle")
                atrates(function(rate)
                    local deepest, strayed, ends, off = dropped(rate, floor, doing, mass, drop)
                    local what = what .. " " .. rate.what
                    check(deepest < 0.045 and deepest < crate[1] + 0.03, what .. ": went " .. deepest
                        .. " into it, the crate " .. crate[1])
                    check(strayed < 0.02, what .. ": the character strayed " .. strayed)
                    check(math.abs(ends) < 0.02 and off < crate[4] + 0.05, what .. ": ended " .. ends .. " over the head, "
                        .. off .. " off its middle, on the crate " .. crate[4])
                end, rates)
            end
        end
    end
end

-- The most a character of 80 kg bears on its head under the world's gravity of 20: forty
-- newtons for each of its kilograms.
local bearable = 80 * 40 / 20

-- Crates set on the head of an idle character, alone or stacked: their masses, bottom
-- first, then for a crate dropped on the stack, its mass and how far over the stack it
-- starts. Just under what it bears and just over it, alone and stacked, a crate landing on
-- a light one, and heavy crates dropped from a metre.
local loads = {
    {{150}}, {{bearable - 4}}, {{bearable + 4}}, {{170}}, {{400}},
    {{39, 39, 39, 39}}, {{41, 41, 41, 41}}, {{78, 78}}, {{82, 82}}, {{31, 31, 31, 31, 31}}, {{33, 33, 33, 33, 33}},
    {{40, 40, 40, 40, 40}}, {{100, 100}}, {{5}, 40, 0.5}, {{}, 150, 1}, {{}, 170, 1},
}

-- A load on an idle character's head, its crates made in every order beside the floor with
-- the character (see inorders), each character 3 m from the next: what it bears rests on its
-- head, the lowest crate's bottom within 2 cm of its top, from a second after it was set there
-- on, as on the crate in its place, and the character stays where it stands; what it cannot
-- bear squeezes it out, no faster than the lowest crate comes down, onto the floor 0.78 m
-- or more from that crate, which ends on the floor, or on a crate of its stack there.
-- Whatever the load, none of it stays in the head: 5 s on, no crate whose middle lies over
-- the head is lower than its top. The crate in its place at 60 updates a second.
local function borne(rate, floor, case, crate)
    if world then world:Release() end
    world = World:Create()
    local masses, carriers = case[1], {}
    local made = inorders(world, floor[2], function(_, n)
        local x = n * 3
        carriers[n] = characterorcrate(crate, x, 0, 0)
        local list = {carriers[n]}
        for k, mass in ipairs(masses) do list[k + 1] = box(0.8, 0.8, 0.8, mass, x, 1.8 + 0.401 + (k - 1) * 0.801, 0) end
        return list
    end, function(entity, x, y, z)
        -- Characters and crates lifted alike, the crates as the head goes.
        entity:SetPosition(x, y + 0.2, z, true)
    end)
    if case[2] then
        rate.run(world, 0.5)
        for n, order in ipairs(Orders) do
            local list = made[order]
            list[#list + 1] = box(0.8, 0.8, 0.8, case[2], n * 3, 1.8 + 0.801 * #masses + case[3] + 0.4, 0)
        end
    end
    local results = {}
    for n, order in ipairs(Orders) do results[order] = {deepest = 0, fastest = 0, comes = 0, last = carriers[n]:GetPosition(true)} end
    for f = 1, 5 / rate.seconds do
        rate.frames(world, 1)
        for n, order in ipairs(Orders) do
            local r, lowest = results[order], made[order][2]
            local below, off = onhead(lowest, 0.8, carriers[n], 1.8, crate)
            local p = carriers[n]:GetPosition(true)
            if f * rate.seconds >= 1 and off < 0.4 then r.deepest = math.max(r.deepest, -below) end
            r.fastest = math.max(r.fastest, apart(p, r.last) / rate.seconds)
            r.comes = math.max(r.comes, -lowest:GetVelocity(true).y)
            r.last = p
        end
    end
    return results, made, carriers
end
for _, floor in ipairs(lightfloors) do
    for _, case in ipairs(light and {loads[2], loads[3], loads[7], loads[14]} or loads) do
        local total = case[2] or 0
        for _, mass in ipairs(case[1]) do total = total + mass end
        local bears = total <= bearable
        local what = string.format("%s kg%s on the head of an idle character on %s", table.concat(case[1], " + "),
            case[2] and string.format(", %g kg dropped %g m onto them,", case[2], case[3]) or "", floor[1])
        local reference = atrates(function(rate) return borne(rate, floor, case, true) end, {60})[60]
        for _, order in ipairs(Orders) do
            check(reference[order].deepest < 0.02, what .. ", " .. order .. ": on the crate in its place it went "
                .. reference[order].deepest .. " into it")
        end
        atrates(function(rate)
            local what = what .. " " .. rate.what
            local results, made, carriers = borne(rate, floor, case)
            for n, order in ipairs(Orders) do
                local r, lowest, w = results[order], made[order][2], carriers[n]
                local at = what .. ", " .. order
                local p = w:GetPosition(true)
                if bears then
                    check(r.deepest < 0.02, at .. ": went " .. r.deepest .. " into the head")
                    check(apart(p, Vec3(n * 3, 0, 0)) < 0.02, at .. ": the character went to " .. p.x .. " " .. p.z)
                else
                    local q = lowest:GetPosition(true)
                    check(apart(p, q) > 0.78 and math.abs(p.y) < 0.01, at .. ": the character ended " .. apart(p, q)
                        .. " from the crate, " .. p.y .. " up")
                    -- A stack's crates come down on one another, and on the floor beside it.
                    check(math.abs(q.y - 0.4) < (#case[1] > 1 and 0.05 or 0.02), at .. ": the lowest crate ended " .. q.y
                        .. " up")
                    check(r.fastest < r.comes * 1.02 + 0.02, at .. ": squeezed out at " .. r.fastest
                        .. ", the crate came at " .. r.comes)
                end
                for k = 2, #made[order] do
                    local below, off = onhead(made[order][k], 0.8, w, 1.8)
                    check(off > 0.4 or below > -0.02, at .. ": crate " .. (k - 1) .. " ended " .. -below
                        .. " inside the head, " .. off .. " off its middle")
                end
            end
        end, fewrates)
    end
end
-- A crate set on the head of a character standing idle, which crouches for 2 s and stands
-- up: it goes down onto the crouched head and stays there, and standing up lifts it no
-- higher than the head, where it rests within a second (an 8 kg crate was thrown 0.59 m
-- over the head and bounced on for good; a crate as wide as the head kept it crouched).
-- Crouched under a slab with a crate set on its head, where the slab leaves the crate no
-- room to go up, the character stays crouched. The crate's mass and size, and how high
-- over the floor the slab's underside is.
local crouches = {{8, 0.5}, {8, 0.8}, {40, 0.5}, {40, 0.8}, {5, 1}, {20, 0.5, 2}, {20, 0.8, 2.2}}
for _, floor in ipairs(lightfloors) do
    for _, case in ipairs(light and {crouches[2], crouches[6]} or crouches) do
        atrates(function(rate)
            scene(floor)
            local mass, size, slab = case[1], case[2], case[3]
            if slab then box(4, 0.2, 4, 0, 0, slab + 0.1, 0) end
            local w = character(0, 0, 0)
            w:SetMass(80)
            local function hold(crouch, seconds)
                for _ = 1, seconds / rate.seconds do
                    w:SetInput(0, 0, 0, 0, crouch)
                    rate.frames(world, 1)
                end
            end
            hold(slab ~= nil, 1 / 3)
            local crate = box(size, size, size, mass, 0, (slab and 1.21 or 1.81) + size / 2, 0)
            local what = string.format("a %g kg crate of %g m on the head of a character crouching %s, on %s %s", mass, size,
                slab and "under a slab " .. slab .. " up" or "and standing up", floor[1], rate.what)
            hold(slab ~= nil, 1)
            hold(true, 2)
            local below, off = onhead(crate, size, w, 1.2)
            check(math.abs(below) < 0.02 and off < 0.01, what .. ": crouched, it lies " .. below .. " over the head")
            local highest = 0
            for f = 1, 2 / rate.seconds do
                w:SetInput(0, 0, 0, 0, false)
                rate.frames(world, 1)
                local top = w:GetCrouched() and 1.2 or 1.8
                below, off = onhead(crate, size, w, top)
                highest = math.max(highest, below)
                if f * rate.seconds > 1 then
                    check(math.abs(below) < 0.02 and off < 0.01 and crate:GetVelocity(true):Length() < 0.01,
                        what .. ": at frame " .. f .. " it lies " .. below .. " over the head, " .. off .. " off its middle")
                end
            end
            check(highest < 0.02, what .. ": thrown " .. highest .. " over the head")
            check(w:GetCrouched() == (slab ~= nil), what .. ": crouched " .. tostring(w:GetCrouched()))
        end, fewrates)
    end
end

-- A crate resting on the head of a character riding a platform of a box or of triangles,
-- 4 x 4 m, moved by SetPosition at 0.5 to 2 m/s for 3 s and then stopped: the crate stays
-- on the head, as on the crate in its place, no farther off its middle than there and 3
-- cm, where it stayed behind and fell at the start. The platform, its speed, the crate's
-- mass; the crate in its place at 60 updates a second.
local platforms = {
    {"a box", function() return box(4, 0.2, 4, 0, 0, 0.4, 0) end},
    {"triangles", function() return meshbox(4, 0.2, 4, 0, 0.4, 0, 1) end},
}
local function ridden(rate, platform, speed, mass, crate)
    scene(floors[1])
    local ride = platform[2]()
    local carrier = characterorcrate(crate, 0, 0.5, 0)
    rate.run(world, 1 / 3)
    local load = box(0.8, 0.8, 0.8, mass, 0, 2.71, 0)
    rate.run(world, 0.5)
    local x, farthest, lowest = 0, 0, 0
    for f = 1, 4 / rate.seconds do
        if f * rate.seconds <= 3 then x = x + speed * rate.seconds end
        ride:SetPosition(x, 0.4, 0)
        rate.frames(world, 1)
        local below, off = onhead(load, 0.8, carrier, 1.8, crate)
        farthest, lowest = math.max(farthest, off), math.min(lowest, below)
    end
    return farthest, lowest, carrier:GetPosition(true).x - x
end
for _, platform in ipairs(platforms) do
    for _, speed in ipairs(light and {2} or {0.5, 1, 2}) do
        for _, mass in ipairs(light and {5} or {5, 40}) do
            local crate = atrates(function(rate) return ridden(rate, platform, speed, mass, true) end, {60})[60]
            atrates(function(rate)
                local farthest, lowest, behind = ridden(rate, platform, speed, mass)
                local what = string.format("a %g kg crate on the head of a character riding a platform of %s at %g m/s %s",
                    mass, platform[1], speed, rate.what)
                -- The platform's first frame puts it where it goes, as a move made once, and
                -- the character stays behind by that frame's move.
                check(math.abs(behind) < 0.02 + speed * rate.seconds, what .. ": the character ended " .. behind
                    .. " off its place")
                check(farthest < crate + 0.03, what .. ": went " .. farthest .. " off its middle, on the crate " .. crate)
                check(lowest > -0.02, what .. ": went " .. -lowest .. " into the head")
            end, rates)
        end
    end
end

-- A crate heavier than a character holds up, set on its head 0.1 m off its middle,
-- standing or crouched, squeezes it out from under it no faster than the crate comes
-- down, onto the floor beside it, and the crate lands on the floor.
for _, mass in ipairs({200, 400}) do
    for _, crouched in ipairs({false, true}) do
        atrates(function(rate)
            scene(floors[1])
            local w = character(0.1, 0, 0)
            w:SetMass(80)
            local top = crouched and 1.2 or 1.8
            for _ = 1, 1 / 3 / rate.seconds do
                w:SetInput(0, 0, 0, 0, crouched)
                rate.frames(world, 1)
            end
            local crate = box(0.8, 0.8, 0.8, mass, 0, top + 0.41, 0)
            local last, fastest, comes = w:GetPosition(true), 0, 0
            for _ = 1, 2 / rate.seconds do
                w:SetInput(0, 0, 0, 0, crouched)
                rate.frames(world, 1)
                local p = w:GetPosition(true)
                fastest = math.max(fastest, apart(p, last) / rate.seconds)
                comes = math.max(comes, -crate:GetVelocity(true).y)
                last = p
            end
            local what = string.format("a %g kg crate set on the head of a character %s %s", mass,
                crouched and "crouched" or "standing", rate.what)
            check(apart(last, crate:GetPosition(true)) > 0.78 and math.abs(last.y) < 0.01, what .. ": the character ended "
                .. apart(last, crate:GetPosition(true)) .. " from it, " .. last.y .. " up")
            check(math.abs(crate:GetPosition(true).y - 0.4) < 0.02, what .. ": the crate ended " .. crate:GetPosition(true).y
                .. " up")
            check(fastest < comes * 1.02 + 0.02, what .. ": squeezed out at " .. fastest .. ", the crate came at " .. comes)
        end, fewrates)
    end
end

-- A crate of 40 or 150 kg on the head of a character that jumps 6 up, given for one frame,
-- rises with the head and comes down with it, and one carried up stairs of boxes or of
-- triangles, risers 0.1 to 0.5 m and treads 0.4 m, at 1.2 m/s rises at each step with the
-- head: at every frame its bottom lies within 2 cm of the head's top, where a jump threw it
-- up to 0.93 m over the head, 2.09 m at 30 updates a second, and a step left it a riser
-- deep in the head for some frames. What the character does, the crate's mass.
local climbs = {
    {"jumping", function(w, f) w:SetInput(0, 0, 0, f == 1 and 6 or 0) end, 1.5},
}
for _, riser in ipairs({0.1, 0.25, 0.3, 0.5}) do
    for _, kind in ipairs({"boxes", "triangles"}) do
        climbs[#climbs + 1] = {string.format("walking up stairs of %s, risers %g m", kind, riser), function(w)
            w:SetInput(0, 1.2)
        end, 5, function()
            for i = 1, 6 do
                local from = 1 + (i - 1) * 0.4
                local long = 6 - (i - 1) * 0.4
                if kind == "boxes" then
                    box(3, riser, long, 0, 0, riser * (i - 0.5), from + long / 2)
                else
                    meshbox(3, riser, long, 0, riser * (i - 0.5), from + long / 2, 1)
                end
            end
        end}
    end
end
for _, case in ipairs(light and {climbs[1], climbs[7]} or climbs) do
    for _, mass in ipairs(light and {150} or {40, 150}) do
        atrates(function(rate)
            scene(floors[1])
            if case[4] then case[4]() end
            local w = character(0, 0, -1)
            w:SetMass(80)
            rate.run(world, 1 / 3)
            local crate = box(0.8, 0.8, 0.8, mass, 0, 2.201, -1)
            rate.run(world, 1)
            local what = string.format("a %g kg crate on the head of a character %s %s", mass, case[1], rate.what)
            local start, highest, deepest, rose = w:GetPosition(true), 0, 0, 0
            for f = 1, case[3] / rate.seconds do
                case[2](w, f)
                rate.frames(world, 1)
                rose = math.max(rose, w:GetPosition(true).y - start.y)
                local below, off = onhead(crate, 0.8, w, 1.8)
                check(off < 0.4, what .. ": at frame " .. f .. " it lay " .. off .. " off the head's middle")
                highest, deepest = math.max(highest, below), math.max(deepest, -below)
            end
            check(highest < 0.02 and deepest < 0.02, what .. ": it went " .. highest .. " over the head and " .. deepest
                .. " into it")
            check(w:GetPosition(true).y > start.y + (case[4] and 0.59 or -0.01), what .. ": the character ended "
                .. w:GetPosition(true).y .. " up")
            -- A jump the load held down would leave it on the head by standing still.
            check(case[4] or rose > 0.5, what .. ": the character rose " .. rose)
        end, rates)
    end
end

-- What lies on a character's head, turning or tilted, comes to rest there as on the top of
-- the crate in its place: crates of 0.5 m landing on an idle head from 0.5 or 1 m while
-- turning at 2 or 6 rad/s stop turning within a quarter of a second of landing, where they
-- turned on for good, as on the crate; a crate of 0.8 m set on the head tilted 30 degrees
-- lies on its face within 3 s, where it stayed tilted, as on the crate; and a crate of 150
-- kg rests on its face after the character walks and stops, walks up a 20 degree ramp and
-- stops, rides a platform that goes, turns back and stops, and rides a turntable, where it
-- rested tilted 13 to 60 degrees. The crate's mass, how it comes onto the head, what the
-- character does then.
local turned = {
    {5, 0.5, 2}, {40, 0.5, 6}, {5, 1, 6}, {40, 1, 2},
}
for _, case in ipairs(light and {turned[2]} or turned) do
    local mass, drop, spin = case[1], case[2], case[3]
    atrates(function(rate)
        local stopped = {}
        for _, crate in ipairs({true, false}) do
            scene(floors[1])
            local carrier = characterorcrate(crate, 0, 0, 0)
            rate.run(world, 1 / 3)
            local load = box(0.5, 0.5, 0.5, mass, 0, 1.8 + 0.25 + drop, 0)
            load:AddTorque(0, math.deg(spin * 60 * mass * 0.25 / 6), 0)
            local landed, turning = nil, 0
            for f = 1, 2 / rate.seconds do
                rate.frames(world, 1)
                local below = onhead(load, 0.5, carrier, 1.8, crate)
                if not landed and below < 0.01 then landed = f end
                if landed and (f - landed) * rate.seconds >= 0.25 then
                    turning = math.max(turning, math.abs(load:GetOmega(true).y))
                end
            end
            local below, off = onhead(load, 0.5, carrier, 1.8, crate)
            stopped[crate and "crate" or "head"] = {landed ~= nil and math.abs(below) < 0.02 and off < 0.05, turning}
        end
        local what = string.format("a %g kg crate dropped %g m turning at %g rad/s onto an idle head %s", mass, drop, spin,
            rate.what)
        check(stopped.crate[1] and stopped.crate[2] < 0.05, what .. ": on the crate in its place it turned at "
            .. stopped.crate[2])
        check(stopped.head[1], what .. ": it did not land and stay on the head")
        check(stopped.head[2] < 0.05, what .. ": a quarter of a second after landing it turned at " .. stopped.head[2])
    end, rates)
end

local afterwards = {
    {"set on the head tilted 30 degrees", 40, function() end, true},
    {"set on the head tilted 30 degrees", 150, function() end, true},
    {"walking at 1.5 m/s for 2 s and stopping", 150, function(w, t) w:SetInput(0, t < 2 and 1.5 or 0) end},
    {"walking up a 20 degree ramp at 1 m/s for 2 s and stopping", 150, function(w, t) w:SetInput(90, t < 2 and 1 or 0) end,
        false, function()
            local ramp = box(8, 0.2, 4, 0, 0, 0.9, 0)
            ramp:SetRotation(0, 0, 20)
            return 0, 1.2
        end},
    {"riding a platform at 3 m/s that turns back and stops", 150, function(_, t, platform, x)
        x = x + (t < 2 and 3 or (t < 3 and -3 or 0)) / 60
        platform:SetPosition(x, 0.4, 0)
        return x
    end, false, function() return box(4, 0.2, 4, 0, 0, 0.4, 0), 0.5 end},
    {"riding a turntable at 60 degrees a second", 150, function(_, t, platform)
        platform:SetRotation(0, t * 60, 0)
    end, false, function() return box(4, 0.2, 4, 0, 0, 0.4, 0), 0.5 end},
}
for _, case in ipairs(light and {afterwards[2], afterwards[5]} or afterwards) do
    atrates(function(rate)
        local what = string.format("a %g kg crate on the head of a character %s %s", case[2], case[1], rate.what)
        for _, crate in ipairs(case[4] and {true, false} or {false}) do
            scene(floors[1])
            local platform, base = nil, 0
            if case[5] then platform, base = case[5]() end
            if type(platform) ~= "userdata" then platform = nil end
            local w = characterorcrate(crate, 0, base, 0)
            rate.run(world, 1)
            local p = w:GetPosition(true)
            local top = crate and p.y + 0.9 or p.y + 1.8
            local load = box(0.8, 0.8, 0.8, case[2], p.x, top + (case[4] and 0.56 or 0.41), p.z)
            if case[4] then load:SetRotation(0, 0, 30) else rate.run(world, 1) end
            local x = 0
            for f = 1, 6 / rate.seconds do
                -- The character's doings go by the physics steps a frame holds.
                for _ = 1, rate.ups < 60 and 2 or 1 do x = case[3](w, f * rate.seconds, platform, x) or x end
                rate.frames(world, 1)
            end
            local below, off = onhead(load, 0.8, w, 1.8, crate)
            local on = crate and " on the crate in its place" or ""
            check(lean(load) < 2, what .. on .. ": it rests tilted " .. lean(load) .. " degrees")
            check(math.abs(below) < 0.02 and off < 0.4, what .. on .. ": it ended " .. below .. " over the top, " .. off
                .. " off its middle")
        end
    end, fewrates)
end

-- What lies on two heads goes with both, and a character on another's head stands there as
-- on the crate in its place. A plank of 3 m and 30 kg across the heads of two characters
-- 2 m apart, which walk on together at 1.5 m/s for 2 s and stop, goes along on their heads,
-- its middle no farther behind them than 0.4 m, where it stayed behind and fell. A character
-- put 1 cm over another's head, its axis 0 to 0.7 m off the other's, the lower one
-- standing or walking at 1.5 m/s for 2 s: it stands on the head, or, heavier than the lower
-- one bears, goes down beside it as that one is squeezed out from under it, and the two
-- end on the floor out of each other, where one slid off a head through the other and they
-- stood 0.39 m inside each other. Never does one stand inside the other.
for _, floor in ipairs(lightfloors) do
    atrates(function(rate)
        scene(floor)
        local pair = {character(-1, 0, 0), character(1, 0, 0)}
        for _, w in ipairs(pair) do w:SetMass(80) end
        rate.run(world, 1 / 3)
        local plank = box(3, 0.1, 0.4, 30, 0, 1.855, 0)
        rate.run(world, 1)
        for f = 1, 3 / rate.seconds do
            for _, w in ipairs(pair) do w:SetInput(0, f * rate.seconds < 2 and 1.5 or 0) end
            rate.frames(world, 1)
        end
        local p, q = pair[1]:GetPosition(true), plank:GetPosition(true)
        local what = "a plank across the heads of two characters walking on " .. floor[1] .. " " .. rate.what
        check(p.z > 2.8, what .. ": they walked " .. p.z)
        check(math.abs(q.y - 1.85) < 0.02 and math.abs(q.z - p.z) < 0.4, what .. ": it ended " .. q.y .. " up, "
            .. q.z - p.z .. " from them")
    end, rates)
end
for _, floor in ipairs(lightfloors) do
    for _, mass in ipairs(light and {80, bearable + 4} or {80, bearable - 4, bearable + 4}) do
        for _, off in ipairs(light and {0.3} or {0, 0.3, 0.7}) do
            for _, walks in ipairs({false, true}) do
                atrates(function(rate)
                    scene(floor)
                    local lower = character(0, 0, 0)
                    lower:SetMass(80)
                    rate.run(world, 1 / 3)
                    local upper = character(off, 1.81, 0)
                    upper:SetMass(mass)
                    local what = string.format("a %g kg character put on the head of one of 80 kg, %g m off its middle, "
                        .. "the lower one %s, on %s %s", mass, off, walks and "walking" or "standing", floor[1], rate.what)
                    for f = 1, 3 / rate.seconds do
                        if walks then lower:SetInput(0, f * rate.seconds < 2 and 1.5 or 0) end
                        rate.frames(world, 1)
                    end
                    local p, q = lower:GetPosition(true), upper:GetPosition(true)
                    if mass <= bearable then
                        check(math.abs(q.y - p.y - 1.8) < 0.02 and apart(p, q) < off + 0.4, what .. ": it ended "
                            .. q.y - p.y .. " over the lower one's feet, " .. apart(p, q) .. " off its middle")
                    else
                        check(apart(p, q) > 0.79 and math.abs(p.y) < 0.02 and math.abs(q.y) < 0.02, what
                            .. ": they ended " .. apart(p, q) .. " apart, feet at " .. p.y .. " and " .. q.y)
                    end
                    check(not walks or p.z > 2.8, what .. ": the lower one walked " .. p.z)
                end, fewrates)
            end
        end
    end
end

-- A slab 3 m across and 0.3 thick whose underside is 5 cm over the head of a standing
-- character, snapped down by SetPosition in one frame and left there, its underside now in
-- the head: the character leaves from under it across the floor, on the floor and never
-- crouched, out of it within 3 s, where its head stayed 0.15 m inside it for good. How far
-- the slab is snapped: as far as a static body glides in a step and farther, where it is put
-- there at once.
for _, floor in ipairs(lightfloors) do
    for _, snap in ipairs(light and {0.2, 0.5} or {0.1, 0.2, 0.3, 0.36, 0.5}) do
        atrates(function(rate)
            scene(floor)
            local w = character(0, 0, 0)
            w:SetMass(80)
            local slab = box(3, 0.3, 3, 0, 0, 2, 0)
            rate.run(world, 1)
            slab:SetPosition(0, 2 - snap, 0)
            local what = string.format("a slab snapped %g m down onto the head of a character on %s %s", snap, floor[1],
                rate.what)
            for f = 1, 3 / rate.seconds do
                rate.frames(world, 1)
                local p = w:GetPosition(true)
                check(math.abs(p.y) < 0.01 and not w:GetCrouched(), what .. ": at frame " .. f .. " its feet were at "
                    .. p.y .. ", crouched " .. tostring(w:GetCrouched()))
            end
            local p = w:GetPosition(true)
            check(math.max(math.abs(p.x), math.abs(p.z)) > 1.89, what .. ": it ended at " .. p.x .. " " .. p.z)
        end, rates)
    end
end

world:Release()
world = nil
