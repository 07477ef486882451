dofile("testlib.lua")

-- Bodies set down on floors, long bodies thrown at them, planks, balls and small boxes
-- pressed into them by loads far heavier than themselves, planks pressed into the foot of
-- a pit's walls, and a pile of mixed bodies dropped into a pen, on box floors and on floors
-- of triangles, each made in every order a game makes bodies beside their floor: a thrown
-- body falls until it touches the floor and lands at its speed, and nothing goes through a
-- floor under any load, a floor of triangles or a box plate as a thick box floor.
testclock()

-- Under the sanitizers (scripts/test.sh gives them their options) bodies are set down and
-- thrown onto three of the floors, the heaviest crate alone presses planks into three,
-- half the loads press bodies into the floors, the lighter crates alone press planks
-- into the pit of one mesh, and the pile falls into the bowl alone.
local sanitized = os.getenv("ASAN_OPTIONS") ~= nil

-- A floor made once and kept: each one after is a pivot of its shape where the first
-- stood. A grid's triangles take a while to make and to prepare.
local function kept(make)
    local shape, place
    return function()
        if not shape then
            local current = World:GetCurrent()
            local scratch = World:Create()
            local first = make()
            shape, place = first:GetShape(), first:GetPosition(true)
            shape:AddRef()
            scratch:Release()
            World:SetCurrent(current)
        end
        local entity = Pivot:Create()
        entity:SetShape(shape)
        entity:SetPosition(place)
        return entity
    end
end

-- Floors whose top lies at y = 0, by kind.
local floors = {
    ["box"] = function() return physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 120, 1, 120), 0, 0, -0.5, 0) end,
    ["two triangles"] = kept(function() return trianglefloor(0, 0, 120, 120, 120, 120) end),
    ["1 m grid"] = kept(function() return trianglefloor(0, 0, 120, 120, 1, 1) end),
    ["0.5 m grid"] = kept(function() return trianglefloor(0, 0, 60, 60, 0.5, 0.5) end),
    ["0.25 m grid"] = kept(function() return trianglefloor(0, 0, 40, 40, 0.25, 0.25) end),
    -- A slab 2 m thick made as one closed model.
    ["mesh slab"] = kept(function() return meshbox(120, 2, 120, 0, -1, 0, 1, false) end),
}
-- Boxes 4 m square side by side, and a road of a 1 m grid laid on them from x = 0 on.
local road = kept(function() return trianglefloor(10, 0, 20, 40, 1, 1) end)
floors["mesh on tiles"] = function()
    for i = 0, 99 do
        physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 4, 1, 4), 0, i % 10 * 4 - 18, -0.5, math.floor(i / 10) * 4 - 18)
            :SetFriction(0.6, 0.6)
    end
    return road()
end
local everyfloor = sanitized and {"box", "0.5 m grid", "mesh on tiles"} or
                   {"box", "two triangles", "1 m grid", "0.5 m grid", "0.25 m grid", "mesh slab", "mesh on tiles"}

local function floor(kind, friction)
    local entity = floors[kind]()
    entity:SetFriction(friction, friction)
    return entity
end

-- The lowest of the corners of a box of the size, in world space, whose middle lies
-- `off` from the entity's.
local function lowest(entity, size, off)
    off = off or {0, 0, 0}
    local low = math.huge
    for n = 0, 7 do
        local p = Transform:Point(off[1] + (n % 2 == 1 and 1 or -1) * size[1] / 2,
                                  off[2] + (math.floor(n / 2) % 2 == 1 and 1 or -1) * size[2] / 2,
                                  off[3] + (n >= 4 and 1 or -1) * size[3] / 2, entity, nil)
        low = math.min(low, p.y)
    end
    return low
end

