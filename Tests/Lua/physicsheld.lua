dofile("testlib.lua")

-- Bodies held as a grab tool holds them: PhysicsSetPosition and PhysicsSetRotation called
-- at every frame, one physics step a stepped frame.
testclock()

local body, ground = solidbody, groundslab

-- The turn in degrees between an entity and an orientation.
local function turnleft(entity, angles)
    local q = entity:GetQuaternion(true):Inverse():Multiply(Quat(Vec3(angles[1], angles[2], angles[3])))
    local w = math.abs(tonumber(q:ToString():match("([^,]+)$")))
    return 2 * math.deg(math.acos(math.min(1, w)))
end

-- Held in place and turned, a body of any shape, size and mass comes to the orientation
-- at a pace the strength alone sets, a lower strength gentler: at each step it turns the
-- strength's share of the turn left, so it never spins faster than the first step asks,
-- and it rests there. A turn worked out from the mass alone once spun up whatever is light
-- to turn for its mass, a small or long body: at the default strength a brick of
-- 0.78 x 0.4 x 0.4 ended spinning at 70 rad/s and a 0.3 m crate at 264.
local hullsource = Model:Cylinder()
local issue, level = {10, 40, 100}, {0, 0, 0}
-- What, its shape, mass, from, to.
local turns = {
    {"crate", function() return Shape:Box() end, 1, issue, level},
    {"brick", function() return Shape:Box(0, 0, 0, 0, 0, 0, 0.78, 0.4, 0.4) end, 1, issue, level},
    {"small crate", function() return Shape:Box(0, 0, 0, 0, 0, 0, 0.3, 0.3, 0.3) end, 1, issue, level},
    {"pebble", function() return Shape:Sphere(0, 0, 0, 0, 0, 0, 0.1, 0.1, 0.1) end, 0.1, issue, level},
    {"post", function() return Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.3, 2, 0.3) end, 5, issue, level},
    {"cone", function() return Shape:Cone(0, 0, 0, 0, 0, 0, 0.5, 1, 0.5) end, 1, issue, level},
    {"hull", function() return Shape:ConvexHull(hullsource:GetSurface(0)) end, 1, issue, level},
    {"compound", function() return Shape:Box(0.5, 0, 0, 0, 30, 0, 1, 0.2, 0.2) end, 1, issue, level},
    {"block of 10 m", function() return Shape:Box(0, 0, 0, 0, 0, 0, 10, 10, 10) end, 1000, issue, level},
    {"brick by 10 degrees", function() return Shape:Box(0, 0, 0, 0, 0, 0, 0.78, 0.4, 0.4) end, 1, level, {10, 0, 0}},
    {"brick by 179 degrees", function() return Shape:Box(0, 0, 0, 0, 0, 0, 0.78, 0.4, 0.4) end, 1, level, {0, 179, 0}},
    {"brick over", function() return Shape:Box(0, 0, 0, 0, 0, 0, 0.78, 0.4, 0.4) end, 1, {80, 0, 0}, {-80, 0, 0}},
    {"brick askew", function() return Shape:Box(0, 0, 0, 0, 0, 0, 0.78, 0.4, 0.4) end, 1, issue, {-20, 120, 45}},
}
-- The frames each strength takes to bring the crate within a degree, which every body
-- of the same turn matches.
local pace = {}
for _, case in ipairs(turns) do
    local frames = {}
    for _, strength in ipairs({0.1, 0.5, 1}) do
        local what = case[1] .. " at strength " .. strength
        local world = World:Create()
        local held = body(case[2](), case[3], 0, 20, 0)
        held:SetRotation(case[4][1], case[4][2], case[4][3])
        local start = turnleft(held, case[5])
        local fastest = math.rad(start) * 60 * strength
        local spin, within = 0, nil
        for i = 1, 90 do
            held:PhysicsSetPosition(0, 20, 0, strength)
            held:PhysicsSetRotation(case[5][1], case[5][2], case[5][3], strength)
            runframes(world, 1)
            spin = math.max(spin, held:GetOmega(true):Length())
            if not within and turnleft(held, case[5]) < 1 then within = i end
        end
        check(spin < fastest * 1.01 + 1e-3, what .. ": spun at up to " .. spin .. " rad/s, the first step asks " .. fastest)
        check(within ~= nil, what .. ": within a degree at last")
        check(turnleft(held, case[5]) < 0.05, what .. ": there, " .. turnleft(held, case[5]) .. " degrees off")
        check(held:GetOmega(true):Length() < 0.01, what .. ": still, at " .. held:GetOmega(true):Length())
        frames[strength] = within
        world:Release()
    end
    check(frames[0.1] > frames[0.5] and frames[0.5] >= frames[1],
          case[1] .. ": frames to a degree at strengths 0.1, 0.5, 1: " .. frames[0.1] .. " " .. frames[0.5] .. " " .. frames[1])
    if case[4] == issue and case[5] == level then
        pace[1] = pace[1] or frames
        for _, strength in ipairs({0.1, 0.5, 1}) do
            check(math.abs(frames[strength] - pace[1][strength]) <= 1,
                  case[1] .. " at strength " .. strength .. ": " .. frames[strength] .. " frames, the crate " .. pace[1][strength])
        end
    end
end
hullsource:Release()

