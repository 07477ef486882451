dofile("testlib.lua")

-- A character of 80 kg and the bodies it stands on, walks into and rides, as a player sees
-- them: what it stands on tips or sinks under it as under a crate of its mass, walking
-- onto it or standing still, at rest too; a body it walks into off its middle turns; a
-- turntable carries it round where it stands. Boxes on a floor of a box or of triangles.
testclock()

local world

local box = boxbody
local floors = characterfloors()
-- The see-saws on stands, balls and lifts play on a box floor only under the sanitizers (see
-- CMakeLists.txt).
local lightfloors = os.getenv("VELTRANE_CHARACTER_TABLES") == "light" and {floors[1]} or floors

local function scene(floor)
    if world then world:Release() end
    world = World:Create()
    return floor[2]()
end

-- How far the body's x axis leans from level, and its y axis from upright, in degrees.
local function tilt(entity) return math.deg(math.asin(math.abs(Transform:Vector(1, 0, 0, entity, nil).y))) end
local function lean(entity) return math.deg(math.acos(math.min(1, Transform:Vector(0, 1, 0, entity, nil).y))) end

-- Walks the character to the point across the floor, slowing as it nears, then stops.
local function walkto(walker, x, z)
    for _ = 1, 300 do
        local p = walker:GetPosition(true)
        local dx, dz = x - p.x, z - p.z
        local d = math.sqrt(dx * dx + dz * dz)
        if d < 0.05 then break end
        walker:SetInput(math.deg(math.atan2(dx, dz)), math.min(1.5, d * 4))
        runframes(world, 1)
    end
    walker:SetInput(0, 0)
end

-- Each scene builds the body that tips or sinks and gives how that is measured; the load
-- goes to the point given, walking there from the start given or set down there; an 80 kg
-- crate of 0.6 m, its friction held, is set down there instead. The character moves the
-- body at least as far as the share given of where the crate leaves it, and it stays so
-- after 3 s more at rest; or past a least amount where the crate slides off.
local tipping = {
    {"the end of a see-saw on a hinge", function()
        local stand = box(0.2, 0.4, 0.6, 0, 0, 0.2, 0)
        local plank = box(4, 0.1, 0.6, 20, 0, 0.45, 0)
        Joint:Hinge(0, 0.45, 0, 0, 0, 1, plank, stand)
        return plank, tilt
    end, {1.6, 0.5, 0}, {3, 0, 0}, 0.9},
    {"a plank over a block's edge by 1.3 m", function()
        box(2, 1, 2, 0, 0, 0.5, 0)
        return box(4, 0.1, 0.6, 20, 0.3, 1.05, 0), tilt
    end, {2, 1.1, 0}, {-1, 1.1, 0}, nil, 20},
    {"a plank on a fulcrum", function()
        box(0.2, 0.3, 0.6, 0, 0, 0.15, 0)
        return box(4, 0.1, 0.6, 20, 0, 0.35, 0), tilt
    end, {1.6, 0.4, 0}, {-2.6, 0, 0}, 0.85},
    {"a raft of 3 m on one crate", function()
        box(0.8, 0.8, 0.8, 20, 0, 0.4, 0)
        return box(3, 0.2, 3, 30, 0, 0.9, 0), lean
    end, {1.2, 1, 0}, nil, nil, 15},
    {"a board on a ball joint", function()
        local pole = box(0.05, 1, 0.05, 0, 0, 0.5, 0)
        local board = box(2, 0.1, 2, 20, 0, 1.15, 0)
        Joint:Ball(0, 1.15, 0, board, pole, 45)
        return board, lean
    end, {0.8, 1.2, 0}, nil, nil, 40},
    {"a platform of 10 kg on a slider, without gravity", function()
        local rail = box(0.1, 0.1, 0.1, 0, 5, 10, 5)
        local platform = box(2, 0.2, 2, 10, 0, 5, 0)
        platform:SetGravityMode(false)
        Joint:Slider(0, 5, 0, 0, 1, 0, platform, rail)
        return platform, function(e) return -e:GetPosition(true).y end
    end, {0, 5.1, 0}, nil, 0.9},
}

