dofile("testlib.lua")

-- Numbers a body or a character controller cannot take: a non-finite component of a
-- mass, force, torque, velocity, heading, speed or acceleration, and a negative mass,
-- speed or maximum acceleration. Such a call changes nothing; the entity goes on as if
-- it had not been made. Large finite numbers and negative components pass.
local nan, inf = 0 / 0, 1 / 0

local world = World:Create()
local slab = Shape:Box(0, 0, 0, 0, 0, 0, 60, 1, 60)
local floor = Pivot:Create()
floor:SetShape(slab)
floor:SetPosition(0, -0.5, 0)
floor:SetNavigationMode(true)
local box = Shape:Box()
testclock()
local function frames(count) runframes(world, count) end

local function finite(v)
    for _, c in ipairs(xyz(v)) do
        if c ~= c or math.abs(c) == inf then return false end
    end
    return true
end

-- Each case has an entity of its own, in rows 3 units apart across the floor, so that
-- none touches another.
local placed = 0
local function place(entity, y)
    entity:SetPosition(-27 + 3 * (placed % 19), y, -24 + 8 * math.floor(placed / 19))
    placed = placed + 1
    return entity
end
local function crate()
    local entity = place(Pivot:Create(), 3)
    entity:SetShape(box)
    entity:SetMass(1)
    return entity
end
local function walker()
    local entity = place(Pivot:Create(), 0)
    entity:SetMass(1)
    entity:SetPhysicsMode(Entity.CharacterPhysics)
    frames(5)
    return entity
end

-- What the entity does after the call.
local function settled(entity, start, what)
    local p = entity:GetPosition(true)
    check(finite(p) and finite(entity:GetRotation(true)), what .. ": finite pose")
    check(math.abs(p.x - start.x) < 1e-3 and math.abs(p.z - start.z) < 1e-3,
        what .. ": not pushed aside: " .. p.x - start.x .. " " .. p.z - start.z)
    return p
end
-- A crate dropped from 3 units lands on the floor where it was let go, with its mass of 1.
local function falls(entity, start, what)
    frames(120)
    local p = settled(entity, start, what)
    check(math.abs(p.y - 0.5) < 0.05, what .. ": on the floor: " .. p.y)
    equal(entity:GetMass(), 1, what .. ": mass")
end
-- A resting character stays where it stands.
local function rests(entity, start, what)
    frames(60)
    local p = settled(entity, start, what)
    check(math.abs(p.y - start.y) < 1e-3, what .. ": on the floor: " .. p.y)
end
-- Told to walk at 1 a second along +z, a character does so at its acceleration of 1 a step.
local function walks(entity, start, what)
    entity:SetInput(0, 1)
    frames(60)
    local p = entity:GetPosition(true)
    check(finite(p), what .. ": finite position")
    check(math.abs(p.x - start.x) < 1e-3 and p.z - start.z > 0.8 and p.z - start.z < 1.1,
        what .. ": walked along its heading: " .. p.x - start.x .. " " .. p.z - start.z)
    equal(entity:GetMass(), 1, what .. ": mass")
    entity:SetInput(0, 0)
    frames(30)
end

