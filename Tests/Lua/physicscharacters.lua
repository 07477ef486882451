dofile("testlib.lua")

-- A character and the ground under it: it rests only on the ground, and whatever moves it,
-- or moves, changes or takes away what it stands on, or hits it, sets it going again;
-- nothing pushes it down into the ground it stands on. What a player sees is where its
-- feet are after a number of steps.
testclock()

-- A new world with a floor whose top is at height 0.
local world
local function scene() world = floorworld(world, 40) end
local function frames(count) runframes(world, count) end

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

-- The lowest the feet come in a number of steps, with the input of each step, and the
-- farthest they go across the floor from where they were.
local function lowest(entity, count, input)
    local low, far = feet(entity), 0
    local start = entity:GetPosition(true)
    for i = 1, count do
        if input then input(i) end
        frames(1)
        local p = entity:GetPosition(true)
        low = math.min(low, p.y)
        far = math.max(far, math.sqrt((p.x - start.x) ^ 2 + (p.z - start.z) ^ 2))
    end
    return low, far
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

-- Every frame rate a game updates at, and the stepped clocks of one run faster than real time;
-- the rates of the longer tables, which the sanitizer build plays at 60 alone.
local AllRates = {30, 60, 144, 600, 6000}
local TableRates = os.getenv("VELTRANE_CHARACTER_RATES") == "light" and {60} or Rates

-- Respawned above the floor, and after a jump in place, it comes down; a force on a
-- character at rest sets it going at once, as a move does: 6 N slide 1 kg.
atrates(function(rate)
    local world = floorworld(nil, 40)
    local walker = character(0, 0, 0)
    rate.run(world, 0.5)
    walker:SetPosition(0, 3, 0)
    rate.run(world, 1.5)
    stands(walker, 0, "respawned 3 up " .. rate.what)
    walker:SetInput(0, 0, 0, 6)
    rate.frames(world, 1)
    walker:SetInput(0, 0, 0, 0)
    rate.run(world, 1.5)
    stands(walker, 0, "jumped in place " .. rate.what)
    walker:AddForce(6, 0, 0)
    rate.run(world, 0.5)
    check(walker:GetPosition(true).x > 0.2, "pushed at rest " .. rate.what .. ": slid " .. walker:GetPosition(true).x)
    world:Release()
end, AllRates)

-- What a game gives a character for one frame acts alike at every frame rate and stepped
-- clock: a jump goes into its velocity once, however many physics steps the frame holds (at
-- 30 updates a second a jump of 6 rose 2.56 m, at 60 0.73), a force once, and a jump given
-- while the clock is paused goes with the pause. Each row gives its input at one frame to an
-- 80 kg character standing on a box floor, walking on along +z at every frame where it walks,
-- for three seconds in all; the highest its feet rise and, but for a walker, how far it has
-- gone along z once it stands again, and the rise and the way a step moves it by hand, where
-- the row has them. (The stepped clock at 30 updates a second loses a physics step in some
-- ten frames, so that a walk there goes a little shorter.)
-- By hand: each step adds its force or jump at its beginning, takes the walk's speed a step
-- of acceleration nearer its input, adds a step of gravity, moves, and keeps 0.985 of the
-- speed it moved at.
local function byhand(up, along, walk)
    local vy, vz, y, z, top = up, along, 0, 0, 0
    for _ = 1, 240 do
        vz = vz + math.max(-1, math.min(1, walk - vz))
        vy = vy - 20 / 60
        y, z = y + vy / 60, z + vz / 60
        if y < 0 then vy, y = 0, 0 end
        top = math.max(top, y)
        vy, vz = vy * 0.985, vz * 0.985
    end
    return top, z
end
local once = {
    {"a jump of 6", function(w) w:SetInput(0, 0, 0, 6) end, 0, hand = {6, 0}},
    {"a jump of 10 walking at 3 m/s", function(w) w:SetInput(0, 3, 0, 10) end, 3},
    {"a force throwing it up at 8 m/s", function(w) w:AddForce(0, 80 * 8, 0) end, 0, hand = {8, 0}},
    {"a force throwing it along at 5 m/s", function(w) w:AddForce(0, 0, 80 * 5) end, 0, hand = {0, 5}},
    {"a jump of 6 given while the clock is paused", function(w) w:SetInput(0, 0, 0, 6) end, 0, paused = true},
}
for _, case in ipairs(once) do
    local results = atrates(function(rate)
        local world = World:Create()
        boxbody(40, 1, 40, 0, 0, -0.5, 0)
        local walker = character(0, 0, -10)
        walker:SetMass(80)
        rate.run(world, 0.5)
        if case.paused then Time:Pause() end
        case[2](walker)
        rate.frames(world, 1)
        if case.paused then Time:Resume() end
        local top = feet(walker)
        for f = 1, math.floor(4 / rate.seconds) do
            walker:SetInput(0, f < 3 / rate.seconds and case[3] or 0)
            rate.frames(world, 1)
            top = math.max(top, feet(walker))
        end
        local along = case[3] > 0 and 0 or walker:GetPosition(true).z + 10
        world:Release()
        return {top, along}
    end, AllRates)
    local top, along = results[60][1], results[60][2]
    if case.hand then
        local high, far = byhand(case.hand[1], case.hand[2], 0)
        check(math.abs(top - high) < 0.005 and math.abs(along - far) < 0.005,
              case[1] .. ": rose " .. top .. " and went " .. along .. ", by hand " .. high .. " and " .. far)
    end
    if case.paused then check(top < 0.001, case[1] .. ": rose " .. top) end
    alike(results, 0.01, case[1], AllRates)
end

-- A lift rising at 1.2 m/s under a character at rest carries it up.
atrates(function(rate)
    scene()
    local lift = box(0, -0.1, 0, 2, 0.2, 2)
    local walker = character(0, 0, 0)
    rate.run(world, 0.5)
    local count = math.floor(2 / (1.2 * rate.seconds) + 0.5)
    for i = 1, count do
        lift:SetPosition(0, -0.1 + 2 * i / count, 0)
        rate.frames(world, 1)
    end
    rate.run(world, 0.5)
    stands(walker, 2, "lifted " .. rate.what)
end, AllRates)
local walker

