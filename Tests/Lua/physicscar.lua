dofile("testlib.lua")

-- A car as a game builds one: a 250 kg body on four 15 kg wheels 0.7 m across and 0.3 m
-- wide on hinges, friction 1.2 all round, the same torque on every wheel each frame and
-- no steering. On level ground of every kind, turned any way off the world's axes,
-- driven forward or backward, gripping or spinning its wheels, it goes straight for
-- 45 m; a car with weaker wheels on one side turns towards them. Over boxes laid side by
-- side it goes as over one box, and made in any order beside its ground it drives off on
-- it, onto a road of triangles laid on boxes too. One physics step a stepped frame. A cart
-- pushed slowly over the seams of triangles rolls on as over a box.
testclock()

-- The shape of level ground of each kind, 200 m square (the fine grid 110 m), made once
-- and kept for every drive on it (a grid's triangles take a while to prepare), and the
-- height of its middle.
local grounds = {
    box = function() return Shape:Box(0, 0, 0, 0, 0, 0, 200, 1, 200), -0.5 end,
    triangles = function()
        local floor = trianglefloor(0, 0, 200, 200, 200, 200)
        return floor:GetShape(), 0
    end,
    ["fine grid"] = function()
        local floor = trianglefloor(0, 0, 110, 110, 1, 1)
        return floor:GetShape(), 0
    end,
    -- A slab 1 m thick made as one closed model, as a level editor exports a box.
    ["mesh box"] = function()
        local slab = Model:Create()
        local surface = slab:AddSurface()
        for n = 0, 7 do
            surface:AddVertex(n % 2 == 1 and 100 or -100, math.floor(n / 2) % 2 == 1 and 0 or -1,
                              math.floor(n / 4) == 1 and 100 or -100, 0, 1, 0)
        end
        for _, t in ipairs({{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4}, {0, 4, 6}, {0, 6, 2},
                            {1, 3, 7}, {1, 7, 5}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}}) do
            surface:AddTriangle(t[1], t[2], t[3])
        end
        return Shape:PolyMesh(surface), 0
    end,
}
-- A new world with the ground of the kind; a model made for its shape stays in a world
-- of its own.
local made = {}
local function groundworld(kind)
    if not made[kind] then
        local scratch = World:Create()
        local shape, height = grounds[kind]()
        shape:AddRef()
        made[kind] = {shape, height}
        scratch:Release()
    end
    local new = World:Create()
    local floor = Pivot:Create()
    floor:SetShape(made[kind][1])
    floor:SetPosition(0, made[kind][2], 0)
    floor:SetFriction(1.2, 1.2)
    return new
end

-- Places the entity in the frame's space, at (x, y, z) and rolled by `roll` degrees.
local function framed(frame, entity, x, y, z, roll)
    entity:SetParent(frame)
    entity:SetPosition(x, y, z)
    entity:SetRotation(0, 0, roll)
    entity:SetParent(nil, true)
    entity:SetFriction(1.2, 1.2)
    return entity
end

-- The car in the frame's space, `x` along its x axis, its wheels' places across and along
-- its body.
local wheelplaces = {{-0.95, -1.3}, {0.95, -1.3}, {-0.95, 1.3}, {0.95, 1.3}}
local function car(frame, x)
    x = x or 0
    local body = framed(frame, physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 1.6, 0.5, 3.6), 250, 0, 0, 0), x, 0.65, 0, 0)
    local wheels = {}
    for i, at in ipairs(wheelplaces) do
        local shape = Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.7, 0.3, 0.7)
        local wheel = framed(frame, physicsbody(shape, 15, 0, 0, 0), x + at[1], 0.35, at[2], 90)
        local p, axle = wheel:GetPosition(true), Transform:Vector(1, 0, 0, body, nil)
        Joint:Hinge(p.x, p.y, p.z, axle.x, axle.y, axle.z, wheel, body)
        wheels[i] = wheel
    end
    return body, wheels
end

-- A frame turned about the vertical by `turn` degrees and sloped by `slope` about its own
-- x axis.
local function frameof(turn, slope)
    local frame = Pivot:Create()
    frame:SetRotation(slope or 0, turn, 0)
    return frame
end

-- Which way the car's body points, in degrees about the vertical.
local function heading(body)
    local ahead = Transform:Vector(0, 0, 1, body, nil)
    return math.deg(math.atan2(ahead.x, ahead.z))