local cases = {
    {"SetMass(0/0)", crate, function(e) e:SetMass(nan) end, falls},
    {"SetMass(1/0)", crate, function(e) e:SetMass(inf) end, falls},
    {"SetMass(-1)", crate, function(e) e:SetMass(-1) end, falls},
    {"AddForce(1/0, 0/0, 0)", crate, function(e) e:AddForce(inf, nan, 0) end, falls},
    {"AddForce(Vec3(0, 0/0, 0), false)", crate, function(e) e:AddForce(Vec3(0, nan, 0), false) end, falls},
    {"AddTorque(0/0, 0, 0)", crate, function(e) e:AddTorque(nan, 0, 0) end, falls},
    {"AddTorque(Vec3(0, -1/0, 0), false)", crate, function(e) e:AddTorque(Vec3(0, -inf, 0), false) end, falls},
    {"AddPointForce at a NaN point", crate, function(e) e:AddPointForce(0, 1, 0, nan, 0, 0) end, falls},
    {"AddPointForce whose torque overflows", crate,
        function(e) e:AddPointForce(Vec3(0, 0, 1e30), e:GetPosition(true) + Vec3(1e30, 0, 0)) end, falls},
    {"PhysicsSetPosition to a NaN point", crate, function(e) e:PhysicsSetPosition(nan, 0, 0) end, falls},
    {"PhysicsSetPosition at NaN strength", crate,
        function(e) local p = e:GetPosition(true) e:PhysicsSetPosition(p.x, p.y, p.z, nan) end, falls},
    {"PhysicsSetRotation to a NaN angle", crate, function(e) e:PhysicsSetRotation(nan, 0, 0) end, falls},
    {"SetInput with a NaN maximum acceleration", walker, function(e) e:SetInput(0, 1, 0, 0, false, nan) end, rests},
    {"SetInput with a negative maximum acceleration", walker,
        function(e) e:SetInput(0, 1, 0, 0, false, -1) end, rests},
    {"SetInput with a NaN angle", walker, function(e) e:SetInput(nan, 1) end, rests},
    {"SetInput with an infinite move", walker, function(e) e:SetInput(0, inf) end, rests},
    {"SetInput with a NaN strafe", walker, function(e) e:SetInput(0, 1, nan) end, rests},
    {"SetInput with an infinite jump", walker, function(e) e:SetInput(0, 0, 0, inf) end, rests},
    {"SetInput whose heading overflows", walker,
        function(e) e:SetCharacterControllerAngle(3e38) e:SetInput(3e38, 1) end, rests},
    {"SetMass(0/0) on a character", walker, function(e) e:SetMass(nan) end, walks},
    {"SetMass(-1) on a character", walker, function(e) e:SetMass(-1) end, walks},
    {"AddForce(0/0, 0, 0) on a character", walker, function(e) e:AddForce(nan, 0, 0) end, walks},
    {"SetCharacterControllerAngle(0/0)", walker, function(e) e:SetCharacterControllerAngle(nan) end, walks},
}
for _, case in ipairs(cases) do
    local name, make, call, expect = case[1], case[2], case[3], case[4]
    local entity = make()
    local start = entity:GetPosition(true)
    call(entity)
    expect(entity, start, name)
end
check(placed <= 19 * 7, "every entity on the floor")

-- Ordinary numbers still reach the body and the controller: a large mass, a negative
-- force, a large maximum acceleration.
local heavy = crate()
heavy:SetMass(1e30)
check(math.abs(heavy:GetMass() / 1e30 - 1) < 1e-6, "a large mass: " .. heavy:GetMass())
local pushed = crate()
local start = pushed:GetPosition(true)
pushed:AddForce(-120, 0, 0)
frames(10)
check(pushed:GetPosition(true).x < start.x - 0.2, "a negative force pushes back")
local quick = walker()
start = quick:GetPosition(true)
quick:SetInput(0, 1, 0, 0, false, 1e30)
frames(30)
check(quick:GetPosition(true).z - start.z > 0.45, "at once at full speed: " .. quick:GetPosition(true).z - start.z)
quick:SetInput(0, 0)

-- Going to a point or following: the speed and the acceleration. The floor's four tiles
-- build on threads while the frames go by.
local traveller = walker()
local leader = walker()
awaitwalkable(world, {{-15, -15}, {15, -15}, {-15, 15}, {15, 15}}, "the floor")
equal(traveller:GoToPoint(0, 0, 20), true, "a point of the floor")
traveller:Stop()
frames(30)
start = traveller:GetPosition(true)
local refused = {
    {"GoToPoint at a NaN speed", function() return traveller:GoToPoint(start.x, 0, 10, nan) end},
    {"GoToPoint at a negative speed", function() return traveller:GoToPoint(Vec3(start.x, 0, 10), -1.4) end},
    {"GoToPoint at an infinite speed", function() return traveller:GoToPoint(start.x, 0, 10, inf) end},
    {"GoToPoint with a NaN acceleration", function() return traveller:GoToPoint(start.x, 0, 10, 1.4, nan) end},
    {"GoToPoint with a negative acceleration", function() return traveller:GoToPoint(start.x, 0, 10, 1.4, -1) end},
    {"Follow at a NaN speed", function() return traveller:Follow(leader, nan, 1) end},
    {"Follow with a negative acceleration", function() return traveller:Follow(leader, 1.4, -1) end},
}
for _, case in ipairs(refused) do
    equal(case[2](), false, case[1])
    rests(traveller, start, case[1])
end
-- The point it walks to already: the speed is refused before the point is compared.
equal(traveller:GoToPoint(start.x, 0, 10, 1e6), true, "a large speed")
equal(traveller:GoToPoint(start.x, 0, 10, nan), false, "the same point at a NaN speed")
traveller:Stop()

box:Release()
slab:Release()
world:Release()
