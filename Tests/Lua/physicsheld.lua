dofile("testlib.lua")

-- Bodies held as a grab tool holds them: PhysicsSetPosition and PhysicsSetRotation called
-- at every frame, which holds them at every step the frame takes. Each table plays at 30,
-- 60 and 144 frames a second and under the stepped clocks of 600 and 6000, alike.
testclock()

local rates = {30, 60, 144, 600, 6000}

-- Frames of a rate for the seconds given.
local function framesfor(rate, seconds) return math.floor(seconds / rate.seconds + 0.5) end

local body = physicsbody

local function ground()
    return body(Shape:Box(0, 0, 0, 0, 0, 0, 40, 1, 40), 0, 0, -0.5, 0)
end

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
-- The time each strength takes to bring the crate within a degree, which every body of
-- the same turn matches, a frame either way.
local pace = {}
for _, case in ipairs(turns) do
    local times = {}
    for _, strength in ipairs({0.1, 0.5, 1}) do
        local what = case[1] .. " at strength " .. strength
        local results = atrates(function(rate)
            local what = what .. " " .. rate.what
            local world = World:Create()
            local held = body(case[2](), case[3], 0, 20, 0)
            held:SetRotation(case[4][1], case[4][2], case[4][3])
            local start = turnleft(held, case[5])
            local fastest = math.rad(start) * 60 * strength
            local spin, within = 0, nil
            for i = 1, framesfor(rate, 1.5) do
                held:PhysicsSetPosition(0, 20, 0, strength)
                held:PhysicsSetRotation(case[5][1], case[5][2], case[5][3], strength)
                rate.frames(world, 1)
                spin = math.max(spin, held:GetOmega(true):Length())
                if not within and turnleft(held, case[5]) < 1 then within = i * rate.seconds end
            end
            check(spin < fastest * 1.01 + 1e-3, what .. ": spun at up to " .. spin .. " rad/s, the first step asks " .. fastest)
            check(within ~= nil, what .. ": within a degree at last")
            check(turnleft(held, case[5]) < 0.05, what .. ": there, " .. turnleft(held, case[5]) .. " degrees off")
            check(held:GetOmega(true):Length() < 0.01, what .. ": still, at " .. held:GetOmega(true):Length())
            world:Release()
            return within
        end, rates)
        alike(results, 1 / 30 + 1e-6, what .. ": seconds to within a degree", rates)
        times[strength] = results[60]
    end
    check(times[0.1] > times[0.5] and times[0.5] >= times[1],
          case[1] .. ": seconds to a degree at strengths 0.1, 0.5, 1: " .. times[0.1] .. " " .. times[0.5] .. " " .. times[1])
    if case[4] == issue and case[5] == level then
        pace[1] = pace[1] or times
        for _, strength in ipairs({0.1, 0.5, 1}) do
            check(math.abs(times[strength] - pace[1][strength]) <= 1 / 60 + 1e-6,
                  case[1] .. " at strength " .. strength .. ": " .. times[strength] .. " s, the crate " .. pace[1][strength])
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
-- Some two seconds of a game that holds the body at each frame, then looks at it, with the
-- clock stepped at the rate or in real time: frames of 5, 16 and 40 ms by turns, which run
-- no step, one, or two or three.
local function stepped(world, hold, look, rate)
    for _ = 1, framesfor(rate, 2) do
        hold()
        rate.frames(world, 1)
        look()
    end
end
local function realtime(world, hold, look)
    for _ = 1, 40 do
        for _, late in ipairs({5, 16, 40}) do
            hold()
            Time:Delay(late)
            Time:Update()
            world:Update()
            look()
        end
    end