end

-- Drives the car with `torque` newton metres on each wheel (forward when positive), those
-- on the car's -x side given `share` of it, until it has gone 45 m: how far it turned in
-- degrees, how far it drifted sideways of its start's line, and its wheels' rims' speed
-- over its own.
local function drive(kind, turn, torque, share)
    local world = groundworld(kind)
    local body, wheels = car(frameof(turn))
    local start, facing = body:GetPosition(true), heading(body)
    local gone = 0
    for _ = 1, 600 do
        local axle = Transform:Vector(1, 0, 0, body, nil)
        for i, wheel in ipairs(wheels) do
            local t = math.deg(torque) * (wheelplaces[i][1] < 0 and share or 1)
            wheel:AddTorque(axle.x * t, axle.y * t, axle.z * t, true)
        end
        runframes(world, 1)
        local p = body:GetPosition(true)
        gone = math.sqrt((p.x - start.x) ^ 2 + (p.z - start.z) ^ 2)
        if gone > 45 then break end
    end
    check(gone > 45, kind .. " turned " .. turn .. " with " .. torque .. " N m: went only " .. gone .. " m")
    local p, r = body:GetPosition(true), math.rad(turn)
    local turned = (heading(body) - facing + 540) % 360 - 180
    local across = (p.x - start.x) * math.cos(r) - (p.z - start.z) * math.sin(r)
    local rim = wheels[1]:GetOmega(true):Length() * 0.35 / body:GetVelocity(true):Length()
    world:Release()
    return turned, across, rim
end

-- Torques that leave the wheels gripping (their rims no more than 10 % faster than the
-- car) and that spin them (rims over twice as fast): the car went straight with neither.
-- With friction across the slide of spinning wheels it turned 64 degrees on a box and 72
-- on triangles in 45 m; with the two points of each wheel solved in one order, 4 degrees.
-- Forward along the world's axes and across them, backward in between.
local torques = {{"gripping", 300, function(rim) return rim < 1.1 end}, {"spinning", 1000, function(rim) return rim > 2 end}}
local turns = {[1] = {0, 45}, [-1] = {30}}
for _, kind in ipairs({"box", "triangles", "fine grid", "mesh box"}) do
    for _, torque in ipairs(torques) do
        for _, way in ipairs({1, -1}) do
            for _, turn in ipairs(turns[way]) do
                local what = string.format("on the %s turned %d, %s %s", kind, turn, torque[1], way > 0 and "forward" or "backward")
                local turned, across, rim = drive(kind, turn, torque[2] * way, 1)
                check(torque[3](rim), what .. ": the rims went " .. rim .. " times the car's speed")
                check(math.abs(turned) < 1, what .. ": turned " .. turned .. " degrees")
                check(math.abs(across) < 0.5, what .. ": drifted " .. across .. " m sideways")
            end
        end
    end
end

-- Wheels on the car's -x side given half the torque: the stronger side pushes the car
-- round towards the weaker, forward and backward, gripping or spinning (about 7 and 12
-- degrees in 45 m).
for _, kind in ipairs({"box", "triangles"}) do
    for _, torque in ipairs(torques) do
        for _, way in ipairs({1, -1}) do
            local what = string.format("on the %s, %s %s with weaker wheels on one side", kind, torque[1],
                                       way > 0 and "forward" or "backward")
            local turned = drive(kind, 30, torque[2] * way, 0.5)
            check(turned * way < -4 and turned * way > -20, what .. ": turned " .. turned .. " degrees")
        end
    end
end