-- The most the load moves the body in 3 s, and how far it has moved it after 3 s more.
local function load(floor, case, how)
    scene(floor)
    local body, measure = case[2]()
    local at, start = case[3], case[4]
    body:SetFriction(1, 1)
    runframes(world, 30)
    local before = measure(body)
    if how == "walks onto it" then
        local walker = character(start[1], start[2], start[3])
        walker:SetMass(80)
        runframes(world, 10)
        walkto(walker, at[1], at[3])
    elseif how == "is set down on it" then
        character(at[1], at[2], at[3]):SetMass(80)
    else
        box(0.6, 0.6, 0.6, 80, at[1], at[2] + 0.3, at[3]):SetFriction(1, 1)
    end
    local most = 0
    for _ = 1, 180 do
        runframes(world, 1)
        most = math.max(most, math.abs(measure(body) - before))
    end
    runframes(world, 180)
    return most, math.abs(measure(body) - before)
end

for _, floor in ipairs(floors) do
    for _, case in ipairs(tipping) do
        local least = case[6] or case[5] * math.min(load(floor, case, "crate"))
        for _, how in ipairs(case[4] and {"is set down on it", "walks onto it"} or {"is set down on it"}) do
            local most, after = load(floor, case, how)
            local what = string.format("a character that %s, %s, on %s", how, case[1], floor[1])
            check(most >= least, what .. ": moved it " .. most .. ", not " .. least)
            if case[5] then check(after >= least * 0.9, what .. ": at rest it moved back to " .. after) end
        end
    end
end

-- A see-saw for lifting a crate: a plank of 6 m and 20 kg on a hinge 0.55 m up, resting on
-- a stand under the hinge (or without one), a 10 kg crate on its far end. Set on the near
-- end, a character tips it at least nine tenths as far within 5 s as the 80 kg crate of its
-- size (0.8 x 1.8 x 0.8) set there (with the stand, one of 80 kg tipped it two thirds as
-- far). The stand's width, where the load stands out from the hinge, its mass.
local function lifted(floor, case, crate)
    scene(floor)
    local anchor = box(0.05, 0.05, 0.05, 0, 0, 0.55, 1)
    if case[1] then box(case[1], 0.5, 0.6, 0, 0, 0.25, 0) end
    local plank = box(6, 0.1, 0.6, 20, 0, 0.55, 0)
    Joint:Hinge(0, 0.55, 0, 0, 0, 1, plank, anchor)
    box(0.5, 0.5, 0.5, 10, -2.7, 0.85, 0)
    if crate then
        box(0.8, 1.8, 0.8, case[3], case[2], 1.51, 0):SetFriction(1, 1)
    else
        character(case[2], 0.61, 0):SetMass(case[3])
    end
    local most = 0
    for _ = 1, 300 do
        runframes(world, 1)
        most = math.max(most, -math.deg(math.asin(Transform:Vector(1, 0, 0, plank, nil).y)))
    end
    return most
end
for _, floor in ipairs(lightfloors) do
    for _, case in ipairs({{0.2, 2.5, 80}, {0.2, 2.8, 80}, {0.2, 2.5, 160}, {nil, 2.5, 80}}) do
        local most, crate = lifted(floor, case), lifted(floor, case, true)
        local what = string.format("a see-saw %s, a %g kg character %g m out on it, on %s",
            case[1] and "resting on a stand " .. case[1] .. " wide" or "without a stand", case[3], case[2], floor[1])
        check(most > crate * 0.9, what .. ": tipped " .. most .. " degrees, under the crate " .. crate)
    end
end

-- A plank of 4 m and 20 kg over a block's edge by 1.3 m, the load set on the end over the
-- edge: the plank tips and the load slides off to the floor, where the plank's end comes
-- down on it. From the moment the plank has tipped past 45 degrees, it goes no faster, and
-- rises no faster, than under the 80 kg crate of the character's size (0.8 x 1.8 x 0.8)
-- set there, and goes back over the block no farther (a character standing under the end
-- flung the plank over the block at 5 m/s). The most each does for 10 s: how fast it goes,
-- how fast it rises, how far back it goes.
local function slid(floor, load)
    scene(floor)
    box(2, 1, 2, 0, 0, 0.5, 0)
    local plank = box(4, 0.1, 0.6, 20, 0.3, 1.05, 0)
    plank:SetFriction(1, 1)
    runframes(world, 30)
    load()
    local tipped, fastest, rising, back = false, 0, 0, 0
    for _ = 1, 600 do
        runframes(world, 1)
        tipped = tipped or tilt(plank) > 45
        if tipped then
            local v = plank:GetVelocity(true)
            fastest, rising = math.max(fastest, v:Length()), math.max(rising, v.y)
            back = math.max(back, 0.3 - plank:GetPosition(true).x)
        end
    end
    return fastest, rising, back