end
-- What, its making, the turn, the steps to wait first, its frames, whether it turns.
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
        -- A clock in real time is its own rate.
        local results = atrates(function(rate)
            local what = what .. (case[5] and "" or " " .. rate.what)
            local world = World:Create()
            local held = case[2]()
            rate.run(world, case[4] / 60)
            local start, turn = held:GetPosition(true), case[3]
            local before = turnleft(held, turn)
            if case[4] > 60 then equal(held:GetVelocity():Length(), 0, what .. ": asleep first") end
            local gap, spin = 0, 0
            (case[5] or stepped)(world, function() held:PhysicsSetRotation(turn[1], turn[2], turn[3], strength) end,
                function()
                    if case[1]:find("door") then gap = math.max(gap, hingegap(held)) end
                    spin = math.max(spin, held:GetOmega(true):Length())
                end, rate)
            local left = turnleft(held, turn)
            if case[6] == false then
                check(math.abs(left - before) < 1, what .. ": not turned, " .. left .. " degrees off")
            else
                check(left < 1, what .. ": turned, " .. left .. " degrees off")
            end
            check(held:GetOmega(true):Length() < 0.01, what .. ": still, at " .. held:GetOmega(true):Length())
            local p = held:GetPosition(true)
            if case[1]:find("door") then
                check(gap < 0.02, what .. ": the hinge held, " .. gap .. " off")
                check(spin < 6.1, what .. ": swung at up to " .. spin .. " rad/s")
            else
                check(p:DistanceToPoint(start) < 0.02, what .. ": in place, " .. p:DistanceToPoint(start) .. " away")
            end
            world:Release()
            return {left, p.x, p.y, p.z}
        end, case[5] and {60} or rates)
        if not case[5] then alike(results, 0.02, what .. ": the turn left and the place", rates) end
    end
end

-- A ball hanging 1.5 m below a bar on a hinge, held toward a point out of its reach as a
-- grab tool's pointer holds it, swings there as fast as a swing of its own and rests at
-- the nearest point the hinge lets it reach, and the hinge holds; let go, it swings from
-- there as its weight swings it. Held toward a point 10 m out, it once tore 5 m from its
-- pin and shook at up to 113 m/s; let go, it looped over its bar. Weightless, it rests at
-- the nearest point itself; with its weight a weaker hold lets it sag a little below.
local pivot = Vec3(0, 10, 0)
local function hanging(weight, rate)
    local world = World:Create()
    local bar = body(Shape:Box(0, 0, 0, 0, 0, 0, 2, 0.1, 0.1), 0, 0, 10, 0)
    local ball = body(Shape:Sphere(0, 0, 0, 0, 0, 0, 0.5, 0.5, 0.5), 1, 0, 8.5, 0)
    ball:SetGravityMode(weight)
    Joint:Hinge(0, 10, 0, 0, 0, 1, ball, bar)
    rate.run(world, 1 / 6)
    return world, ball
end
-- How far the hinge lets the ball go from where it keeps it: off the circle about the
-- pin, or along the pin.
local function hingeoff(ball)
    local p = ball:GetPosition(true)
    return math.abs(p:DistanceToPoint(pivot) - 1.5) + math.abs(p.z)
end
-- Where the ball is held toward, from where it hangs.
local held = {
    {"10 m out", 10, 0, 0}, {"3 m out", 3, 0, 0}, {"0.5 m out", 0.5, 0, 0}, {"10 m along the pin", 0, 0, 10},
    {"10 m out aslant", 6, 4, 6}, {"over the bar", 0.2, 4, 0}, {"down and back", -2, -3, 0},
}
for _, case in ipairs(held) do
    for _, weight in ipairs({true, false}) do
        for _, strength in ipairs({0.1, 0.5, 1}) do
            local what = case[1] .. (weight and "" or ", weightless") .. " at strength " .. strength
            local results = atrates(function(rate)
                local what = what .. " " .. rate.what
                local world, ball = hanging(weight, rate)
                local target = Vec3(case[2], 8.5 + case[3], case[4])
                local gap, fastest, late = 0, 0, 0
                local frames = framesfor(rate, 5)
                for i = 1, frames do
                    ball:PhysicsSetPosition(target.x, target.y, target.z, strength)
                    rate.frames(world, 1)
                    gap = math.max(gap, hingeoff(ball))
                    fastest = math.max(fastest, ball:GetVelocity():Length())
                    if i > frames * 0.9 then late = math.max(late, ball:GetVelocity():Length()) end
                end
                check(gap < 0.03, what .. ": the hinge held, " .. gap .. " off")
                check(fastest < 10, what .. ": swung at up to " .. fastest)
                check(late < 0.01, what .. ": at rest, at " .. late)
                local rest = ball:GetPosition(true)
                if not weight then
                    local across = Vec3(target.x, target.y, 0) - pivot
                    local nearest = across:Length() > 1e-3 and pivot + across:Normalize() * 1.5 or Vec3(0, 8.5, 0)
                    check(rest:DistanceToPoint(nearest) < 0.02, what .. ": " .. rest:DistanceToPoint(nearest) .. " from the nearest point")
                end
                -- Let go: no faster than its weight swings it down from where it rested.
                local swing = 0
                for _ = 1, framesfor(rate, 2) do
                    rate.frames(world, 1)
                    swing = math.max(swing, ball:GetVelocity():Length())
                end
                local most = weight and math.sqrt(2 * 20 * (rest.y - 8.5)) or 0
                check(swing < most + 0.05, what .. ", let go: swung at up to " .. swing .. ", its weight gives " .. most)
                world:Release()
                return {rest.x, rest.y, rest.z}
            end)
            alike(results, 0.02, what .. ": where it rests")
        end
    end
