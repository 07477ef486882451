dofile("testlib.lua")

-- Static bodies a game moves by SetPosition and SetRotation, as a player sees them at 30, 60
-- and 144 updates a second. A move made once (a door snapped shut, a lift plate snapped up,
-- a panel turned in one frame) puts the body where it goes, and what it is put into leaves
-- it by the face that came at it, just out, never thrown; a body moved at every frame (a
-- wall, a platform, a lift) moves at that speed and pushes and carries what it meets at any
-- speed a game drives it; what falls after a lift lowered from under it falls as it would
-- with nothing under it. VELTRANE_MOVERS_EVERY plays only every so many rows of each table
-- (the sanitizer build plays fewer).
testclock()
local plays = rowsplayed("VELTRANE_MOVERS_EVERY")

-- What is moved: a box or a closed mesh of triangles, this thick.
local kinds = {{"a box 0.2 m thick", false, 0.2}, {"a box 1 m thick", false, 1}, {"triangles 0.2 m thick", true, 0.2},
               {"triangles 1 m thick", true, 1}}

-- The things met, for a measure of how far apart they are: a box of half sizes, a ball of a
-- radius, a character's cylinder standing at its feet.
local function box(entity, w, h, d) return {entity = entity, half = Vec3(w / 2, h / 2, d / 2)} end
local function ball(entity, radius) return {entity = entity, radius = radius} end
local function walker(entity) return {entity = entity, radius = 0.4, height = 1.8} end

local function axes(entity)
    return {Transform:Vector(1, 0, 0, entity, nil), Transform:Vector(0, 1, 0, entity, nil), Transform:Vector(0, 0, 1, entity, nil)}
end

local function middle(thing)
    local p = thing.entity:GetPosition(true)
    return thing.height and p + Vec3(0, thing.height / 2, 0) or p
end

-- How far the thing reaches from its middle along the unit direction.
local function extent(thing, n)
    if thing.half then
        local a = axes(thing.entity)
        return thing.half.x * math.abs(a[1]:Dot(n)) + thing.half.y * math.abs(a[2]:Dot(n)) + thing.half.z * math.abs(a[3]:Dot(n))
    elseif thing.height then
        return thing.radius * math.sqrt(math.max(0, 1 - n.y * n.y)) + thing.height / 2 * math.abs(n.y)
    end
    return thing.radius
end

