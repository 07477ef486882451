dofile("testlib.lua")

-- Bodies asleep as a game sees them: on every kind of ground they stay where they
-- settled, and what is set onto or into them, moved into them or dropped on them wakes
-- them. One physics step a stepped frame.
testclock()

local body = physicsbody

local function crate(x, y, z) return body(Shape:Box(), 1, x, y, z) end

local function meshfloor(x, z, width, depth, cellwidth, celldepth)
    return {trianglefloor(x, z, width, depth, cellwidth, celldepth)}
end

-- Every kind of ground, 40 m across, its top at y = 0.
local grounds = {
    {"a box", function() return {body(Shape:Box(0, 0, 0, 0, 0, 0, 40, 1, 40), 0, 0, -0.5, 0)} end},
    {"two big triangles", function() return meshfloor(0, 0, 40, 40, 40, 40) end},
    {"a fine grid", function() return meshfloor(0, 0, 40, 40, 2, 2) end},
    {"long thin triangles", function() return meshfloor(0, 0, 40, 40, 40, 0.5) end},
    {"panels with seams", function()
        local panels = {}
        for i = 0, 3 do panels[i + 1] = meshfloor(-15 + i * 10, 0, 10, 40, 10, 10)[1] end
        return panels
    end},
    {"a hull", function()
        local slab = Model:Box(40, 1, 40)
        slab:SetShape(Shape:ConvexHull(slab:GetSurface(0)))
        slab:SetPosition(0, -0.5, 0)
        return {slab}
    end},
    {"a compound", function() return {body(Shape:Box(0, -0.5, 0, 0, 0, 0, 40, 1, 40), 0, 0, 0, 0)} end},
}

-- Crates asleep on every ground, level or sloped, stay still and asleep; one dropped on
-- a crate wakes it and comes to rest on it.
for _, ground in ipairs(grounds) do
    for _, slope in ipairs({0, 8}) do
        local what = "crates on " .. ground[1] .. " sloped " .. slope
        local world = World:Create()
        for _, part in ipairs(ground[2]()) do part:SetRotation(0, 0, slope) end
        -- A point of the slope's top at x, z, and the way up from it.
        local up = Vec3(-math.sin(math.rad(slope)), math.cos(math.rad(slope)), 0)
        local function on(x, z, height)
            return Vec3(x * math.cos(math.rad(slope)), x * math.sin(math.rad(slope)), z) + up * height
        end
        local crates = {}
        for i, at in ipairs({{-6.3, 0.7}, {-1.1, -3.6}, {4.6, 2.2}, {9.9, -0.4}}) do
            local p = on(at[1], at[2], 0.501)
            crates[i] = crate(p.x, p.y, p.z)
            crates[i]:SetRotation(0, 0, slope)
        end
        runframes(world, 240)
        local settled = {}
        for i, each in ipairs(crates) do
            settled[i] = each:GetPosition(true)
            equal(each:GetVelocity():Length(), 0, what .. ": crate " .. i .. " asleep")
        end
        runframes(world, 120)
        for i, each in ipairs(crates) do
            equal(each:GetPosition(true):DistanceToPoint(settled[i]), 0, what .. ": crate " .. i .. " still")
        end
        local above = settled[2] + up * 1.05
        local dropped = crate(above.x, above.y, above.z)
        dropped:SetRotation(0, 0, slope)
        local woke = false
        for _ = 1, 240 do
            runframes(world, 1)
            woke = woke or crates[2]:GetVelocity():Length() > 0
        end
        check(woke, what .. ": the crate dropped on crate 2 wakes it")
        -- On it: a crate's height above it, and no farther aside than a third of a crate.
        local apart = dropped:GetPosition(true) - crates[2]:GetPosition(true)
        local height = apart:Dot(up)
        local aside = (apart - up * height):Length()
        check(math.abs(height - 1) < 0.02 and aside < 0.35, what .. ": the dropped crate rests on crate 2, " .. height .. " above and " .. aside .. " aside")
        equal(dropped:GetVelocity():Length() + crates[2]:GetVelocity():Length(), 0, what .. ": both asleep again")
        world:Release()
    end
