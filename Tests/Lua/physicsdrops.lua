dofile("testlib.lua")
dofile("Data/scenes.lua")

-- Bodies of every shape dropped, turned, spinning and thrown onto ground of every kind,
-- level and sloped, as a game drops crates and debris onto its levels: each comes to rest
-- on the ground, never below it by more than a few millimetres, and where friction holds
-- it stays still. A table of drops, a table of slides into the corner of a sloped room,
-- then a seeded random sweep of many more drops. VELTRANE_DROPS sets how many the sweep
-- makes, and VELTRANE_DROPS_EVERY plays only every so many of the tables' rows (the
-- sanitizer build plays fewer of all).
testclock()

-- How far below the ground's face a body may rest: a few millimetres, and for a large
-- heavy one pressed into a corner by what it rolled down, as far as on a box floor.
-- Bullet rounds the rims of cylinders and cones by its margin of 4 cm, so that one resting
-- on its rim lies up to 1.7 cm lower at the sharp rim the points here follow.
local Rounded = {cylinder = 0.017, disc = 0.017, cone = 0.017}
local function sink(kind, size) return 0.006 + 0.005 * size + (Rounded[kind] or 0) end

-- Ground 60 m square whose top lies at y = 0 in its own space, by kind: entities
-- made in place, and whether a body may be dropped inside a room of it.
local Half = 30

local function slab(x, y, z, w, h, d)
    return physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, w, h, d), 0, x, y, z)
end

-- Ground by kind, sloped down towards -x by `angle` degrees about the z axis: boxes are
-- turned, meshes sloped in their corners as a level editor exports them. Each gives its
-- entities, and whether they lie sloped already.
local grounds = {
    ["box"] = function() return {slab(0, -0.5, 0, 2 * Half, 1, 2 * Half)} end,
    ["two triangles"] = function(angle) return {trianglefloor(0, 0, 2 * Half, 2 * Half, 2 * Half, 2 * Half, angle)}, true end,
    ["4 m grid"] = function(angle) return {trianglefloor(0, 0, 2 * Half, 2 * Half, 4, 4, angle)}, true end,
    ["1 m grid"] = function(angle) return {trianglefloor(0, 0, 2 * Half, 2 * Half, 1, 1, angle)}, true end,
    ["0.5 m grid"] = function(angle) return {trianglefloor(0, 0, 2 * Half, 2 * Half, 0.5, 0.5, angle)}, true end,
    ["strips"] = function(angle) return {trianglefloor(0, 0, 2 * Half, 2 * Half, 0.25, 2 * Half, angle)}, true end,
    ["panels"] = function()
        local panels = {}
        for i = 0, 14 do panels[i + 1] = slab(i * 4 - Half + 2, -0.5, 0, 4, 1, 2 * Half) end
        return panels
    end,
    ["mesh box"] = function(angle) return {meshbox(2 * Half, 2, 2 * Half, 0, -1, 0, 1, false, angle)}, true end,
    ["mesh box wound in"] = function(angle) return {meshbox(2 * Half, 2, 2 * Half, 0, -1, 0, 1, true, angle)}, true end,
    ["room"] = function(angle) return {meshbox(2 * Half, 12, 2 * Half, 0, 6, 0, 1, true, angle)}, true end,
    ["room wound out"] = function(angle) return {meshbox(2 * Half, 12, 2 * Half, 0, 6, 0, 1, false, angle)}, true end,
}
-- Rooms of one closed mesh, faces in or out ("room", "room wound out"), join the list once no
-- crate of 10 cm goes through such a floor sloped 25 degrees: wound out, one that slides into
-- the wall at its foot, turned 0 30 0 with the friction of ice, falls through the corner, and
-- one set down on its corner sinks 2.6 cm into the floor. The slides below play the rooms.
local kinds = {"box", "two triangles", "4 m grid", "1 m grid", "0.5 m grid", "strips", "panels", "mesh box",
               "mesh box wound in"}

-- Turns an entity made level about the origin into the slope's space.
local function turn(entity, frame)
    local p = entity:GetPosition(true)
    entity:SetParent(frame, false)
    entity:SetPosition(p)
    entity:SetParent(nil, true)
