dofile("testlib.lua")

-- Rooms as a level editor exports them: one model of triangles holding the floor with its
-- walls, a roof or a step, wound to face into the room or out of it. Crates, hulls,
-- cylinders and balls set level 0.7 m over the floor, turned about the vertical, land and
-- rest on it wherever they fall, in the middle of the room and against its walls, as on
-- a floor alone: each ends asleep on the floor within a few millimetres of its height
-- there, and a crate where it was set. Bodies between faces of one mesh at their own size,
-- and bodies put into the room under a floor, stay or fall as between boxes.
testclock()

-- A quad of corners a, b, c, d, counter-clockwise seen from the room, as two triangles
-- facing into the room, or out of it.
local function quad(surface, corners, outward)
    local base = surface:CountVertices()
    for _, p in ipairs(corners) do surface:AddVertex(p[1], p[2], p[3]) end
    local order = outward and {0, 2, 1, 0, 3, 2} or {0, 1, 2, 0, 2, 3}
    for t = 1, 6, 3 do surface:AddTriangle(base + order[t], base + order[t + 1], base + order[t + 2]) end
end

-- The faces of a room `size` metres square about the origin and `height` high, its floor
-- at height 0, by name; a wall leaning over the room by `lean` degrees at the west.
local function faces(size, height, lean)
    local a = size / 2
    local over = height * math.tan(math.rad(lean or 0))
    return {
        floor = {{-a, 0, -a}, {-a, 0, a}, {a, 0, a}, {a, 0, -a}},
        ceiling = {{-a, height, -a}, {a, height, -a}, {a, height, a}, {-a, height, a}},
        west = {{-a, 0, -a}, {-a + over, height, -a}, {-a + over, height, a}, {-a, 0, a}},
        east = {{a, 0, -a}, {a, 0, a}, {a, height, a}, {a, height, -a}},
        south = {{-a, 0, -a}, {a, 0, -a}, {a, height, -a}, {-a, height, -a}},
        north = {{-a, 0, a}, {-a, height, a}, {a, height, a}, {a, 0, a}},
    }
end

-- The walls a body may rest against: the name of the face, and the way into the room.
local sides = {west = {-1, 0}, east = {1, 0}, south = {0, -1}, north = {0, 1}}

-- What a room is made of: its size, height, the faces it has, the lean of its west wall
-- and the walls bodies are set against; or a step up 0.3 m high across x = 0.
local box = {"floor", "ceiling", "west", "east", "south", "north"}
local rooms = {
    {what = "a closed box 6 x 4 x 6", size = 6, height = 4, faces = box, against = {"west", "east", "south", "north"}},
    {what = "a closed box 3 x 3 x 3", size = 3, height = 3, faces = box, against = {"west", "east"}},
    {what = "a closed box of 20 m", size = 20, height = 4, faces = box, against = {"west", "south"}},
    {what = "a floor with one upright wall", size = 6, height = 4, faces = {"floor", "west"}, against = {"west"}},
    {what = "a floor with two walls at a corner", size = 6, height = 4, faces = {"floor", "west", "south"},
     against = {"west", "south"}},
    {what = "a floor with a wall leaning over it by 10 degrees", size = 6, height = 4, faces = {"floor", "west"}, lean = 10},
    {what = "a floor under a roof down to it at 45 degrees", size = 6, height = 0.6, faces = {"floor", "west"}, lean = 45},
    {what = "a floor with a step up", size = 6, step = 0.3},
}

local function build(room, outward)
    local model = Model:Create()
    local surface = model:AddSurface()
    if room.step then
        quad(surface, {{-3, 0, -3}, {-3, 0, 3}, {0, 0, 3}, {0, 0, -3}}, outward)
        quad(surface, {{0, 0, -3}, {0, 0, 3}, {0, room.step, 3}, {0, room.step, -3}}, outward)
        quad(surface, {{0, room.step, -3}, {0, room.step, 3}, {3, room.step, 3}, {3, room.step, -3}}, outward)
    else
        local all = faces(room.size, room.height, room.lean)
        for _, name in ipairs(room.faces) do quad(surface, all[name], outward) end
    end
    model:SetShape(Shape:PolyMesh(surface))
    return model