-- Turned where other bodies, joints and the clock have their say, a body comes to what
-- it is turned to as far as they let it and rests: a crate on the floor or on another,
-- awake or asleep, turned about the upright; a door on a hinge turned about its pin,
-- which holds, and across it, which does not turn it; a crate on a clock that runs in
-- real time, frames of any length.
local function slab() return body(Shape:Box(0, 0, 0, 0, 0, 0, 1, 0.4, 0.6), 1, 0, 0.2, 0) end
local function door()
    local post = body(Shape:Box(0, 0, 0, 0, 0, 0, 0.1, 2, 0.1), 0, 0, 1, 0)
    local leaf = body(Shape:Box(0, 0, 0, 0, 0, 0, 1, 2, 0.05), 5, 0.55, 1, 0)
    Joint:Hinge(0.05, 1, 0, 0, 1, 0, leaf, post)
    return leaf
end
-- How far the door's middle is from where its hinge keeps it.
local function hingegap(leaf)
    local p = leaf:GetPosition(true)
    return math.abs(math.sqrt((p.x - 0.05) ^ 2 + p.z ^ 2) - 0.5) + math.abs(p.y - 1)
end
-- Three frames of a game that holds the body at each, with the clock stepped or in real
-- time: frames of 5, 16 and 40 ms, which run no step, one, or two or three.
local function stepped(world, hold)
    for _ = 1, 3 do
        hold()
        runframes(world, 1)
    end
end
local function realtime(world, hold)
    for _, late in ipairs({5, 16, 40}) do
        hold()
        Time:Delay(late)
        Time:Update()
        world:Update()
    end
end
-- What, its making, the turn, frames to wait first, its frame, whether it turns.
local situations = {
    {"a crate on the floor", function() ground() return slab() end, {0, 90, 0}, 30},
    {"a crate asleep on the floor", function() ground() return slab() end, {0, 90, 0}, 240},
    {"a crate on another", function() ground() body(Shape:Box(), 1, 0, 0.5, 0) return slab() end, {0, 90, 0}, 30},
    {"a door about its pin", door, {0, 179, 0}, 30},
    {"a door across its pin", door, {0, 0, 30}, 30, nil, false},
    {"a weightless crate on a clock in real time", function()
        local crate = body(Shape:Box(0, 0, 0, 0, 0, 0, 0.78, 0.4, 0.4), 1, 0, 5, 0)
        crate:SetGravityMode(false)
        return crate
    end, {0, 179, 0}, 5, realtime},
}
for _, case in ipairs(situations) do
    for _, strength in ipairs({0.1, 1}) do
        local what = case[1] .. " at strength " .. strength
        local world = World:Create()
        local held = case[2]()
        runframes(world, case[4])
        local start, turn = held:GetPosition(true), case[3]
        local before = turnleft(held, turn)
        if case[4] > 60 then equal(held:GetVelocity():Length(), 0, what .. ": asleep first") end
        local gap, spin = 0, 0
        for _ = 1, 40 do
            (case[5] or stepped)(world, function() held:PhysicsSetRotation(turn[1], turn[2], turn[3], strength) end)
            if case[1]:find("door") then gap = math.max(gap, hingegap(held)) end
            spin = math.max(spin, held:GetOmega(true):Length())
        end
        if case[6] == false then
            check(math.abs(turnleft(held, turn) - before) < 1, what .. ": not turned, " .. turnleft(held, turn) .. " degrees off")
        else
            check(turnleft(held, turn) < 1, what .. ": turned, " .. turnleft(held, turn) .. " degrees off")
        end
        check(held:GetOmega(true):Length() < 0.01, what .. ": still, at " .. held:GetOmega(true):Length())
        if case[1]:find("door") then
            check(gap < 0.02, what .. ": the hinge held, " .. gap .. " off")
            check(spin < 6.1, what .. ": swung at up to " .. spin .. " rad/s")
        else
            local p = held:GetPosition(true)
            check(p:DistanceToPoint(start) < 0.02, what .. ": in place, " .. p:DistanceToPoint(start) .. " away")
        end
        world:Release()
    end
end

-- On a clock in real time, with frames of 5, 16 and 40 ms that run no step, one or two
-- or three, a body held at every frame is held at every step: it rests at the point and
-- at the turn as on a stepped clock. Held at the first step of a frame alone, a strong
-- hold carried it on past them through the rest of the frame, further at every frame,
-- until it flew off at millions of metres a second.
for _, strength in ipairs({0.1, 0.5, 1}) do
    for _, frames in ipairs({stepped, realtime}) do
        local what = (frames == stepped and "stepped" or "in real time") .. " at strength " .. strength
        local world = World:Create()
        local held = body(Shape:Box(0, 0, 0, 0, 0, 0, 0.78, 0.4, 0.4), 1, 0, 5, 0)
        for _ = 1, 40 do
            frames(world, function()
                held:PhysicsSetPosition(2, 5, 0, strength)
                held:PhysicsSetRotation(0, 90, 0, strength)
            end)
        end
        local p = held:GetPosition(true)
        check(p:DistanceToPoint(Vec3(2, 5, 0)) < 0.06, what .. ": held " .. p:DistanceToPoint(Vec3(2, 5, 0)) .. " from the point")
        check(turnleft(held, {0, 90, 0}) < 0.1, what .. ": turned, " .. turnleft(held, {0, 90, 0}) .. " degrees off")
        check(held:GetVelocity():Length() < 0.05 and held:GetOmega(true):Length() < 0.01,
              what .. ": still, at " .. held:GetVelocity():Length() .. " and " .. held:GetOmega(true):Length())
        world:Release()
    end
end