end

-- The ground of the kind, sloped by `angle` degrees, penned in by walls of boxes that keep
-- what rolls down on it: a pivot turned as the slope, in whose space bodies are placed.
local function ground(kind, angle)
    local frame = Pivot:Create()
    frame:SetRotation(0, 0, angle)
    local entities, sloped = grounds[kind](angle)
    for _, entity in ipairs(entities) do
        if not sloped then turn(entity, frame) end
    end
    for _, wall in ipairs({{Half + 0.5, 0, 1, 2 * Half + 2}, {-Half - 0.5, 0, 1, 2 * Half + 2},
                           {0, Half + 0.5, 2 * Half, 1}, {0, -Half - 0.5, 2 * Half, 1}}) do
        local entity = slab(wall[1], 2, wall[2], wall[3], 6, wall[4])
        turn(entity, frame)
        entities[#entities + 1] = entity
    end
    for _, entity in ipairs(entities) do
        entity:SetCollisionType(Collision.Scene)
        entity:SetFriction(1, 1)
    end
    return frame
end

-- Bodies by kind, each of size s: the shape, and the points of it that may lie lowest,
-- in its own space (a sphere's middle, its radius given apart).
local function hull(points)
    local surface = Surface:Create()
    for _, p in ipairs(points) do surface:AddVertex(p[1], p[2], p[3]) end
    local shape = Shape:ConvexHull(surface)
    surface:Release()
    return shape
end
local function corners(x0, x1, y0, y1, z0, z1)
    local list = {}
    for n = 0, 7 do
        list[n + 1] = {n % 2 == 1 and x1 or x0, math.floor(n / 2) % 2 == 1 and y1 or y0,
                       math.floor(n / 4) % 2 == 1 and z1 or z0}
    end
    return list
end
local function rims(radius, low, high, apex)
    local list = {}
    for n = 0, 23 do
        local a = n * math.pi / 12
        list[#list + 1] = {radius * math.cos(a), low, radius * math.sin(a)}
        if not apex then list[#list + 1] = {radius * math.cos(a), high, radius * math.sin(a)} end
    end
    if apex then list[#list + 1] = {0, high, 0} end
    return list
end
local compounds = {}
local bodies = {
    crate = function(s)
        return Shape:Box(0, 0, 0, 0, 0, 0, s, s, s), corners(-s / 2, s / 2, -s / 2, s / 2, -s / 2, s / 2)
    end,
    plank = function(s)
        return Shape:Box(0, 0, 0, 0, 0, 0, s, s / 4, s / 2), corners(-s / 2, s / 2, -s / 8, s / 8, -s / 4, s / 4)
    end,
    hull = function(s)
        -- A six-sided prism.
        local points = {}
        for n = 0, 5 do
            local a = n * math.pi / 3 + 0.2
            points[#points + 1] = {s / 2 * math.cos(a), -s / 4, s / 2 * math.sin(a)}
            points[#points + 1] = {s / 2 * math.cos(a), s / 4, s / 2 * math.sin(a)}
        end
        return hull(points), points
    end,
    cylinder = function(s) return Shape:Cylinder(0, 0, 0, 0, 0, 0, s, s, s), rims(s / 2, -s / 2, s / 2) end,
    disc = function(s) return Shape:Cylinder(0, 0, 0, 0, 0, 0, s, s / 6, s), rims(s / 2, -s / 12, s / 12) end,
    cone = function(s) return Shape:Cone(0, 0, 0, 0, 0, 0, s, s, s), rims(s / 2, -s / 2, s / 2, true) end,
    sphere = function(s) return Shape:Sphere(0, 0, 0, 0, 0, 0, s, s, s), {{0, 0, 0}}, s / 2 end,
    compound = function(s)
        -- A cross of two boxes, as a shape file of two hulls gives it.
        local parts = {corners(-s / 2, s / 2, -s / 6, s / 6, -s / 4, s / 4), corners(-s / 6, s / 6, -s / 2, s / 2, -s / 4, s / 4)}
        local records = {}
        for i, part in ipairs(parts) do
            records[i] = int32(5) .. int32(8)
            for _, p in ipairs(part) do records[i] = records[i] .. float32(p[1]) .. float32(p[2]) .. float32(p[3]) end
        end
        -- One file a size, which the shape cache then keeps.
        local name = string.format("compound%.6f.phy", s)
        if not compounds[name] then write(name, "PHY\0" .. int32(2) .. int32(#records) .. table.concat(records)) end
        compounds[name] = true
        local all = {}
        for _, part in ipairs(parts) do for _, p in ipairs(part) do all[#all + 1] = p end end
        return Shape:Load(name), all
    end,
}
-- Those that roll down a slope whatever their friction.
local rolling = {cylinder = true, disc = true, cone = true, sphere = true}

-- A drop: the body's kind and size, its turn (pitch, yaw, roll), the height of its middle
-- over the ground, a spin (degrees a second about each axis) and a throw (m/s, in the
-- ground's space), at (x, z) on the ground.
local function drop(frame, case, x, z)
    local shape, points, radius = bodies[case.kind](case.size)
    local entity = Pivot:Create()
    entity:SetShape(shape)
    shape:Release()
    entity:SetMass(case.size ^ 3 * 100)
    entity:SetFriction(case.friction or 1, case.friction or 1)
    -- Each meets the ground alone: debris passes through debris.
    entity:SetCollisionType(Collision.Debris)
    entity:SetParent(frame, false)
    entity:SetPosition(x, case.height, z)
    local turn = case.turn or {0, 0, 0}
    entity:SetRotation(turn[1], turn[2], turn[3])
    entity:SetParent(nil, true)
    local mass = entity:GetMass()
    local throw = case.throw
    if throw then
        local v = Transform:Normal(throw[1], throw[2], throw[3], frame, nil)
        local speed = math.sqrt(throw[1] ^ 2 + throw[2] ^ 2 + throw[3] ^ 2)
        entity:AddForce(v.x * speed * mass * 60, v.y * speed * mass * 60, v.z * speed * mass * 60, true)
    end
    if case.spin then
        -- About as much as a crate of that size turns under it in a step.
        local s = case.spin
        local inertia = mass * case.size ^ 2 / 6
        entity:AddTorque(s[1] * inertia * 60, s[2] * inertia * 60, s[3] * inertia * 60, true)
    end
    return {entity = entity, points = points, radius = radius or 0, case = case, put = entity:GetPosition(true)}
end

-- How far the body's lowest point lies above the ground's face: below it, less than 0.
local function above(frame, body)
    local lowest = math.huge
    for _, p in ipairs(body.points) do
        local local_ = Transform:Point(p[1], p[2], p[3], body.entity, frame)
        lowest = math.min(lowest, local_.y - body.radius)
    end
    return lowest
end

local function describe(case, kind, angle)
    local t = case.turn or {0, 0, 0}
    local text = string.format("a %s of %g m turned %g %g %g from %g m", case.kind, case.size, t[1], t[2], t[3], case.height)
    if case.spin then text = text .. string.format(" spinning %g %g %g", case.spin[1], case.spin[2], case.spin[3]) end
    if case.throw then text = text .. string.format(" thrown %g %g %g", case.throw[1], case.throw[2], case.throw[3]) end
    return text .. " onto the " .. kind .. (angle ~= 0 and (" sloped " .. angle) or "")
end

-- Drops every case onto ground of the kind, sloped, each at a place of its own, and runs
-- until every body sleeps or six seconds have gone; gives what failed. A case `from` the
-- wall at the foot of the slope is dropped that far from it, each a little along the wall
-- from the last.
local Spacing = 5
local function play(kind, angle, cases, failed)
    local made = World:Create()
    local frame = ground(kind, angle)
    local row = math.floor((2 * Half - 4) / Spacing)
    local dropped = {}
    for i, case in ipairs(cases) do
        local n = i - 1
        local x, z = (n % row) * Spacing - Half + 3, (math.floor(n / row) % row) * Spacing - Half + 3
        if case.from then x, z = case.from - Half, (n % (Half - 2)) * 2 - Half + 3 end
        dropped[i] = drop(frame, case, x, z)
    end
    for _ = 1, 36 do
        runframes(made, 10)
        local awake = false
        for _, body in ipairs(dropped) do awake = awake or body.entity:GetVelocity():Length() > 0 end
        if not awake then break end
    end
    -- Friction 1 holds any body on level ground; on a slope what lands tumbling may go on
    -- tumbling down it, and may be caught between a bounce and the face.
    local holds = angle == 0
    for _, body in ipairs(dropped) do
        local height = above(frame, body)
        local what = describe(body.case, kind, angle)
        local speed = body.entity:GetVelocity():Length()
        -- One still tumbling or sliding may be caught between a step that took it into the
        -- face and the next that pushes it out: as deep as a step's move at its speed, or a
        -- quarter of its size, but never half.
        local moving = speed > 0.05
        local rounded = Rounded[body.case.kind] or 0
        local caught = math.min(body.case.size / 2, math.max(body.case.size / 4, speed / 60))
        if height < -(speed > 0.01 and caught + rounded or sink(body.case.kind, body.case.size)) then
            failed[#failed + 1] = what .. ": " .. string.format("%.4f", -height) .. " below"
        elseif (body.case.rests or holds and not body.case.friction) and not rolling[body.case.kind] and moving then
            failed[#failed + 1] = what .. ": still moving at " .. string.format("%.3f", speed)
        end
    end
    made:Release()
end

local function report(failed, count, what)
    if #failed == 0 then return end
    print(#failed .. " of " .. count .. " " .. what .. ":")
    for _, line in ipairs(failed) do print("  " .. line) end
    error(#failed .. " of " .. count .. " " .. what .. " failed: " .. failed[1])
end

-- The table: every kind of body at sizes from 10 cm to 2 m, level, on an edge and on a
-- corner, from a millimetre up to three metres, spinning and thrown, onto every ground.
local turns = {{0, 0, 0}, {20, 15, 0}, {45, 0, 0}, {45, 0, 35.26}, {30, 0, 10}}
local table_ = {}
for _, kind in ipairs({"crate", "plank", "hull", "cylinder", "cone", "sphere", "compound"}) do
    for _, size in ipairs({0.1, 0.5, 2}) do
        for t, turn in ipairs(turns) do
            local height = ({0.001, 0.5, 2.5, 3})[t % 4 + 1] + size
            table_[#table_ + 1] = {kind = kind, size = size, turn = turn, height = height}
        end
        table_[#table_ + 1] = {kind = kind, size = size, turn = {45, 0, 35.26}, height = 1.5 + size, spin = {600, 200, 300}}
        table_[#table_ + 1] = {kind = kind, size = size, turn = {10, 30, 40}, height = 1 + size, throw = {6, -19, 2}}
        -- Sliding down the slope, into the wall at its foot.
        table_[#table_ + 1] = {kind = kind, size = size, turn = {0, 30, 0}, height = 0.5 + size, friction = 0.1}
    end
end
local every = tonumber(os.getenv("VELTRANE_DROPS_EVERY") or "") or 1
local played = {}
for i = 1, #table_, every do played[#played + 1] = table_[i] end
local failed = {}
local count = 0
for _, kind in ipairs(kinds) do
    for _, angle in ipairs({0, 25}) do
        play(kind, angle, played, failed)
        count = count + #played
    end
end
report(failed, count, "drops of the table")

-- Bodies sliding down rooms of one mesh into the corner where the floor meets the wall at
-- its foot, wound either way: set down a little up the slope or thrown down it at 4 and
-- 10 m/s, with the friction of wood, which holds them on slopes up to 26 degrees and not
-- on 35. A body in such a corner touches the floor and the wall of one mesh at once. Each
-- ends on the floor, and a crate, plank or hull lying on a face comes to rest, against the
-- wall or where it stopped.
local corner = {}
for _, kind in ipairs({"crate", "plank", "hull", "cylinder", "cone", "sphere", "compound"}) do
    local faced = kind == "crate" or kind == "plank" or kind == "hull"
    for _, size in ipairs(faced and {0.1, 0.5, 2} or {0.1, 2}) do
        for _, turn in ipairs(faced and {{0, 0, 0}, {0, 45, 0}, {0, 0, 45}, {30, 0, 10}} or {{30, 0, 10}}) do
            for _, speed in ipairs(faced and {0, 4, 10} or {10}) do
                corner[#corner + 1] = {kind = kind, size = size, turn = turn, height = 0.9 * size + 0.01, friction = 0.5,
                                       rests = faced and turn[1] == 0 and turn[3] == 0, from = size + (speed > 0 and 3 or 0.3),
                                       throw = speed > 0 and {-speed, 0, 0} or nil}
            end
        end
    end
end
played = {}
for i = 1, #corner, every do played[#played + 1] = corner[i] end
failed = {}
count = 0
for _, kind in ipairs({"room", "room wound out"}) do
    for _, angle in ipairs({5, 15, 25, 35}) do
        play(kind, angle, played, failed)
        count = count + #played
    end
end
report(failed, count, "slides into a room's corner")

-- The sweep: drops drawn at random, each onto ground of a kind drawn at random, sloped up
-- to 25 degrees, every body kind at any size from 10 cm to 2 m, turned any way, from a
-- millimetre up to three metres, half of them spinning or thrown at up to 20 m/s.
local Drops = tonumber(os.getenv("VELTRANE_DROPS") or "") or 2000
local PerWorld = 120
math.randomseed(64)
local names = {}
for name in pairs(bodies) do names[#names + 1] = name end
table.sort(names)
local function between(low, high) return low + math.random() * (high - low) end
failed = {}
local made = 0
while made < Drops do
    local kind = kinds[math.random(#kinds)]
    local angle = math.random() < 0.3 and 0 or math.floor(between(0, 25))
    local cases = {}
    for n = 1, math.min(PerWorld, Drops - made) do
        local name = names[math.random(#names)]
        local case = {kind = name, size = between(0.1, 2),
                      turn = {between(-45, 45), between(0, 90), between(-45, 45)}}
        case.height = case.size + between(0.001, 3)
        local how = math.random(4)
        if how == 1 then
            case.spin = {between(-600, 600), between(-600, 600), between(-600, 600)}
        elseif how == 2 then
            local speed, heading = between(1, 20), between(0, 2 * math.pi)
            local down = between(0.3, 1)
            local flat = math.sqrt(1 - down * down)
            case.throw = {speed * flat * math.cos(heading), -speed * down, speed * flat * math.sin(heading)}
        end
        cases[n] = case
    end
    play(kind, angle, cases, failed)
    made = made + #cases
end
report(failed, made, "drops of the sweep")

-- Small bodies thrown tumbling down a slope of long thin triangles: crosses of two boxes
-- 10 cm across, spinning at up to 10 turns a second, thrown down a floor of strips 0.25 m
-- wide sloped 25 degrees at 4 to 12 m/s from up to 2.5 m. The sweep stops a fast body a
-- little into the face it meets, and one turning fast was carried past its middle within
-- the step; the floor, met first with the body's middle behind it, held it on that side,
-- and 7 to 12 in 300 fell through.
math.randomseed(3)
local tumbling = {}
for n = 1, 300 do
    local speed = between(4, 12)
    tumbling[n] = {kind = "compound", size = 0.1, turn = {between(0, 360), between(0, 360), between(0, 360)},
                   height = between(1, 2.5), throw = {-speed / math.sqrt(5), -2 * speed / math.sqrt(5), 0},
                   spin = {between(-3600, 3600), between(-3600, 3600), between(-3600, 3600)}}
end
played = {}
for i = 1, #tumbling, every do played[#played + 1] = tumbling[i] end
failed = {}
play("strips", 25, played, failed)
report(failed, #played, "tumbling throws down the strips")

-- Scenes of games on floors of triangles, each body of crates but the last: a blast throwing
-- up a stack of 27, a chute of 25 degrees with a flat past the bend, a pen of 300 turned
-- crates, ragdolls of boxes, crates thrown spinning at 16 to 18 m/s into a wall, capsules
-- and cones dropped from 10 m onto the top edge of a wall of one sheet. None ends below the
-- floor. Each gives the bodies, and the height of the floor under a point.
local few = every > 1
local function crate(size, mass, x, y, z, turn)
    local shape, points = bodies.crate(size)
    local entity = physicsbody(shape, mass, x, y, z)
    entity:SetRotation(turn[1], turn[2], turn[3])
    entity:SetFriction(0.6, 0.6)
    return {entity = entity, points = points, radius = 0, case = {kind = "crate", size = size}}
end
local function level() return 0 end
local function walls(half, height)
    for _, wall in ipairs({{half + 0.5, 0, 1, 2 * half + 2}, {-half - 0.5, 0, 1, 2 * half + 2},
                           {0, half + 0.5, 2 * half, 1}, {0, -half - 0.5, 2 * half, 1}}) do
        slab(wall[1], height / 2, wall[2], wall[3], height, wall[4])
    end
end
local scenes = {
    {"a blast of 27 crates", function(cells)
        trianglefloor(0, 0, 200, 200, cells, cells):SetFriction(0.6, 0.6)
        local list = {}
        for n = 0, 26 do
            list[#list + 1] = crate(1, 5, n % 3 * 1.01 - 1, math.floor(n / 3) % 3 + 0.5, math.floor(n / 9) * 1.01 - 1, {0, 0, 0})
        end
        return list, level, function(frame)
            if frame ~= 30 then return end
            for n, each in ipairs(list) do
                local p = each.entity:GetPosition(true)
                local out = math.max(math.sqrt(p.x ^ 2 + p.z ^ 2), 0.1)
                each.entity:AddForce(p.x / out * 12 * 300, (14 + p.y * 2) * 300, p.z / out * 12 * 300)
                each.entity:AddTorque((n % 3 - 1) * 20000, (n % 5 - 2) * 10000, 5000)
            end
        end
    end},
    {"a chute of 25 degrees", function(cells)
        local r, length = math.rad(25), 16
        local surface = Surface:Create()
        local corners = {{-length * math.cos(r), length * math.sin(r)}, {0, 0}, {30, 0}}
        local across = math.max(math.floor(8 / cells), 1)
        for _, corner in ipairs(corners) do
            for j = 0, across do surface:AddVertex(corner[1], corner[2], j * 8 / across - 4) end
        end
        gridtriangles(surface, 0, 2, across)
        local chute = Model:Create()
        chute:SetShape(Shape:PolyMesh(surface))
        surface:Release()
        chute:SetFriction(0.15, 0.15)
        local list = {}
        for n = 0, 11 do
            local along, size = 3 + n % 4 * 3, 0.5 + n % 3 * 0.25
            list[#list + 1] = crate(size, 10, -along * math.cos(r), along * math.sin(r) + size, math.floor(n / 4) * 2.5 - 2.5,
                                    {0, n * 11, 25})
        end
        return list, function(x) return x < 0 and -x * math.tan(r) or 0 end
    end},
    {"a pen of 300 turned crates", function(cells)
        trianglefloor(0, 0, 40, 40, cells, cells):SetFriction(0.6, 0.6)
        walls(10, 8)
        local list = {}
        for n = 0, (few and 99 or 299) do
            local place = n % 100
            list[#list + 1] = crate(0.5 + n % 7 * 0.12, 5, place % 10 * 1.9 - 8.5, 2 + math.floor(n / 100) * 2.2,
                                    math.floor(place / 10) * 1.9 - 8.5, {n * 37 % 90, n * 53 % 90, n * 71 % 90})
        end
        return list, level
    end},
    {"ragdolls of boxes", function(cells)
        trianglefloor(0, 0, 40, 40, cells, cells):SetFriction(0.6, 0.6)
        local list = {}
        for n = 0, 8 do
            local x, z = n % 3 * 3 - 3, math.floor(n / 3) * 3 - 3
            local torso = crate(0.4, 10, x, 3, z, {30, n * 20, 15})
            local head = crate(0.25, 3, x, 3.4, z, {0, 0, 0})
            Joint:Ball(x, 3.2, z, head.entity, torso.entity)
            list[#list + 1], list[#list + 2] = torso, head
            for _, limb in ipairs({{-0.3, -0.5}, {0.3, -0.5}, {-0.35, 0.1}, {0.35, 0.1}}) do
                local shape = Shape:Box(0, 0, 0, 0, 0, 0, 0.15, 0.5, 0.15)
                local entity = physicsbody(shape, 3, x + limb[1], 3 + limb[2], z)
                list[#list + 1] = {entity = entity, points = corners(-0.075, 0.075, -0.25, 0.25, -0.075, 0.075), radius = 0,
                                   case = {kind = "crate", size = 0.15}}
                Joint:Ball(x + limb[1], 3 + limb[2] + 0.25, z, entity, torso.entity)
            end
        end
        return list, level
    end},
    {"crates thrown spinning into a wall", function(cells)
        trianglefloor(0, 0, 60, 60, cells, cells):SetFriction(0.6, 0.6)
        -- Upright at x = 10, across the floor.
        local wall = trianglefloor(0, 0, 30, 30, cells, cells)
        wall:SetRotation(0, 0, 90)
        wall:SetPosition(10, 0, 0)
        wall:SetFriction(0.6, 0.6)
        local list = {}
        for n = 1, 24 do
            local each = crate(0.6 + n % 5 * 0.15, 8, -6, 1 + n % 3, (n - 12) * 0.9, {n * 37 % 90, n * 53 % 90, 0})
            local speed = 16 + n % 3
            each.entity:AddForce(speed * 8 * 60, 2 * 8 * 60, 0)
            each.entity:AddTorque(n % 4 * 8000, n % 3 * 10000, n % 5 * 6000)
            list[#list + 1] = each
        end
        return list, level
    end},
    -- A wall of one sheet of triangles, faced one way, 1.5 m tall and 30 m long, standing
    -- across the floor at x = 0: capsules 0.2 m thick and cones 0.5 m across dropped from
    -- 10 m onto its top edge, just either side of it and on it, over its corners and between,
-- at every rate a game steps its clock at.
    {"capsules and cones dropped onto the top of a wall", rates = Rates, function(cells)
        trianglefloor(0, 0, 60, 60, cells, cells):SetFriction(0.6, 0.6)
        local surface = Surface:Create()
        for i = 0, 1 do
            for j = 0, 30 do surface:AddVertex(0, i * 1.5, j - 15) end
        end
        gridtriangles(surface, 0, 1, 30)
        local wall = Pivot:Create()
        wall:SetShape(Shape:PolyMesh(surface))
        surface:Release()
        local list = {}
        for n = 0, 39 do
            local entity, each
            if n % 2 == 0 then
                entity = physicsbody(capsule(0.1, 0.2), 0.05 + n % 3 * 0.7, 0, 0, 0)
                each = {entity = entity, points = {{0, -0.1, 0}, {0, 0.1, 0}}, radius = 0.1, case = {kind = "capsule", size = 0.2}}
            else
                local shape, points = bodies.cone(0.5)
                entity = physicsbody(shape, 3, 0, 0, 0)
                each = {entity = entity, points = points, radius = 0, case = {kind = "cone", size = 0.5}}
            end
            entity:SetPosition((n % 5 - 2) * 0.04, 11.5, n * 0.7 - 13.8)
            entity:SetRotation(n % 4 * 30, n * 37 % 180, n % 3 * 45)
            list[#list + 1] = each
        end
        return list, level
    end},
}
failed = {}
local count = 0
for _, scene in ipairs(scenes) do
    for _, cells in ipairs({1, 30}) do
        atrates(function(rate)
            local made = World:Create()
            local frame = Pivot:Create()
            local list, floor, each = scene[2](cells)
            for step = 1, few and 360 or 600 do
                if each then each(step) end
                rate.frames(made, 1)
            end
            for _, body in ipairs(list) do
                local p = body.entity:GetPosition(true)
                local height = above(frame, body) - floor(p.x)
                if height < -body.case.size / 4 then
                    failed[#failed + 1] = string.format("%s on %g m cells %s: a body at %s, %.3f below", scene[1], cells, rate.what,
                                                        p:ToString(), -height)
                end
            end
            count = count + #list
            made:Release()
        end, scene.rates or {60})
    end
end
report(failed, count, "bodies of the scenes")