-- Over boxes laid side by side the car goes as over one box, at 4 to 22 m/s, along the
-- seams or across them at a slant, level or sloped: a wheel meets the next box's rim a
-- little ahead of it, with a normal leaning back against its move, and at 22 m/s over 5 m
-- boxes the car was thrown up 0.5 m and turned by up to 9 degrees in 100 m. The boxes
-- `size` square, set off their entities (a compound of one box) where `offset`, every other
-- one `step` higher, laid in a frame sloped by `slope` degrees down along its z axis, along
-- a road turned by `angle` degrees off the rows of boxes in their plane, from 20 m behind
-- its start to 120 m ahead: the world, the road's frame, and what lays the boxes.
local function tiles(size, offset, step, slope, angle)
    local world = World:Create()
    local frame = frameof(0, slope)
    local road = Pivot:Create()
    framed(frame, road, 0, 0, 0, 0)
    road:SetParent(frame)
    road:SetRotation(0, angle, 0)
    return world, road, function()
        local tile = Shape:Box(0, offset and 1 or 0, 0, 0, 0, 0, size, 1, size)
        local r, reach = math.rad(angle), math.ceil(140 / size)
        for i = -reach, reach do
            for j = -reach, reach do
                local x, z = i * size + size / 2, j * size
                local along, across = x * math.sin(r) + z * math.cos(r), x * math.cos(r) - z * math.sin(r)
                if math.abs(across) < 5 + size and along > -20 - size and along < 120 + size then
                    local entity = Pivot:Create()
                    entity:SetShape(tile)
                    framed(frame, entity, x, (i + j) % 2 * step - (offset and 1.5 or 0.5), z, 0)
                end
            end
        end
        tile:Release()
    end
end

-- Sets cars going along the road at the speed by one step's push, holds them there by the
-- torque on their wheels and drives them 100 m, or 6 s, or `way` m: for each, until it has gone that
-- far, how high a wheel rose off the road and how far one sank under it, whose height at a
-- point of the road's frame `height` gives (0 without), how far the car turned in degrees
-- and how far it drifted sideways. Without cars given, one made at the road's start; `frame`
-- is called after every frame where given.
local function cruise(world, road, speed, cars, height, way, frame)
    cars = cars or {{car(road)}}
    height = height or function() return 0 end
    runframes(world, 20)
    local ahead, up = Transform:Vector(0, 0, 1, road, nil), Transform:Vector(0, 1, 0, road, nil)
    local axle = Transform:Vector(1, 0, 0, road, nil)
    for _, each in ipairs(cars) do
        local body, wheels = each[1], each[2]
        for _, part in ipairs({body, wheels[1], wheels[2], wheels[3], wheels[4]}) do
            local push = ahead * (speed * part:GetMass() * 60)
            part:AddForce(push.x, push.y, push.z, true)
        end
        -- About its axis a wheel's inertia is m r^2 / 2; the torque in degrees.
        local spin = axle * math.deg(speed / 0.35 * 15 * 0.35 * 0.35 / 2 * 60)
        for _, wheel in ipairs(wheels) do wheel:AddTorque(spin.x, spin.y, spin.z, true) end
        each.start, each.facing = body:GetPosition(true), Transform:Vector(0, 0, 1, body, nil)
        each.highest, each.lowest, each.gone = 0, 0, 0
    end
    local frames = 0
    way = way or math.min(100, speed * 6)
    local function going()
        for _, each in ipairs(cars) do
            if each.gone < way then return true end
        end
        return false
    end
    while going() and frames < 600 do
        for _, each in ipairs(cars) do
            local body, wheels = each[1], each[2]
            local hold = math.deg(math.max(-400, math.min(400, (speed - body:GetVelocity(true):Dot(ahead)) * 600)))
            local torque = Transform:Vector(1, 0, 0, body, nil) * hold
            for _, wheel in ipairs(wheels) do wheel:AddTorque(torque.x, torque.y, torque.z, true) end
        end
        runframes(world, 1)
        if frame then frame() end
        frames = frames + 1
        for _, each in ipairs(cars) do
            if each.gone < way then
                for _, wheel in ipairs(each[2]) do
                    local p = Transform:Point(wheel:GetPosition(true), nil, road)
                    local over = p.y - 0.35 - height(p.x, p.z)
                    each.highest, each.lowest = math.max(each.highest, over), math.min(each.lowest, over)
                end
                each.moved = each[1]:GetPosition(true) - each.start
                each.gone = each.moved:Dot(ahead)
                each.heading = Transform:Vector(0, 0, 1, each[1], nil)
            end
        end
    end
    local results = {}
    for i, each in ipairs(cars) do
        local turned = math.deg(math.asin(each.facing:Cross(each.heading):Dot(up)))
        results[i] = {gone = each.gone, highest = each.highest, lowest = each.lowest, turn = turned,
                      drift = each.moved:Dot(axle), way = way}
    end
    return results
end