-- How far apart two things are along the way that parts them most, of the faces of boxes,
-- the vertical and the line between their middles; less than 0 how deep one is in the other.
local function gap(a, b)
    local d = middle(b) - middle(a)
    local ways = {Vec3(0, 1, 0)}
    for _, thing in ipairs({a, b}) do
        if thing.half then for _, n in ipairs(axes(thing.entity)) do ways[#ways + 1] = n end end
    end
    local flat = Vec3(d.x, 0, d.z)
    if flat:Length() > 1e-6 then ways[#ways + 1] = flat:Normalize() end
    if d:Length() > 1e-6 then ways[#ways + 1] = d:Normalize() end
    local most = -math.huge
    for _, n in ipairs(ways) do most = math.max(most, math.abs(d:Dot(n)) - extent(a, n) - extent(b, n)) end
    return most
end

-- A static body of the kind, w x h x d, its middle at the point, gripping what it carries.
local function mover(kind, w, h, d, x, y, z)
    local entity = kind[2] and meshbox(w, h, d, x, y, z, 1, false) or boxbody(w, h, d, 0, x, y, z)
    entity:SetFriction(1, 1)
    return box(entity, w, h, d)
end

-- The fastest a thing put out of what was put into it goes: Bullet pushes it out of what it
-- is deep in by place alone, and of the last few centimetres by speed. A door snapped 0.32 m
-- into a crate threw it at 19 m/s, one of 0.34 m nudged it at 0.5.
local Nudge = 1

-- Runs the world for the game time given: the fastest each thing went meanwhile.
local function fastest(world, rate, seconds, things)
    local most = {}
    for i = 1, #things do most[i] = 0 end
    for _ = 1, math.floor(seconds / rate.seconds + 0.5) do
        rate.frames(world, 1)
        for i, thing in ipairs(things) do most[i] = math.max(most[i], thing.entity:GetVelocity():Length()) end
    end
    return most
end

-- Snapped once by `d` towards what lies beside it or on it: a door 16 m long 5 cm beside, or
-- a lift plate flush with the floor under, six crates of 1 m and 10 kg made in every order, a
-- ball of 1 m and 10 kg and a character of 80 kg. Each ends out of the mover: the crates and
-- the ball on the side they were on, a crate just out of it, as far as the mover went into
-- it, none faster than a nudge. A character put into it leaves it as it leaves what it is put
-- into. Snaps across the speeds that parted a glide from a put at 60 and at 30 updates a
-- second (0.32 and 0.34 m, 0.64 and 0.68 m) and past the middles of what is met.
local snaps = {0.05, 0.1, 0.2, 0.32, 0.34, 0.5, 0.64, 0.68, 1}
for _, under in ipairs({false, true}) do
    for _, kind in ipairs(kinds) do
        for _, d in ipairs(snaps) do
            if plays() then
                local where = string.format("%s snapped %g m %s them", kind[1], d, under and "up under" or "towards")
                local results = atrates(function(rate)
                    local world = World:Create()
                    local t = kind[3]
                    local door
                    local crates = inorders(world, function()
                        if under then
                            -- The floor around the plate, whose top is flush with it.
                            boxbody(40, 1, 12, 0, 0, -0.5, -14)
                            boxbody(40, 1, 12, 0, 0, -0.5, 14)
                            boxbody(18, 1, 16, 0, -11, -0.5, 0)
                            boxbody(18, 1, 16, 0, 11, -0.5, 0)
                            boxbody(4, 1, 16, 0, 0, -t - 0.5, 0)
                            door = mover(kind, 4, t, 16, 0, -t / 2, 0)
                        else
                            boxbody(40, 1, 40, 0, 0, -0.5, 0)
                            door = mover(kind, t, 2, 16, -0.05 - t / 2, 1, 0)
                        end
                    end, function(_, n) return {boxbody(1, 1, 1, 10, 0.5, 0.5, n * 2 - 8)} end,
                    function(entity, x, y, z) entity:SetPosition(x, y, z) end)
                    local things = {}
                    for i, order in ipairs(Orders) do things[i] = box(crates[order][1], 1, 1, 1) end
                    things[#things + 1] = ball(physicsbody(Shape:Sphere(0, 0, 0, 0, 0, 0, 1, 1, 1), 10, 0.5, 0.5, 5), 0.5)
                    local feet = character(0.4, 0, 7)
                    feet:SetMass(80)
                    things[#things + 1] = walker(feet)
                    rate.run(world, 1)
                    local from = {}
                    for i, thing in ipairs(things) do from[i] = thing.entity:GetPosition(true) end
                    local p = door.entity:GetPosition(true)
                    door.entity:SetPosition(p.x + (under and 0 or d), p.y + (under and d or 0), p.z)
                    local went = fastest(world, rate, 1.5, things)
                    for i, thing in ipairs(things) do
                        local who = i <= #Orders and "a crate, " .. Orders[i] or i == #Orders + 1 and "a ball" or "a character"
                        local what = string.format("%s %s, %s", who, where, rate.what)
                        -- A mesh has no inside: a character a thick one is put wholly around
                        -- meets none of its faces, and stays in it.
                        local engulfed = thing.height and kind[2] and d - 0.05 > 0.8 and d - 0.05 < t
                        local moved = thing.entity:GetPosition(true) - from[i]
                        local apart = gap(door, thing)
                        check(went[i] < Nudge, what .. ": went at " .. went[i] .. " m/s")
                        check(apart > -0.02 or engulfed, what .. ": ends " .. -apart .. " inside it")
                        local along = under and moved.y or moved.x
                        local off = math.abs(under and moved.x or moved.y) + math.abs(moved.z)
                        local into = math.max(0, under and d or d - 0.05)
                        if i <= #Orders then
                            check(math.abs(along - into) < 0.03 and off < 0.03,
                                  what .. ": put " .. along .. " out of it and " .. off .. " aside, where it went " .. into .. " into it")
                        elseif i == #Orders + 1 then
                            check(along > into - 0.03, what .. ": ends " .. along .. " on, put " .. into .. " out")
                        end
                    end
                    world:Release()
                end)
            end
        end
    end
end

-- Turned once about its middle by an angle, a panel 6 m long and 2 m high beside a crate of
-- 1 m and 10 kg, a ball of 1 m and 10 kg and a character of 80 kg, which its sweep meets on
-- either side: each ends out of the panel, where it was or touching it, no faster than a
-- nudge. A panel turned 90 degrees in a frame threw a crate at 63-70 m/s and a ball at 27.
for _, kind in ipairs(kinds) do
    for _, angle in ipairs({5, 20, 45, 90, 135, 180}) do
        if plays() then
            atrates(function(rate)
                local world = World:Create()
                local t = kind[3]
                boxbody(40, 1, 40, 0, 0, -0.5, 0)
                local panel = mover(kind, t, 2, 6, 0, 1.05, 0)
                local things = {box(boxbody(1, 1, 1, 10, t / 2 + 0.55, 0.5, 1.2), 1, 1, 1),
                                ball(physicsbody(Shape:Sphere(0, 0, 0, 0, 0, 0, 1, 1, 1), 10, -t / 2 - 0.55, 0.5, -1.2), 0.5)}
                local feet = character(t / 2 + 0.45, 0, 2.5)
                feet:SetMass(80)
                things[3] = walker(feet)
                rate.run(world, 1)
                local from = {}
                for i, thing in ipairs(things) do from[i] = thing.entity:GetPosition(true) end
                panel.entity:SetRotation(0, angle, 0)
                local went = fastest(world, rate, 1.5, things)
                for i, thing in ipairs(things) do
                    local what = string.format("%s beside %s turned %g degrees, %s", ({"a crate", "a ball", "a character"})[i],
                                               kind[1], angle, rate.what)
                    local apart = gap(panel, thing)
                    local moved = thing.entity:GetPosition(true):DistanceToPoint(from[i])
                    check(went[i] < Nudge, what .. ": went at " .. went[i] .. " m/s")
                    check(apart > -0.02, what .. ": ends " .. -apart .. " inside it")
                    if i == 1 then check(moved < 0.01 or apart < 0.05, what .. ": put " .. moved .. " away, ends " .. apart .. " off it") end
                end
                world:Release()
            end)
        end
    end
end

-- Driven at every frame at a speed, a wall 4 m high and 10 m long starts 3 m before a crate of
-- 80 kg, a heap of 18 crates of 10 kg (0.8 m, three by three, two high) and a standing
-- character of 80 kg, goes on 2 m past them and brakes at 12 m/s2, which friction of 1 holds
-- what it pushes to. Everything ends ahead of the wall and out of it, and the crate and the
-- character against it. Past 20 m/s the wall went through the crate and the heap, and at 30
-- updates a second through 6 of the heap at 20 m/s and the character at 18.
for _, kind in ipairs(kinds) do
    for _, speed in ipairs({1, 10, 18, 20, 22, 30, 40}) do
        if plays() then
            atrates(function(rate)
                local world = World:Create()
                local t = kind[3]
                boxbody(200, 1, 40, 0, 90, -0.5, 0):SetFriction(1, 1)
                local wall = mover(kind, t, 4, 10, -t / 2, 2.05, 0)
                local function crate(mass, x, y, z)
                    local entity = boxbody(0.8, 0.8, 0.8, mass, x, y, z)
                    entity:SetFriction(1, 1)
                    return box(entity, 0.8, 0.8, 0.8)
                end
                local things = {crate(80, 3.4, 0.4, -3.5)}
                for i = 0, 17 do
                    things[#things + 1] = crate(10, 3.4 + i % 3 * 0.81, 0.4 + math.floor(i / 9) * 0.8, (math.floor(i / 3) % 3 - 1) * 0.81)
                end
                local feet = character(3.4, 0, 3.5)
                feet:SetMass(80)
                things[#things + 1] = walker(feet)
                rate.run(world, 0.5)
                local x, v = 0, speed
                while v > 0 do
                    if x >= 7 then v = math.max(0, v - 12 * rate.seconds) end
                    x = x + v * rate.seconds
                    wall.entity:SetPosition(x - t / 2, 2.05, 0)
                    rate.frames(world, 1)
                end
                rate.run(world, 0.5)
                for i, thing in ipairs(things) do
                    local who = i == 1 and "a crate" or i == #things and "a character" or "crate " .. i - 1 .. " of a heap"
                    local what = string.format("%s before %s driven at %g m/s, %s", who, kind[1], speed, rate.what)
                    local apart = gap(wall, thing)
                    -- The crates of the heap, pressed together against the braking wall, press
                    -- a corner a few centimetres into it.
                    local into = (i == 1 or i == #things) and 0.02 or 0.05
                    check(middle(thing).x > x and apart > -into, what .. ": ends at " .. middle(thing).x .. ", " .. -apart ..
                          " into the wall at " .. x)
                    if i == 1 or i == #things then check(apart < 0.05, what .. ": ends " .. apart .. " off the wall") end
                end
                world:Release()
            end)
        end
    end
end

-- A platform 8 x 6 m slid along x and a lift 4 x 4 m raised, each speeding up to a speed and
-- down again at 8 m/s2, which friction of 1 and gravity hold, and after half a second back
-- again: on the platform a character of 80 kg and crates of 80 kg (0.8 x 0.8 x 0.8) made in
-- every order beside it, on the lift a crate of 80 kg (0.8 x 1.8 x 0.8), a plank of 5 kg (2 x
-- 0.05 x 0.4) and a character of 80 kg. Each ends where it started; where each frame is a
-- step, the lift's loads never go a centimetre off it (a load is drawn where the step before
-- last left it, the lift where that step took it). At thirty updates a second a frame's move
-- was made in the steps that frame owed, the platform going twice its speed through a frame of
-- one: what rode on it slid 1.4 m at 20 m/s, and a character on it slid off at 40; a character
-- on a lift raised past 31 m/s fell through it, and one lowered past 6 m/s was left in the air.
local function course(top, seconds)
    local places, x, v, f = {}, 0, 0, 0
    local cruise = top / 8 + 0.5
    repeat
        f = f + 1
        v = f * seconds <= cruise and math.min(top, v + 8 * seconds) or math.max(0, v - 8 * seconds)
        x = x + v * seconds
        places[f] = x
    until v == 0 and f > 1
    return places
end
for _, kind in ipairs(kinds) do
    for _, speed in ipairs({1, 10, 20, 40}) do
        if plays() then
            local t = kind[3]
            atrates(function(rate)
                local world = World:Create()
                local platform, lift
                local crates = inorders(world, function()
                    platform = mover(kind, 8, t, 6, 0, 1 - t / 2, 0)
                    lift = mover(kind, 4, t, 4, 20, -t / 2, 0)
                end, function(_, n)
                    local crate = boxbody(0.8, 0.8, 0.8, 80, 2.5 - (n - 1) % 2 * 1.2, 1.41, math.floor((n - 1) / 2) * 1.9 - 1.9)
                    crate:SetFriction(1, 1)
                    return {crate}
                end)
                local walker = character(-1.5, 1, 0)
                walker:SetMass(80)
                local riders = {walker}
                for n, order in ipairs(Orders) do riders[n + 1] = crates[order][1] end
                local loads = {boxbody(0.8, 1.8, 0.8, 80, 20, 0.9, 0), boxbody(2, 0.05, 0.4, 5, 20, 0.025, 1), character(21.2, 0, -1.2)}
                loads[3]:SetMass(80)
                rate.run(world, 0.5)
                local from, on = {}, {}
                for n, rider in ipairs(riders) do from[n] = rider:GetPosition(true) end
                for n, load in ipairs(loads) do on[n] = load:GetPosition(true) end
                local places = course(speed, rate.seconds)
                local far = places[#places]
                -- Out, a pause, and back: where the platform and the lift are at each frame.
                local way = {}
                for _, d in ipairs(places) do way[#way + 1] = d end
                for _ = 1, math.floor(0.5 / rate.seconds) do way[#way + 1] = far end
                for _, d in ipairs(places) do way[#way + 1] = far - d end
                local off = {0, 0, 0}
                for f, d in ipairs(way) do
                    platform.entity:SetPosition(d, 1 - t / 2, 0)
                    lift.entity:SetPosition(20, d - t / 2, 0)
                    rate.frames(world, 1)
                    if rate.ups >= 60 then
                        for n, load in ipairs(loads) do
                            off[n] = math.max(off[n], math.abs((way[f - 2] or 0) - (load:GetPosition(true).y - on[n].y)))
                        end
                    end
                end
                rate.run(world, 0.5)
                local what = string.format("%s moved %.4g m at %g m/s and back, %s", kind[1], far, speed, rate.what)
                -- Each start's first frame puts the platform where it goes, as a move made
                -- once, and the next one's starts it sliding under them.
                local slip = 0.02 + 4 * places[1]
                for n, rider in ipairs(riders) do
                    local p = rider:GetPosition(true)
                    local who = n == 1 and "a character" or "a crate, " .. Orders[n - 1]
                    check(math.abs(p.x - from[n].x) < slip and math.abs(p.y - from[n].y) < 0.01 and math.abs(p.z - from[n].z) < slip,
                          string.format("%s on a platform of %s: ends %.4f %.4f %.4f off where it started", who, what,
                                        p.x - from[n].x, p.y - from[n].y, p.z - from[n].z))
                end
                for n, load in ipairs(loads) do
                    local p = load:GetPosition(true)
                    local who = ({"a crate", "a plank", "a character"})[n]
                    check(off[n] < 0.01, string.format("%s on a lift of %s: went %.4g off it", who, what, off[n]))
                    check(math.abs(p.y - on[n].y) < 0.01 and math.abs(p.x - on[n].x) < 0.03 and math.abs(p.z - on[n].z) < 0.03,
                          string.format("%s on a lift of %s: ends %.4f %.4f %.4f off where it started", who, what,
                                        p.x - on[n].x, p.y - on[n].y, p.z - on[n].z))
                end
                world:Release()
            end)
        end
    end
end

-- A lift plate of 3 x 3 m lowered at a speed by a depth and stopped there, from under a
-- crate of 0.5 m and 10 kg and one of 0.8 m and 40 kg: it goes down faster than they fall,
-- and stops before they reach it or they land on it while it goes on down. Each stands where
-- a crate of its own let go in the air at the same moment, with nothing under it, stands, or
-- on the lift, whichever is higher, within a centimetre and a half, and ends on the lift.
-- Falling after a lift lowered at 5 m/s, a crate was stopped dead from 10 m/s 0.04-0.13 m
-- over it, and fell again from rest. Under the stepped clocks of a game run faster than real
-- time too.
for _, kind in ipairs({kinds[1], kinds[3]}) do
    for _, speed in ipairs({3, 4, 5, 6, 8}) do
        for _, depth in ipairs({0.5, 0.09 * speed * speed, 0.15 * speed * speed}) do
            if plays() then
                atrates(function(rate)
                    local world = World:Create()
                    local t = kind[3]
                    local lift = mover(kind, 3, t, 3, 0, -t / 2, 0)
                    local sizes = {{0.5, 10, -0.6}, {0.8, 40, 0.6}}
                    local falling = {}
                    for i, size in ipairs(sizes) do falling[i] = boxbody(size[1], size[1], size[1], size[2], 0, size[1] / 2, size[3]) end
                    rate.run(world, 0.5)
                    -- The lift's top at each frame. The drawn crates stand where the step
                    -- before last left them: where each frame is a step, that step took the
                    -- lift to its top of two frames before; where a frame is two, the lift
                    -- stood between its tops of one and two frames before.
                    local tops = {[-1] = 0, [0] = 0}
                    local free = {}
                    local off, touched = {0, 0}, {false, false}
                    local f = 0
                    while f * rate.seconds < 2 do
                        f = f + 1
                        tops[f] = math.max(-depth, tops[f - 1] - speed * rate.seconds)
                        if tops[f] ~= tops[f - 1] then lift.entity:SetPosition(0, tops[f] - t / 2, 0) end
                        if f == 1 then
                            for i, size in ipairs(sizes) do free[i] = boxbody(size[1], size[1], size[1], size[2], 6, size[1] / 2, size[3]) end
                        end
                        rate.frames(world, 1)
                        for i, size in ipairs(sizes) do
                            local air, y = free[i]:GetPosition(true).y - size[1] / 2, falling[i]:GetPosition(true).y - size[1] / 2
                            local low = math.max(air, rate.ups >= 60 and tops[f - 2] or tops[f - 1])
                            local high = math.max(air, tops[f - 2])
                            -- Coming down on the lift as it stops, it lands as on a box floor,
                            -- which lets a crate falling faster than its contacts reach ahead
                            -- sink into it a little and puts it out.
                            if not touched[i] or tops[f] < tops[f - 1] then off[i] = math.max(off[i], y - high) end
                            if tops[f] < tops[f - 1] then off[i] = math.max(off[i], low - y) end
                            touched[i] = touched[i] or y < tops[f - 2] + 0.01
                        end
                    end
                    for i, size in ipairs(sizes) do
                        local what = string.format("a crate of %g m on %s lowered %.3g m at %g m/s, %s", size[1], kind[1], depth, speed,
                                                   rate.what)
                        check(off[i] < 0.015, what .. ": stood " .. off[i] .. " off the crate let go in the air and the lift")
                        local p = falling[i]:GetPosition(true)
                        check(math.abs(p.y - size[1] / 2 + depth) < 0.01, what .. ": ends at " .. p.y)
                    end
                    world:Release()
                end, {30, 60, 144, 600, 6000})
            end
        end
    end
end