-- Crates of 1 to 10 kg dropped on a character's head, the character turning on the spot
-- or at rest, never drive it into the floor, and it hears them; pushed out of the crate,
-- it is set aside, not flung. Mass, the height of the crate's middle (its bottom 0.2 to 2
-- over the head), the crate beside the middle, its size.
write("Scripts/Count.lua", [[
function Script:Collision(other, position, normal, speed)
    heard = (heard or 0) + 1
end
]])
local crates = {{1, 4.3, 0, 1}, {5, 2.5, 0, 1}, {5, 2.5, 0.2, 1}, {10, 2.5, 0, 1}, {10, 4.3, 0.2, 1},
    {10, 2.5, 0, 0.5}}
for _, case in ipairs(crates) do
    for _, resting in ipairs({false, true}) do
        scene()
        walker = character(0, 0, 0)
        testaddcomponent(walker, "Scripts/Count.lua")
        frames(30)
        heard = 0
        box(case[3], case[2], 0, case[4], case[4], case[4], case[1])
        local low, far = lowest(walker, 180, not resting and function(i) walker:SetInput(i, 0) end)
        local what = case[1] .. " kg crate of " .. case[4] .. " from " .. case[2] .. " on a character "
            .. (resting and "at rest" or "turning")
        check(low > -0.02, what .. ": pushed into the floor to " .. low)
        check(far < 2, what .. ": flung " .. far)
        stands(walker, 0, what)
        check(heard > 0, what .. ": heard the crate")
    end
end

-- Collision hears the speed at which the two meet along their contact's normal, in m/s,
-- a character as a body: walls of a box and of triangles moved by SetPosition at 1 and 4
-- m/s into a crate and into a character at rest, lifts lowered onto them, a character
-- walking at those speeds into a still wall at 10, 45 and 90 degrees to it and into a
-- 20 kg crate. The first it hears from what it meets is that speed along the normal.
write("Scripts/Meeting.lua", [[
function Script:Collision(other, position, normal, speed)
    if other == metby and not metspeed then metspeed = speed end
end
]])
local walls = {
    {"a wall of a box", function(p) return box(p.x, p.y, p.z, 0.6, 2, 12) end},
    {"a wall of triangles", function(p) return meshbox(0.6, 2, 12, p.x, p.y, p.z, 4) end},
}
local lifts = {
    {"a lift of a box", function(p) return box(p.x, p.y, p.z, 4, 0.6, 4) end},
    {"a lift of triangles", function(p) return meshbox(4, 0.6, 4, p.x, p.y, p.z, 4) end},
}
local function crate() return box(0, 0.5, 0, 1, 1, 1, 10) end
local function walker() return character(0, 0, 0) end
for _, speed in ipairs({1, 4}) do
    local function walking(angle) return function(w) w:SetInput(angle, speed, 0, 0, false, 10) end end
    -- What meets what: the subject, how, where what it meets is made, and either the way
    -- that moves or how the subject walks, and the share of the speed along the normal.
    local meetings = {
        {"a crate", "hit by", crate, Vec3(-0.9, 1, 0), walls, Vec3(1, 0, 0)},
        {"a character", "hit by", walker, Vec3(-0.8, 1, 0), walls, Vec3(1, 0, 0)},
        {"a crate", "under", crate, Vec3(0, 1.4, 0), lifts, Vec3(0, -1, 0)},
        {"a character", "under", walker, Vec3(0, 2.2, 0), lifts, Vec3(0, -1, 0)},
        {"a character", "walking at 90 degrees into", walker, Vec3(0.75, 1, 0), walls, walking(90)},
        {"a character", "walking at 45 degrees into", walker, Vec3(0.75, 1, 0), walls, walking(45), math.sin(math.rad(45))},
        {"a character", "walking at 10 degrees into", walker, Vec3(0.75, 1, 0), walls, walking(10), math.sin(math.rad(10))},
        {"a character", "walking into", walker, Vec3(1.05, 0.5, 0),
            {{"a 20 kg crate", function(p) return box(p.x, p.y, p.z, 1, 1, 1, 20) end}}, walking(90)},
    }
    for _, case in ipairs(meetings) do
        for _, other in ipairs(case[5]) do
            local what = case[1] .. " " .. case[2] .. " " .. other[1] .. " at " .. speed .. " m/s"
            scene()
            local subject = case[3]()
            testaddcomponent(subject, "Scripts/Meeting.lua")
            local place = case[4]
            metby = other[2](place)
            frames(10)
            metspeed = nil
            for i = 1, 30 do
                if type(case[6]) == "function" then
                    case[6](subject)
                else
                    local p = place + case[6] * (speed * i / 60)
                    metby:SetPosition(p.x, p.y, p.z)
                end
                frames(1)
            end
            local expected = speed * (case[7] or 1)
            check(metspeed and math.abs(metspeed - expected) < 0.03 * expected,
                what .. ": heard " .. tostring(metspeed) .. ", not " .. expected)
        end
    end
end
metby = nil

-- A fall ends at its own speed: jumping, walking off a ledge or down stairs with risers
-- higher than the snap to the ground, the feet come down no faster at the landing than
-- the fall went the frame before; going down small stairs and ramps the character keeps
-- to the ground. Built of boxes, of boxes of two triangles a face, or of grids of
-- triangles: the fall, what is built (the top of the floor at 0, the character's feet at
-- 2 on its top), the input at each frame, how many frames, where the feet end, whether
-- the character keeps to the ground.
local blocks = {
    {"boxes", function(x, y, z, w, h, d) box(x, y, z, w, h, d) end},
    {"two triangles a face", function(x, y, z, w, h, d) meshbox(w, h, d, x, y, z, 1) end},
    {"grids", function(x, y, z, w, h, d) meshbox(w, h, d, x, y, z, 4) end},
}
-- A landing 2 up from z = -4 to 0 and, beyond it along +z, steps of the riser given, 0.5
-- deep, or a ramp of the slope given, down to the floor.
local function landing(block) block(0, 1, -2, 4, 2, 4) end
local function downstairs(riser)
    return function(block)
        landing(block)
        for step = 1, math.floor(2 / riser + 0.5) - 1 do
            local top = 2 - step * riser
            block(0, top / 2, (step - 1) * 0.5 + 0.25, 4, top, 0.5)
        end
    end
