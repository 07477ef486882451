dofile("testlib.lua")

-- Shots at characters. A body in swept collision mode stops at, or bounces off, any
-- character the response table lets it collide with, at any speed and whatever the
-- character does, and the shot and the character each hear it once; a light shot hardly
-- moves a heavy character, a heavy one pushes it. A shot that misses by a hair, or that
-- the table lets through, flies on. What a player sees is where the shot goes (never
-- through a character), how fast, where the character ends, and the calls each hears.
testclock()

write("Scripts/Listen.lua", [[
function Script:Collision(other, position, normal, speed)
    -- Another component of the entity may have released the other one.
    if other and other:GetKeyValue("name") ~= "" then
        heard[#heard + 1] = {self.entity, other, position, normal, speed, self.entity:GetPosition(true)}
    end
end
]])

-- The shots: the shape and the mass of a body swept as it moves. Shot without gravity, it
-- goes on straight after whatever it meets.
local bodies = {
    {"a 0.1 kg ball", function() return Shape:Sphere(0, 0, 0, 0, 0, 0, 0.2, 0.2, 0.2) end, 0.1},
    {"a 1 kg box", function() return Shape:Box(0, 0, 0, 0, 0, 0, 0.2, 0.2, 0.2) end, 1},
    {"a 0.5 kg cylinder", function() return Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.2, 0.2, 0.2) end, 0.5},
}
local speeds = {10, 30, 60, 150, 300}

-- What the characters do, by their input at each frame (i counts the frames from the
-- shot, which leaves in frame 1), the way they walk, and their mass.
local targets = {
    {"standing, turning on the spot", function(w, i) w:SetInput(i % 2, 0) end},
    {"at rest"},
    {"walking toward the shot", function(w) w:SetInput(-90, 4) end, Vec3(-4, 0, 0)},
    {"walking away from it", function(w) w:SetInput(90, 4) end, Vec3(4, 0, 0)},
    {"walking across it", function(w) w:SetInput(0, 4) end, Vec3(0, 0, 4)},
    {"crouched", function(w) w:SetInput(0, 0, 0, 0, true) end},
    {"jumping", function(w, i) w:SetInput(0, 0, 0, i == 1 and 6 or 0) end},
    {"without mass", nil, nil, 0},
}

-- Where a shot is aimed: from 3 m off along x at a height, or down from 4 m over the
-- head; aside of the character's axis by an offset (across the shot). Grounded: only at
-- a character whose feet stay on the floor.
local aims = {
    {"head-on", 1.0, 0},
    {"at its feet", 0.12, 0, true},
    {"at the edge of its cylinder", 1.0, 0.47},
    {"onto its head", "above", 0},
    {"onto the rim of its head", "above", 0.42},
}

local world
local walkers

-- A floor, characters of 80 kg (or the mass given) standing 1.2 m apart along x from the
-- origin, each hearing what hits it, and 30 frames to settle in.
local function scene(count, mass, collisiontype)
    world = floorworld(world, 400)
    walkers = {}
    for i = 1, count do
        local walker = character((i - 1) * 1.2, 0, 0)
        walker:SetMass(mass or 80)
        walker:SetKeyValue("name", "walker " .. i)
        if collisiontype then walker:SetCollisionType(collisiontype) end
        testaddcomponent(walker, "Scripts/Listen.lua")
        walkers[i] = walker
    end
end

-- How far the point is from the character's cylinder as the engine shapes it: a
-- cylinder 4 cm thinner all round, its edges rounded by 4 cm. The feet at q.
local function distance(p, q, height)
    local out = math.max(0, math.sqrt((p.x - q.x) ^ 2 + (p.z - q.z) ^ 2) - 0.36)
    local over = math.max(0, q.y + 0.04 - p.y, p.y - (q.y + height - 0.04))
    return math.sqrt(out * out + over * over) - 0.04
end

