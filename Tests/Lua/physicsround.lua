dofile("testlib.lua")

-- Round and thin bodies on floors: a box floor and a floor of triangles, side by side in
-- one world, each body placed over both the same way.
testclock()

-- A floor of triangles in square cells, as a map's merged brushes give; its top at y = 0.
local function meshfloor(x, size, cell) return trianglefloor(x, 0, size, size, cell, cell) end

local function boxfloor(x, size)
    local floor = Pivot:Create()
    floor:SetShape(Shape:Box(0, 0, 0, 0, 0, 0, size, 1, size))
    floor:SetPosition(x, -0.5, 0)
    return floor
end

-- Where each floor lies: a body at x over one is at x + offset over the other.
local floors = {box = -40, mesh = 40}
local function twofloors(size, cell)
    local world = World:Create()
    boxfloor(floors.box, size)
    meshfloor(floors.mesh, size, cell)
    return world
end

local function barrel(x, y, z)
    local body = Pivot:Create()
    body:SetShape(Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.8, 1.2, 0.8))
    body:SetMass(1)
    body:SetRotation(0, 0, 90)
    body:SetPosition(x, y, z)
    return body
end

-- A barrel dropped on its side stays where it lands, not turned about its axis: from
-- 5 cm and from 1.5 m, on either floor.
local world = twofloors(60, 10)
local dropped = {}
for kind, x in pairs(floors) do
    for _, height in ipairs({0.05, 1.5}) do
        table.insert(dropped, {kind .. " from " .. height, barrel(x + 0.3, 0.4 + height, 0.7 + height * 4), x + 0.3, 0.7 + height * 4})
    end
end
runframes(world, 90)
for _, drop in ipairs(dropped) do
    local p, r = drop[2]:GetPosition(true), drop[2]:GetRotation(true)
    local what = drop[1] .. ": at " .. p.x .. " " .. p.y .. " " .. p.z .. ", turned " .. r.x
    check(math.abs(p.x - drop[3]) < 0.005 and math.abs(p.z - drop[4]) < 0.005 and math.abs(p.y - 0.4) < 0.005, what)
    check(math.abs(r.x) < 1 and math.abs(r.z - 90) < 1, what)
end
world:Release()

-- A barrel pushed at 4 or 9 m/s rolls straight and without a hop, as far on either
-- floor (cells of 10 m, whose seams it crosses).
world = twofloors(60, 10)
local rolling = {}
for kind, x in pairs(floors) do
    for _, speed in ipairs({4, 9}) do
        local along = x + (speed - 4) * 0.8
        table.insert(rolling, {kind = kind, speed = speed, x = along, body = barrel(along, 0.4, -20)})
    end
end
runframes(world, 5)
local top = 0
for _, roll in ipairs(rolling) do roll.body:AddForce(0, 0, roll.speed * 60, true) end
for i = 1, 150 do
    runframes(world, 1)
    for _, roll in ipairs(rolling) do top = math.max(top, roll.body:GetPosition(true).y) end
end
local rolled = {}
for _, roll in ipairs(rolling) do
    local p = roll.body:GetPosition(true)
    local what = roll.kind .. " at " .. roll.speed .. " m/s"
    rolled[what] = p.z + 20
    check(math.abs(p.x - roll.x) < 0.1, what .. ": veered to " .. p.x - roll.x .. " in " .. rolled[what])
end
check(top < 0.405, "hopped to " .. top)
for _, speed in ipairs({4, 9}) do
    local box, mesh = rolled["box at " .. speed .. " m/s"], rolled["mesh at " .. speed .. " m/s"]
    check(box > speed * 1.5 and math.abs(mesh / box - 1) < 0.05, "at " .. speed .. " m/s rolled " .. box .. " and " .. mesh)
end
world:Release()