end
local function downramp(slope)
    return function(block)
        landing(block)
        local a, long = math.rad(slope), 2 / math.sin(math.rad(slope))
        local cover = Pivot:Create()
        cover:SetShape(Shape:Box(0, 0, 0, 0, 0, 0, 4, 0.2, long))
        cover:SetRotation(slope, 0, 0)
        cover:SetPosition(0, 1 - 0.1 * math.cos(a), long * math.cos(a) / 2 + 0.1 * math.sin(a))
    end
end
local function walk(speed) return function(w) w:SetInput(0, speed) end end
local function jump(speed, up) return function(w, i) w:SetInput(0, speed, 0, i == 1 and up or 0) end end
local falls = {
    {"jumping 6 up on the spot", landing, jump(0, 6), 60, 2},
    {"jumping 10 up walking at 3 m/s", landing, jump(3, 10), 90, 0},
    {"walking off a 1 m ledge", function(block) block(0, 0.5, -2, 4, 1, 4) end, walk(3), 60, 0},
    {"walking down 0.25 m stairs at 2 m/s", downstairs(0.25), walk(2), 200, 0},
    {"walking down 0.25 m stairs at 6 m/s", downstairs(0.25), walk(6), 90, 0},
    {"walking down 0.4 m stairs at 3 m/s", downstairs(0.4), walk(3), 120, 0},
    {"walking down 0.1 m stairs at 3 m/s", downstairs(0.1), walk(3), 240, 0, true},
    {"walking down a 15 degree ramp at 6 m/s", downramp(15), walk(6), 150, 0, true},
    {"walking down a 30 degree ramp at 3 m/s", downramp(30), walk(3), 150, 0, true},
}
for _, kind in ipairs(blocks) do
    for _, fall in ipairs(falls) do
        scene()
        fall[2](kind[2])
        local walker = character(0, 2, -1)
        frames(20)
        local what = fall[1] .. " on " .. kind[1]
        local last, drop, held = feet(walker), 0, true
        for i = 1, fall[4] do
            fall[3](walker, i)
            frames(1)
            local now = feet(walker)
            if drop > 0.001 and not fall[6] then
                check(last - now < drop + 20 / 3600 + 0.001,
                      what .. ": at frame " .. i .. " down " .. last - now .. " after " .. drop)
            end
            drop, last = last - now, now
            held = held and not walker:GetAirborne()
        end
        stands(walker, fall[5], what)
        if fall[6] then check(held, what .. ": left the ground") end
    end
end

-- Characters put into each other, as a player joining at a spawn point where another
-- stands: each is pushed aside no faster than the faster of them walks, or than a slow
-- walk while both stand, going on meanwhile at its own walk or at what a push left it, and
-- they are out of each other within a second and a half; walking on, each goes as it would
-- alone. Head-on they stop, pressing on each other by their walk. One dropped onto
-- another's head lands there and stands on it, as on a crate of its size. The case, where
-- the newcomer is put (across, and its height), the headings and speeds of the one standing
-- and the newcomer, the nearest and farthest apart they may end, and how high the newcomer
-- ends.
local function across(a, b) return math.sqrt((a.x - b.x) ^ 2 + (a.z - b.z) ^ 2) end
local meetings = {
    {"at the same point, both standing", 0, 0, 0, 0, 0, 0, 0.79, 0.85},
    {"at the same point, both walking at 1 m/s, across", 0, 0, 0, 1, 90, 1, 0.79, 2.9},
    {"at the same point, both walking at 3 m/s, across", 0, 0, 0, 3, 90, 3, 0.79, 7.2},
    {"at the same point, both walking at 6 m/s, across", 0, 0, 0, 6, 90, 6, 0.79, 13.6},
    {"at the same point, both walking at 3 m/s the same way", 0, 0, 0, 3, 0, 3, 0.79, 1.2},
    {"at the same point, only the newcomer walking at 3 m/s", 0, 0, 0, 0, 0, 3, 0.79, 5.2},
    {"0.3 m apart, both standing", 0.3, 0, 0, 0, 0, 0, 0.79, 0.85},
    {"2.5 m over its head, both standing", 0, 2.5, 0, 0, 0, 0, -1, 0.01, 1.8},
    {"2.5 m over its head, 0.2 m off its middle", 0.2, 2.5, 0, 0, 0, 0, 0.19, 0.21, 1.8},
    {"4 m away, walking head-on at 3 m/s", 4, 0, 90, 3, -90, 3, 0.75, 0.8},
}
for _, mass in ipairs({1, 80}) do
    for _, case in ipairs(meetings) do
        scene()
        local standing = character(0, 0, 0)
        standing:SetMass(mass)
        frames(30)
        local newcomer = character(case[2], case[3], 0)
        newcomer:SetMass(mass)
        local what = string.format("a %g kg character put %s", mass, case[1])
        local pace = math.max(case[5], case[7], 1)
        local most = pace * 2.04 + 0.02
        local last = {standing:GetPosition(true), newcomer:GetPosition(true)}
        for i = 1, 90 do
            if case[5] > 0 then standing:SetInput(case[4], case[5]) end
            if case[7] > 0 then newcomer:SetInput(case[6], case[7]) end
            frames(1)
            for k, w in ipairs({standing, newcomer}) do
                local p = w:GetPosition(true)
                check(across(p, last[k]) * 60 < most, what .. ": at frame " .. i .. " one went at " .. across(p, last[k]) * 60)
                last[k] = p
            end
        end
        local apart = across(standing:GetPosition(true), newcomer:GetPosition(true))
        check(apart > case[8] and apart < case[9], what .. ": " .. apart .. " apart")
        stands(standing, 0, what)
        stands(newcomer, case[10] or 0, what)
    end