end

-- A body set into a crate asleep, or spawned there, wakes it and they part: a static
-- wall, from far away or from nearby, cutting slightly or deep, pushes it out; a crate
-- and the one asleep push each other apart. On a box and on triangles.
-- What is set, how, how far into the crate.
local arrivals = {
    {"wall", "teleported from 10 m", 0.2}, {"wall", "teleported from 10 m", 0.6},
    {"wall", "teleported from 0.6 m", 0.2}, {"wall", "spawned", 0.2}, {"wall", "spawned", 0.6},
    {"crate", "teleported from 10 m", 0.2}, {"crate", "spawned", 0.6},
}
local function wall(x) return body(Shape:Box(0, 0, 0, 0, 0, 0, 1, 3, 3), 0, x, 1.5, 0) end
for _, groundkind in ipairs({grounds[1], grounds[3]}) do
    for _, arrival in ipairs(arrivals) do
        local what = "a " .. arrival[1] .. " " .. arrival[2] .. " cutting " .. arrival[3] .. " into a crate on " .. groundkind[1]
        local world = World:Create()
        groundkind[2]()
        local asleep = crate(0, 0.5, 0)
        local make = arrival[1] == "wall" and wall or function(x) return crate(x, 0.5, 0) end
        local far = arrival[2]:find("10 m") and 10 or 0.6
        local mover = arrival[2] ~= "spawned" and make(1 + far) or nil
        runframes(world, 240)
        equal(asleep:GetVelocity():Length(), 0, what .. ": the crate asleep")
        local x = 1 - arrival[3]
        if mover then mover:SetPosition(x, mover:GetPosition(true).y, 0) else mover = make(x) end
        runframes(world, 120)
        local gap = mover:GetPosition(true).x - asleep:GetPosition(true).x
        check(gap > 0.98, what .. ": the crate is pushed out, " .. gap .. " from the middle of the " .. arrival[1])
        check(math.abs(asleep:GetPosition(true).y - 0.5) < 0.02, what .. ": the crate stays on the ground")
        world:Release()
    end
end

-- A crate set onto a stack of three asleep, cutting into the top one, wakes it and rests
-- on it.
do
    local world = World:Create()
    grounds[3][2]()
    local stack = {}
    for i = 1, 3 do stack[i] = crate(0.3, i - 0.5, 0.7) end
    runframes(world, 240)
    crate(0.3, 3.4, 0.7)
    runframes(world, 240)
    for i, each in ipairs(stack) do
        local p = each:GetPosition(true)
        check(math.abs(p.x - 0.3) < 0.05 and math.abs(p.y - (i - 0.5)) < 0.05, "the stack stands, crate " .. i .. " at " .. p.x .. " " .. p.y)
    end
    world:Release()
end

-- Static bodies moved by SetPosition every frame, doors and lifts, move what they run
-- into, asleep or awake, and what rests on them follows them up or down.
-- What moves, how far each frame, for how many frames, whether the crate is awake, and
-- where the crate must end.
local movers = {
    {"a door closing on a crate asleep", Vec3(-0.02, 0, 0), 100, false, function(p) return p.x < -0.49 end},
    {"a door closing on a crate sliding at it", Vec3(-0.02, 0, 0), 100, true, function(p) return p.x < -0.49 end},
    {"a lift rising under a crate asleep", Vec3(0, 0.01, 0), 100, false, function(p) return math.abs(p.y - 1.5) < 0.03 end},
    {"a lift lowered from under a crate asleep", Vec3(0, -0.01, 0), 100, false, function(p) return math.abs(p.y + 0.5) < 0.03 end},
}
for _, case in ipairs(movers) do
    local world = World:Create()
    body(Shape:Box(0, 0, 0, 0, 0, 0, 40, 1, 40), 0, 0, -3, 0)
    local door = case[2].x ~= 0
    local moving = door and body(Shape:Box(0, 0, 0, 0, 0, 0, 0.2, 3, 3), 0, 2.1, 1.5, 0)
        or body(Shape:Box(0, 0, 0, 0, 0, 0, 3, 0.2, 3), 0, 0, -0.1, 0)
    if door then body(Shape:Box(0, 0, 0, 0, 0, 0, 10, 1, 10), 0, 0, -0.5, 0) end
    local thing = crate(0, 0.5, 0)
    runframes(world, 240)
    equal(thing:GetVelocity():Length(), 0, case[1] .. ": the crate asleep at first")
    if case[4] then thing:AddForce(60, 0, 0) end
    for _ = 1, case[3] do
        moving:SetPosition(moving:GetPosition(true) + case[2])
        runframes(world, 1)
    end
    runframes(world, 60)
    local p = thing:GetPosition(true)
    check(case[5](p), case[1] .. ": the crate ends at " .. p.x .. " " .. p.y .. " " .. p.z)
    world:Release()
