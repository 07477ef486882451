dofile("testlib.lua")

-- What a character does to the bodies it meets, as a player sees them: a body it walks
-- into goes along no faster than it walks, one thrown from inside its cylinder leaves at
-- its own speed and does not shove it back, and what it stands on carries its weight and
-- is never pressed into the floor. Characters of 80 kg, as games make them.
testclock()

local world

-- A box of triangles (two to a face) whose middle is at the point.
local function meshbox(x, y, z, width, height, depth)
    local model = Model:Box(width, height, depth)
    local shape = Shape:PolyMesh(model:GetSurface(0))
    model:SetShape(shape)
    shape:Release()
    model:SetPosition(x, y, z)
    return model
end

-- Ground 40 m across of each kind, its top at y = 0 about the origin.
local grounds = {
    {"a box", function() physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 40, 1, 40), 0, 0, -0.5, 0) end},
    {"a mesh box", function() meshbox(0, -0.5, 0, 40, 1, 40) end},
    {"a grid of triangles", function() trianglefloor(0, 0, 40, 40, 0.5, 0.5) end},
}

local function scene(ground)
    if world then world:Release() end
    world = World:Create()
    ground[2]()
end

local function walker(x, z)
    local entity = character(x, 0, z)
    entity:SetMass(80)
    return entity
end

local function across(v) return math.sqrt(v.x * v.x + v.z * v.z) end

-- The rates the tables of characters on bodies play at: 60 updates a second alone under the
-- sanitizers (see CMakeLists.txt).
local rates = os.getenv("VELTRANE_CHARACTER_TABLES") == "light" and {60} or {30, 60}

local function box(size) return function() return Shape:Box(0, 0, 0, 0, 0, 0, size, size, size) end end
local function ball(size) return function() return Shape:Sphere(0, 0, 0, 0, 0, 0, size, size, size) end end

-- A body thrown along +z at 3 m/s beyond the character's own speed from inside its
-- cylinder, 0.3 m before its middle, as it stands or walks at 2 m/s: the body leaves no
-- faster than it was thrown, and the character goes on as one beside it that threw
-- nothing. Stepped, in real time, and thrown while the clock is paused.
local clocks = {
    {"stepped", function() Time:Step() end},
    {"in real time", function() Time:Delay(17) Time:Update() end},
    {"thrown while paused", function() Time:Step() end, true},
}
local thrown = {
    {"a 0.1 kg ball", ball(0.2), 0.1},
    {"a 1 kg box", box(0.2), 1},
}
for _, clock in ipairs(clocks) do
    for _, body in ipairs(thrown) do
        for _, walk in ipairs({0, 2}) do
            scene(grounds[1])
            local thrower, other = walker(0, 0), walker(5, 0)
            local function frame()
                for _, w in ipairs({thrower, other}) do w:SetInput(0, walk) end
                clock[2]()
                world:Update()
            end
            for _ = 1, 30 do frame() end
            if clock[3] then
                Time:Pause()
                for _ = 1, 10 do frame() end
            end
            local p = thrower:GetPosition(true)
            local speed = 3 + walk
            local shot = physicsbody(body[2](), body[3], p.x, 0.9, p.z + 0.3)
            shot:AddForce(0, 0, speed * body[3] * 60)
            if clock[3] then Time:Resume() end
            local start, beside = p, other:GetPosition(true)
            local fastest = 0
            for _ = 1, 40 do
                frame()
                fastest = math.max(fastest, across(shot:GetVelocity(true)))
            end
            local what = body[1] .. " thrown from inside a character " .. (walk > 0 and "walking" or "standing")
                .. ", " .. clock[1]
            check(fastest < speed * 1.02 + 0.02, what .. ": left at " .. fastest)
            local went = thrower:GetPosition(true).z - start.z
            local wentbeside = other:GetPosition(true).z - beside.z
            check(math.abs(went - wentbeside) < 0.01, what .. ": the character went " .. went .. ", not " .. wentbeside)
        end
    end
end