-- Whether a move from a to b takes the shot's middle more than 3 cm into the character,
-- grown by the shot's radius (0.1). The distance along a line is convex: the nearest
-- point is found by narrowing down.
local function inside(a, b, q, height)
    local t0, t1 = 0, 1
    for _ = 1, 40 do
        local m0, m1 = t0 + (t1 - t0) / 3, t1 - (t1 - t0) / 3
        if distance(a + (b - a) * m0, q, height) < distance(a + (b - a) * m1, q, height) then t1 = m1 else t0 = m0 end
    end
    return distance(a + (b - a) * t0, q, height) < 0.07
end

-- A swept body of the kind at the point.
local function swept(body, point)
    local entity = Pivot:Create()
    local shape = body[2]()
    entity:SetShape(shape)
    shape:Release()
    entity:SetMass(body[3])
    entity:SetSweptCollisionMode(true)
    entity:SetPosition(point)
    return entity
end

-- Plays a shot: the body, without gravity, fired at the speed from the start along the
-- direction, with the characters' input at every frame, for the steps given (40), each
-- frame as the clock plays it. How many frames the shot went through a character, as the
-- character saw it move; the shot.
local function fire(body, speed, start, direction, input, clock, steps, collisiontype)
    local shot = swept(body, start)
    shot:SetGravityMode(false)
    shot:SetKeyValue("name", "shot")
    if collisiontype then shot:SetCollisionType(collisiontype) end
    testaddcomponent(shot, "Scripts/Listen.lua")
    heard = {}
    local last, lastwalkers = start, {}
    for i, walker in ipairs(walkers) do lastwalkers[i] = walker:GetPosition(true) end
    local function frame(i)
        if input then for _, walker in ipairs(walkers) do input(walker, i) end end
        clock[2]()
        world:Update()
    end
    -- Fired after the last update of a pause: the first step after it has that force.
    if clock[3] then
        Time:Pause()
        for _ = 1, 20 do frame(0) end
    end
    shot:AddForce(direction * (speed * body[3] * 60))
    if clock[3] then Time:Resume() end
    local through = 0
    for i = 1, math.floor((steps or 40) / (clock[4] or 1) + 0.5) do
        frame(i)
        local b = shot:GetPosition(true)
        for k, walker in ipairs(walkers) do
            local q = walker:GetPosition(true)
            local height = walker:GetCrouched() and 1.2 or 1.8
            -- Where the shot was, as seen from where the character is now.
            if inside(last + q - lastwalkers[k], b, q, height) then through = through + 1 end
            lastwalkers[k] = q
        end
        last = b
    end
    return through, shot
end

-- A stepped game, one that measures the time that passed, and a stepped game that fires
-- while paused and then resumes; the steps a frame of each takes.
local clocks = {
    {"stepped", function() Time:Step() end, nil, 1},
    {"in real time", function() Time:Delay(17) Time:Update() end, nil, 1},
    {"fired while paused", function() Time:Step() end, true, 1},
}
local stepped = clocks[1]

-- The stepped clock of a rate, and the frames of it that hold the steps given.
local function steppedat(rate) return {"stepped " .. rate.what, function() Time:Step(rate.ups) end, nil, 60 * rate.seconds} end
local function settle(rate, input)
    for _ = 1, math.floor(0.5 / rate.seconds + 0.5) do
        if input then input(walkers[1], 0) end
        Time:Step(rate.ups)
        world:Update()
    end
end

-- The sanitizer build plays every VELTRANE_SHOTS_EVERY-th row of the big table at the rates
-- other than 60, and the shots at a character sent by GoToPoint at 300 m/s alone.
local every = tonumber(os.getenv("VELTRANE_SHOTS_EVERY") or "1")

