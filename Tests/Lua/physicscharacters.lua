dofile("testlib.lua")

-- A character at rest and the ground under it: it rests only on the ground, and whatever
-- moves it, or moves, changes or takes away what it stands on, or hits it, sets it going
-- again. What a player sees is where its feet are after a number of steps.
Time:Pause()

-- A new world with a floor whose top is at height 0.
local world
local function scene()
    if world then world:Release() end
    world = World:Create()
    local floor = Pivot:Create()
    local slab = Shape:Box(0, 0, 0, 0, 0, 0, 40, 1, 40)
    floor:SetShape(slab)
    slab:Release()
    floor:SetPosition(0, -0.5, 0)
end
local function frames(count) runframes(world, count) end

local function character(x, y, z)
    local entity = Pivot:Create()
    entity:SetPosition(x, y, z)
    entity:SetMass(1)
    entity:SetPhysicsMode(Entity.CharacterPhysics)
    return entity
end

local function box(x, y, z, width, height, depth, mass)
    local entity = Pivot:Create()
    local shape = Shape:Box(0, 0, 0, 0, 0, 0, width, height, depth)
    entity:SetShape(shape)
    shape:Release()
    entity:SetPosition(x, y, z)
    entity:SetMass(mass or 0)
    return entity
end

local function feet(entity) return entity:GetPosition(true).y end

local function stands(entity, height, what)
    check(math.abs(feet(entity) - height) < 0.02, what .. ": feet at " .. height .. ", not " .. feet(entity))
    equal(entity:GetAirborne(), false, what .. ": airborne")
end

-- A trapdoor 0.2 thick, its top 2 units up, and a character come to rest on it; then the
-- trapdoor goes, falls (the character lands on it), or lets characters through. Where
-- the feet end.
local trapdoors = {
    {"freed", function(door) door:Release() end, 0},
    {"given mass", function(door) door:SetMass(1) end, 0.2},
    {"made debris", function(door) door:SetCollisionType(Collision.Debris) end, 0},
    {"taken away", function(door) door:SetPosition(10, 2, 0) end, 0},
}
for _, case in ipairs(trapdoors) do
    scene()
    local door = box(0, 1.9, 0, 2, 0.2, 2)
    local walker = character(0, 2, 0)
    frames(30)
    stands(walker, 2, "on the trapdoor")
    case[2](door)
    frames(90)
    stands(walker, case[3], "trapdoor " .. case[1])
end

-- Respawned above the floor, and after a jump in place, it comes down.
scene()
local walker = character(0, 0, 0)
frames(30)
walker:SetPosition(0, 3, 0)
frames(90)
stands(walker, 0, "respawned 3 up")
walker:SetInput(0, 0, 0, 6)
frames(1)
walker:SetInput(0, 0, 0, 0)
frames(90)
stands(walker, 0, "jumped in place")

-- A lift rising under a character at rest carries it up.
scene()
local lift = box(0, -0.1, 0, 2, 0.2, 2)
walker = character(0, 0, 0)
frames(30)
for i = 1, 100 do
    lift:SetPosition(0, -0.1 + i * 0.02, 0)
    frames(1)
end
frames(30)
stands(walker, 2, "lifted")

-- A character standing in a trigger is heard by it at every step.
write("Scripts/Zone.lua", [[
function Script:Collision(other, position, normal, speed)
    zonecalls = (zonecalls or 0) + 1
end
]])
scene()
local trigger = box(0, 1, 0, 3, 2, 3)
trigger:SetCollisionType(Collision.Trigger)
testaddcomponent(trigger, "Scripts/Zone.lua")
walker = character(0, 0, 0)
frames(30)
zonecalls = 0
frames(10)
check(zonecalls >= 10, "the trigger hears the character at every step: " .. zonecalls)

world:Release()