end

-- Held toward a point 10 m off and level with the bar, every kind of joint holds, and the body rests where its
-- joints let it, or where the point is when they let it reach it: on a ball joint below
-- a bar; fixed to the bar; on a slider along the bar, at its stop; at the end of a
-- chain of two hinged links; fixed to a free crate or hinged to one, which it brings
-- along. A free crate is pulled as hard as ever, its first step at the speed the
-- strength gives the whole way, strength x 60 m/s a metre, and it comes to the point; held
-- toward a point 3 m off beyond a wall, it rests against the wall. Weightless, so that each
-- comes to the point the joints allow.
local function bar() return body(Shape:Box(0, 0, 0, 0, 0, 0, 2, 0.1, 0.1), 0, 0, 10, 0) end
local function crate(x, y) return body(Shape:Box(0, 0, 0, 0, 0, 0, 0.5, 0.5, 0.5), 1, x, y, 0) end
local function ball() return body(Shape:Sphere(0, 0, 0, 0, 0, 0, 0.5, 0.5, 0.5), 1, 0, 8.5, 0) end
-- What, its making (the held body, how far its joints let it go from where they keep
-- it, where it rests), how far it may go, how fast, whether it comes to the point, the
-- point if not 10 m off.
local kinds = {
    {"on a ball joint", function()
        local held = ball()
        Joint:Ball(0, 10, 0, held, bar())
        return held, function() return math.abs(held:GetPosition(true):DistanceToPoint(pivot) - 1.5) end,
            pivot + Vec3(1.5, 0, 0)
    end, 0.05, 10},
    {"fixed to a bar", function()
        local held = crate(0, 8.5)
        Joint:Fixed(0, 10, 0, held, bar())
        return held, function() return held:GetPosition(true):DistanceToPoint(Vec3(0, 8.5, 0)) end, Vec3(0, 8.5, 0)
    end, 0.1, 10},
    {"on a slider", function()
        local held = crate(0, 8.5)
        Joint:Slider(0, 8.5, 0, 1, 0, 0, held, bar(), -3, 3)
        return held, function() local p = held:GetPosition(true) return math.abs(p.y - 8.5) + math.abs(p.z) end, Vec3(3, 8.5, 0)
    end, 0.01},
    {"on a chain", function()
        local link = body(Shape:Box(0, 0, 0, 0, 0, 0, 0.1, 1, 0.1), 1, 0, 9.5, 0)
        link:SetGravityMode(false)
        Joint:Hinge(0, 10, 0, 0, 0, 1, link, bar())
        local held = ball()
        Joint:Hinge(0, 9, 0, 0, 0, 1, held, link)
        local function off()
            local top, bottom = link:GetPosition(true), held:GetPosition(true)
            return math.abs(top:DistanceToPoint(pivot) - 0.5) + math.abs(bottom:DistanceToPoint(top) - 1)
        end
        return held, off, pivot + Vec3(1.5, 0, 0)
    end, 0.05, 10},
    {"fixed to a crate", function()
        local other = crate(1, 8.5)
        other:SetGravityMode(false)
        local held = crate(0, 8.5)
        Joint:Fixed(0.5, 8.5, 0, held, other)
        return held, function() return math.abs(held:GetPosition(true):DistanceToPoint(other:GetPosition(true)) - 1) end
    end, 0.05, 10, true},
    {"hinged to a crate", function()
        local other = crate(0, 10)
        other:SetGravityMode(false)
        local held = ball()
        Joint:Hinge(0, 10, 0, 0, 0, 1, held, other)
        return held, function() return math.abs(held:GetPosition(true):DistanceToPoint(other:GetPosition(true)) - 1.5) end
    end, 0.1, 10, true},
    {"free", function() return crate(0, 8.5), function() return 0 end end, 0, nil, true},
    {"free beyond a wall", function()
        body(Shape:Box(0, 0, 0, 0, 0, 0, 0.2, 4, 4), 0, 2, 8.5, 0)
        return crate(0, 8.5), function() return 0 end, Vec3(1.65, 8.5, 0)
    end, 0, nil, false, Vec3(3, 8.5, 0)},
}
for _, case in ipairs(kinds) do
    for _, strength in ipairs({0.1, 0.5, 1}) do
        local what = case[1] .. " at strength " .. strength
        local results = atrates(function(rate)
            local what = what .. " " .. rate.what
            local world = World:Create()
            local held, off, rest = case[2]()
            held:SetGravityMode(false)
            rate.run(world, 1 / 6)
            local target = case[6] or Vec3(10, 10, 0)
            local gap, fastest, first = 0, 0, nil
            for _ = 1, framesfor(rate, 6) do
                held:PhysicsSetPosition(target.x, target.y, target.z, strength)
                rate.frames(world, 1)
                if not first and held:GetVelocity():Length() > 0 then first = held:GetVelocity():Length() end
                gap = math.max(gap, off())
                fastest = math.max(fastest, held:GetVelocity():Length())
            end
            check(gap < case[3] + 1e-3, what .. ": the joint held, " .. gap .. " off")
            if case[4] then check(fastest < case[4], what .. ": moved at up to " .. fastest) end
            if case[1] == "free" then
                local whole = strength * 60 * target:DistanceToPoint(Vec3(0, 8.5, 0))
                check(math.abs(first - whole) < 1e-3 * whole, what .. ": pulled at " .. first .. " in its first step, not " .. whole)
            end
            local p = held:GetPosition(true)
            local place = case[5] and target or rest
            check(p:DistanceToPoint(place) < math.max(case[3], 0.05), what .. ": rests " .. p:DistanceToPoint(place) .. " from where it can be")
            check(held:GetVelocity():Length() < 0.05, what .. ": still, at " .. held:GetVelocity():Length())
            world:Release()
            return {p.x, p.y, p.z}
        end)
        alike(results, 0.02, what .. ": where it rests")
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
        local results = atrates(function(rate)
            local what = what .. (frames == stepped and " " .. rate.what or "")
            local world = World:Create()
            local held = body(Shape:Box(0, 0, 0, 0, 0, 0, 0.78, 0.4, 0.4), 1, 0, 5, 0)
            frames(world, function()
                held:PhysicsSetPosition(2, 5, 0, strength)
                held:PhysicsSetRotation(0, 90, 0, strength)
            end, function() end, rate)
            local p = held:GetPosition(true)
            check(p:DistanceToPoint(Vec3(2, 5, 0)) < 0.06, what .. ": held " .. p:DistanceToPoint(Vec3(2, 5, 0)) .. " from the point")
            check(turnleft(held, {0, 90, 0}) < 0.1, what .. ": turned, " .. turnleft(held, {0, 90, 0}) .. " degrees off")
            check(held:GetVelocity():Length() < 0.05 and held:GetOmega(true):Length() < 0.01,
                  what .. ": still, at " .. held:GetVelocity():Length() .. " and " .. held:GetOmega(true):Length())
            world:Release()
        end, frames == stepped and rates or {60})
    end
end