-- The calls heard, as "hearer>other" with their counts.
local function calls()
    local counts = {}
    for _, call in ipairs(heard) do
        local key = call[1]:GetKeyValue("name") .. ">" .. call[2]:GetKeyValue("name")
        counts[key] = (counts[key] or 0) + 1
    end
    local list = {}
    for key, count in pairs(counts) do list[#list + 1] = key .. " " .. count end
    table.sort(list)
    return table.concat(list, ", ")
end

-- Every body, at every speed, each kind of aim at each kind of character: it never goes
-- through, and the shot and the character hear each other once, at a point on the
-- character with a normal into it; it loses its speed into the character.
local row = 0
for _, target in ipairs(targets) do
    for _, aim in ipairs(aims) do
        if not (aim[4] and target[1] == "jumping") then
            for _, body in ipairs(bodies) do
                for _, speed in ipairs(speeds) do
                    row = row + 1
                    atrates(function(rate)
                        scene(1, target[4])
                        settle(rate, target[2])
                        local walker = walkers[1]
                        local q = walker:GetPosition(true)
                        local above = aim[2] == "above"
                        local direction = above and Vec3(0, -1, 0) or Vec3(1, 0, 0)
                        local reach = above and 4 or 3
                        -- Aimed where a walker will be when the shot gets there.
                        local lead = (target[3] or Vec3()) * ((reach - (above and 0.1 or 0.5)) / speed + 2 / 60)
                        local start = above and Vec3(q.x + lead.x + aim[3], 1.8 + reach, q.z + lead.z)
                            or Vec3(q.x - reach, aim[2], q.z + lead.z + aim[3])
                        local what = body[1] .. " at " .. speed .. " m/s " .. aim[1] .. ", the character " .. target[1] ..
                            " " .. rate.what
                        local through, shot = fire(body, speed, start, direction, target[2], steppedat(rate))
                        equal(through, 0, what .. ": frames through")
                        equal(calls(), "shot>walker 1 1, walker 1>shot 1", what .. ": calls")
                        local record = heard[1]
                        local p, n = record[3], record[4]
                        check(p:DistanceToPoint(heard[2][3]) == 0 and n:DistanceToPoint(heard[2][4]) == 0 and record[5] > 0,
                            what .. ": both hear one record")
                        local middle = heard[walker == record[1] and 1 or 2][6] + Vec3(0, walker:GetCrouched() and 0.6 or 0.9, 0)
                        check(n:Dot(middle - p) > 0, what .. ": the normal points out of the character")
                        local going = shot:GetVelocity():Dot(direction)
                        check(going < speed * 0.98, what .. ": still going " .. going)
                    end, row % every == 0 and Rates or {60})
                end
            end
        end
    end
end

-- A 0.1 kg ball shot head-on at each speed with each clock, at a character standing or
-- walking toward it: as the stepped game plays it, it stops and bounces back off the
-- character at a hundredth of its speed (the pair's elasticity), and both hear it once.
for _, clock in ipairs(clocks) do
    for _, target in ipairs({targets[1], targets[3]}) do
        for _, speed in ipairs(speeds) do
            scene(1)
            for i = 1, 30 do target[2](walkers[1], 0) clock[2]() world:Update() end
            local q = walkers[1]:GetPosition(true)
            local what = "a ball at " .. speed .. " m/s " .. clock[1] .. ", the character " .. target[1]
            local through, shot = fire(bodies[1], speed, Vec3(q.x - 3, 1, q.z), Vec3(1, 0, 0), target[2], clock)
            equal(through, 0, what .. ": frames through")
            equal(calls(), "shot>walker 1 1, walker 1>shot 1", what .. ": calls")
            local back = -shot:GetVelocity().x - (target[3] and 4 or 0)
            check(math.abs(back - speed * 0.01) < 0.05, what .. ": going back at " .. back)
        end
    end
end

-- A character sent by GoToPoint walks after its crowd agent: a ball shot at it head-on
-- stops at it as at one walking by input. The floor's four navigation tiles build on
-- threads, and it is sent once they all stand: its crowd would take it across tiles not
-- built yet only as far as the mesh reached, at a slant, and on from there as they came,
-- and it could arrive without ever walking straight at the shot. It is shot at once it
-- walks near its top speed.
for _, speed in ipairs(speeds) do
    atrates(function(rate)
        world:Release()
        world = World:Create()
        local floor = Pivot:Create()
        local slab = Shape:Box(0, 0, 0, 0, 0, 0, 40, 1, 40)
        floor:SetShape(slab)
        slab:Release()
        floor:SetPosition(0, -0.5, 0)
        floor:SetNavigationMode(true)
        walkers = {character(8, 0, 0)}
        walkers[1]:SetMass(80)
        walkers[1]:SetKeyValue("name", "walker 1")
        testaddcomponent(walkers[1], "Scripts/Listen.lua")
        awaitwalkable(world, {{8, -5}, {8, 5}, {-15, -5}, {-15, 5}}, "the floor")
        check(walkers[1]:GoToPoint(-15, 0, 0, 4, 8), "the character sent")
        await(function() return walkers[1]:GetVelocity().x <= -3.5 end, "the character sent never walked",
            function() rate.frames(world, 1) end)
        local q = walkers[1]:GetPosition(true)
        local what = "a ball at " .. speed .. " m/s at a character sent toward it " .. rate.what
        local through = fire(bodies[1], speed, Vec3(q.x - 3, 1, q.z), Vec3(1, 0, 0), nil, steppedat(rate))
        equal(through, 0, what .. ": frames through")
        equal(calls(), "shot>walker 1 1, walker 1>shot 1", what .. ": calls")
    end, (speed == 300 or speed == 10 and every == 1) and {30, 60, 144, 600, 6000} or {60})
end

-- A shot that misses by 5 mm, beside the character or over its head, standing or
-- crouched, and one that the response table lets through (a character or a shot whose
-- collision type passes through the other's), flies on as it was; only a shot of type
-- Trigger is heard, where the character's own step finds it inside.
local passes = {
    {"5 mm beside it", 1.0, 0.505},
    {"5 mm over its head", 1.905, 0},
    {"5 mm over its head, crouched", 1.305, 0, function(w) w:SetInput(0, 0, 0, 0, true) end},
    {"at a character of type Trigger", 1.0, 0, nil, Collision.Trigger},
    {"at a character of type None", 1.0, 0, nil, Collision.None},
    {"of type Debris", 1.0, 0, nil, nil, Collision.Debris},
    {"of type Trigger", 1.0, 0, nil, nil, Collision.Trigger},
}
for _, pass in ipairs(passes) do
    for _, body in ipairs(bodies) do
        for _, speed in ipairs(speeds) do
            -- Characters of a type that the floor does not hold stand without mass.
            scene(1, pass[5] and 0 or 80, pass[5])
            for i = 1, 30 do if pass[4] then pass[4](walkers[1], 0) end Time:Step() world:Update() end
            local q = walkers[1]:GetPosition(true)
            local what = body[1] .. " at " .. speed .. " m/s " .. pass[1]
            local _, shot = fire(body, speed, Vec3(q.x - 3, pass[2], q.z + pass[3]), Vec3(1, 0, 0), pass[4], stepped,
                nil, pass[6])
            local v = shot:GetVelocity()
            check(v:DistanceToPoint(Vec3(speed, 0, 0)) < 1e-3, what .. ": flies on at " .. v.x .. ", " .. v.y .. ", " .. v.z)
            if pass[6] == Collision.Trigger then
                if speed == 10 then check(#heard > 0, what .. ": heard") end
            else
                equal(calls(), "", what .. ": calls")
            end
        end
    end
end

-- Three characters in a row: the first stops the shot, and only it hears it.
for _, target in ipairs({targets[2], targets[3]}) do
    for _, speed in ipairs(speeds) do
        scene(3)
        for i = 1, 30 do if target[2] then target[2](walkers[1], 0) end Time:Step() world:Update() end
        local q = walkers[1]:GetPosition(true)
        local what = "a ball at " .. speed .. " m/s at three characters " .. target[1]
        local through, shot = fire(bodies[1], speed, Vec3(q.x - 3, 1, q.z), Vec3(1, 0, 0), target[2], stepped)
        equal(through, 0, what .. ": frames through")
        equal(calls(), "shot>walker 1 1, walker 1>shot 1", what .. ": calls")
    end
end

-- A game releases what a shot hits, or the shot, from the Collision functions, or the
-- character between the frames while the step the shot hits it in runs: nothing else
-- hears a released entity, and the game goes on.
write("Scripts/Hit.lua", [[
function Script:Collision(other, position, normal, speed)
    hits = hits + 1
    if release == "other" then other:Release() elseif release == "self" then self.entity:Release() end
end
]])
for _, release in ipairs({"other", "self"}) do
    for _, listener in ipairs({"shot", "walker"}) do
        scene(1)
        runframes(world, 30)
        local shot = swept(bodies[1], Vec3(-3, 1, 0))
        shot:SetGravityMode(false)
        testaddcomponent(listener == "shot" and shot or walkers[1], "Scripts/Hit.lua")
        _G.release, hits = release, 0
        shot:AddForce(300 * 0.1 * 60, 0, 0)
        runframes(world, 30)
        equal(hits, 1, "the " .. listener .. " releasing the " .. release .. " entity: calls")
    end
end
_G.release = nil
for frame = 1, 4 do
    scene(1)
    runframes(world, 30)
    local q = walkers[1]:GetPosition(true)
    local shot = swept(bodies[1], Vec3(q.x - 3, 1, q.z))
    shot:SetGravityMode(false)
    shot:AddForce(300 * 0.1 * 60, 0, 0)
    runframes(world, frame)
    walkers[1]:Release()
    runframes(world, 10)
    check(shot:GetVelocity().x > 290 or shot:GetVelocity().x < 0, "the character released after frame " .. frame)
end

-- A swept body dropped onto the head of a character at rest lies there, and falls to the
-- floor once the character walks away from under it.
for _, body in ipairs(bodies) do
    atrates(function(rate)
        scene(1)
        settle(rate)
        local dropped = swept(body, Vec3(0, 3, 0))
        rate.run(world, 5)
        local what = body[1] .. " dropped onto a head " .. rate.what
        check(math.abs(dropped:GetPosition(true).y - 1.905) < 0.01, what .. ": lies at " .. dropped:GetPosition(true).y)
        for _ = 1, math.floor(1 / rate.seconds + 0.5) do
            walkers[1]:SetInput(0, 3)
            rate.frames(world, 1)
        end
        walkers[1]:SetInput(0, 0)
        rate.run(world, 1)
        check(math.abs(dropped:GetPosition(true).y - 0.1) < 0.01, what .. ": left at " .. dropped:GetPosition(true).y)
    end)
end

-- A character standing still takes the push a body of its mass would, which its hold on
-- the floor takes up unless it is large: a 0.1 kg ball does not move an 80 kg character, a
-- 1 kg box at 300 m/s pushes it back some centimetres, and one without mass never moves.
-- The body, its speed, the character's mass, the least and the most it is pushed.
local pushes = {
    {bodies[1], 300, 80, 0, 0.001},
    {bodies[2], 60, 80, 0, 0.001},
    {bodies[2], 300, 80, 0.03, 0.15},
    {bodies[2], 300, 0, 0, 0},
}
for _, push in ipairs(pushes) do
    local what = push[1][1] .. " at " .. push[2] .. " m/s on a character of " .. push[3] .. " kg"
    local results = atrates(function(rate)
        scene(1, push[3])
        settle(rate)
        local q = walkers[1]:GetPosition(true)
        fire(push[1], push[2], Vec3(q.x - 3, 1, q.z), Vec3(1, 0, 0), nil, steppedat(rate), 60)
        local moved = walkers[1]:GetPosition(true).x - q.x
        check(moved >= push[4] and moved <= push[5], what .. " " .. rate.what .. ": pushed " .. moved)
        return moved
    end)
    alike(results, 0.01, what .. ": how far it was pushed")
end

world:Release()