-- Bodies of every shape set down a centimetre over a floor, in every order a game makes
-- them beside it (see Orders), lie on it as high as on a box floor. A mesh that
-- reached Bullet's world before a barrel, a wheel or a hull met it the other way round,
-- and each contact of theirs was read as pushing through the side it was held on, and
-- turned into the floor: they fell through, where crates and cones were turned back.
local hullsource = Surface:Create()
for n = 0, 7 do
    local a = n * math.pi / 4
    hullsource:AddVertex(0.5 * math.cos(a), -0.05, 0.5 * math.sin(a))
    hullsource:AddVertex(0.5 * math.cos(a), 0.05, 0.5 * math.sin(a))
end
-- What, its shape, the height of its middle resting on the floor, and its roll.
local setdown = {
    {"a barrel on its side", function() return Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.6, 1, 0.6) end, 0.3, 90},
    {"a wheel", function() return Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.7, 0.3, 0.7) end, 0.35, 90},
    {"an upright cylinder", function() return Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.6, 1, 0.6) end, 0.5, 0},
    {"a flat hull", function() return Shape:ConvexHull(hullsource) end, 0.05, 0},
    {"a crate", function() return Shape:Box() end, 0.5, 0},
    {"a cone", function() return Shape:Cone(0, 0, 0, 0, 0, 0, 0.6, 1, 0.6) end, 0.5, 0},
    {"a ball", function() return Shape:Sphere(0, 0, 0, 0, 0, 0, 0.5, 0.5, 0.5) end, 0.25, 0},
    {"a plank", function() return Shape:Box(0, 0, 0, 0, 0, 0, 1.2, 0.1, 0.3) end, 0.05, 0},
}
local onbox = {}
for _, kind in ipairs(everyfloor) do
    local world = World:Create()
    local made = inorders(world, function() floor(kind, 0.6) end, function(_, n)
        local list = {}
        for i, each in ipairs(setdown) do
            local entity = physicsbody(each[2](), 10, i * 3 - 12.87, each[3] + 0.01, n * 2.5 - 9.2)
            entity:SetRotation(0, 0, each[4])
            entity:SetFriction(0.6, 0.6)
            -- Each meets the floor alone: debris passes through debris.
            entity:SetCollisionType(Collision.Debris)
            list[i] = entity
        end
        return list
    end)
    runframes(world, 90)
    for _, order in ipairs(Orders) do
        for i, entity in ipairs(made[order]) do
            local y, what = entity:GetPosition(true).y, setdown[i][1] .. " set down on the " .. kind .. ", " .. order
            onbox[i] = onbox[i] or y
            check(math.abs(y - onbox[i]) < 0.01, what .. ": its middle at " .. y .. ", on a box at " .. onbox[i])
        end
    end
    world:Release()
end
hullsource:Release()