-- A barrel rolled off a table goes over its rim as off a table of a box, whether the table
-- is a box or a closed mesh of 2 x 2 or 10 x 10 cells a face, each barrel made in every
-- order beside the table (see Orders): rolled at 1 to 3 m/s from 0.5 m short of the edge,
-- it is down past the rim no later than off the box. The side's face took the side it held
-- the barrel on from a touch at the rim while the barrel was still over the top, and held
-- it into the table: barrels hung at the edge for six seconds and more. So does a cone of
-- friction 0.2 slid at 3 m/s from 0.7 m short of the other edge, some over the seams of
-- the side's triangles: their face turned its touches at the rim into the table, and it
-- was pushed back and stopped there.
local tables = {
    box = function() physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 20, 1, 4), 0, 0, 0.5, 0) end,
    ["mesh of 2 x 2 cells a face"] = function() meshbox(20, 1, 4, 0, 0.5, 0, 2) end,
    ["mesh of 10 x 10 cells a face"] = function() meshbox(20, 1, 4, 0, 0.5, 0, 10) end,
}
local offbox = {}
for _, kind in ipairs({"box", "mesh of 2 x 2 cells a face", "mesh of 10 x 10 cells a face"}) do
    world = World:Create()
    boxfloor(0, 40)
    local made = inorders(world, function() tables[kind]() end, function(_, n)
        local list = {}
        for speed = 1, 3 do
            local roller = Pivot:Create()
            roller:SetShape(Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.6, 1, 0.6))
            roller:SetMass(10)
            roller:SetRotation(0, 0, 90)
            roller:SetPosition((n * 3 + speed) * 1.1 - 13, 1.3, 1.5)
            roller:SetCollisionType(Collision.Debris)
            list[speed] = roller
        end
        -- Some over a seam of the side's triangles, some beside one.
        local cone = physicsbody(Shape:Cone(0, 0, 0, 0, 0, 0, 0.6, 1, 0.6), 10, n * 3 - 12 + (n - 1) % 3 * 0.1, 1.54, -1.3)
        cone:SetFriction(0.2, 0.2)
        cone:SetCollisionType(Collision.Debris)
        list.cone = cone
        return list
    end)
    for _, order in ipairs(Orders) do
        for speed, roller in ipairs(made[order]) do
            roller:AddForce(0, 0, speed * 10 * 60, true)
            -- About its axis a cylinder's inertia is m r^2 / 2; the torque in degrees.
            roller:AddTorque(speed / 0.3 * 0.45 * 60 * 180 / math.pi, 0, 0, true)
        end
        made[order].cone:AddForce(0, 0, -3 * 10 * 60, true)
    end
    local down = {}
    for frame = 1, 180 do
        runframes(world, 1)
        for _, order in ipairs(Orders) do
            for what, body in pairs(made[order]) do
                what = order .. (what == "cone" and ", the cone" or " at " .. what .. " m/s")
                if not down[what] and body:GetPosition(true).y < 0.9 then down[what] = frame end
            end
        end
    end
    for _, order in ipairs(Orders) do
        for _, what in ipairs({" at 1 m/s", " at 2 m/s", " at 3 m/s", ", the cone"}) do
            what = order .. what
            offbox[what] = offbox[what] or down[what] or 180
            local body = what:find("cone") and "a cone slid off a " or "a barrel rolled off a "
            check(down[what] and down[what] <= offbox[what] + 3, body .. kind .. ", " .. what ..
                  ": down past the rim at frame " .. tostring(down[what]) .. ", off a box at " .. offbox[what])
        end
    end
    world:Release()
end

-- A car of a box on four hinged wheels, driven by the same torque, goes as far on
-- either floor, the wheels spinning as fast as they grip.
world = twofloors(60, 10)
local cars = {}
for kind, x in pairs(floors) do
    local chassis = Pivot:Create()
    chassis:SetShape(Shape:Box(0, 0, 0, 0, 0, 0, 1.6, 0.3, 3))
    chassis:SetMass(4)
    chassis:SetPosition(x, 0.7, 0)
    local wheels = {}
    for _, corner in ipairs({{-1, -1.1}, {1, -1.1}, {-1, 1.1}, {1, 1.1}}) do
        local wheel = Pivot:Create()
        wheel:SetShape(Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.8, 0.3, 0.8))
        wheel:SetMass(1)
        wheel:SetRotation(0, 0, 90)
        wheel:SetPosition(x + corner[1], 0.4, corner[2])
        Joint:Hinge(x + corner[1], 0.4, corner[2], 1, 0, 0, wheel, chassis)
        table.insert(wheels, wheel)
    end
    cars[kind] = {chassis, wheels}