end

-- What rides on a static lift of a box or of triangles, moved by SetPosition every frame up
-- for a second, then down after a pause, goes with it: an 80 kg crate (0.8 x 1.8 x 0.8) and a
-- plank of 5 kg sink into it no deeper than the lift goes in two steps and a half, as drawn
-- (a body is drawn where its latest step left it, the lift where the step in progress takes
-- it), and end on it. At 0.5 m/s they sank 5 cm, and at 2 m/s the plank fell through. The
-- lift's speed, and the load's width, height, depth and mass.
local riders = {{0.5, {0.8, 1.8, 0.8, 80}}, {2, {0.8, 1.8, 0.8, 80}}, {0.5, {2, 0.05, 0.4, 5}}, {2, {2, 0.05, 0.4, 5}}}
for _, mesh in ipairs({false, true}) do
    for _, case in ipairs(riders) do
        local world = World:Create()
        body(Shape:Box(0, 0, 0, 0, 0, 0, 40, 1, 40), 0, 0, -0.5, 0)
        local lift
        if mesh then
            lift = Model:Box(3, 0.2, 3)
            local shape = Shape:PolyMesh(lift:GetSurface(0))
            lift:SetShape(shape)
            shape:Release()
            lift:SetPosition(0, 0.1, 0)
        else
            lift = body(Shape:Box(0, 0, 0, 0, 0, 0, 3, 0.2, 3), 0, 0, 0.1, 0)
        end
        local size, speed = case[2], case[1]
        local load = body(Shape:Box(0, 0, 0, 0, 0, 0, size[1], size[2], size[3]), size[4], 0, 0.2 + size[2] / 2, 0)
        runframes(world, 30)
        local y, sunk = 0.1, 0
        for f = 1, 180 do
            y = y + (f <= 60 and speed or f > 90 and f <= 150 and -speed or 0) / 60
            lift:SetPosition(0, y, 0)
            runframes(world, 1)
            sunk = math.max(sunk, y + 0.1 - (load:GetPosition(true).y - size[2] / 2))
        end
        local p = load:GetPosition(true)
        local what = string.format("a load %g x %g x %g of %g kg on a static lift of %s moved at %g m/s", size[1],
            size[2], size[3], size[4], mesh and "triangles" or "a box", speed)
        check(sunk < speed * 2.5 / 60 + 0.003, what .. ": sank " .. sunk .. " into it")
        check(math.abs(p.y - size[2] / 2 - 0.2) < 0.01 and math.abs(p.x) < 0.1 and math.abs(p.z) < 0.1,
            what .. ": ends at " .. p.x .. " " .. p.y .. " " .. p.z)
        world:Release()
    end
end