end
for _, floor in ipairs(floors) do
    local crate = {slid(floor, function() box(0.8, 1.8, 0.8, 80, 2, 2, 0):SetFriction(1, 1) end)}
    local fastest, rising, back = slid(floor, function() character(2, 1.1, 0):SetMass(80) end)
    local what = "a plank a character slid off over a block's edge, on " .. floor[1]
    check(fastest < crate[1] * 1.1 + 0.1, what .. ": went at " .. fastest .. ", under the crate " .. crate[1])
    check(rising < crate[2] * 1.1 + 0.1, what .. ": rose at " .. rising .. ", under the crate " .. crate[2])
    check(back < crate[3] + 0.05, what .. ": went back " .. back .. ", under the crate " .. crate[3])
end

-- Walked into at 1.5 m/s off its middle, a body turns as a box driven into it there
-- turns it, and no point of it goes faster than the walk: a bar of 3 m and 10 kg at 1.2 m
-- from its middle (such a box turns it 45 degrees), a crate of 20 kg at 0.45 m, a door of
-- 20 kg on a hinge at 0.9 m from the hinge; a bar walked into at its middle goes straight.
local shoved = {
    {"a bar walked into at its end", function() return box(3, 0.8, 0.4, 10, 0, 0.4, 0) end, 1.2, 20},
    {"a crate walked into off its middle", function() return box(0.8, 0.8, 0.8, 20, 0, 0.4, 0) end, 0.45, 20},
    {"a door on a hinge", function()
        local post = box(0.1, 2, 0.1, 0, -0.65, 1.05, 0)
        local door = box(1.2, 2, 0.1, 20, 0, 1.05, 0)
        Joint:Hinge(-0.6, 1.05, 0, 0, 1, 0, door, post)
        return door
    end, 0.3, 45},
    {"a bar walked into at its middle", function() return box(3, 0.8, 0.4, 10, 0, 0.4, 0) end, 0, nil, 2},
}
for _, floor in ipairs(floors) do
    for _, case in ipairs(shoved) do
        scene(floor)
        local body = case[2]()
        local walker = character(case[3], 0, -1.2)
        walker:SetMass(80)
        runframes(world, 20)
        local fastest = 0
        for _ = 1, 120 do
            walker:SetInput(0, 1.5)
            runframes(world, 1)
            local v = body:GetVelocity(true)
            fastest = math.max(fastest, math.sqrt(v.x * v.x + v.z * v.z))
        end
        local turned = math.deg(math.acos(math.min(1, Transform:Vector(1, 0, 0, body, nil).x)))
        local what = case[1] .. " on " .. floor[1]
        if case[4] then check(turned > case[4], what .. ": turned " .. turned) end
        if case[5] then check(turned < case[5], what .. ": turned " .. turned) end
        check(fastest < 1.5 * 1.02 + 0.02, what .. ": went at " .. fastest)
    end
end

-- A ball 1.5 m across rolling at 2.86 m/s into a character standing still meets it as a
-- body of its mass: they share what the ball brings, the ball rolls on and knocks the
-- character along (an 80 kg box so hit is carried 3 m, the ball rolling on at 1.6 m/s half
-- a second after), and the ball is never in it by more than a few centimetres.
for _, floor in ipairs(floors) do
    for _, mass in ipairs({200, 500}) do
        scene(floor)
        local ball = physicsbody(Shape:Sphere(0, 0, 0, 0, 0, 0, 1.5, 1.5, 1.5), mass, 0, 0.75, -2.5)
        local walker = character(0, 0, 0)
        walker:SetMass(80)
        runframes(world, 10)
        ball:AddForce(0, 0, mass * 4 * 60)
        local met, deepest = nil, 0
        for f = 1, 150 do
            runframes(world, 1)
            local b, p = ball:GetPosition(true), walker:GetPosition(true)
            local apart = math.sqrt((b.x - p.x) ^ 2 + (b.z - p.z) ^ 2)
            deepest = math.max(deepest, 1.15 - apart)
            if not met and apart < 1.16 then met = f end
            if met and f == met + 30 then break end
        end
        local what = string.format("a ball of %d kg rolled into a character on %s", mass, floor[1])
        check(met, what .. ": never met it")
        local rolls, knocked = ball:GetVelocity(true).z, walker:GetPosition(true).z
        check(rolls > 0.6, what .. ": rolls on at " .. rolls .. " half a second after")
        check(knocked > 0.4, what .. ": knocked the character " .. knocked .. " m")
        check(deepest < 0.03, what .. ": " .. deepest .. " m into it")
    end