end

-- A crowd of 3, 8 or 24 put at one point spreads out at a slow walk until none is inside
-- another, within five seconds, close by.
for _, count in ipairs({3, 8, 24}) do
    scene()
    local crowd, last = {}, {}
    for i = 1, count do
        crowd[i] = character(0, 0, 0)
        crowd[i]:SetMass(80)
        last[i] = crowd[i]:GetPosition(true)
    end
    local what = count .. " characters put at one point"
    for f = 1, 300 do
        frames(1)
        for i, w in ipairs(crowd) do
            local p = w:GetPosition(true)
            check(across(p, last[i]) * 60 < 2.06, what .. ": at frame " .. f .. " one went at " .. across(p, last[i]) * 60)
            last[i] = p
        end
    end
    for i = 1, count do
        check(across(last[i], Vec3(0, 0, 0)) < 3, what .. ": one went to " .. across(last[i], Vec3(0, 0, 0)))
        for j = i + 1, count do check(across(last[i], last[j]) > 0.79, what .. ": two " .. across(last[i], last[j]) .. " apart") end
    end
end

-- A character of 1 kg spawned, or one of 80 kg teleported, into a body, at its middle or
-- off it, standing or walking, or the body teleported onto one of 80 kg standing there: out
-- of a crate, a hull or a barrel it parts at its own walk, or at a slow walk while it
-- stands or walks back in, shoving what it walks into, and is out within two seconds; a
-- static block puts it out at once. The body (its shape, 1 m across, and mass,
-- and whether it is put every way or only at the middle, off it and walked back into),
-- how far off the middle the character is put along x, its heading and speed.
local placed = {
    {"a 20 kg crate", function() return Shape:Box(0, 0, 0, 0, 0, 0, 1, 1, 1) end, 20, true},
    {"a 1 kg crate", function() return Shape:Box(0, 0, 0, 0, 0, 0, 1, 1, 1) end, 1, true},
    {"a 20 kg hull", function()
        local surface = Surface:Create()
        for n = 0, 7 do surface:AddVertex(n % 2 - 0.5, math.floor(n / 2) % 2 - 0.5, math.floor(n / 4) % 2 - 0.5) end
        local shape = Shape:ConvexHull(surface)
        surface:Release()
        return shape
    end, 20},
    {"a 20 kg barrel", function() return Shape:Cylinder(0, 0, 0, 0, 0, 0, 1, 1, 1) end, 20},
    {"a static block", function() return Shape:Box(0, 0, 0, 0, 0, 0, 1, 1, 1) end, 0},
}
local spots = {
    {"at its middle, standing", 0, 0, 0}, {"0.3 m off its middle, standing", 0.3, 0, 0},
    {"0.3 m off its middle, walking in at 2 m/s", -0.3, 90, 2}, {"0.45 m off its middle, standing", 0.45, 0, 0},
    {"0.3 m off its middle, walking out at 2 m/s", 0.3, 90, 2}, {"0.3 m off its middle, walking in at 6 m/s", -0.3, 90, 6},
}
for _, body in ipairs(placed) do
    for n = 1, body[4] and #spots or 3 do
        local way = spots[n]
        for _, how in ipairs(way[4] > 0 and {"spawned", "teleported"} or {"spawned", "teleported", "under"}) do
            local mass = how == "spawned" and 1 or 80
            scene()
            local thing = physicsbody(body[2](), body[3], how == "under" and 10 or 0, 0.5, 0)
            local w = character(how == "spawned" and way[2] or how == "under" and 0 or 10, 0, 0)
            w:SetMass(mass)
            frames(30)
            if how == "teleported" then w:SetPosition(way[2], 0, 0) end
            if how == "under" then thing:SetPosition(-way[2], 0.5, 0) end
            local what = string.format("a %g kg character %s %s %s", mass, how == "under" and "with teleported onto it"
                or how .. " into", body[1], way[1])
            local last, out = w:GetPosition(true), nil
            for i = 1, 120 do
                if way[4] > 0 then w:SetInput(way[3], way[4]) end
                frames(1)
                local p, q = w:GetPosition(true), thing:GetPosition(true)
                local pace = across(p, last) * 60
                if body[3] > 0 then
                    check(pace < math.max(way[4], 1) * 1.02 + 0.02, what .. ": at frame " .. i .. " went at " .. pace)
                end
                if not out and across(p, q) > 0.89 then out = i end
                last = p
            end
            check(out, what .. ": still inside, " .. across(w:GetPosition(true), thing:GetPosition(true)) .. " off")
            -- Seen a frame behind the steps; a block set in place moves at the next step's
            -- beginning.
            if body[3] == 0 then check(out <= (how == "under" and 3 or 2), what .. ": out at frame " .. out) end
            stands(w, 0, what)
        end
    end
end