-- A crate hanging asleep from a static beam swings after it when the beam is moved.
do
    local world = World:Create()
    local beam = body(Shape:Box(0, 0, 0, 0, 0, 0, 2, 0.2, 0.2), 0, 0, 5, 0)
    local hanging = crate(0, 3, 0)
    Joint:Ball(0, 5, 0, hanging, beam)
    runframes(world, 240)
    equal(hanging:GetVelocity():Length(), 0, "the hanging crate asleep")
    beam:SetPosition(1, 5, 0)
    runframes(world, 5)
    check(hanging:GetVelocity():Length() > 0, "the hanging crate swings after the beam")
    world:Release()
end

-- Platforms and walls of a box or of triangles, 0.2 or 1 m thick, moved by SetPosition at
-- every frame at up to 1 to 15 m/s, at sixty frames a second and at thirty, two steps a
-- frame: a platform that speeds up and slows down at 6 m/s2 carries a character of 80 kg
-- and crates of 80 kg, made in every order beside it, with it, a lift so raised carries a
-- crate sunk no deeper into it than it goes in the steps it is ahead of the crate as drawn,
-- and a wall pushes a crate ahead of it no deeper into it and ends out of it. A box 0.2 m
-- thick slid faster than 3 m/s was put where it went at every step and carried nothing,
-- and a wall so pushed at 5 m/s ended 0.4 m inside the crate; at thirty frames a second
-- the whole move of a frame was made in its first step, and a crate on a platform slid at
-- 1 m/s slid off it. Put 0.5 m at once, as fast as 30 m/s, into a crate asleep, a platform
-- or a wall pushes it out and does not fling it: a mesh put 0.3 m into one flung it at
-- 44 m/s, put under one 1 m it flung it 80 m up. The kind and thickness.
local function mover(mesh, w, h, d, x, y, z)
    local entity = mesh and meshbox(w, h, d, x, y, z, 1, false) or body(Shape:Box(0, 0, 0, 0, 0, 0, w, h, d), 0, x, y, z)
    entity:SetFriction(1, 1)
    return entity
end
local movers = {{"a box 1 m thick", false, 1}, {"a box 0.2 m thick", false, 0.2}, {"triangles 0.2 m thick", true, 0.2},
                {"triangles 1 m thick", true, 1}}
-- Where a mover that speeds up to `top` m/s and down again at 6 m/s2 is at each frame of
-- `ups` a second, from 0: it goes at full speed for half a second.
local function course(top, ups)
    local places, x, v, f = {}, 0, 0, 0
    local braking = top * top / 12
    local cruise = top / 6 + 0.5
    repeat
        f = f + 1
        v = f / ups <= cruise and math.min(top, v + 6 / ups) or math.max(0, v - 6 / ups)
        x = x + v / ups
        places[f] = x
    until v == 0 and f > 1
    return places