-- Bodies thrown down at a floor at an angle, or level from a height: each falls freely,
-- losing no falling speed, until its lowest corner touches the floor. A stop measured
-- along a line through its middle held a plank turned across its move up to a metre in
-- the air. Bodies slid along the floor, and thrown, end on it, in every order a game
-- makes them beside it (see Orders): made after a mesh, a crate slid at 6 m/s sank 0.1 m
-- into two triangles and planks went through. Its size, the throw's angle below level,
-- speed, the height of its middle and where its box lies off its middle.
local throws = {
    {"a 2 m plank at 45 degrees", {2, 0.1, 0.3}, 45, 20, 3},
    {"a 4 m plank at 45 degrees", {4, 0.1, 0.3}, 45, 30, 4},
    {"a 2 m plank thrown level", {2, 0.1, 0.3}, 0, 20, 2},
    {"a 1 m bar at 30 degrees", {1, 0.2, 0.2}, 30, 30, 3},
    {"a 0.5 m crate at 45 degrees", {0.5, 0.5, 0.5}, 45, 20, 3},
    {"a 1 m crate slid", {1, 1, 1}, 0, 6, 0.501},
    {"a plank slid", {1, 0.05, 0.3}, 0, 6, 0.026},
    {"a plank off its middle thrown level", {1, 0.05, 0.3}, 0, 20, 1, {0.3, 0, 0.2}},
}
for _, kind in ipairs(everyfloor) do
    local world = World:Create()
    local made = inorders(world, function() floor(kind, 0.6) end, function()
        local list = {}
        for i, throw in ipairs(throws) do
            local size, off = throw[2], throw[6] or {0, 0, 0}
            local shape = Shape:Box(off[1], off[2], off[3], 0, 0, 0, size[1], size[2], size[3])
            list[i] = physicsbody(shape, 10, -15, throw[5], i * 4 - 18)
            list[i]:SetFriction(0.6, 0.6)
            list[i]:SetCollisionType(Collision.Debris)
        end
        return list
    end)
    local thrown = {}
    for _, order in ipairs(Orders) do
        for i, throw in ipairs(throws) do
            local angle, speed, entity = math.rad(throw[3]), throw[4], made[order][i]
            entity:AddForce(speed * math.cos(angle) * 600, -speed * math.sin(angle) * 600, 0, true)
            thrown[#thrown + 1] = {entity = entity, throw = throw, landed = false,
                                   what = throw[1] .. " onto the " .. kind .. ", " .. order}
        end
    end
    -- The throw's force acts in the step after the one it is given for.
    runframes(world, 2)
    for _, body in ipairs(thrown) do body.fall = -body.entity:GetVelocity().y end
    for _ = 1, 180 do
        runframes(world, 1)
        for _, body in ipairs(thrown) do
            local low = lowest(body.entity, body.throw[2], body.throw[6])
            local falling = -body.entity:GetVelocity().y
            if not body.landed and low > 0.02 then
                -- Gravity adds a sixth of a metre a second at every step.
                check(falling > body.fall - 0.01, body.what .. ": falls at " .. falling .. " m/s with its lowest corner " ..
                      low .. " m up")
                body.fall = falling
            end
            body.landed = body.landed or low <= 0.02
        end
    end
    for _, body in ipairs(thrown) do
        local low = lowest(body.entity, body.throw[2], body.throw[6])
        check(body.landed and low > -0.02, body.what .. ": its lowest corner ends at " .. low)
    end
    world:Release()
end

-- A plank 1.2 x 0.1 x 0.3 m of 3 kg with a crate of 50 or 300 kg set on it, turned 0 to 45
-- degrees under the crate's middle or off it, its middle on a seam, a cell's middle or
-- anywhere: on a box floor the heavier crate presses it 2 cm in and it holds, and so on
-- every floor of triangles, in every order a game makes them beside it (see Orders), each
-- place in another order on each floor. A plank across a grid lost three of its four
-- points at every step, and sank in until its middle passed the plane, where Bullet's way
-- out is below. Boards of 5 kg, 0.05 to 0.2 m thick, with a crate of 500 kg dropped on
-- them from 0.3 m, are pressed in as far as on a box floor, a few centimetres, and no
-- further: made after the floor they went through two triangles and grids, and a board
-- ended inside a closed slab. The crate's mass, how far it falls, the planks' thicknesses
-- (in turn) and mass, and how low a plank's middle may end.
local loads = {{50, 0, {0.1}, 3, -0.035}, {300, 0, {0.1}, 3, -0.035}, {500, 0.3, {0.05, 0.1, 0.2}, 5, -0.1}}
local loaded = sanitized and {"box", "1 m grid", "0.25 m grid"} or
               {"box", "two triangles", "1 m grid", "0.5 m grid", "0.25 m grid", "mesh slab"}
