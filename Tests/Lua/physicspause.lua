dofile("testlib.lua")

-- A game paused while it goes on updating, as a player sees it when it resumes: a character
-- given a force at every world update (a jetpack weaker than its weight, a steady wind) goes
-- on as if the game had never paused, the forces of the updates made while the clock stood
-- still not all landing on the first step after it; and a static body the game moved while
-- paused is where it was moved, what it was moved into put out of it, not thrown. What a
-- player sees is where the character goes: the highest it rises, the farthest it goes in a
-- frame, where it ends.
testclock()

-- The force per kilogram added at every update by the character's component.
perkilogram = Vec3()
write("Scripts/Steady.lua", [[
function Script:UpdateWorld()
    local mass = self.entity:GetMass()
    self.entity:AddForce(perkilogram.x * mass, perkilogram.y * mass, perkilogram.z * mass)
end
]])

-- A stepped game at each rate, and one that measures the time that passed: how a frame
-- passes, and the game time it stands for.
local clocks = {}
atrates(function(rate)
    clocks[#clocks + 1] = {"stepped " .. rate.what, function() Time:Step(rate.ups) end, rate.seconds}
end)
clocks[#clocks + 1] = {"real time", function() Time:Delay(17) Time:Update() end, 1 / 60}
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
    local function run(seconds)
        for _ = 1, math.floor(seconds / clock[3] + 0.5) do
            walker:SetInput(0, push[3])
            clock[2]()
            world:Update()
            local p = walker:GetPosition(true)
            high = math.max(high, p.y)
            far = math.max(far, p:DistanceToPoint(last))
            last = p
        end
    end
    run(0.5)
    perkilogram = push[2]
    run(0.5)
    if paused then
        Time:Pause()
        run(2)
        Time:Resume()
    end
    run(1.5)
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

-- A wall moved towards a crate of 1 m and 10 kg 5 cm beside it, a ball of 1 m and 10 kg and
-- a character of 80 kg while the game is paused, 0.3 m at once or 0.01 m at each of 30 paused
-- frames, or driven at 2 m/s into them before, through a tenth of a second's pause and
-- after: on resume it is where it was moved, and what it was moved into is put out of it and
-- pushed on, the crate just out of it, none faster than a nudge or than the wall goes. A wall
-- moved so threw the crate at 18 m/s on resume, or at 9 at thirty updates a second.
local Nudge = 1
for _, clock in ipairs(clocks) do
    for _, move in ipairs({"0.3 m at once", "0.01 m at each of 30 frames", "driven at 2 m/s"}) do
        local what = "a wall moved " .. move .. " while paused, " .. clock[1]
        local world = World:Create()
        boxbody(40, 1, 40, 0, 0, -0.5, 0)
        local wall = boxbody(0.2, 2, 10, 0, -0.15, 1, 0)
        local crate = boxbody(1, 1, 1, 10, 0.5, 0.5, -3)
        local ball = physicsbody(Shape:Sphere(0, 0, 0, 0, 0, 0, 1, 1, 1), 10, 0.5, 0.5, 0)
        local walker = character(0.45, 0, 3)
        walker:SetMass(80)
        local things = {crate, ball, walker}
        local driven = move == "driven at 2 m/s"
        local x = -0.05
        local function frames(seconds)
            for _ = 1, math.floor(seconds / clock[3] + 0.5) do
                if driven then
                    x = x + 2 * clock[3]
                    wall:SetPosition(x - 0.1, 1, 0)
                end
                clock[2]()
                world:Update()
            end
        end
        frames(1)
        local from = crate:GetPosition(true).x
        Time:Pause()
        if move == "0.3 m at once" then
            x = x + 0.3
            wall:SetPosition(x - 0.1, 1, 0)
        end
        for _ = 1, driven and math.floor(0.1 / clock[3] + 0.5) or 30 do
            if move == "0.01 m at each of 30 frames" then
                x = x + 0.01
                wall:SetPosition(x - 0.1, 1, 0)
            end
            frames(clock[3])
        end
        Time:Resume()
        local fastest = {0, 0, 0}
        for _ = 1, math.floor(1.5 / clock[3] + 0.5) do
            -- The wall stops half a second before the end.
            driven = driven and x < 3.5
            frames(clock[3])
            for i, thing in ipairs(things) do fastest[i] = math.max(fastest[i], thing:GetVelocity():Length()) end
        end
        for i, thing in ipairs(things) do
            local who = ({"a crate", "a ball", "a character"})[i]
            local p = thing:GetPosition(true)
            local half = i <= 2 and 0.5 or 0.4
            check(fastest[i] < (move == "driven at 2 m/s" and 2 or 0) + Nudge, what .. ": " .. who .. " went at " .. fastest[i] .. " m/s")
            -- A character put into a static body leaves it by its own way out, the shortest.
            if i == 3 then
                check(math.abs(p.x - x + 0.1) > half + 0.1 - 0.02, what .. ": " .. who .. " ends in the wall, at " .. p.x)
            else
                check(p.x - half > x - 0.02, what .. ": " .. who .. " ends " .. x - p.x + half .. " inside the wall")
            end
        end
        if move ~= "driven at 2 m/s" then
            local moved = crate:GetPosition(true).x - from
            check(math.abs(moved - 0.25) < 0.03, what .. ": the crate put " .. moved .. " out of the wall, which went 0.25 into it")
        end
        world:Release()
    end
end