end
for _, ups in ipairs({60, 30}) do
    local function frames(world, count)
        for _ = 1, count do
            Time:Step(ups)
            world:Update()
        end
    end
    local steps = 60 / ups
    for _, speed in ipairs({1, 4, 10, 15}) do
        for _, kind in ipairs(movers) do
            local mesh, thick = kind[2], kind[3]
            local what = string.format("%s moved at %g m/s, %d frames a second", kind[1], speed, ups)
            -- Slid along x, its top at 1 m.
            local world = World:Create()
            local platform
            local crates = inorders(world, function() platform = mover(mesh, 8, thick, 6, 0, 1 - thick / 2, 0) end,
                function(_, n)
                    local crate = body(Shape:Box(0, 0, 0, 0, 0, 0, 0.8, 0.8, 0.8), 80, 2.5 - (n - 1) % 2 * 1.2, 1.41,
                                       math.floor((n - 1) / 2) * 1.9 - 1.9)
                    crate:SetFriction(1, 1)
                    return {crate}
                end)
            local walker = character(-1.5, 1, 0)
            walker:SetMass(80)
            frames(world, 60)
            local riders = {walker}
            for n, order in ipairs(Orders) do riders[n + 1] = crates[order][1] end
            local from = {}
            for n, rider in ipairs(riders) do from[n] = rider:GetPosition(true) end
            local places = course(speed, ups)
            for _, x in ipairs(places) do
                platform:SetPosition(x, 1 - thick / 2, 0)
                frames(world, 1)
            end
            frames(world, 30)
            -- At thirty frames a second the clock owes one step at every seventeenth frame, and
            -- the platform goes twice its speed for that step: what rides slips a little.
            local x = places[#places]
            local slip = ups == 60 and 0.02 or 0.02 + x * 0.03
            for n, rider in ipairs(riders) do
                local p = rider:GetPosition(true)
                local who = n == 1 and "a character" or "a crate, " .. Orders[n - 1]
                check(math.abs(p.x - from[n].x - x) < slip and math.abs(p.y - from[n].y) < 0.01,
                      who .. " on a platform of " .. what .. ": carried " .. p.x - from[n].x .. " of " .. x ..
                      ", from a height of " .. from[n].y .. " to " .. p.y)
            end
            world:Release()
            -- A lift raised under a crate, a wall pushed into one.
            world = World:Create()
            local lift = mover(mesh, 3, thick, 3, 0, 0.5 - thick / 2, 0)
            local load = body(Shape:Box(0, 0, 0, 0, 0, 0, 0.8, 0.8, 0.8), 80, 0, 0.9, 0)
            local wall = mover(mesh, thick, 2, 3, 5 - thick / 2, 1, 0)
            local pushed = body(Shape:Box(0, 0, 0, 0, 0, 0, 0.8, 0.8, 0.8), 80, 5.9, 0.4, 0)
            body(Shape:Box(0, 0, 0, 0, 0, 0, 6, 1, 6), 0, 8, -0.5, 0)
            frames(world, 60)
            local sunk, into, w = 0, 0, 5
            for f, y in ipairs(places) do
                lift:SetPosition(0, 0.5 + y - thick / 2, 0)
                if f * speed / ups <= 2 then w = w + speed / ups end
                wall:SetPosition(w - thick / 2, 1, 0)
                frames(world, 1)
                sunk = math.max(sunk, 0.5 + y - (load:GetPosition(true).y - 0.4))
                into = math.max(into, w - (pushed:GetPosition(true).x - 0.4))
            end
            frames(world, 30)
            -- The drawn lift and wall are where the step in progress takes them, a frame's
            -- steps ahead of the crates as drawn, and a step more ahead of a crate they meet.
            local most = (steps + 1) * speed / 60 + 0.01
            check(sunk < most, "a crate on a lift of " .. what .. ": sank " .. sunk .. " into it")
            local gap = pushed:GetPosition(true).x - 0.4 - w
            check(into < most and gap > -0.01, "a crate pushed by a wall of " .. what .. ": " .. into ..
                  " deep into it at most, and ends " .. gap .. " off it")
            world:Release()
            if ups == 60 and speed == 1 then
                world = World:Create()
                lift = mover(mesh, 3, thick, 3, 0, 0.5 - thick / 2, 0)
                load = body(Shape:Box(0, 0, 0, 0, 0, 0, 0.8, 0.8, 0.8), 80, 0, 0.9, 0)
                wall = mover(mesh, thick, 2, 3, 4.9 - thick / 2, 1, 0)
                pushed = body(Shape:Box(0, 0, 0, 0, 0, 0, 0.8, 0.8, 0.8), 80, 5.8, 0.4, 0)
                body(Shape:Box(0, 0, 0, 0, 0, 0, 40, 1, 40), 0, 0, -0.5, 0)
                frames(world, 120)
                lift:SetPosition(0, 1 - thick / 2, 0)
                wall:SetPosition(5.4 - thick / 2, 1, 0)
                local fastest = 0
                for _ = 1, 60 do
                    frames(world, 1)
                    fastest = math.max(fastest, load:GetVelocity(true):Length(), pushed:GetVelocity(true):Length())
                end
                check(fastest < 6, "crates that " .. kind[1] .. " was put 0.5 m into: at " .. fastest .. " m/s")
                world:Release()
            end
        end
    end
end