for l, load in ipairs(loads) do
    local mass, drop, thicknesses, plankmass, low = unpack(load)
    for f, kind in ipairs(sanitized and l < #loads and {} or loaded) do
        local world = World:Create()
        local planks = {}
        inorders(world, function() floor(kind, 0.6) end, function(order, k)
            local list, n = {}, 0
            for _, yaw in ipairs({0, 15, 30, 45}) do
                for _, off in ipairs({0, 0.3}) do
                    for _, shift in ipairs({{0, 0}, {0.13, 0.07}, {0.5, 0.5}}) do
                        if (n + f) % #Orders == k - 1 then
                            local x, z = (n % 6) * 4 - 10 + shift[1], math.floor(n / 6) * 4 - 6 + shift[2]
                            local thick = thicknesses[n % #thicknesses + 1]
                            local plank = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 1.2, thick, 0.3), plankmass, x, thick / 2, z)
                            plank:SetRotation(0, yaw, 0)
                            plank:SetFriction(0.6, 0.6)
                            local crate = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 0.8, 0.8, 0.8), mass, x + off,
                                                      thick + 0.4 + drop, z)
                            crate:SetFriction(0.6, 0.6)
                            list[#list + 1], list[#list + 2] = plank, crate
                            planks[#planks + 1] = {plank, string.format("%g m thick turned %d, the crate %g m off its middle, at %g, %g, %s",
                                                                        thick, yaw, off, x, z, order)}
                        end
                        n = n + 1
                    end
                end
            end
            return list
        end)
        runframes(world, 300)
        for _, each in ipairs(planks) do
            local y = each[1]:GetPosition(true).y
            check(y > low, "a plank under a " .. mass .. " kg crate on the " .. kind .. ", " .. each[2] .. ": its middle at " .. y)
        end
        world:Release()
    end
end

-- Balls and small boxes of 0.05 to 1 kg under loads of 3 to 1000 kg, set down on a floor
-- of triangles or a box plate 0.1 m thick, in every order a game makes them beside it (see
-- Orders), at each rate a game steps its clock at, are pressed into it no deeper than Bullet
-- by hand presses them into a box 1 m thick, at any moment and at the end, and stay on it.
-- A ball's contacts with a mesh held it on no side, and once its middle had passed the face,
-- the way out Bullet found was below: a ball of 1 kg under a block of 1000 kg went down
-- through a slab of triangles 1 m thick to its bottom face, and through two triangles and a
-- plate 0.1 m thick for good. So it went through the box plate, where the way out of a box
-- is the face nearest the middle, and a ball under a crate of 500 kg and a box of 1 kg under
-- the block with it. Under a load a thousand times its mass, Bullet's solver holds a body up
-- only in part, and how far depends on which contact it solves last, the floor's or the
-- load's: by hand, the same bodies on a box 1 m thick at 60 steps a second, solving the
-- floor's last, the ball of 1 kg goes 0.12 m in at most; solving the load's last, 0.47 m,
-- ending 0.45 m in, and through a box plate 0.1 m thick for good. What, its shape, size and
-- mass, the load's size and mass, and how deep Bullet by hand presses it in at most and at
-- the end, the deeper of its two orders.
local function ball(size) return Shape:Sphere(0, 0, 0, 0, 0, 0, size, size, size) end
local function cube(size) return Shape:Box(0, 0, 0, 0, 0, 0, size, size, size) end
local pressed = {
    {"a ball of 1 kg under a block of 1000 kg", ball, 0.5, 1, {1.5, 1, 1.5}, 1000, 0.469, 0.450},
    {"a ball of 0.2 m and 0.5 kg under a crate of 500 kg", ball, 0.2, 0.5, {0.8, 0.8, 0.8}, 500, 0.183, 0.141},
    {"a box of 0.3 m and 1 kg under a block of 1000 kg", cube, 0.3, 1, {1.5, 1, 1.5}, 1000, 0.276, 0.257},
    {"a pebble under a plank of 3 kg", ball, 0.05, 0.05, {1.2, 0.1, 0.3}, 3, 0.042, 0},
    {"a pebble under a crate of 50 kg", ball, 0.05, 0.05, {0.8, 0.8, 0.8}, 50, 0.051, 0.034},
    {"a pebble under a crate of 300 kg", ball, 0.05, 0.05, {0.8, 0.8, 0.8}, 300, 0.052, 0.035},
}
local pressfloors = {
    {"box 1 m thick", function() return physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 24, 1, 24), 0, 0, -0.5, 0) end},
    {"box plate 0.1 m thick", function() return physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 24, 0.1, 24), 0, 0, -0.05, 0) end},
    {"slab of triangles 1 m thick", function() return meshbox(24, 1, 24, 0, -0.5, 0, 1, false) end},
    {"plate of triangles 0.1 m thick", function() return meshbox(24, 0.1, 24, 0, -0.05, 0, 4, false) end},
    {"two triangles", function() return trianglefloor(0, 0, 24, 24, 24, 24) end},
    {"0.5 m grid", function() return trianglefloor(0, 0, 24, 24, 0.5, 0.5) end},
}
local function low(entity, shape, size)
    return shape == ball and entity:GetPosition(true).y - size / 2 or lowest(entity, {size, size, size})