-- Box size, set off its entity, every other box higher by, slope, the road's angle, speed.
local seams = {
    {5, false, 0, 0, 0, 22}, {5, false, 0, 0, 0, 16}, {5, false, 0, 0, 0, 4}, {20, false, 0, 0, 0, 22},
    {5, false, 0, 0, 37, 22}, {20, false, 0, 0, 37, 16}, {5, true, 0, 0, 0, 22}, {5, true, 0, 0, 37, 22},
    {5, false, 0.003, 0, 0, 22}, {5, false, 0, 10, 0, 22}, {20, false, 0, 10, 0, 22}, {5, false, 0, 20, 45, 22},
}
for _, seam in ipairs(seams) do
    local size, offset, step, slope, angle, speed = unpack(seam)
    local what = string.format("over %g m boxes%s%s sloped %d at %d degrees to their rows at %g m/s", size,
                               offset and " set off" or "", step > 0 and " stepped" or "", slope, angle, speed)
    local world, road, lay = tiles(size, offset, step, slope, angle)
    lay()
    local drove = cruise(world, road, speed)[1]
    check(drove.gone >= drove.way, what .. ": went only " .. drove.gone .. " m")
    check(drove.highest < step + 0.005, what .. ": a wheel rose " .. drove.highest .. " m")
    check(math.abs(drove.turn) < 1, what .. ": turned " .. drove.turn .. " degrees")
    check(math.abs(drove.drift) < 0.5, what .. ": drifted " .. drove.drift .. " m sideways")
    world:Release()
end

-- Cars made in every order beside the ground they drive on (see Orders), side by side,
-- driven at 4 and 13 m/s on level ground of every kind and over 20 m boxes turned 37 degrees
-- to the road onto a banked road of triangles laid on them 15 m ahead: each goes its way,
-- its wheels on the ground. Made after a grid of triangles a car sank to its wheels'
-- middles and stood, and driven off the boxes onto the banked road it stopped at the
-- road's edge with a wheel 0.6 to 1 m under it. At 13 m/s over a grid of 1 m cells, and
-- over the folds where the road's bank grows, the wheels of a car made in any order hop up
-- to 15 cm: over the grid it is driven at 4 m/s alone, and on the bank no wheel may sink.
-- A road of triangles in cells of 2 m laid on the boxes in the road's frame from 15 m ahead,
-- 30 m wide and 100 m long, flat where it begins and banked across by up to 5 degrees 20 m
-- on, its -x edge on the boxes: its entity, and its height at a point of the frame.
local function banked(road)
    local function height(u, v) return v < 15 and 0 or (u + 15) * math.tan(math.rad(5) * math.min(1, (v - 15) / 20)) end
    local surface = Surface:Create()
    for i = 0, 15 do
        for j = 0, 50 do surface:AddVertex(i * 2 - 15, height(i * 2 - 15, 15 + j * 2), 15 + j * 2) end
    end
    gridtriangles(surface, 0, 15, 50)
    local mesh = Pivot:Create()
    mesh:SetShape(Shape:PolyMesh(surface))
    surface:Release()
    framed(road, mesh, 0, 0, 0, 0)
    return mesh, height
end
-- Under the sanitizers (scripts/test.sh gives them their options) the cars drive at 13 m/s
-- onto the banked road alone.
local sanitized = os.getenv("ASAN_OPTIONS") ~= nil
local spawned = {
    {"box", {4, 13}}, {"triangles", {4, 13}}, {"fine grid", {4}}, {"mesh box", {4, 13}}, {"banked road on boxes", {4, 13}},
}
if sanitized then spawned = {{"banked road on boxes", {13}}} end
for _, ground in ipairs(spawned) do
    local kind, level = ground[1], ground[1] ~= "banked road on boxes"
    for _, speed in ipairs(ground[2]) do
        local world, road, lay = tiles(20, false, 0, 0, 37)
        local height
        local function lie()
            if not level then
                lay()
                _, height = banked(road)
            else
                local floor = Pivot:Create()
                floor:SetShape(made[kind][1])
                floor:SetPosition(0, made[kind][2], 0)
                floor:SetFriction(1.2, 1.2)
            end
        end
        -- On level ground the cars start 45 m short of its middle.
        if level then road:SetPosition(0, 0, -45, true) end
        local cars = {}
        inorders(world, lie, function(_, n)
            local body, wheels = car(road, n * 4 - 14)
            cars[n] = {body, wheels}
            return {body, wheels[1], wheels[2], wheels[3], wheels[4]}
        end)
        local drove = cruise(world, road, speed, cars, height)
        for n, order in ipairs(Orders) do
            local what = string.format("a car made on the %s, %s, at %g m/s", kind, order, speed)
            check(drove[n].gone >= drove[n].way, what .. ": went only " .. drove[n].gone .. " m")
            check(drove[n].lowest > -0.02 and (not level or drove[n].highest < 0.05),
                  what .. ": its wheels from " .. drove[n].lowest .. " to " .. drove[n].highest .. " m off the ground")
            -- Bullet's solver meets a car's points in a fresh order at every pass (see
            -- BulletSolver), and at 4 m/s a car of its own veers up to a degree in 24 m
            -- with another body anywhere in the world; on the bank it veers down it.
            check(not level or math.abs(drove[n].turn) < 3, what .. ": turned " .. drove[n].turn .. " degrees")
        end
        world:Release()
    end