end

-- A ball lower than a character's middle rolled into it, standing or crouched, meets it as
-- it meets the 80 kg crate of its size (0.8 x 1.8 x 0.8) standing there: the feet rise no
-- more than the crate's bottom does, and 5 cm, the ball is never more than 4 cm inside
-- the character, and knocks it no farther than the crate, and half a metre. A small ball
-- lifted a character onto its shoulder half a metre in one step, and one under its middle
-- carried it 13 m. The ball's size, mass and speed, and whether the character crouches.
local balls = {{0.6, 50, 4, true}, {0.6, 100, 4, true}, {0.6, 50, 8}, {0.4, 50, 4}, {0.4, 50, 8}, {0.4, 20, 6, true}}
local function rolled(floor, case, crate)
    scene(floor)
    local load = characterorcrate(crate, 0, 0, 0)
    local function crouch() if not crate then load:SetInput(0, 0, 0, 0, case[4] or false) end end
    crouch()
    local size = case[1]
    local ball = physicsbody(Shape:Sphere(0, 0, 0, 0, 0, 0, size, size, size), case[2], 0, size / 2, -3)
    runframes(world, 10)
    ball:AddForce(0, 0, case[2] * case[3] * 60)
    local rise, deepest = 0, 0
    for _ = 1, 180 do
        crouch()
        runframes(world, 1)
        local p, b = load:GetPosition(true), ball:GetPosition(true)
        rise = math.max(rise, p.y - (crate and 0.9 or 0))
        deepest = math.max(deepest, 0.4 + size / 2 - math.sqrt((b.x - p.x) ^ 2 + (b.z - p.z) ^ 2))
    end
    return rise, deepest, load:GetPosition(true).z
end
for _, floor in ipairs(lightfloors) do
    for _, case in ipairs(balls) do
        local rise, deepest, knocked = rolled(floor, case)
        local crate = {rolled(floor, case, true)}
        local what = string.format("a %g m ball of %g kg rolled at %g m/s into a character %s on %s", case[1], case[2],
            case[3], case[4] and "crouched" or "standing", floor[1])
        check(rise < crate[1] + 0.05, what .. ": the feet rose " .. rise .. ", the crate " .. crate[1])
        check(deepest < 0.04, what .. ": " .. deepest .. " m inside it")
        check(knocked < crate[3] + 0.5, what .. ": knocked " .. knocked .. " m, the crate " .. crate[3])
    end
end

-- A lift of 500 kg lowered by PhysicsSetPosition, its turn held, or a static lift lowered by
-- SetPosition, onto a character standing or crouched 0.1 m off its middle: the character is
-- squeezed out from under it no faster than the lift comes, or than a slow walk once the
-- lift stops, and ends out from under a lift that stops over it; it never ends on the lift,
-- which passed down through it: its feet rise no higher than the bottom of the 80 kg crate
-- of its size (0.8 x 1.8 x 0.8) put in its place does, and 5 cm, and it ends on the floor.
-- Standing under a 3 m lift lowered to the floor, it ended on its rim; crouched under one
-- stopped 0.8 m up, it stayed under it for good; under a static lift it was inside it for
-- 90 frames and then put out at its rim in one step, 1.8 m. The lift's size, speed, the
-- height its underside stops at, whether the character crouches, and whether the lift is
-- static.
local lifts = {{3, 1, 0}, {1, 0.5, 0.8, true}, {3, 3, 0.8, true}, {5, 0.5, 0.8, true}, {5, 3, 0.8, true},
    {3, 0.5, 0, false, true}, {3, 2, 0, false, true}, {3, 0.5, 0.8, true, true}, {5, 2, 0.8, true, true}}
