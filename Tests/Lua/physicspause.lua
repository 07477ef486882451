dofile("testlib.lua")

-- A character given a force at every world update (a jetpack weaker than its weight, a
-- steady wind) goes on across a pause as if the game had never paused: the forces of the
-- updates made while the clock stood still do not all land on the first step after it.
-- What a player sees is where the character goes: the highest it rises, the farthest it
-- goes in a frame, where it ends.
testclock()

-- The force per kilogram added at every update by the character's component.
perkilogram = Vec3()
write("Scripts/Steady.lua", [[
function Script:UpdateWorld()
    local mass = self.entity:GetMass()
    self.entity:AddForce(perkilogram.x * mass, perkilogram.y * mass, perkilogram.z * mass)
end
]])

-- A stepped game, and one that measures the time that passed.
local clocks = {
    {"stepped", function() Time:Step() end},
    {"real time", function() Time:Delay(17) Time:Update() end},
}
-- The force per kilogram and the speed the character walks at by its input.
local pushes = {
    {"a jetpack weaker than its weight, at rest", Vec3(0, 0.2, 0), 0},
    {"a jetpack weaker than its weight, walking", Vec3(0, 0.2, 0), 3},
    {"a wind, at rest", Vec3(0.02, 0, 0), 0},
    {"a wind, walking", Vec3(0.05, 0, 0), 3},
}

-- The character's highest feet, farthest move in a frame and last place, in a game that
-- pauses for two seconds or not at all.
local function play(clock, push, mass, paused)
    local world = World:Create()
    local floor = Pivot:Create()
    local slab = Shape:Box(0, 0, 0, 0, 0, 0, 100, 1, 100)
    floor:SetShape(slab)
    slab:Release()
    floor:SetPosition(0, -0.5, 0)
    local walker = Pivot:Create()
    walker:SetMass(mass)
    walker:SetPhysicsMode(Entity.CharacterPhysics)
    testaddcomponent(walker, "Scripts/Steady.lua")
    perkilogram = Vec3()
    local high, far, last = 0, 0, walker:GetPosition(true)
    local function frames(count)
        for _ = 1, count do
            walker:SetInput(0, push[3])
            clock[2]()
            world:Update()
            local p = walker:GetPosition(true)
            high = math.max(high, p.y)
            far = math.max(far, p:DistanceToPoint(last))
            last = p
        end
    end
    frames(30)
    perkilogram = push[2]
    frames(30)
    if paused then
        Time:Pause()
        frames(120)
        Time:Resume()
    end
    frames(90)
    world:Release()
    return high, far, last
end

for _, clock in ipairs(clocks) do
    for _, push in ipairs(pushes) do
        for _, mass in ipairs({1, 80}) do
            local what = clock[1] .. ", " .. push[1] .. ", " .. mass .. " kg, paused: "
            local high, far, place = play(clock, push, mass, false)
            local pausedhigh, pausedfar, pausedplace = play(clock, push, mass, true)
            check(pausedhigh < high + 1e-4, what .. "rose to " .. pausedhigh .. ", not " .. high)
            check(pausedfar < far + 1e-4, what .. "went " .. pausedfar .. " in a frame, not " .. far)
            check(pausedplace:DistanceToPoint(place) < 1e-4, what .. "ended " .. pausedplace:DistanceToPoint(place) .. " away")
        end
    end
end