end
-- What a car runs over stays on the ground, of a box or of triangles, each body made in
-- every order beside it: the car driven at 15 and 18 m/s over cones of 3 kg, 0.5 m across
-- and 0.8 m tall, standing in its left wheels' path, and a car of 800 kg driven at 15 m/s
-- four times over capsules of 0.05 to 1.5 kg, 0.1 to 0.2 m thick, lying across both
-- wheels' paths, or at 20 m/s over barrels of 5 kg, 0.2 m across and 0.3 m long, lying
-- along them. Each body is met (moved by the car) and never wholly under the floor while
-- over it, and each capsule and barrel lies on it at the end. (A cone thrown rolling on its
-- rim rolls on and off the floor's edge.) Under the sanitizers on the fine grid alone.
local sizes = {0.05, 0.075, 0.1, 0.0625, 0.0875}
for _, kind in ipairs(sanitized and {"fine grid"} or {"box", "triangles", "fine grid"}) do
    if not made[kind] then groundworld(kind):Release() end
    for _, run in ipairs({{"cones", 15}, {"cones", 18}, {"capsules", 15}, {"barrels", 20}}) do
        local scene, speed = run[1], run[2]
        local world = World:Create()
        local road = frameof(0)
        road:SetPosition(0, 0, -45, true)
        local bodies = {}
        inorders(world, function()
            local floor = Pivot:Create()
            floor:SetShape(made[kind][1])
            floor:SetPosition(0, made[kind][2], 0)
            floor:SetFriction(1.2, 1.2)
        end, function(order, n)
            local list = {}
            if scene == "cones" then
                list[1] = framed(road, physicsbody(Shape:Cone(0, 0, 0, 0, 0, 0, 0.5, 0.8, 0.5), 3, 0, 0, 0), -0.95 + n % 3 * 0.1, 0.4,
                                 10 + n * 3.1, 0)
                bodies[#bodies + 1] = {list[1], 0.25, order}
            elseif scene == "barrels" then
                for k, side in ipairs({-0.95, 0.95}) do
                    local barrel = framed(road, physicsbody(Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.2, 0.3, 0.2), 5, 0, 0, 0),
                                          side + (n + k) % 3 * 0.05, 0.1, 8 + n * 3.1 + k * 1.3, 0)
                    barrel:SetRotation(90, 0, 0)
                    bodies[#bodies + 1], list[k] = {barrel, 0.1, order}, barrel
                end
            else
                for k, r in ipairs(sizes) do
                    local i = n * 5 + k
                    local lie = framed(road, physicsbody(capsule(r, r * 2), 0.05 + i % 6 * 0.29, 0, 0, 0), i % 2 == 0 and -0.95 or 0.95, r,
                                       6 + i * 0.9, 90)
                    bodies[#bodies + 1] = {lie, r, order}
                end
            end
            return list
        end)
        for _, each in ipairs(bodies) do each.from, each.lowest = each[1]:GetPosition(true), each[2] end
        local function watch()
            for _, each in ipairs(bodies) do
                local p = each[1]:GetPosition(true)
                if math.abs(p.x) < 54 and math.abs(p.z) < 54 then each.lowest = math.min(each.lowest, p.y) end
            end
        end
        for _ = 1, scene == "cones" and 1 or 4 do
            local body, wheels = car(road)
            if scene ~= "cones" then body:SetMass(800 - 4 * 15) end
            cruise(world, road, speed, {{body, wheels}}, nil, 40, watch)
            for _, part in ipairs({body, wheels[1], wheels[2], wheels[3], wheels[4]}) do part:Release() end
        end
        for _, each in ipairs(bodies) do
            local p = each[1]:GetPosition(true)
            local what = string.format("a %s of %g kg under a car at %g m/s on the %s, %s", scene == "capsules" and
                                       "capsule " .. each[2] * 2 .. " m thick" or scene:sub(1, -2), each[1]:GetMass(), speed, kind, each[3])
            check(p:DistanceToPoint(each.from) > 0.02, what .. ": not met")
            check(each.lowest > -each[2], what .. ": its middle went " .. -each.lowest .. " m under the floor")
            check(scene == "cones" or p.y > 0 and math.abs(p.x) < 54 and math.abs(p.z) < 54, what .. ": ends at " .. p.x .. ", " .. p.y .. ", " .. p.z)
        end
        world:Release()
    end
end
for _, kept in pairs(made) do kept[1]:Release() end

-- A cart, a 20 kg body on four 2 kg wheels 0.3 m across and 0.1 m wide on hinges, pushed to
-- 0.1 and 0.2 m/s across a grid of 2 m cells of triangles, the ends of two of its wheels
-- along the seam between two rows of cells, 0.5 or 3 mm off it, or clear of it, rolls on
-- as on a box floor, at every rate a game steps its clock at: a wheel whose end lay along
-- the seam lost its point there at every step, Bullet's point of the steps before, rolled
-- round behind the axle, drove the wheel on, and the cart ran on faster and faster, 1.04 m
-- in 5.5 s where the box floor takes it 0.55 m. How far off the seam the wheels' ends lie.
local function cart(x, z)
    local body = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 1, 0.2, 0.6), 20, x, 0.3, z)
    local wheels = {}
    for i, at in ipairs({{-0.4, -0.35}, {0.4, -0.35}, {-0.4, 0.35}, {0.4, 0.35}}) do
        local wheel = physicsbody(Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.3, 0.1, 0.3), 2, x + at[1], 0.15, z + at[2])
        wheel:SetRotation(90, 0, 0)
        Joint:Hinge(x + at[1], 0.15, z + at[2], 0, 0, 1, wheel, body)
        wheels[i] = wheel
    end
    return body, wheels