end
for i = 1, 120 do
    for _, car in pairs(cars) do
        for _, wheel in ipairs(car[2]) do wheel:AddTorque(600, 0, 0, true) end
    end
    runframes(world, 1)
end
local driven = {}
for kind, car in pairs(cars) do driven[kind] = car[1]:GetPosition(true).z end
check(driven.box > 3 and math.abs(driven.mesh / driven.box - 1) < 0.05, "drove " .. driven.box .. " and " .. driven.mesh)
world:Release()

-- Thin discs 1 m across and 5 cm thick, as cylinders and as hulls of the same outline,
-- dropped from up to 3 m at any lean onto either floor, end on top of it: lying flat,
-- 2.5 cm high, or on their rims.
local outline = Model:Cylinder(32)
local discs = {
    cylinder = function(body) body:SetShape(Shape:Cylinder(0, 0, 0, 0, 0, 0, 1, 0.05, 1)) end,
    hull = function(body)
        body:SetShape(Shape:ConvexHull(outline:GetSurface(0)))
        body:SetScale(1, 0.05, 1)
    end,
}
world = twofloors(80, 10)
math.randomseed(7)
local drops = {}
for kind, x in pairs(floors) do
    for form, make in pairs(discs) do
        -- The disc leaning 60 degrees dropped from 2 m, then seeded random ones.
        for i = 0, 11 do
            local disc = Pivot:Create()
            make(disc)
            disc:SetMass(1)
            local place = {x - 30 + (i % 4) * 8, 2, (form == "hull" and 4 or -28) + math.floor(i / 4) * 8}
            if i > 0 then
                disc:SetRotation(math.random() * 180, math.random() * 360, math.random() * 180)
                place[2] = 0.5 + math.random() * 3
            else
                disc:SetRotation(60, 0, 0)
            end
            disc:SetPosition(place[1] + math.random() * 4, place[2], place[3] + math.random() * 4)
            table.insert(drops, {disc, kind .. " " .. form .. " " .. i})
        end
    end
end
outline:Release()
runframes(world, 180)
for _, drop in ipairs(drops) do
    local y = drop[1]:GetPosition(true).y
    check(y > 0.02, drop[2] .. " ends at " .. y)
end
world:Release()

-- A cone of 3 kg lying on its side, pushed to roll round its apex at 1, 3 and 6 m/s, on a
-- box floor and on a grid of triangles, at each rate a game steps its clock at, slows as it
-- rolls, never faster than it was pushed, and comes to rest within a minute. Bullet kept the
-- cone's points of the steps before that its search did not find again, rolled round with
-- the cone off the floor, and they pushed it round: it rolled round faster and faster, up to
-- 10 rad/s, for good, on a box as on triangles. On a box it is never faster in three seconds
-- than in the three before; on triangles, rolling slowly across their seams, it may gain up
-- to a tenth of a metre a second for a few seconds before it slows again (at 30 updates a
-- second the cone pushed to 1 m/s goes from 0.14 to 0.27 m/s about a seam, resting at 14 s).
atrates(function(rate)
    local rolling = twofloors(60, 2)
    local cones = {}
    for kind, x in pairs(floors) do
        for i, speed in ipairs({1, 3, 6}) do
            local cone = physicsbody(Shape:Cone(0, 0, 0, 0, 0, 0, 0.4, 0.6, 0.4), 3, x - 10 + i * 8, 0.25, 0)
            cone:SetRotation(0, 0, 90 - math.deg(math.atan(0.2 / 0.6)))
            cone:SetFriction(0.6, 0.6)
            cones[#cones + 1] = {cone, speed, string.format("a cone on its side on the %s pushed to %g m/s, %s", kind, speed, rate.what),
                                 kind == "box"}
        end
    end
    rate.run(rolling, 0.5)
    for _, each in ipairs(cones) do each[1]:AddForce(0, 0, each[2] * 3 * 60, true) end
    rate.run(rolling, 1)
    local fastest = {}
    for span = 1, 20 do
        local top = {}
        for _ = 1, math.floor(3 / rate.seconds + 0.5) do
            rate.frames(rolling, 1)
            for i, each in ipairs(cones) do top[i] = math.max(top[i] or 0, each[1]:GetVelocity():Length()) end
        end
        for i, each in ipairs(cones) do
            check(top[i] <= (fastest[i] or each[2]) + (each[4] and 0.02 or 0.1) and top[i] <= each[2] + 0.02, each[3] ..
                  ": went " .. top[i] .. " m/s in the 3 s from " .. span * 3 - 2 .. " s, " .. (fastest[i] or each[2]) ..
                  " in the 3 s before")
            fastest[i] = top[i]
        end
    end
    for _, each in ipairs(cones) do equal(each[1]:GetVelocity():Length(), 0, each[3] .. ": speed after a minute") end
    rolling:Release()
end)