end

-- Bodies 0.6 m each way.
local kinds = {
    crate = function() return Shape:Box(0, 0, 0, 0, 0, 0, 0.6, 0.6, 0.6) end,
    hull = function()
        local surface = Surface:Create()
        for n = 0, 7 do
            surface:AddVertex(n % 2 * 0.6 - 0.3, math.floor(n / 2) % 2 * 0.6 - 0.3, math.floor(n / 4) * 0.6 - 0.3)
        end
        local hull = Shape:ConvexHull(surface)
        surface:Release()
        return hull
    end,
    cylinder = function() return Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.6, 0.6, 0.6) end,
    ball = function() return Shape:Sphere(0, 0, 0, 0, 0, 0, 0.6, 0.6, 0.6) end,
}
local againstwall = {"crate", "hull", "cylinder", "ball"}
local turns = {45, 0, 30}

-- The floor's height under a point of the room.
local function floorat(room, x) return (room.step and x > 0) and room.step or 0 end

-- Where bodies are set in a room: a grid of crates over its middle (one in a small room),
-- turned by 45, 0 and 30 degrees in turn, clear of a step's face; and a body of each kind
-- 1 mm off each wall that bodies are set against, and off the step's face below it; each
-- {kind, x, z, turn}.
local function places(room)
    local list = {}
    local count, spacing = 4, 1.2
    if room.size < 6 then count = 1 end
    for i = 0, count - 1 do
        for j = 0, count - 1 do
            local x, z = (i - (count - 1) / 2) * spacing, (j - (count - 1) / 2) * spacing
            if room.step then x = x + (x < 0 and -0.6 or 0.6) end
            table.insert(list, {"crate", x, z, turns[(i + j) % 3 + 1]})
        end
    end
    local off, apart = room.size / 2 - 0.301, 0.7
    if room.step then off, apart = 0.301, 1.2 end
    for _, name in ipairs(room.step and {"west"} or room.against or {}) do
        local side = sides[name]
        for k, kind in ipairs(againstwall) do
            local along = (k - 2.5) * apart
            table.insert(list, {kind, side[1] * off + side[2] * along, side[2] * off + side[1] * along, 0})
        end
    end
    return list
end

-- How far below the floor a body's bottom may rest, and how far it may go in the step it
-- lands: a cylinder falling 0.7 m onto a floor of boxes goes 9 cm in (6 cm a step).
local Rest = 0.005
local Landing = 0.15

-- Under the sanitizers (scripts/test.sh gives them their options) each room is played
-- wound one way, the rooms in turn each way; bodies between faces of one mesh face out
-- alone, and bodies are put under a thin floor alone.
local sanitized = os.getenv("ASAN_OPTIONS") ~= nil

for r, room in ipairs(rooms) do
    for _, outward in ipairs(sanitized and {r % 2 == 0} or {false, true}) do
        local what = room.what .. (outward and ", faces out" or ", faces in")
        local world = World:Create()
        local model = build(room, outward)
        local bodies = {}
        for _, place in ipairs(places(room)) do
            local floor = floorat(room, place[2])
            local entity = physicsbody(kinds[place[1]](), 1, place[2], floor + 0.7 + 0.3, place[3])
            entity:SetRotation(0, place[4], 0)
            table.insert(bodies, {entity = entity, place = place, floor = floor, lowest = math.huge})
        end
        local function asleep()
            local still = true
            for _, body in ipairs(bodies) do
                body.lowest = math.min(body.lowest, body.entity:GetPosition(true).y - 0.3 - body.floor)
                still = still and body.entity:GetVelocity():Length() == 0
            end
            return still
        end
        -- Set still, they are awake until they have landed.
        local frames = 0
        repeat
            runframes(world, 1)
            frames = frames + 1
        until (asleep() and frames > 30) or frames == 600
        for _, body in ipairs(bodies) do
            local place = body.place
            local p = body.entity:GetPosition(true)
            local who = what .. ": a " .. place[1] .. " set at " .. place[2] .. ", " .. place[3] .. " turned " .. place[4]
            check(body.lowest > -Landing, who .. " went " .. -body.lowest .. " m below the floor")
            check(math.abs(p.y - 0.3 - body.floor) < Rest, who .. " rests at " .. p.y - 0.3 - body.floor .. " over the floor")
            -- A round body, or a hull within its margin of a wall, is nudged a few
            -- centimetres as it lands, on walls of boxes too.
            if place[1] == "crate" then
                check(math.abs(p.x - place[2]) < 0.02 and math.abs(p.z - place[3]) < 0.02,
                      who .. " rests at " .. p.x .. ", " .. p.z)
            end
            equal(body.entity:GetVelocity():Length(), 0, who .. " asleep after " .. frames .. " frames: speed")
        end
        model:Release()
        world:Release()
    end