end
-- How far the cart goes in 5.5 s after its push.
local function roll(rate, triangles, speed, off)
    local world = World:Create()
    if triangles then trianglefloor(0, 0, 20, 20, 2, 2) else boxbody(20, 1, 20, 0, 0, -0.5, 0) end
    local body, wheels = cart(-5.5, 0.3 + off)
    rate.run(world, 0.5)
    local start = body:GetPosition(true).x
    for _, part in ipairs({body, wheels[1], wheels[2], wheels[3], wheels[4]}) do part:AddForce(speed * part:GetMass() * 60, 0, 0, true) end
    -- About its axle a wheel's inertia is m r^2 / 2; the torque in degrees.
    for _, wheel in ipairs(wheels) do wheel:AddTorque(0, 0, -math.deg(speed / 0.15 * 2 * 0.15 * 0.15 / 2 * 60), true) end
    rate.run(world, 5.5)
    local gone = body:GetPosition(true).x - start
    world:Release()
    return gone
end
for _, speed in ipairs({0.1, 0.2}) do
    local onbox = atrates(function(rate) return roll(rate, false, speed, 0) end)
    for _, ups in ipairs(Rates) do
        check(math.abs(onbox[ups] - speed * 5.5) < speed * 0.5, string.format("a cart pushed to %g m/s on a box floor at %d updates a second: went %g m",
              speed, ups, onbox[ups]))
    end
    for _, off in ipairs({0, 0.0005, 0.003, 0.05}) do
        local what = string.format("a cart pushed to %g m/s over triangles, its wheels' ends %g m off a seam", speed, off)
        local gone = atrates(function(rate) return roll(rate, true, speed, off) end)
        for _, ups in ipairs(Rates) do
            check(math.abs(gone[ups] - onbox[ups]) < 0.01, string.format("%s at %d updates a second: went %g m, on a box %g m",
                  what, ups, gone[ups], onbox[ups]))
        end
    end
end