-- A character walking at 0.5 or 4 m/s into a crate or a ball of 0.1 to 1000 kg lying on
-- ground of each kind shoves it along no faster than it walks, and never into the
-- ground; one of 5 kg or less goes along with it. It starts 1.2 m from the body's middle
-- and walks 1.5 m. The body's speed is read over a tenth of a second, as a player sees it
-- go: Bullet renews a box's contacts with a box floor every 2 cm of its slide, and its
-- friction holds it a step less and the next more, as under a steady force.
local shoved = {
    {"a 1 m crate", box(1), 0.5},
    {"a ball 0.3 m across", ball(0.3), 0.15},
}
for _, ground in ipairs(grounds) do
    for _, body in ipairs(shoved) do
        for _, mass in ipairs({0.1, 5, 1000}) do
            for _, speed in ipairs({0.5, 4}) do
                atrates(function(rate)
                    scene(ground)
                    local thing = physicsbody(body[2](), mass, 0, body[3], 0)
                    local w = walker(0, -1.2)
                    rate.run(world, 1 / 3)
                    local window = math.floor(0.1 / rate.seconds + 0.5)
                    local fastest, lowest, went = 0, 0, {thing:GetPosition(true)}
                    for f = 1, math.floor(1.5 / speed / rate.seconds) do
                        w:SetInput(0, speed, 0, 0, false, speed)
                        rate.frames(world, 1)
                        went[f + 1] = thing:GetPosition(true)
                        if f >= window then
                            fastest = math.max(fastest, across(went[f + 1] - went[f + 1 - window]) / (window * rate.seconds))
                        end
                        lowest = math.min(lowest, thing:GetPosition(true).y - body[3])
                    end
                    local what = string.format("%s of %g kg walked into at %g m/s on %s %s", body[1], mass, speed,
                        ground[1], rate.what)
                    check(fastest < speed * 1.02 + 0.02, what .. ": went at " .. fastest)
                    check(lowest > -0.01, what .. ": pressed into the ground to " .. lowest)
                    if mass <= 5 then
                        check(thing:GetPosition(true).z > 0.5, what .. ": shoved only to " .. thing:GetPosition(true).z)
                    end
                end, rates)
            end
        end
    end
end

-- A plank bridge, 6 m long, 0.2 m thick and of 30 kg, across a 4 m gap between banks of
-- boxes or of triangles: crossed at 2 m/s, walking straight on or after slowing to a stop
-- 0.1 or 0.2 m before it, once or three times back and forth, the character moves it no
-- more along its walk than the 80 kg crate of its size (0.8 x 1.8 x 0.8) set on the plank's
-- end and drawn across it at 2 m/s, and a centimetre.
local banks = {
    {"boxes", function(z) physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 6, 1, 10), 0, 0, -0.5, z) end},
    {"triangles", function(z) trianglefloor(0, z, 6, 10, 1, 1) end},
}
local function bridge(bank)
    if world then world:Release() end
    world = World:Create()
    bank[2](-7)
    bank[2](7)
    local plank = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 1, 0.2, 6), 30, 0, 0.1, 0)
    runframes(world, 30)
    return plank, plank:GetPosition(true).z
end
-- Walks the character along z the way given (1 or -1) to a stop the distance given before
-- the plank's end (none: straight on), and on at 2 m/s onto the far bank.
local function cross(w, way, stop)
    local stopped = not stop
    for _ = 1, 600 do
        local z = w:GetPosition(true).z * way
        if z > 4.5 then break end
        local speed = 2
        if not stopped then
            local d = -3 - 0.4 - stop - z
            speed = math.min(2, d * 4)
            if d < 0.01 then stopped, speed = true, 0 end
        end
        w:SetInput(way > 0 and 0 or 180, speed)
        runframes(world, 1)
    end
end
-- Under the sanitizers, banks of boxes only.
if os.getenv("VELTRANE_CHARACTER_TABLES") == "light" then banks = {banks[1]} end
for _, bank in ipairs(banks) do
    local plank, start = bridge(bank)
    local crate = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 0.8, 1.8, 0.8), 80, 0, 1.1, -2.6)
    crate:SetFriction(1, 1)
    runframes(world, 10)
    for f = 1, 156 do
        crate:PhysicsSetPosition(0, 1.1, -2.6 + f * 2 / 60, 1)
        runframes(world, 1)
    end
    local most = math.abs(plank:GetPosition(true).z - start) + 0.01
    for _, stop in ipairs({false, 0.1, 0.2}) do
        for _, times in ipairs({1, 3}) do
            plank, start = bridge(bank)
            local w = walker(0, -6)
            runframes(world, 10)
            for n = 1, times do cross(w, n % 2 == 1 and 1 or -1, stop) end
            local moved = math.abs(plank:GetPosition(true).z - start)
            local what = string.format("a plank bridge on %s crossed %d times %s", bank[1], times,
                stop and "after a stop " .. stop .. " m before it" or "straight on")
            check(moved < most, what .. ": moved " .. moved .. ", by the crate " .. most - 0.01)
        end
    end
end

-- A character standing and walking on crates of 5 kg: 44 of them packed in two layers in
-- a walled pit, or a row of five on the floor, on ground of each kind. Each carries its
-- weight: none is pressed into the floor by more than a centimetre, and one standing
-- stays up on them.
local function pit()
    local crates = {}
    local walls = {{-2.45, 0, 0.5, 5.4}, {2.45, 0, 0.5, 5.4}, {0, -2.45, 4.4, 0.5}, {0, 2.45, 4.4, 0.5}}
    for _, wall in ipairs(walls) do
        physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, wall[3], 1.2, wall[4]), 0, wall[1], 0.6, wall[2])
    end
    for n = 0, 43 do
        local i, j, layer = n % 5, math.floor(n / 5) % 5, math.floor(n / 25)
        crates[n + 1] = physicsbody(box(0.8)(), 5, -1.8 + i * 0.9, 0.45 + layer * 0.85, -1.8 + j * 0.9)
    end
    return crates, Vec3(-1.5, 2, -1.5)