end

-- Bodies between two faces of one mesh that face each other, at their own size, stay
-- where they are set, as between boxes: a crate, a hull and an upright cylinder of 1 m
-- under a ceiling 1 m over the floor and in a slot 1 m wide, and slabs 12 m long between
-- walls 12 m apart, one jammed 4 cm longer and one lowered onto a character there by
-- PhysicsSetPosition, as a gate is, each made in every order beside the mesh (see Orders). A body's side was held for a direction alone, so that the ceiling took
-- the floor's and the wall the one facing it, and the body went through the floor or was
-- pushed out through a wall.
local function between(outward)
    local surface = Surface:Create()
    quad(surface, {{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}}, outward)
    quad(surface, {{-12, 1, -18}, {-8, 1, -18}, {-8, 1, 18}, {-12, 1, 18}}, outward)
    for _, wall in ipairs({{-0.5, 0.5}, {4, 16}}) do
        quad(surface, {{wall[1], 0, -18}, {wall[1], 2, -18}, {wall[1], 2, 18}, {wall[1], 0, 18}}, outward)
        quad(surface, {{wall[2], 0, -18}, {wall[2], 0, 18}, {wall[2], 2, 18}, {wall[2], 2, -18}}, outward)
    end
    local mesh = Pivot:Create()
    mesh:SetShape(Shape:PolyMesh(surface))
    surface:Release()
    mesh:SetFriction(0.6, 0.6)
end
local block = function() return Shape:Box() end
local hullblock = function()
    local surface = Surface:Create()
    for n = 0, 7 do surface:AddVertex(n % 2 - 0.5, math.floor(n / 2) % 2 - 0.5, math.floor(n / 4) - 0.5) end
    local hull = Shape:ConvexHull(surface)
    surface:Release()
    return hull