-- A character of 80 kg put into static bodies of boxes or of triangles leaves them across
-- the floor at once, as the 80 kg crate of its size (0.8 x 1.8 x 0.8) put there is pushed
-- out of them: into a wall 0.4 thick 0.1 m off its middle, into the corner of two such walls,
-- and with its middle in both or in one of them, into a table 1 m up, into the side of a
-- block 2.5 m high 0.1 m off its middle, deep into a ledge 1.5 m high or a block 2.5 m high,
-- each 4 m across; put into a crate of 20 kg standing against such a wall, 0.1 m off the
-- crate's middle towards the wall, or into a column of two crates, it parts from them at a
-- slow walk; put into stairs of 0.3 m risers (of boxes, or one mesh), its feet under a
-- tread, it stands on the next. Put into triangles, it stayed inside, and with its middle in
-- the walls of boxes at their corner, each pushed it into the other, and it stayed there;
-- put deep into a block of a box, it stayed inside; put into stairs, it rested with its toes
-- in the next step, or hung between two treads of a mesh; put into a column of crates half
-- a metre high, it stepped onto its top. It ends standing on the floor, or the tread. The
-- case, what is built (gives the crate, if any, the lower of a column), where it is put,
-- whether the character is out of it where it is, within how many frames it is out,
-- whether the crate is out of it, and the height its feet end at; how far across the floor
-- the character is out of the crate.
local function walls(block, x, z) block(0.4, 3, 4, x, 1.5, z) end
-- Two walls 0.4 thick meeting at a corner about the origin, one along z and one along x, and
-- whether a body standing at the point is clear of both.
local function corner(block)
    block(0.4, 3, 4.2, 0, 1.5, 1.9)
    block(3.8, 3, 0.4, 2.1, 1.5, 0)
end
local function clear(p)
    local function off(x0, x1, z0, z1)
        return math.sqrt(math.max(x0 - p.x, 0, p.x - x1) ^ 2 + math.max(z0 - p.z, 0, p.z - z1) ^ 2)
    end
    return off(-0.2, 0.2, -0.2, 4) > 0.39 and off(0.2, 4, -0.2, 0.2) > 0.39