end
local function row()
    local crates = {}
    for n = 0, 4 do crates[n + 1] = physicsbody(box(0.8)(), 5, 0, 0.4, n * 0.81 - 1.62) end
    return crates, Vec3(0, 0.8, 0)
end
local stood = {
    {"walking in a pit of crates", pit, function(w, f) w:SetInput(math.floor(f / 90) * 97, 2) end},
    {"standing in a pit of crates", pit},
    {"standing on a row of crates", row},
}
for _, ground in ipairs(grounds) do
    for _, case in ipairs(stood) do
        scene(ground)
        local crates, at = case[2]()
        runframes(world, 60)
        local w = character(at.x, at.y, at.z)
        w:SetMass(70)
        local lowest = 0
        for f = 1, 360 do
            if case[3] then case[3](w, f) end
            runframes(world, 1)
            for _, crate in ipairs(crates) do lowest = math.min(lowest, crate:GetPosition(true).y - 0.4) end
        end
        local what = case[1] .. " on " .. ground[1]
        check(lowest > -0.01, what .. ": a crate pressed into the floor to " .. lowest)
        local stands = w:GetPosition(true).y
        if not case[3] then check(stands > 0.79, what .. ": the character sank to " .. stands) end
    end
end

-- A crate set down on the head of a character standing idle, or dropped onto it: the
-- character holds it up there, out of its head, for six seconds, and neither moves; once
-- the character walks on from under it, the crate falls to the floor. The crate's mass,
-- how far over the head its bottom starts, how far off the middle, its turn, the
-- character's mass, whether on ground of each kind or on a box only; a row played stepped,
-- in real time, and paused midway.
local clocks = {
    {"stepped", function() Time:Step() end},
    {"in real time", function() Time:Delay(17) Time:Update() end},
    {"paused midway", function() Time:Step() end, true},
}
local crates = {
    {1, 0.5, 0, 0, 80, true}, {1, 2, 0, 0, 80, true}, {5, 0.5, 0, 0, 80, true}, {5, 2, 0, 0, 80, true},
    {1, 0.01, 0, 0, 80, true, clocks}, {1, 0.01, 0.1, 0, 80, true}, {5, 0.01, 0.2, 45, 80}, {10, 2, 0, 0, 80},
    {10, 0.5, 0.1, 0, 80}, {20, 0.01, 0.1, 0, 80}, {1, 0.01, 0, 0, 1},
}
for g, ground in ipairs(grounds) do
    for _, case in ipairs(crates) do
        for _, clock in ipairs(g > 1 and not case[6] and {} or g == 1 and case[7] or {clocks[1]}) do
            -- Stepped, at each rate; the other clocks at 60 updates a second.
            atrates(function(rate)
                local tick = clock == clocks[1] and function() Time:Step(rate.ups) end or clock[2]
                scene(ground)
                local w = walker(0, 0)
                w:SetMass(case[5])
                rate.run(world, 1 / 3)
                local crate = physicsbody(box(0.5)(), case[1], case[3], 1.8 + case[2] + 0.25, 0)
                crate:SetRotation(0, case[4], 0)
                local what = string.format("a %g kg crate %s %g m onto the head of a %g kg character, %g m off its middle, "
                    .. "turned %g, on %s, %s %s", case[1], case[2] < 0.1 and "set" or "dropped", case[2], case[5], case[3],
                    case[4], ground[1], clock[1], rate.what)
                local rising, strayed = 0, 0
                for f = 1, 6 / rate.seconds do
                    local t = f * rate.seconds
                    if clock[3] and f == 180 then Time:Pause() end
                    if clock[3] and f == 240 then Time:Resume() end
                    tick()
                    world:Update()
                    rising = math.max(rising, crate:GetVelocity(true).y)
                    strayed = math.max(strayed, across(w:GetPosition(true)))
                    local held = crate:GetPosition(true).y - 0.25
                    if t >= 2 then check(math.abs(held - 1.8) < 0.02, what .. ": at frame " .. f .. " held at " .. held) end
                end
                check(rising < 2, what .. ": thrown up at " .. rising)
                check(strayed < 0.01, what .. ": the character strayed " .. strayed)
                for _ = 1, 1.5 / rate.seconds do
                    w:SetInput(0, 3)
                    rate.frames(world, 1)
                end
                local fallen = crate:GetPosition(true).y - 0.25
                check(math.abs(fallen) < 0.02, what .. ": left at " .. fallen)
            end, clock == clocks[1] and rates or {60})
        end
    end