end
for f, floor in ipairs(pressfloors) do
    for l, load in ipairs(pressed) do
        local what, shape, size, mass, block, heavy, deepest, last = unpack(load)
        if not sanitized or f == 1 or (f + l) % 2 == 0 then atrates(function(rate)
            local world = World:Create()
            local made = inorders(world, floor[2], function(_, n)
                local x = n * 3.5 - 12.2
                local body = physicsbody(shape(size), mass, x, size / 2, 0.3)
                local over = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, block[1], block[2], block[3]), heavy, x + 0.1,
                                         size + block[2] / 2 + 0.001, 0.35)
                return {body, over}
            end)
            local deep = {}
            -- Five seconds, looked at every frame.
            for _ = 1, math.floor(5 / rate.seconds + 0.5) do
                rate.frames(world, 1)
                for _, order in ipairs(Orders) do deep[order] = math.min(deep[order] or 0, low(made[order][1], shape, size)) end
            end
            for _, order in ipairs(Orders) do
                local bottom = low(made[order][1], shape, size)
                local at = what .. " on a " .. floor[1] .. ", " .. order .. ", " .. rate.what
                check(deep[order] > -deepest - 0.03, at .. ": its lowest point went to " .. deep[order] ..
                      ", by hand on a box 1 m thick to " .. -deepest .. " at most")
                check(bottom > -last - 0.03 and bottom + size > 0, at .. ": its lowest point ends at " .. bottom ..
                      ", by hand on a box 1 m thick at " .. -last .. " at most")
            end
            world:Release()
        end, sanitized and {Rates[(f + l) % 3 + 1]} or Rates) end
    end
end

