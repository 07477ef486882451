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
-- into, asleep or awake, and what rests on them follows them up or down, at every rate.
-- What moves, at what speed for 100 steps, whether the crate is awake, and where the
-- crate must end.
local movers = {
    {"a door closing on a crate asleep", Vec3(-1.2, 0, 0), false, function(p) return p.x < -0.49 end},
    {"a door closing on a crate sliding at it", Vec3(-1.2, 0, 0), true, function(p) return p.x < -0.49 end},
    {"a lift rising under a crate asleep", Vec3(0, 0.6, 0), false, function(p) return math.abs(p.y - 1.5) < 0.03 end},
    {"a lift lowered from under a crate asleep", Vec3(0, -0.6, 0), false, function(p) return math.abs(p.y + 0.5) < 0.03 end},
}
for _, case in ipairs(movers) do
    atrates(function(rate)
        local what = case[1] .. ", " .. rate.what
        local world = World:Create()
        body(Shape:Box(0, 0, 0, 0, 0, 0, 40, 1, 40), 0, 0, -3, 0)
        local door = case[2].x ~= 0
        local moving = door and body(Shape:Box(0, 0, 0, 0, 0, 0, 0.2, 3, 3), 0, 2.1, 1.5, 0)
            or body(Shape:Box(0, 0, 0, 0, 0, 0, 3, 0.2, 3), 0, 0, -0.1, 0)
        if door then body(Shape:Box(0, 0, 0, 0, 0, 0, 10, 1, 10), 0, 0, -0.5, 0) end
        local thing = crate(0, 0.5, 0)
        rate.run(world, 4)
        equal(thing:GetVelocity():Length(), 0, what .. ": the crate asleep at first")
        if case[3] then thing:AddForce(60, 0, 0) end
        for _ = 1, math.floor(100 / 60 / rate.seconds + 0.5) do
            moving:SetPosition(moving:GetPosition(true) + case[2] * rate.seconds)
            rate.frames(world, 1)
        end
        rate.run(world, 1)
        local p = thing:GetPosition(true)
        check(case[4](p), what .. ": the crate ends at " .. p.x .. " " .. p.y .. " " .. p.z)
        world:Release()
    end)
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