end

-- Stacks of 0.8 m crates set on the head of an idle character stay there for 20 s as on
-- an 80 kg crate of the character's size (0.8 x 1.8 x 0.8) in its place, where a stack of
-- two or three rocked off by itself within six seconds: none moves more than 5 cm across
-- the floor from where it stands on the crate, nor more than 7 cm lower. How many crates
-- and the mass of each, each stack and its crate 3 m from the others, on ground of each
-- kind.
local stacks = {{1, 5}, {2, 1}, {2, 5}, {2, 40}, {3, 1}, {3, 40}}
-- Under the sanitizers (see CMakeLists.txt), 8 s.
local held = os.getenv("VELTRANE_CHARACTER_TABLES") == "light" and 480 or 1200
for _, ground in ipairs(grounds) do
  atrates(function(rate)
    scene(ground)
    local crates = {}
    for k in ipairs(stacks) do
        for _, side in ipairs({-1.5, 1.5}) do
            local x, z = k * 3 - 10, side
            if side < 0 then walker(x, z) else physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 0.8, 1.8, 0.8), 80, x, 0.9, z) end
        end
    end
    rate.run(world, 1 / 3)
    for k, case in ipairs(stacks) do
        for _, side in ipairs({-1.5, 1.5}) do
            for n = 1, case[1] do
                crates[#crates + 1] = physicsbody(box(0.8)(), case[2], k * 3 - 10, 1.8 + 0.4 + (n - 1) * 0.8, side)
            end
        end
    end
    rate.run(world, held / 60)
    local at = 0
    for _, case in ipairs(stacks) do
        for n = 1, case[1] do
            local a, b = crates[at + n]:GetPosition(true), crates[at + case[1] + n]:GetPosition(true)
            local what = string.format("crate %d of %d of %g kg on the head of an idle character on %s %s", n, case[1],
                case[2], ground[1], rate.what)
            check(math.sqrt((a.x - b.x) ^ 2 + ((a.z + 1.5) - (b.z - 1.5)) ^ 2) < 0.05, what .. ": ended at " .. a.x .. ", " .. a.z)
            check(a.y > b.y - 0.07 and a.y < b.y + 0.01, what .. ": ended " .. a.y .. " up, on the crate " .. b.y)
        end
        at = at + case[1] * 2
    end
  end, rates)
end

-- A crate on the head of a character on a slope never takes the ground from under its
-- feet: one of 20 kg dropped 0.3 m onto it, 0.1 m off its middle up or down the slope,
-- squeezes it out along the slope, and one of 5 or 20 kg set on its head stays there until
-- the character walks from under it up or down the slope for a second. A ramp, a box 8 m
-- long turned 12 or 25 degrees about the origin: the feet never go lower under the ramp's
-- top than where the character stood by more than two centimetres, and end on the ground.
-- The crate's mass, how far over the head its bottom starts, how far off the middle along
-- x, the walk's heading and speed.
local loaded = {
    {20, 0.3, 0.1, 0, 0}, {20, 0.3, -0.1, 0, 0}, {5, 0.01, 0, 90, 3}, {20, 0.01, 0, 90, 1}, {5, 0.01, 0, -90, 3},
}
for _, slope in ipairs({12, 25}) do
    for _, case in ipairs(loaded) do
        atrates(function(rate)
            scene(grounds[1])
            local ramp = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 8, 0.2, 3), 0, 0, 0.9, 0)
            ramp:SetRotation(0, 0, slope)
            local function top(x) return x * math.tan(math.rad(slope)) end
            local w = character(0, 1.1, 0)
            w:SetMass(80)
            rate.run(world, 1)
            local p = w:GetPosition(true)
            local above = p.y - top(p.x)
            physicsbody(box(0.5)(), case[1], p.x + case[3], p.y + 1.8 + case[2] + 0.25, p.z)
            local what = string.format("a %g kg crate %s %g m onto the head of a character on a %d degree slope, %g m off "
                .. "its middle, walking at %g %s", case[1], case[2] < 0.1 and "set" or "dropped", case[2], slope, case[3],
                case[5], rate.what)
            local lowest = 1
            for f = 1, 4 / rate.seconds do
                local t = f * rate.seconds
                w:SetInput(case[4], t > 1 and t <= 2 and case[5] or 0)
                rate.frames(world, 1)
                p = w:GetPosition(true)
                lowest = math.min(lowest, p.y - top(p.x) - above)
            end
            check(lowest > -0.02, what .. ": the feet went " .. -lowest .. " into the ground")
            check(not w:GetAirborne(), what .. ": ended in the air at " .. p.y)
        end, rates)
    end
end

world:Release()