local function lowered(rate, floor, case, crate)
    scene(floor)
    local size, speed, low, static = case[1], case[2], case[3], case[5]
    local load
    if crate then
        load = box(0.8, 1.8, 0.8, 80, 0.1, 0.9, 0)
    else
        load = character(0.1, 0, 0)
        load:SetMass(80)
    end
    local lift = box(size, 0.2, size, static and 0 or 500, 0, 3.1, 0)
    rate.run(world, 1 / 3)
    local y, rise, fastest, comes, last = 3.1, 0, 0, 0, load:GetPosition(true)
    for _ = 1, 8 / rate.seconds do
        if not crate then load:SetInput(0, 0, 0, 0, case[4] or false) end
        y = math.max(low + 0.1, y - speed * rate.seconds)
        if static then
            lift:SetPosition(0, y, 0)
        else
            lift:PhysicsSetPosition(0, y, 0, 1)
            lift:PhysicsSetRotation(0, 0, 0, 1)
        end
        rate.frames(world, 1)
        local p = load:GetPosition(true)
        rise = math.max(rise, p.y - (crate and 0.9 or 0))
        fastest = math.max(fastest, math.sqrt((p.x - last.x) ^ 2 + (p.z - last.z) ^ 2) / rate.seconds)
        comes = math.max(comes, static and speed or -lift:GetVelocity(true).y)
        last = p
    end
    return rise, fastest, math.max(math.abs(last.x), math.abs(last.z)) - size / 2, comes, last.y
end
-- The crate in its place, lowered on by PhysicsSetPosition once a frame, at 60 updates a
-- second, where a frame is a step.
for _, floor in ipairs(lightfloors) do
    for _, case in ipairs(lifts) do
        local crate = atrates(function(rate) return lowered(rate, floor, case, true) end, {60})[60]
        atrates(function(rate)
            local rise, fastest, out, comes, ends = lowered(rate, floor, case)
            local what = string.format("a %g m %slift lowered at %g m/s to %g m onto a character %s on %s %s", case[1],
                case[5] and "static " or "", case[2], case[3], case[4] and "crouched" or "standing", floor[1], rate.what)
            check(rise < crate + 0.05 and ends < 0.05, what .. ": the feet rose " .. rise .. " and ended at " .. ends
                .. ", the crate rose " .. crate)
            check(fastest < math.max(comes, 1) * 1.02 + 0.02, what .. ": squeezed out at " .. fastest .. ", the lift came at "
                .. comes)
            if case[3] > 0 then check(out > 0.39, what .. ": ended " .. out .. " from its edge") end
        end, os.getenv("VELTRANE_CHARACTER_TABLES") == "light" and {60} or {30, 60})
    end
end

-- A turntable of 4 m on a hinge turned at 30 or 60 degrees a second by a torque, or turned
-- by PhysicsSetRotation: a character standing 1.2 m out goes round with it for 4 s,
-- where it stands on it, and faces as it turned it.
local turned = {
    {"by a torque", function(disc, rate)
        disc:AddTorque(0, (rate - math.deg(disc:GetOmega(true).y)) * 2000, 0)
    end},
    {"by PhysicsSetRotation", function(disc, rate, f)
        disc:PhysicsSetPosition(0, 0.31, 0, 1)
        disc:PhysicsSetRotation(0, rate * f / 60, 0, 1)
    end},
}
local function yaw(entity)
    local x = Transform:Vector(1, 0, 0, entity, nil)
    return math.deg(math.atan2(-x.z, x.x))
end
local function apart(a, b) return math.abs((a - b + 180) % 360 - 180) end
for _, how in ipairs(turned) do
    for _, rate in ipairs({30, 60}) do
        scene(floors[1])
        local base = box(0.5, 0.2, 0.5, 0, 0, 0.1, 0)
        local disc = physicsbody(Shape:Cylinder(0, 0, 0, 0, 0, 0, 4, 0.2, 4), 100, 0, 0.31, 0)
        if how[1] == "by a torque" then
            Joint:Hinge(0, 0.31, 0, 0, 1, 0, disc, base)
        else
            disc:SetGravityMode(false)
        end
        local walker = character(1.2, 0.41, 0)
        walker:SetMass(80)
        runframes(world, 20)
        local start, facing = yaw(disc), yaw(walker)
        for f = 1, 240 do
            how[2](disc, rate, f)
            runframes(world, 1)
        end
        local p = walker:GetPosition(true)
        local where = math.deg(math.atan2(-p.z, p.x))
        local what = string.format("a character on a turntable turned at %d degrees a second %s", rate, how[1])
        local out = math.sqrt(p.x * p.x + p.z * p.z)
        check(math.abs(out - 1.2) < 0.05, what .. ": ends " .. out .. " m out")
        check(apart(where, yaw(disc) - start) < 3, what .. ": " .. apart(where, yaw(disc) - start) .. " degrees off")
        check(apart(yaw(walker) - facing, yaw(disc) - start) < 5, what .. ": faces " .. yaw(walker) - facing)
        check(apart(yaw(disc), start) > rate * 2, what .. ": the turntable turned " .. apart(yaw(disc), start))
    end
end

world:Release()