end
local post = function() return Shape:Cylinder(0, 0, 0, 0, 0, 0, 1, 1, 1) end
local slab = function(length) return function() return Shape:Box(0, 0, 0, 0, 0, 0, length, 0.5, 2) end end
-- What, its shape, where it is set (along the faces from the order's place), and how far
-- it may ride up: a jammed slab wedges itself a little over the floor.
local set = {
    {"a crate under the ceiling", block, {-11, 0.5, 0}}, {"a hull under the ceiling", hullblock, {-9, 0.5, 0}},
    {"a cylinder under the ceiling", post, {-10, 0.5, 2.5}}, {"a crate in the slot", block, {0, 0.5, 0}},
    {"a hull in the slot", hullblock, {0, 0.5, 1.6}}, {"a cylinder in the slot", post, {0, 0.5, 3.2}},
    {"a slab between the walls", slab(12), {10, 0.25, 0}}, {"a slab jammed between the walls", slab(12.04), {10, 0.25, 2.5}, 0.2},
    {"a gate lowered onto a character", slab(12), {10, 4, 4.5}, 1.5},
}
for _, outward in ipairs(sanitized and {true} or {false, true}) do
    local world = World:Create()
    local made = inorders(world, function() between(outward) end, function(_, n)
        local list = {}
        for i, each in ipairs(set) do
            local at = each[3]
            list[i] = physicsbody(each[2](), 10, at[1], at[2], n * 5.2 - 20 + at[3])
            list[i]:SetFriction(0.6, 0.6)
        end
        character(12, 0, n * 5.2 - 20 + set[#set][3][3])
        return list
    end, function(entity, x, y, z) entity:SetPosition(x, y, z + 0.5, true) end)
    for frame = 1, 120 do
        for _, order in ipairs(Orders) do
            local gate = made[order][#set]
            local p = gate:GetPosition(true)
            gate:PhysicsSetPosition(10, math.max(1.6, 4 - frame * 0.04), p.z)
        end
        runframes(world, 1)
    end
    for _, order in ipairs(Orders) do
        for i, entity in ipairs(made[order]) do
            local p, at = entity:GetPosition(true), set[i][3]
            local what = set[i][1] .. (outward and ", faces out" or ", faces in") .. ", " .. order
            local low = i == #set and 0.25 or at[2] - 0.02
            check(math.abs(p.x - at[1]) < 0.02 and p.y > low and p.y < at[2] + 0.02 + (set[i][4] or 0),
                  what .. ": at " .. p:ToString())
        end
    end
    world:Release()
end

-- A body resting on an upper floor and put by SetPosition into the room under it, the two
-- floors one mesh, falls to the lower floor as between floors of boxes: put 2 m down,
-- clear of the upper floor, or with its middle 0.4 m under it, whether that floor is one
-- face or a thin floor's two, each body made in every order beside the mesh (see Orders).
-- Bullet kept a body's points on the upper floor, deep once it was put under it, and
-- they pushed it back up through the floor.
local function storeys(thin)
    local surface = Surface:Create()
    quad(surface, {{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}}, false)
    if thin then quad(surface, {{-20, -0.1, -20}, {-20, -0.1, 20}, {20, -0.1, 20}, {20, -0.1, -20}}, true) end
    quad(surface, {{-20, -4, -20}, {-20, -4, 20}, {20, -4, 20}, {20, -4, -20}}, false)
    local mesh = Pivot:Create()
    mesh:SetShape(Shape:PolyMesh(surface))
    surface:Release()
end
-- What, its shape, the height of its middle on a floor, its roll.
local resting = {
    {"a crate", block, 0.5, 0}, {"a hull", hullblock, 0.5, 0}, {"a barrel", post, 0.5, 90},
    {"a cone", function() return Shape:Cone(0, 0, 0, 0, 0, 0, 1, 1, 1) end, 0.54, 0},
    {"a ball", function() return Shape:Sphere() end, 0.5, 0},
}
for _, thin in ipairs(sanitized and {true} or {false, true}) do
    local world = World:Create()
    local made = inorders(world, function() storeys(thin) end, function(_, n)
        local list = {}
        for i, each in ipairs(resting) do
            for k = 1, 2 do
                local entity = physicsbody(each[2](), 10, i * 3 - 9, each[3], n * 6 - 22.5 + k * 2.5)
                entity:SetRotation(0, 0, each[4])
                list[#list + 1] = entity
            end
        end
        return list
    end)
    runframes(world, 30)
    for _, order in ipairs(Orders) do
        for n, entity in ipairs(made[order]) do
            local p = entity:GetPosition(true)
            entity:SetPosition(p.x, n % 2 == 1 and p.y - 2 or -0.4, p.z)
        end
    end
    runframes(world, 90)
    for _, order in ipairs(Orders) do
        for n, entity in ipairs(made[order]) do
            local each, p = resting[math.ceil(n / 2)], entity:GetPosition(true)
            local what = each[1] .. (n % 2 == 1 and " put 2 m down" or " put 0.4 m under") .. " a " ..
                         (thin and "thin floor" or "floor of one face") .. ", " .. order
            check(math.abs(p.y + 4 - each[3]) < 0.02, what .. ": at " .. p:ToString())
        end
    end
    world:Release()
end

-- A crate of 0.5 m dropped square into a pit 0.3 m deep of its own width, or a little
-- wider, in a floor of one mesh of two triangles or of 4 x 4 cells a face, 6 or 20 m
-- across, lands on the pit's bottom as in a floor of boxes, in every order a game makes it
-- beside the floor (see Orders), at each rate a game steps its clock at. Bullet's search
-- for the way apart passes over a way on which boxes it takes to lie inside the two already
-- overlap more than on the best way so far, and the box it took inside a triangle of a
-- floor reached past the triangle's edges by up to half its length: the long triangles at
-- the pit's rim, which only touched the crate's sides, pushed it down 4 cm into the bottom,
-- held it tilted on the rim, or kept it moving for good. So does one dropped into a pit whose floor is four quads laid
-- round it in turn, each running on past a rim of the pit to the next: the floor's edge
-- along the rim meets the wall below it only in part, and a contact there, where the
-- crate's sides touched it, was turned onto the floor's face and held the crate up on the
-- rim, tilted, or 0.3 m down the pit. The floor: how many metres across, and how many
-- cells a face, or the quads laid round.
local pitfloors = {{"boxes", 6}, {"one mesh", 6, 1}, {"one mesh", 20, 1}, {"one mesh", 20, 4},
                   {"quads laid round", 6, "round"}, {"quads laid round", 20, "round"}}

-- The floor of quads laid round a pit of the width and depth at (x, 0), of one mesh with
-- the pit's walls and floor, each a quad; open underneath.
local function pitround(x, size, width, depth)
    local surface = Surface:Create()
    local h, a = size / 2, width / 2
    for _, r in ipairs({{-h, -h, a, -a}, {a, -h, h, a}, {-a, a, h, h}, {-h, -a, -a, h}}) do
        quad(surface, {{r[1], 0, r[2]}, {r[1], 0, r[4]}, {r[3], 0, r[4]}, {r[3], 0, r[2]}})
    end
    local pit = faces(width, depth)
    for _, name in ipairs({"floor", "west", "east", "south", "north"}) do
        local corners = {}
        for i, p in ipairs(pit[name]) do corners[i] = {p[1], p[2] - depth, p[3]} end
        quad(surface, corners)
    end
    local floor = Pivot:Create()
    floor:SetShape(Shape:PolyMesh(surface))
    surface:Release()
    floor:SetPosition(x, 0, 0)
end

for f, floor in ipairs(sanitized and {pitfloors[1], pitfloors[4], pitfloors[5]} or pitfloors) do
    for w, width in ipairs({0.5, 0.505}) do
        atrates(function(rate)
            local world = World:Create()
            local size, count = floor[2], floor[3]
            local made = inorders(world, function()
                for n = 1, #Orders do
                    if count == "round" then pitround(n * size, size, width, 0.3) else pitfloor(n * size, size, width, 0.3, count) end
                end
            end, function(_, n) return {physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 0.5, 0.5, 0.5), 10, n * size, 0.6, 0)} end)
            rate.run(world, 4)
            for n, order in ipairs(Orders) do
                local crate = made[order][1]
                local p, up = crate:GetPosition(true), Transform:Vector(0, 1, 0, crate, nil)
                local what = string.format("a crate dropped into a pit %g m wide in a floor of %s %g m across, %s, %s", width,
                                           floor[1], size, order, rate.what) ..
                             (type(count) == "number" and string.format(", %d cells a face", count) or "")
                check(math.abs(p.y + 0.05) < 0.005 and math.abs(p.x - n * size) < 0.01 and math.abs(p.z) < 0.01 and up.y > 0.9999 and
                      crate:GetVelocity(true):Length() < 0.01,
                      what .. ": at " .. p:ToString() .. ", upright by " .. up.y .. ", at " .. crate:GetVelocity(true):Length() .. " m/s")
            end
            world:Release()
        end, sanitized and {Rates[(f + w) % 3 + 1]} or Rates)
    end
end