end
-- Six steps 0.5 m deep of the riser given along +x from x = 0, each a block of the kind
-- reaching down to the floor, or all one mesh of treads and risers; then a landing.
local function stairs(riser, mesh)
    return function(block)
        if not mesh then
            for k = 1, 6 do block(0.5, k * riser, 3, (k - 0.5) * 0.5, k * riser / 2, 0) end
            return
        end
        local surface = Surface:Create()
        local profile = {{0, 0}}
        for k = 1, 6 do
            profile[#profile + 1] = {(k - 1) * 0.5, k * riser}
            profile[#profile + 1] = {k * 0.5, k * riser}
        end
        profile[#profile + 1] = {6, 6 * riser}
        for _, p in ipairs(profile) do
            surface:AddVertex(p[1], p[2], -1.5)
            surface:AddVertex(p[1], p[2], 1.5)
        end
        gridtriangles(surface, 0, #profile - 1, 1)
        local entity = Pivot:Create()
        entity:SetShape(Shape:PolyMesh(surface))
        surface:Release()
    end
end
-- Whether a body 0.8 wide with its bottom at the height given, at the point, is clear of
-- those stairs of 0.3 m risers, standing on a tread or beside them.
local function clearofstairs(bottom)
    return function(p)
        for k = 1, 6 do
            local over = math.min(p.x + 0.4, k * 0.5) - math.max(p.x - 0.4, (k - 1) * 0.5)
            if over > 0.02 and p.y - bottom < k * 0.3 - 0.02 and math.abs(p.z) < 1.88 then return false end
        end
        return true
    end
end
local function outside(half) return function(p) return math.max(math.abs(p.x), math.abs(p.z)) > half + 0.39 end end
local function column(size)
    return function()
        box(0, size * 1.5, 0, size, size, size, 20)
        return box(0, size / 2, 0, size, size, size, 20)
    end
end
local putinto = {
    {"a wall", function(block) walls(block, 0, 0) end, 0.1, 0, function(p) return math.abs(p.x) > 0.59 end},
    {"the corner of two walls", corner, 0.25, 0.25, function(p) return p.x > 0.59 and p.z > 0.59 end, 2},
    {"the corner of two walls, its middle in both", corner, 0.1, 0.1, clear, 2},
    {"the corner of two walls, its middle on the face of one", corner, 0.2, 0.4, clear, 2},
    {"the corner of two walls, its middle in one", corner, 0.45, 0.1, clear, 2},
    {"a table 1 m up", function(block) block(2, 0.1, 2, 0, 1, 0) end, 0.1, 0,
        function(p) return math.max(math.abs(p.x), math.abs(p.z)) > 1.39 end, 2, function(p) return p.y < 0.5 end},
    {"a 20 kg crate against a wall", function(block)
        walls(block, -0.5, 0)
        return box(0.1, 0.4, 0, 0.8, 0.8, 0.8, 20)
    end, 0, 0, nil, 90},
    {"the side of a block 2.5 m high", function(block) block(4, 2.5, 4, 0, 1.25, 0) end, 1.9, 0, outside(2), 2, false},
    {"a ledge 1.5 m high", function(block) block(4, 1.5, 4, 0, 0.75, 0) end, 0.3, 0.1, outside(2), 2, false},
    -- Of triangles, a closed mesh wound outwards, as a solid; its cylinder touches none of
    -- its faces.
    {"a block 2.5 m high", function(block) block(4, 2.5, 4, 0, 1.25, 0) end, 0.3, 0.1, outside(2), 2, false},
    {"stairs, its feet in the 0.9 m tread", stairs(0.3), 1.3, 0, clearofstairs(0), 3, clearofstairs(0.9), 1.2},
    {"stairs of one mesh, its feet in the 0.9 m tread", stairs(0.3, true), 1.4, 0, clearofstairs(0), 3, false, 1.2,
        only = "triangles"},
    {"a column of two 20 kg crates half a metre high", column(0.5), 0, 0, nil, 60, false, only = "boxes", apart = 0.64},
    {"a column of two 20 kg crates a metre high", column(1), 0.1, 0, nil, 60, false, only = "boxes", apart = 0.89},
}
local builds = {
    {"boxes", function(w, h, d, x, y, z) box(x, y, z, w, h, d) end},
    {"triangles", function(w, h, d, x, y, z) meshbox(w, h, d, x, y, z, 1) end},
}
for _, build in ipairs(builds) do
    for _, case in ipairs(putinto) do
        if not case.only or case.only == build[1] then
            local what = string.format("a character put into %s of %s", case[1], build[1])
            local ends = {}
            -- The crate is no measure for blocks, columns and stairs of one mesh (their rows'
            -- seventh field is false): Bullet lifts it out of a block of a box by its split
            -- impulse, which takes longer than two seconds, and onto the lower crate of a
            -- column, whose upper one it throws aside, and pushes it into the hollow of a block
            -- or stairs of triangles, to the nearer side of each triangle. It is not played there.
            local puts = {character, function(x, y, z) return box(x, y + 0.9, z, 0.8, 1.8, 0.8, 80) end}
            if case[7] == false then puts[2] = nil end
            for k, put in ipairs(puts) do
                scene()
                local crate = case[2](build[2])
                frames(5)
                local entity = put(case[3], case[8] and case[8] - 0.6 or 0, case[4])
                entity:SetMass(80)
                local function out()
                    local p = entity:GetPosition(true)
                    if crate then
                        local q = crate:GetPosition(true)
                        return math.max(math.abs(p.x - q.x), math.abs(p.z - q.z)) > (case.apart or 0.79)
                    end
                    return ((k == 2 and case[7]) or case[5])(p)
                end
                for f = 1, 120 do
                    frames(1)
                    if not ends[k] and out() then ends[k] = f end
                end
                if k == 1 then stands(entity, case[8] or 0, what) end
            end
            check(ends[2] or case[7] == false, what .. ": the crate put there stays inside")
            check(ends[1] and ends[1] <= (case[6] or 2), what .. ": out at frame " .. tostring(ends[1]))
        end
    end
end

-- A character walking into a crate pushes it along at its walk, as a wall going its way
-- would, however slowly it walks: friction holds a 20 kg crate on a floor of the default
-- friction against 0.067 m/s a step, and walks about that and well past it are played, where
-- the crate stood still under a walk of 0.04 m/s and went along at 0.1 and 0.3 m/s slower
-- than the walk. An 80 kg character walks four seconds into crates 5 cm ahead, each made in
-- every order beside the floor, and one walks alone beside them: each crate goes as far as
-- the one alone does, less the gap, and no faster than the walk over a tenth of a second.
-- One outweighing what its shove holds, 2000 kg, stands; one of 1500 kg goes along slowly.
-- The floor, the walk's speed; where each crate ends and how far the one alone went.
local pushspeeds = {0.04, 0.06, 0.07, 0.1, 0.3, 1}
local function pushed(ground, speed, mass, rate)
    local world = World:Create()
    local made = inorders(world, ground[2], function(_, n) return {box(n * 4 - 14, 0.5, 0.95, 1, 1, 1, mass)} end)
    rate.run(world, 1)
    local walkers, starts, went, fastest = {}, {}, {}, {}
    for n, order in ipairs(Orders) do
        local crate = made[order][1]
        starts[n] = crate:GetPosition(true)
        walkers[n] = character(starts[n].x, 0, starts[n].z - 0.95)
        walkers[n]:SetMass(80)
        went[n], fastest[n] = {starts[n]}, 0
    end
    local alone = character(16, 0, 0)
    alone:SetMass(80)
    rate.frames(world, 1)
    for f = 1, math.floor(4 / rate.seconds) do
        for _, walker in ipairs(walkers) do walker:SetInput(0, speed) end
        alone:SetInput(0, speed)
        rate.frames(world, 1)
        local tenth = math.floor(0.1 / rate.seconds + 0.5)
        for n, order in ipairs(Orders) do
            went[n][f + 1] = made[order][1]:GetPosition(true)
            if f >= tenth then
                fastest[n] = math.max(fastest[n], (went[n][f + 1] - went[n][f + 1 - tenth]):Length() / (tenth * rate.seconds))
            end
        end
    end
    local ends = {}
    for n = 1, #Orders do ends[n] = went[n][#went[n]].z - starts[n].z end
    local lone = alone:GetPosition(true).z
    world:Release()
    return ends, lone, fastest
end
for _, ground in ipairs(characterfloors()) do
    for _, speed in ipairs(pushspeeds) do
        local what = string.format("walking at %g m/s into a 20 kg crate on %s", speed, ground[1])
        local results = atrates(function(rate)
            local ends, lone, fastest = pushed(ground, speed, 20, rate)
            local at = what .. " " .. rate.what
            check(math.abs(lone - speed * 4) < 0.05 * speed * 4 + 0.01, at .. ": alone it went " .. lone)
            for n, order in ipairs(Orders) do
                local expected = lone - 0.05
                check(math.abs(ends[n] - expected) < 0.02 * expected + 0.01,
                      at .. ", the crate " .. order .. ": went " .. ends[n] .. " of " .. expected)
                check(fastest[n] < speed * 1.02 + 0.02, at .. ", the crate " .. order .. ": went at " .. fastest[n])
            end
            return ends
        end, TableRates)
        alike(results, 0.01 + 0.02 * speed * 4, what, TableRates)
    end
end
for _, ground in ipairs(characterfloors()) do
    for _, speed in ipairs({0.04, 0.5}) do
        for _, mass in ipairs({1500, 2000}) do
            local ends = pushed(ground, speed, mass, atrates(function(rate) return rate end, {60})[60])
            for n, order in ipairs(Orders) do
                local what = string.format("walking at %g m/s into a %g kg crate on %s, made %s", speed, mass, ground[1], order)
                if mass > 1500 then
                    check(ends[n] < 0.01, what .. ": moved it " .. ends[n])
                else
                    check(ends[n] > 0.03, what .. ": moved it " .. ends[n])
                end
            end
        end
    end
end

-- A level made as one mesh (a floor, a ledge 3 x 3.5 m and 1.5 m high, a block 4 m across
-- and 2.5 m high, one 4 x 6 m turned 30 degrees, a wall, each a closed solid wound outwards)
-- puts a character put into any of its solids out at once by the shortest way across the
-- floor, to where the same level of boxes puts it, within three frames, at any rate; put into
-- the ledge it stayed inside, 0.5 or 1 m into the block's side too, and out of the turned
-- block it was led through a face not the nearest, the way out being swept in from outside
-- the whole mesh. A room of the mesh, wound inwards, and the sheet of a floor above are no
-- solid: a character put in the room or under the floor stays. A column of two 20 kg crates
-- half a metre high made with the character in a frame it parts from across the floor, on
-- floors of both kinds, where it stood up onto the column's top. The place, what to check.
local levelparts = {
    {3, 1.5, 3.5, 0, 0, 0}, {4, 2.5, 4, 8, 0, 0}, {4, 2.5, 6, -8, 8, 30}, {0.4, 3, 10, -12, -8, 0},
}
local function level(mesh)
    if not mesh then
        box(0, -0.5, 0, 60, 1, 60)
        for _, part in ipairs(levelparts) do box(part[4], part[2] / 2, part[5], part[1], part[2], part[3]):SetRotation(0, part[6], 0) end
        return
    end
    local surface = Surface:Create()
    cellgrid(surface, {-30, 0, -30}, {0, 0, 60}, {60, 0, 0}, 6)
    for _, part in ipairs(levelparts) do
        local w, h, d, x, z, a = part[1] / 2, part[2], part[3] / 2, part[4], part[5], math.rad(part[6])
        local function at(u, v) return {x + u * math.cos(a) + v * math.sin(a), z - u * math.sin(a) + v * math.cos(a)} end
        local c = {at(-w, -d), at(w, -d), at(w, d), at(-w, d)}
        local first = surface:CountVertices()
        for _, y in ipairs({0, h}) do
            for _, p in ipairs(c) do surface:AddVertex(p[1], y, p[2]) end
        end
        -- The top, wound to face up, and the four sides, wound to face out.
        surface:AddTriangle(first + 4, first + 6, first + 5)
        surface:AddTriangle(first + 4, first + 7, first + 6)
        for k = 0, 3 do
            local a0, a1 = first + k, first + (k + 1) % 4
            surface:AddTriangle(a0, a1 + 4, a1)
            surface:AddTriangle(a0, a0 + 4, a1 + 4)
        end
    end
    local entity = Pivot:Create()
    entity:SetShape(Shape:PolyMesh(surface))
    surface:Release()
end
-- Where 0.5 m inside the turned block's face towards +x its local frame puts the point.
local function turned(u, v)
    local a = math.rad(30)
    return -8 + u * math.cos(a) + v * math.sin(a), 8 - u * math.sin(a) + v * math.cos(a)
end
local tx, tz = turned(1.5, 0.5)
local levelputs = {
    {"5 cm off the middle of the ledge", 0.05, 0}, {"into the ledge off its middle", 0.3, 0.1},
    {"0.1 m into the block's side", 6.1, 0.5}, {"0.5 m into the block's side", 6.5, 0.5},
    {"1 m into the block's side", 7, 0.5}, {"0.5 m into the turned block", tx, tz}, {"into the wall", -11.95, -9},
}
for _, put in ipairs(levelputs) do
    local results = atrates(function(rate)
        local places = {}
        for k, mesh in ipairs({false, true}) do
            local world = World:Create()
            level(mesh)
            rate.run(world, 0.1)
            local walker = character(put[2], 0, put[3])
            walker:SetMass(80)
            rate.frames(world, 3)
            places[k] = walker:GetPosition(true)
            rate.run(world, 1)
            local what = "a character put " .. put[1] .. " of a level of " .. (mesh and "one mesh " or "boxes ") .. rate.what
            check((walker:GetPosition(true) - places[k]):Length() < 0.005, what .. ": still moving after three frames")
            check(math.abs(places[k].x - put[2]) + math.abs(places[k].z - put[3]) > 0.05, what .. ": stayed where put")
            stands(walker, 0, what)
            world:Release()
        end
        check((places[2] - places[1]):Length() < 0.01, "a character put " .. put[1] .. " of a level of one mesh " ..
              rate.what .. ": ended at " .. places[2].x .. " " .. places[2].z .. ", of boxes at " .. places[1].x .. " " .. places[1].z)
        return {places[2].x, places[2].z}
    end, TableRates)
    alike(results, 0.01, "a character put " .. put[1] .. " of a level of one mesh", TableRates)
end
local stays = {
    {"in a room of the mesh", function() meshbox(6, 3, 6, 0, 1.5, -12, 2, true) end, 0.5, -12},
    {"under a floor above, a sheet 2.5 m up", function()
        local surface = Surface:Create()
        cellgrid(surface, {5, 2.5, -20}, {0, 0, 10}, {10, 0, 0}, 4)
        local entity = Pivot:Create()
        entity:SetShape(Shape:PolyMesh(surface))
        surface:Release()
    end, 10, -15},
}
for _, case in ipairs(stays) do
    atrates(function(rate)
        local world = World:Create()
        level(true)
        case[2]()
        rate.run(world, 0.1)
        local walker = character(case[3], 0, case[4])
        walker:SetMass(80)
        rate.run(world, 1)
        local p = walker:GetPosition(true)
        local what = "a character put " .. case[1] .. " " .. rate.what
        check(math.abs(p.x - case[3]) + math.abs(p.z - case[4]) < 0.001, what .. ": moved to " .. p.x .. " " .. p.z)
        stands(walker, 0, what)
        world:Release()
    end, TableRates)
end
for _, mesh in ipairs({false, true}) do
    for _, off in ipairs({0, 0.1}) do
        atrates(function(rate)
            local world = World:Create()
            level(mesh)
            rate.run(world, 0.1)
            local lower = box(off, 0.25, -20, 0.5, 0.5, 0.5, 20)
            box(off, 0.75, -20, 0.5, 0.5, 0.5, 20)
            local walker = character(0, 0, -20)
            walker:SetMass(80)
            local highest = 0
            for _ = 1, math.floor(2 / rate.seconds) do
                rate.frames(world, 1)
                highest = math.max(highest, feet(walker))
            end
            local what = string.format("a character made in one frame with a column of crates %g m off its middle on a level of %s %s",
                off, mesh and "one mesh" or "boxes", rate.what)
            check(highest < 0.02, what .. ": stood up to " .. highest)
            local p, q = walker:GetPosition(true), lower:GetPosition(true)
            check(math.max(math.abs(p.x - q.x), math.abs(p.z - q.z)) > 0.64, what .. ": still in the column")
            stands(walker, 0, what)
            world:Release()
        end, TableRates)
    end
end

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

-- A slab whose underside is 2.5 up holds a character down: walking up a 15 degree ramp or
-- 0.25 m stairs under it, the character stops on the ground where its head meets the
-- slab, and without the slab it climbs them. Set down under a slab 1.7 up it walks out
-- from under it. The case, what is built, the heading, the lowest and highest the feet
-- end at.
local function slab(z, underside) box(0, underside + 0.25, z, 6, 0.5, 10) end
local function ramp()
    local a = math.rad(15)
    box(0, 10 * math.sin(a) - 0.1 * math.cos(a), 10 * math.cos(a) + 0.1 * math.sin(a), 4, 0.2, 20):SetRotation(-15, 0, 0)
end
-- Steps 0.5 deep, the top one a landing: each reaches to z = 9.
local function stairs()
    for step = 1, 8 do
        local front = 0.75 + step * 0.5
        box(0, step * 0.25 - 0.125, (front + 9) / 2, 4, 0.25, 9 - front)
    end
end
local ceilings = {
    {"up a ramp under a slab", function() ramp() slab(7, 2.5) end, 0, 0.6, 0.72},
    {"up a ramp", ramp, 0, 1.5, 99},
    {"up stairs under a slab", function() stairs() slab(7, 2.5) end, 0, 0.5, 0.5},
    {"up stairs", stairs, 0, 2, 2},
    {"out from under a low slab", function() slab(3, 1.7) end, 180, 0, 0},
}
for _, case in ipairs(ceilings) do
    scene()
    case[2]()
    walker = character(0, 0, 0)
    frames(10)
    local what = "walking " .. case[1]
    lowest(walker, 120, function() walker:SetInput(case[3], 3) end)
    check(feet(walker) > case[4] - 0.02 and feet(walker) < case[5] + 0.02, what .. ": feet at " .. feet(walker))
    equal(walker:GetAirborne(), false, what .. ": airborne")
end
local start = walker:GetPosition(true).z
check(start < -5, "walked out from under the low slab: " .. start)

-- Standing up under a ceiling lower than the character: it stays crouched, on the floor,
-- until it has walked out from under it, and reads crouched from the moment it is let up.
scene()
box(0, 2, 0, 4, 1, 4)
walker = character(0, 0, 0)
walker:SetInput(0, 0, 0, 0, true)
frames(30)
walker:SetInput(0, 0, 0, 0, false)
equal(walker:GetCrouched(), true, "let up under the ceiling: crouched")
frames(30)
stands(walker, 0, "under the ceiling")
equal(walker:GetCrouched(), true, "under the ceiling: crouched")
local low = lowest(walker, 90, function() walker:SetInput(0, 3) end)
check(low > -0.02, "walking out: pushed into the floor to " .. low)
stands(walker, 0, "out in the open")
equal(walker:GetCrouched(), false, "out in the open: crouched")
check(walker:GetPosition(true).z > 2.4, "walked out: " .. walker:GetPosition(true).z)


-- Let up under a slab, it stands up as soon as the slab leaves it room, however the slab
-- goes, whether it turns on the spot meanwhile or has come to rest, its input given once
-- or again at every frame; while the slab still hangs low over it, it stays crouched. On
-- flat ground, a ramp and stairs: where the feet are, and the slab 1 thick, its underside
-- 1.5 over them.
local grounds = {
    {"flat ground", function() return 0, 0 end},
    {"a ramp", function() ramp() return 4, 4 * math.tan(math.rad(15)) end},
    {"stairs", function() stairs() return 3, 1 end},
}
local function shift(entity, x, y) entity:SetPosition(entity:GetPosition(true) + Vec3(x, y, 0)) end
-- How the slab goes, and whether that leaves room to stand.
local ways = {
    {"released", function(over) over:Release() end, true},
    {"moved away", function(over) shift(over, 10, 0) end, true},
    {"raised", function(over) shift(over, 0, 0.7) end, true},
    {"set to collision None", function(over) over:SetCollisionType(Collision.None) end, true},
    {"stripped of its shape", function(over) over:SetShape(nil) end, true},
    {"knocked away", function(over) over:SetMass(1) over:AddForce(3000, 0, 0) end, true},
    {"nudged, still over it", function(over) shift(over, 0.3, 0) end, false},
    {"left", function() end, false},
}
for _, ground in ipairs(grounds) do
    for _, way in ipairs(ways) do
        for _, how in ipairs({"turning", "at rest", "at rest, given its input at every frame"}) do
            scene()
            local z, y = ground[2]()
            local over = box(0, y + 2, z, 4, 1, 4)
            walker = character(0, y + 0.05, z)
            walker:SetInput(0, 0, 0, 0, true)
            frames(30)
            local what = how .. " on " .. ground[1] .. ", the slab " .. way[1]
            local height = feet(walker)
            -- At rest it has had a second without new input.
            local function turn(i)
                if how == "turning" then walker:SetInput(i, 0) elseif how ~= "at rest" then walker:SetInput(0, 0) end
            end
            walker:SetInput(0, 0)
            lowest(walker, 60, turn)
            equal(walker:GetCrouched(), true, what .. ": crouched before")
            way[2](over)
            lowest(walker, 60, turn)
            equal(walker:GetCrouched(), not way[3], what .. ": crouched")
            stands(walker, height, what)
        end
    end
end

world:Release()