-- Planks of 3 kg laid along the walls of a pit 5 m wide and 2 m deep, square to a wall or
-- turned 10 and 30 degrees, touching it or a millimetre or a centimetre off, with crates of
-- 300 and 1000 kg dropped onto them from up to 0.6 m, in every order a game makes them
-- beside the pit (see Orders): in a floor of one mesh, as in one of boxes, each ends on the
-- pit's floor, pressed in by no more than its own thickness, and none ever goes below it.
-- Pressed into the foot of a wall of triangles, sunk into the floor, a plank was met by the
-- wall's bottom edge, whose way out alone is down, and Bullet turned the contacts at the
-- fold of the wall and the floor each into the other: planks went through the wall and the
-- floor onto the slab's bottom face, where walls of boxes, which reach below the floor,
-- push them back out. The pit's floor, whether of boxes, and the crates' mass.
local Pit, Deep = 5, 2
local pits = {{"one mesh", false, 300}, {"one mesh", false, 1000}, {"boxes", true, 300}, {"boxes", true, 1000}}
for _, each in ipairs(sanitized and {pits[1]} or pits) do
    local name, boxes, mass = unpack(each)
    local world = World:Create()
    local planks = {}
    inorders(world, function()
        for n = 1, #Orders do
            for _, entity in ipairs(pitfloor(n * 12, 12, Pit, Deep, not boxes and 1 or nil)) do entity:SetFriction(0.6, 0.6) end
        end
    end, function(order, n)
        local list = {}
        for side = 0, 3 do
            for y, yaw in ipairs({0, 10, 30}) do
                local k = side * 3 + y
                local gap = ({0, 0.001, 0.01})[(k + n) % 3 + 1]
                -- Along the wall, and how far from the pit's middle across it; turned
                -- to the wall's side.
                local along, across = (y - 2) * 1.5, Pit / 2 - 0.15 - gap - 0.6 * math.sin(math.rad(yaw))
                local a = math.rad(side * 90)
                local x, z = along * math.cos(a) - across * math.sin(a), -along * math.sin(a) - across * math.cos(a)
                local plank = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 1.2, 0.1, 0.3), 3, n * 12 + x, -Deep + 0.05, z)
                plank:SetRotation(0, side * 90 + yaw, 0)
                plank:SetFriction(0.6, 0.6)
                local crate = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 0.6, 0.6, 0.6), mass, n * 12 + x,
                                          -Deep + 0.4 + 0.3 * (k % 3), z)
                crate:SetFriction(0.6, 0.6)
                list[#list + 1], list[#list + 2] = plank, crate
                planks[#planks + 1] = {plank, string.format("turned %d off wall %d and %g m off it, %s", yaw, side + 1, gap, order)}
            end
        end
        return list
    end)
    local least = {}
    for _ = 1, 300 do
        runframes(world, 1)
        for i, each in ipairs(planks) do least[i] = math.min(least[i] or 0, each[1]:GetPosition(true).y) end
    end
    for i, each in ipairs(planks) do
        local y = each[1]:GetPosition(true).y
        check(y > -Deep - 0.05 and least[i] > -Deep - 0.3, "a plank under a crate of " .. mass .. " kg in a pit of " ..
              name .. ", " .. each[2] .. ": its middle ends at " .. y .. ", " .. least[i] .. " at the lowest")
    end
    world:Release()
end

-- A pile of 196 crates, planks, barrels, balls and cones of 3 to 50 kg dropped from up to
-- 6 m into a pen on a grid of triangles and into a bowl of triangles, each body in
-- another order beside the floor (see Orders): none ends below the floor. In such piles
-- planks sank into the floor from the 53rd frame and fell for good, and made after the pen
-- had stepped, nearly every barrel fell through.
local pens = {
    ["0.5 m grid"] = function(x, z) return 0 end,
    ["bowl"] = function(x, z) return 0.04 * (x * x + z * z) end,
}
local parts = {
    function() return Shape:Box(0, 0, 0, 0, 0, 0, 1.2, 0.1, 0.3), 3 end,
    function() return Shape:Box(0, 0, 0, 0, 0, 0, 0.8, 0.8, 0.8), 50 end,
    function() return Shape:Box(0, 0, 0, 0, 0, 0, 0.5, 0.5, 0.5), 10 end,
    function() return Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.6, 0.9, 0.6), 40 end,
    function() return Shape:Sphere(0, 0, 0, 0, 0, 0, 0.5, 0.5, 0.5), 5 end,
    function() return Shape:Box(0, 0, 0, 0, 0, 0, 2, 0.1, 0.3), 5 end,
    function() return Shape:Cone(0, 0, 0, 0, 0, 0, 0.4, 0.6, 0.4), 3 end,
}
for _, name in ipairs(sanitized and {"bowl"} or {"0.5 m grid", "bowl"}) do
    local world = World:Create()
    local height = pens[name]
    local function pen()
        if name == "bowl" then
            local surface = Surface:Create()
            for i = 0, 40 do
                for j = 0, 40 do
                    local x, z = i / 2 - 10, j / 2 - 10
                    surface:AddVertex(x, height(x, z), z)
                end
            end
            gridtriangles(surface, 0, 40, 40)
            local bowl = Pivot:Create()
            bowl:SetShape(Shape:PolyMesh(surface))
            bowl:SetFriction(0.6, 0.6)
            surface:Release()
        else
            floor(name, 0.6)
            for _, wall in ipairs({{5.5, 0, 1, 12}, {-5.5, 0, 1, 12}, {0, 5.5, 12, 1}, {0, -5.5, 12, 1}}) do
                physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, wall[3], 6, wall[4]), 0, wall[1], 3, wall[2])
            end
        end
    end
    local pile = {}
    inorders(world, pen, function(order, k)
        local list = {}
        for n = k - 1, 195, #Orders do
            local shape, mass = parts[n % #parts + 1]()
            local i = n % 49
            local x, z = (i % 7) * 1.2 - 3.6, math.floor(i / 7) * 1.2 - 3.6
            local entity = physicsbody(shape, mass, x, height(x, z) + 1 + math.floor(n / 49) * 1.3, z)
            entity:SetRotation(n * 37 % 90, n * 53 % 180, n * 71 % 90)
            entity:SetFriction(0.6, 0.6)
            list[#list + 1] = entity
            pile[#pile + 1] = {entity, n + 1, order}
        end
        return list
    end)
    runframes(world, 600)
    for _, each in ipairs(pile) do
        local p = each[1]:GetPosition(true)
        check(p.y > height(p.x, p.z) - 0.3, "body " .. each[2] .. " of a pile in the " .. name .. ", " .. each[3] .. ", at " ..
              p:ToString())
    end
    world:Release()
end

-- Capsules of 50 g to 1.5 kg lying on a floor, hulls 0.1 to 0.25 m thick, turned every way
-- about the vertical and lying across cells' edges or inside them, with crates of 450 kg
-- dropped on them from 0.5 m, in every order a game makes them beside the floor (see
-- Orders), at each rate a game steps its clock at: the crate comes to rest on the floor over the capsule, which the solver bears
-- only in part, and the capsule ends pressed into the floor, on a box 1 m thick as on
-- triangles, but never wholly under its top. Bullet refreshes the points of a compound's
-- parts before they meet a mesh and drops those that slid along the face: a rocking capsule
-- lost every point on the floor, the floor was met anew with the capsule's middle under it
-- and held it there, and most capsules fell through the triangles.
for c, kind in ipairs(sanitized and {"box", "1 m grid"} or {"box", "1 m grid", "two triangles", "mesh slab"}) do
    atrates(function(rate)
        local world = World:Create()
        local lying = {}
        inorders(world, function() floor(kind, 0.6) end, function(order, n)
            local list = {}
            for k = 1, 4 do
                local i = n * 4 + k
                local r = 0.05 + i % 4 * 0.025
                local x, z = (i % 6) * 4 - 10 + i % 7 / 6, math.floor(i / 6) * 4 - 10 + i % 5 / 4
                local lie = physicsbody(capsule(r, r * 2), 0.05 + i % 6 * 0.29, x, r, z)
                lie:SetRotation(90, i * 17 % 180, 0)
                local crate = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 0.8, 0.8, 0.8), 450, x + 0.05, 2 * r + 0.9, z)
                list[#list + 1], list[#list + 2] = lie, crate
                lying[#lying + 1] = {lie, r, string.format("a capsule %g m thick of %g kg at %g, %g, %s, %s", 2 * r, lie:GetMass(), x,
                                                           z, order, rate.what)}
            end
            return list
        end)
        local least = {}
        for _ = 1, math.floor(4 / rate.seconds + 0.5) do
            rate.frames(world, 1)
            for i, each in ipairs(lying) do least[i] = math.min(least[i] or 1, each[1]:GetPosition(true).y + each[2]) end
        end
        for i, each in ipairs(lying) do
            check(least[i] > 0, each[3] .. " under a crate of 450 kg on the " .. kind .. ": its top went " .. -least[i] ..
                  " m under the floor")
        end
        world:Release()
    end, sanitized and {Rates[c]} or Rates)
end