-- Cones of 3 kg lying on their sides on the floor of a walled pit 6 m across, round a heap
-- of 18 crates, pushed to roll at 1 and 3 m/s, each made in every order beside the floor:
-- they roll into the crates, the walls and each other and come to rest, and the whole pit
-- sleeps within 30 s, on a grid of 1 m triangles no later than on a box floor but for a
-- few seconds (the box's pits sleep at some 11 and 18 s). A cone kept rolling round its
-- apex at some 0.6 to 0.8 m/s for good and kept what it touched awake.
atrates(function(rate)
    local pits = World:Create()
    local places = {}
    for _, kind in ipairs({"box", "mesh"}) do
        for _, speed in ipairs({1, 3}) do
            places[#places + 1] = {kind = kind, x = floors[kind], z = speed == 1 and -8 or 8, speed = speed, bodies = {}}
        end
    end
    local made = inorders(pits, function()
        boxfloor(floors.box, 24)
        meshfloor(floors.mesh, 24, 1)
        for _, pit in ipairs(places) do
            for _, wall in ipairs({{3.5, 0, 1, 8}, {-3.5, 0, 1, 8}, {0, 3.5, 8, 1}, {0, -3.5, 8, 1}}) do
                physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, wall[3], 2, wall[4]), 0, pit.x + wall[1], 1, pit.z + wall[2])
            end
            for i = 0, 17 do
                local crate = boxbody(0.5, 0.5, 0.5, 10, pit.x + (i % 3 - 1) * 0.55, 0.26 + math.floor(i / 9) * 0.52,
                                      pit.z + (math.floor(i / 3) % 3 - 1) * 0.55)
                crate:SetFriction(0.6, 0.6)
                crate:SetRotation(0, i * 7 % 20, 0)
                table.insert(pit.bodies, crate)
            end
        end
    end, function(_, n)
        -- Round the ring, apex inwards.
        local list = {}
        for p, pit in ipairs(places) do
            local a = math.rad(n * 60)
            list[p] = physicsbody(Shape:Cone(0, 0, 0, 0, 0, 0, 0.4, 0.6, 0.4), 3, pit.x + 2.2 * math.cos(a), 0.2,
                                  pit.z + 2.2 * math.sin(a))
            list[p]:SetRotation(0, -n * 60, 90 - math.deg(math.atan(0.2 / 0.6)))
            list[p]:SetFriction(0.6, 0.6)
        end
        return list
    end)
    for n, order in ipairs(Orders) do
        for p, pit in ipairs(places) do
            local cone = made[order][p]
            table.insert(pit.bodies, cone)
            -- Across its axis, along the ring.
            local a = math.rad(n * 60)
            cone:AddForce(-math.sin(a) * pit.speed * 3 * 60, 0, math.cos(a) * pit.speed * 3 * 60, true)
        end
    end
    local asleep, resting = {}, 0
    for second = 1, 40 do
        rate.run(pits, 1)
        for p, pit in ipairs(places) do
            local awake = false
            for _, body in ipairs(pit.bodies) do awake = awake or body:GetVelocity():Length() > 0 end
            if not awake and not asleep[p] then
                asleep[p] = second
                resting = resting + 1
            end
        end
        if resting == #places then break end
    end
    for p, pit in ipairs(places) do
        local what = string.format("cones on their sides pushed to %g m/s round a heap in a pit on the %s, %s: all asleep at %s s",
                                   pit.speed, pit.kind, rate.what, tostring(asleep[p]))
        check(asleep[p] and asleep[p] <= 30, what)
        if pit.kind == "mesh" then check((asleep[p] or 99) <= (asleep[p - 2] or 0) + 3, what .. ", on the box at " .. tostring(asleep[p - 2])) end
    end
    pits:Release()
end)
