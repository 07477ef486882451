dofile("testlib.lua")

-- Bodies resting on each other and on the ground as a game sees them: friction holds what
-- a push far smaller than it allows cannot move, columns stand wherever they are stacked,
-- barrels roll straight. One physics step a stepped frame.
testclock()

local body = physicsbody

local function pivot(shape, x, y, z)
    return body(shape, 0, x, y, z)
end

-- The four bytes of a float of shape files, for whole numbers.
local function float32(x)
    if x == 0 then return int32(0) end
    local sign = x < 0 and 2147483648 or 0
    x = math.abs(x)
    local exponent = math.floor(math.log(x) / math.log(2) + 1e-9)
    return int32(sign + (exponent + 127) * 8388608 + (x / 2 ^ exponent - 1) * 8388608)
end
-- A hull record of the box between the corners.
local function hullbox(x0, x1, y0, y1, z0, z1)
    local bytes = int32(5) .. int32(8)
    for n = 0, 7 do
        bytes = bytes .. float32(n % 2 == 1 and x1 or x0) .. float32(math.floor(n / 2) % 2 == 1 and y1 or y0) ..
                float32(math.floor(n / 4) % 2 == 1 and z1 or z0)
    end
    return bytes
end
local function shapefile(name, records)
    write(name, "PHY\0" .. int32(2) .. int32(#records) .. table.concat(records))
    return (Shape:Load(name))
end

-- Ground 40 m square of every kind, its top at y = 0 about the origin; each gives its
-- entities. Panels are boxes 4 m wide side by side, a seam at every fourth metre.
local grounds = {
    box = function() return {pivot(Shape:Box(0, 0, 0, 0, 0, 0, 40, 1, 40), 0, -0.5, 0)} end,
    triangles = function() return {trianglefloor(0, 0, 40, 40, 40, 40)} end,
    ["fine grid"] = function() return {trianglefloor(0, 0, 40, 40, 0.5, 0.5)} end,
    ["thin triangles"] = function() return {trianglefloor(0, 0, 40, 40, 0.25, 40)} end,
    panels = function()
        local panels = {}
        for i = 0, 9 do panels[i + 1] = pivot(Shape:Box(0, 0, 0, 0, 0, 0, 4, 1, 40), i * 4 - 18, -0.5, 0) end
        return panels
    end,
    -- Boxes 4 m square laid side by side, a seam at every fourth metre both ways.
    tiles = function()
        local tiles = {}
        for i = 0, 99 do
            tiles[i + 1] = pivot(Shape:Box(0, 0, 0, 0, 0, 0, 4, 1, 4), i % 10 * 4 - 18, -0.5, math.floor(i / 10) * 4 - 18)
        end
        return tiles
    end,
    hull = function() return {pivot(shapefile("hull.phy", {hullbox(-20, 20, -1, 0, -20, 20)}), 0, 0, 0)} end,
    compound = function()
        local parts = {}
        for i = 0, 3 do parts[i + 1] = hullbox(i * 10 - 20, i * 10 - 10, -1, 0, -20, 20) end
        return {pivot(shapefile("compound.phy", parts), 0, 0, 0)}
    end,
    cylinder = function() return {pivot(Shape:Cylinder(0, 0, 0, 0, 0, 0, 40, 1, 40), 0, -0.5, 0)} end,
    -- A closed box of two triangles a face, as a model exported whole gives a floor.
    ["mesh box"] = function() return {meshbox(40, 1, 40, 0, -0.5, 0, 1)} end,
    ["1 m grid"] = function() return {trianglefloor(0, 0, 40, 40, 1, 1)} end,
}
local every = {"box", "triangles", "fine grid", "thin triangles", "panels", "hull", "compound", "cylinder"}

-- A new world with ground of the kind, sloped down towards -x by `angle` degrees about the
-- origin, and the friction given.
local function world(kind, angle, friction)
    local made = World:Create()
    for _, entity in ipairs(grounds[kind]()) do
        if angle then
            local p = entity:GetPosition(true)
            local r = math.rad(angle)
            entity:SetRotation(0, 0, angle)
            entity:SetPosition(p.x * math.cos(r) - p.y * math.sin(r), p.x * math.sin(r) + p.y * math.cos(r), p.z)
        end
        if friction then entity:SetFriction(friction, friction) end
    end
    return made
end

-- Crates of 1 m stacked on the ground sloped by `angle` from (x, z) up, as many as
-- masses are given, each with friction 0.6.
local function stack(masses, angle, x, z)
    local r = math.rad(angle or 0)
    local crates = {}
    for i, mass in ipairs(masses) do
        local crate = body(Shape:Box(), mass, 0, 0, 0)
        crate:SetFriction(0.6, 0.6)
        crate:SetRotation(0, 0, angle or 0)
        crate:SetPosition(x * math.cos(r) - (i - 0.5) * math.sin(r), x * math.sin(r) + (i - 0.5) * math.cos(r), z)
        crates[i] = crate
    end
    return crates
end

-- Friction 0.6 holds wherever the push is smaller than it allows: a crate on a crate
-- pushed sideways by 5 % of its weight, light or heavy; stacks on slopes of 5 and 10
-- degrees, whose centre of mass lies well inside their base; a crate on 25 degrees. Each
-- settles within ten centimetres of where it was put in three seconds, then moves less than
-- a centimetre in four (it crept 4 to 11 centimetres with friction along the way it
-- slipped alone). The stacks on one slope share a world.
-- The slope, then for each stack: what, the masses stacked, the push on the top crate
-- each frame as a share of its weight.
local holds = {
    {nil, {"0.1 kg on 0.1 kg pushed", {0.1, 0.1}, 0.05}, {"1 kg on 1 kg pushed", {1, 1}, 0.05},
     {"1000 kg on 1000 kg pushed", {1000, 1000}, 0.05}},
    {5, {"two on 5 degrees", {1, 1}}},
    {10, {"four on 10 degrees", {1, 1, 1, 1}}},
    {25, {"one on 25 degrees", {1}}},
}
for _, kind in ipairs(every) do
    for _, slope in ipairs(holds) do
        -- Panels side by side make no slope.
        if not (slope[1] and kind == "panels") then
            local made = world(kind, slope[1], 0.6)
            local stacks = {}
            for s = 2, #slope do
                local crates = stack(slope[s][2], slope[1], 1.3, s * 5 - 12)
                stacks[s - 1] = {what = slope[s][1] .. " on the " .. kind, crates = crates, push = slope[s][3], put = {}}
                for i, crate in ipairs(crates) do stacks[s - 1].put[i] = crate:GetPosition(true) end
            end
            runframes(made, 180)
            for _, each in ipairs(stacks) do
                each.settled = {}
                for i, crate in ipairs(each.crates) do
                    each.settled[i] = crate:GetPosition(true)
                    local off = each.settled[i]:DistanceToPoint(each.put[i])
                    check(off < 0.1, each.what .. ": crate " .. i .. " settled " .. off .. " off")
                end
            end
            for _ = 1, 240 do
                for _, each in ipairs(stacks) do
                    local top = each.crates[#each.crates]
                    if each.push then top:AddForce(each.push * 20 * top:GetMass(), 0, each.push * 6 * top:GetMass()) end
                end
                runframes(made, 1)
            end
            for _, each in ipairs(stacks) do
                for i, crate in ipairs(each.crates) do
                    local moved = crate:GetPosition(true):DistanceToPoint(each.settled[i])
                    check(moved < 0.01, each.what .. ": crate " .. i .. " moved " .. moved)
                end
            end
            made:Release()
        end
    end
end

-- A crate slides as far whichever way it goes, and down a slope friction cannot hold:
-- given 4 m/s along x, across at 45 degrees or at 37, with friction 0.5 it stops after
-- v^2 / 2 g mu = 0.8 m (less the step that gives it its speed), near its line; on 45
-- degrees with friction 0.6 it slides down at g (sin 45 - 0.6 cos 45), 2.8 m in its
-- first second.
for _, kind in ipairs({"box", "triangles", "fine grid"}) do
    for _, way in ipairs({{1, 0}, {0.7071, 0.7071}, {0.8, -0.6}}) do
        local what = "a crate sliding along " .. way[1] .. ", " .. way[2] .. " on the " .. kind
        local made = world(kind, nil, 0.5)
        local crate = stack({1}, nil, -5, -5)[1]
        crate:SetFriction(0.5, 0.5)
        runframes(made, 5)
        crate:AddForce(way[1] * 4 * 60, 0, way[2] * 4 * 60, true)
        runframes(made, 90)
        local p = crate:GetPosition(true)
        local along, across = (p.x + 5) * way[1] + (p.z + 5) * way[2], (p.z + 5) * way[1] - (p.x + 5) * way[2]
        check(along > 0.72 and along < 0.82 and math.abs(across) < 0.02, what .. ": stopped at " .. along .. ", " .. across)
        made:Release()
    end
    local made = world(kind, 45, 0.6)
    local crate = stack({1}, 45, 5, 0)[1]
    local start = crate:GetPosition(true)
    runframes(made, 60)
    local slid = crate:GetPosition(true):DistanceToPoint(start)
    check(slid > 2.4 and slid < 3, "a crate on 45 degrees of the " .. kind .. " slid " .. slid)
    made:Release()
end

-- A crate set down level on a slope that its friction holds tips onto its face and stays
-- there, on ground of every kind: 1 m crates with friction 0.5 (holding up to 26.6
-- degrees) on 15, 20 and 25 degrees, over seams or with an edge on one, square or turned
-- 45 degrees about the upright, set down a millimetre above the face. Once it has tipped
-- over, in a second, each moves in three no more than eight centimetres farther than on
-- a box, and not into the ground; on 25 degrees, near what friction holds, a crate
-- tipping over slides on for a while on a box too, and must only not sink.
-- Where a crate stands: its middle, along the slope and across it.
local onseams = {["across seams"] = {1.3, 2.1}, ["edges on seams"] = {0.5, 0.5}}
local onbox = {}
-- Sloped in their corners, as a level editor exports a slope.
local sloped = {
    triangles = function(angle) return trianglefloor(0, 0, 40, 40, 40, 40, angle) end,
    ["fine grid"] = function(angle) return trianglefloor(0, 0, 40, 40, 0.5, 0.5, angle) end,
    ["thin triangles"] = function(angle) return trianglefloor(0, 0, 40, 40, 0.25, 40, angle) end,
    ["1 m grid"] = function(angle) return trianglefloor(0, 0, 40, 40, 1, 1, angle) end,
    ["mesh box"] = function(angle) return meshbox(40, 1, 40, 0, -0.5, 0, 1, false, angle) end,
}
for _, kind in ipairs({"box", "triangles", "fine grid", "thin triangles", "1 m grid", "mesh box"}) do
    for _, angle in ipairs({15, 20, 25}) do
        local made = kind == "box" and world(kind, angle, 0.5) or World:Create()
        if kind ~= "box" then sloped[kind](angle):SetFriction(0.5, 0.5) end
        local slope = Pivot:Create()
        slope:SetRotation(0, 0, angle)
        local crates = {}
        for where, place in pairs(onseams) do
            for _, turn in ipairs({0, 45}) do
                -- How far a level crate reaches down across the slope.
                local r = math.rad(angle)
                local reach = 0.5 * (math.cos(r) + math.sin(r) * (math.cos(math.rad(turn)) + math.sin(math.rad(turn))))
                local crate = body(Shape:Box(), 1, 0, 0, 0)
                crate:SetFriction(0.5, 0.5)
                crate:SetPosition(Transform:Point(place[1], reach + 0.001, place[2] + turn / 3, slope, nil))
                crate:SetRotation(0, turn, 0)
                crates[#crates + 1] = {crate = crate, which = where .. turn .. " " .. angle,
                                       what = "a crate " .. where .. " turned " .. turn .. " on the " .. kind ..
                                              " sloped " .. angle}
            end
        end
        runframes(made, 60)
        for _, each in ipairs(crates) do each.put = each.crate:GetPosition(true) end
        runframes(made, 180)
        local r = math.rad(angle)
        for _, each in ipairs(crates) do
            local p = each.crate:GetPosition(true)
            local off = p:DistanceToPoint(each.put)
            local height = -p.x * math.sin(r) + p.y * math.cos(r)
            if kind == "box" then onbox[each.which] = off end
            check((angle == 25 or off < onbox[each.which] + 0.08) and height > 0.49, each.what .. ": moved " .. off .. ", its middle " .. height .. " up")
        end
        made:Release()
    end
end

-- A tower of ten crates kept awake by a push far smaller than friction allows stands: a
-- breeze of 0.25 % of each crate's weight, a nudge of the top one every 20 frames, or a
-- ball pressed against its foot. Its top stays over its foot for six seconds.
local keepawake = {
    breeze = function(crates) for _, crate in ipairs(crates) do crate:AddForce(0.05, 0, 0) end end,
    nudge = function(crates, frame) if frame % 20 == 0 then crates[10]:AddForce(0.05 * 60, 0, 0.02 * 60) end end,
    ball = function(_, _, ball) ball:AddForce(0.1, 0, 0) end,
}
for _, kind in ipairs({"box", "triangles", "fine grid"}) do
    for how, push in pairs(keepawake) do
        local made = world(kind, nil, 0.6)
        local crates = stack({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, nil, 2.3, -1.7)
        local ball = body(Shape:Sphere(0, 0, 0, 0, 0, 0, 0.5, 0.5, 0.5), 1, 1.55, 0.25, -1.7)
        local farthest = 0
        for frame = 1, 360 do
            push(crates, frame, ball)
            runframes(made, 1)
            local top = crates[10]:GetPosition(true)
            farthest = math.max(farthest, math.sqrt((top.x - 2.3) ^ 2 + (top.z + 1.7) ^ 2))
        end
        check(farthest < 0.05, "ten crates kept awake by a " .. how .. " on the " .. kind .. ": the top " .. farthest .. " off")
        made:Release()
    end
end

-- Ten crates stacked exactly stand wherever they stand, on ground of every kind as on a
-- box: each column settles and sleeps with its top over its foot. The places lie over
-- the seams of panels and of a compound's parts, across and beside the edge between a
-- floor's two large triangles, and far from the middle, some turned.
-- x, z, turn.
local places = {{0, 0, 0}, {-4.1, 0.2, 0}, {-12.6, -12.2, 0}, {6.03, 9.29, 8}, {10.1, -4, 30}, {-9.9, 7.3, 45},
                {13, -13, 0}, {-15.2, 10.4, 17}, {4.8, -5.3, 60}}
for _, kind in ipairs(every) do
    local made = world(kind)
    local crate = Shape:Box()
    local columns = {}
    for c, place in ipairs(places) do
        columns[c] = {}
        for i = 1, 10 do
            local entity = Pivot:Create()
            entity:SetShape(crate)
            entity:SetMass(1)
            entity:SetPosition(place[1], i - 0.5, place[2])
            entity:SetRotation(0, place[3], 0)
            columns[c][i] = entity
        end
    end
    crate:Release()
    runframes(made, 200)
    for c, place in ipairs(places) do
        local top = columns[c][10]:GetPosition(true)
        local off = math.sqrt((top.x - place[1]) ^ 2 + (top.z - place[2]) ^ 2)
        local what = "ten crates at " .. place[1] .. ", " .. place[2] .. " on the " .. kind
        check(off < 0.15 and top.y > 9.4, what .. ": the top at " .. top.x .. " " .. top.y .. " " .. top.z)
        for i, entity in ipairs(columns[c]) do equal(entity:GetVelocity():Length(), 0, what .. ": " .. i .. " asleep") end
    end
    made:Release()
end

-- A barrel 1 m across and 1.2 m long lying on its side rolls straight, without a hop, and
-- as far on the ground of each kind as on a box, set rolling slowly, at 4 m/s or at
-- 12 m/s with the spin that matches, by one step's force and torque. The points it has
-- rolled off come apart behind it, and the new ones must push them out. Over tiles it meets
-- each next box's rim a little ahead of it, and at 12 m/s it was thrown up 8 cm there.
-- Those from 4 m short of the middle cross the seam between two triangles of a face from
-- one corner to the other, and must not dip there.
-- Speed, the kinds of ground, where the barrel starts.
local rolls = {
    {0.5, {"box", "triangles", "fine grid", "thin triangles", "panels", "tiles"}, -18},
    {4, {"box", "triangles", "fine grid", "thin triangles", "panels", "tiles"}, -18},
    {12, {"box", "triangles", "panels", "tiles"}, -18},
    {4, {"box", "triangles", "mesh box"}, -4},
}
for _, roll in ipairs(rolls) do
    local speed, from = roll[1], roll[3]
    local rolled = {}
    for _, kind in ipairs(roll[2]) do
        local made = world(kind)
        local barrel = body(Shape:Cylinder(0, 0, 0, 0, 0, 0, 1, 1.2, 1), 10, 0.3, 0.5, from)
        barrel:SetRotation(0, 0, 90)
        runframes(made, 10)
        barrel:AddForce(0, 0, speed * 10 * 60, true)
        -- About its axis a cylinder's inertia is m r^2 / 2; the torque in degrees.
        barrel:AddTorque(speed / 0.5 * 1.25 * 60 * 180 / math.pi, 0, 0, true)
        local highest, lowest = 0, 1
        for _ = 1, 100 do
            runframes(made, 1)
            highest = math.max(highest, barrel:GetPosition(true).y)
            lowest = math.min(lowest, barrel:GetPosition(true).y)
        end
        local p = barrel:GetPosition(true)
        local what = "a barrel at " .. speed .. " m/s from " .. from .. " on the " .. kind
        rolled[kind] = p.z - from
        check(math.abs(p.x - 0.3) < 0.1, what .. ": veered to " .. p.x - 0.3 .. " in " .. rolled[kind])
        check(highest < 0.505 and lowest > 0.495, what .. ": hopped to " .. highest .. ", dipped to " .. lowest)
        check(math.abs(rolled[kind] / rolled.box - 1) < 0.02, what .. ": rolled " .. rolled[kind] .. ", on the box " .. rolled.box)
        made:Release()
    end
end

-- What comes to rest and what goes on, on a floor of a box and of triangles: heaps, walls,
-- pyramids and stacks of crates sleep within their time, and slow motions go on until
-- friction, gravity or a joint stops them. A body counted as still for a second under
-- 0.8 m/s and 1 rad/s falls asleep as Bullet has it, and a ball let go on a 2 degree ramp
-- stopped after 0.3 m, a pendulum let go at 5 degrees froze tilted, a see-saw under a light
-- crate froze halfway down, a ball rolling at 0.43 m/s and a crate drifting without gravity
-- stopped dead. Crates resting on crates jostle where they lie at a few tenths of a metre a
-- second, and held to a finer measure a heap never slept.
--
-- A heap of 300 crates dropped into a walled pit settles on the floor: within ten seconds
-- every crate sleeps, on a box and on a floor of triangles, whichever order each crate is
-- made in beside the floor. Crates rocking in the heap slide a few
-- tenths of a metre a second at their corners, mostly by their turn; taking their grip
-- across those slides kept some heaps rocking for 20 s and more. Each heap is dropped in
-- turns of its own draw. Crates of half a metre and 10 kg in a pit 6 m across, on a box,
-- a 1 m grid and two big triangles, slid on each other a few centimetres a second, fell
-- into the gaps that opened, and never slept; given more passes, columns of them standing
-- in the heap rocked on for seconds. Under the sanitizers (VELTRANE_HEAPS=light) those
-- heaps, and the barrels', are played on the box alone.
-- Crates of a size and mass in a pit of a width, laid 7 by 7 a layer, `step` apart from
-- `from` on; barrels lie on their side.
local suite = {size = 1, mass = 1, pit = 10, step = 1.4667, from = -4.4, count = 300}
local halves = {size = 0.5, mass = 10, pit = 6, step = 6 / 7, from = 3 / 7 - 3, count = 300}
local barrels = {size = 0.6, length = 0.9, mass = 40, pit = 8, step = 8 / 7, from = 4 / 7 - 4, count = 200, barrel = true}
local function boxfloor(heap) pivot(Shape:Box(0, 0, 0, 0, 0, 0, heap.pit, 1, heap.pit), 0, -0.5, 0) end
local function gridfloor(heap) trianglefloor(0, 0, heap.pit + 2, heap.pit + 2, 1, 1) end
local function twotriangles(heap) trianglefloor(0, 0, heap.pit + 2, heap.pit + 2, heap.pit + 2, heap.pit + 2) end
local light = os.getenv("VELTRANE_HEAPS") == "light"
-- The crates of a heap dropped in turns of the draw into a pit on the floor, each in
-- another order beside the floor (see Orders), and its world.
local function dropheap(heap, floor, draw)
    local made = World:Create()
    local function pit()
        floor(heap)
        local half = heap.pit / 2 + 0.5
        for _, wall in ipairs({{half, 0, 1, heap.pit + 2}, {-half, 0, 1, heap.pit + 2}, {0, half, heap.pit + 2, 1},
                               {0, -half, heap.pit + 2, 1}}) do
            pivot(Shape:Box(0, 0, 0, 0, 0, 0, wall[3], 20, wall[4]), wall[1], 10, wall[2])
        end
    end
    math.randomseed(draw)
    local turns = {}
    for i = 1, heap.count do turns[i] = {(math.random() - 0.5) * 20, math.random() * 90, (math.random() - 0.5) * 20} end
    local crate = heap.barrel and Shape:Cylinder(0, 0, 0, 0, 0, 90, heap.size, heap.length, heap.size) or
                  Shape:Box(0, 0, 0, 0, 0, 0, heap.size, heap.size, heap.size)
    local crates = {}
    inorders(made, pit, function(_, k)
        local list = {}
        for i = k - 1, heap.count - 1, #Orders do
            local layer, place = math.floor(i / 49), i % 49
            local entity = Pivot:Create()
            entity:SetShape(crate)
            entity:SetMass(heap.mass)
            entity:SetFriction(0.6, 0.6)
            entity:SetPosition(place % 7 * heap.step + heap.from, heap.size * (1 + layer * 1.6),
                               math.floor(place / 7) * heap.step + heap.from)
            entity:SetRotation(turns[i + 1][1], turns[i + 1][2], turns[i + 1][3])
            list[#list + 1] = entity
            crates[#crates + 1] = entity
        end
        return list
    end)
    crate:Release()
    return crates, made
end

-- A floor of a box or of 2 m squares of triangles, 200 m along x and 20 m across, its top
-- through the origin, sloped up towards +x by `angle` degrees; with ice's friction where given.
local function longfloor(triangles, angle, friction)
    local floor
    if triangles then
        floor = trianglefloor(0, 0, 200, 20, 2, 2, angle)
    else
        local r = math.rad(angle)
        floor = pivot(Shape:Box(0, 0, 0, 0, 0, 0, 200, 1, 20), 0.5 * math.sin(r), -0.5 * math.cos(r), 0)
        floor:SetRotation(0, 0, angle)
    end
    if friction then floor:SetFriction(friction, friction) end
end
local function boxbody(w, h, d, mass, x, y, z) return physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, w, h, d), mass, x, y, z) end
local function ball(size, mass, x, y, z) return physicsbody(Shape:Sphere(0, 0, 0, 0, 0, 0, size, size, size), mass, x, y, z) end
-- Sends the body along x at the speed by one step's force, rolling about z where it is
-- round of that radius, its inertia that share of m r^2 (2/5 for a ball, 1/2 for a barrel);
-- the torque in degrees.
local function send(entity, speed, radius, share)
    entity:AddForce(speed * entity:GetMass() * 60, 0, 0, true)
    if radius then
        entity:AddTorque(0, 0, -speed / radius * (share or 0.4) * entity:GetMass() * radius * radius * 60 * 180 / math.pi, true)
    end
end
local function moved(from) return function(entity) return entity:GetPosition(true):DistanceToPoint(from) end end
-- A crate sent sliding over ice at the speed, which must go at least so far.
local function onice(triangles, speed, least)
    longfloor(triangles, 0, 0.01)
    local crate = boxbody(1, 1, 1, 10, 0, 0.5, 0)
    crate:SetFriction(0.01, 0.01)
    return crate, moved(Vec3(0, 0.5, 0)), least, nil, nil, function() send(crate, speed) end
end

-- Each row makes its bodies on the floor given (true: of triangles) in a new world and
-- gives them and the world; the frames it runs; and either the time by which every body
-- sleeps (`rests`) or what must hold at the end (`goes`: the entity measured, what is
-- measured, the least it may be).
local rows = {
    {"a 2 m ball let go on a 2 degree ramp, after 6 s", 360, goes = function(triangles)
        longfloor(triangles, 2)
        local r = math.rad(2)
        local start = Vec3(80 * math.cos(r) - math.sin(r), 80 * math.sin(r) + math.cos(r), 0)
        local rolling = ball(2, 10, start.x, start.y + 0.001, start.z)
        -- 5/7 g sin 2 degrees, 0.5 m/s^2: 9 m in 6 s, at 3 m/s.
        return rolling, moved(start), 8.5, function(entity) return entity:GetVelocity():Length() end, 2.8
    end},
    {"a 2 m boulder rolling at 0.71 m/s, after 4 s", 240, goes = function(triangles)
        longfloor(triangles, 0)
        local boulder = ball(2, 100, 0, 1, 0)
        return boulder, moved(Vec3(0, 1, 0)), 2.7, function(entity) return entity:GetVelocity():Length() end, 0.7,
               function() send(boulder, 0.71, 1) end
    end},
    {"a 1 m ball rolling at 0.43 m/s, after 4 s", 240, goes = function(triangles)
        longfloor(triangles, 0)
        local rolling = ball(1, 5, 0, 0.5, 0)
        return rolling, moved(Vec3(0, 0.5, 0)), 1.6, function(entity) return entity:GetVelocity():Length() end, 0.42,
               function() send(rolling, 0.43, 0.5) end
    end},
    {"a 1 m barrel rolling on its side at 0.43 m/s, after 4 s", 240, goes = function(triangles)
        longfloor(triangles, 0)
        local barrel = physicsbody(Shape:Cylinder(0, 0, 0, 0, 0, 0, 1, 1.2, 1), 10, 0, 0.5, 0)
        barrel:SetRotation(90, 0, 0)
        return barrel, moved(Vec3(0, 0.5, 0)), 1.6, function(entity) return entity:GetVelocity():Length() end, 0.42,
               function() send(barrel, 0.43, 0.5, 0.5) end
    end},
    -- Friction 0.01 stops them after v^2 / 2 g mu: 1.52 m and 0.225 m.
    {"a crate sliding on ice at 0.78 m/s", 300, goes = function(triangles) return onice(triangles, 0.78, 1.45) end},
    {"a crate sliding on ice at 0.3 m/s", 180, goes = function(triangles) return onice(triangles, 0.3, 0.214) end},
    -- g (sin 10 - 0.15 cos 10), 0.52 m/s^2: 2.3 m in 3 s.
    {"an icy crate let go on a 10 degree slope, after 3 s", 180, goes = function(triangles)
        longfloor(triangles, 10, 0.15)
        local r = math.rad(10)
        local start = Vec3(10 * math.cos(r) - 0.501 * math.sin(r), 10 * math.sin(r) + 0.501 * math.cos(r), 0)
        local crate = boxbody(1, 1, 1, 10, start.x, start.y, start.z)
        crate:SetRotation(0, 0, 10)
        crate:SetFriction(0.15, 0.15)
        return crate, moved(start), 2.1
    end},
    {"a crate drifting at 0.1 m/s without gravity, after 4 s", 240, goes = function(triangles)
        longfloor(triangles, 0)
        local crate = boxbody(1, 1, 1, 10, 0, 5, 0)
        crate:SetGravityMode(false)
        return crate, moved(Vec3(0, 5, 0)), 0.38, nil, nil, function() send(crate, 0.1) end
    end},
    -- Its bob goes through the bottom at 0.55 m/s once a second.
    {"a 2 m pendulum let go at 5 degrees, over its sixth second", 360, goes = function(triangles)
        longfloor(triangles, 0)
        local top = boxbody(0.1, 0.1, 0.1, 0, 0, 5, 0)
        local r = math.rad(5)
        local bob = ball(0.3, 1, 2 * math.sin(r), 5 - 2 * math.cos(r), 0)
        Joint:Ball(0, 5, 0, bob, top)
        local fastest = 0
        return bob, function(entity) return fastest end, 0.5, nil, nil, nil, function(frame, entity)
            if frame > 300 then fastest = math.max(fastest, entity:GetVelocity():Length()) end
        end
    end},
    -- A plank of 4 m and 10 kg on a hinge 1 m up, a 1 kg crate 0.3 m out on it: its low end
    -- comes down to the floor, where it stopped halfway.
    {"a see-saw tipping under a light crate, after 4 s, how far its low end came down", 240, goes = function(triangles)
        longfloor(triangles, 0)
        local stand = boxbody(0.2, 0.2, 0.2, 0, 0, 0.1, 3)
        local plank = boxbody(4, 0.1, 0.6, 10, 0, 1, 0)
        Joint:Hinge(0, 1, 0, 0, 0, 1, plank, stand)
        boxbody(0.3, 0.3, 0.3, 1, 0.3, 1.2, 0)
        return plank, function(entity)
            return 1 - math.min(Transform:Point(2, 0, 0, entity, nil).y, Transform:Point(-2, 0, 0, entity, nil).y)
        end, 0.9
    end},
    -- Set exactly on each other, they settle at once and sleep after their second.
    {"a tower of ten crates", 90, low = 0.4, rests = function(triangles)
        local list = {}
        longfloor(triangles, 0)
        for i = 1, 10 do list[i] = boxbody(1, 1, 1, 1, 0.3, i - 0.5, 0.7) end
        return list
    end},
    -- Bullet meets a cylinder's end and a cone's base at points it finds afresh about the
    -- rim, and an upright barrel rocks on them a little; a cone tipped onto its side rolled
    -- round itself for good over the seams of the triangles. (On a box such a cone rolls
    -- on round itself, faster and faster, whatever counts as still.)
    {"upright barrels and cones", 150, low = 0.1, rests = function(triangles)
        longfloor(triangles, 0)
        local list = {physicsbody(Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.6, 0.9, 0.6), 40, 0.3, 0.451, 0.7),
                      physicsbody(Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.3, 1, 0.3), 5, 2.3, 0.501, 0.7),
                      physicsbody(Shape:Cone(0, 0, 0, 0, 0, 0, 0.4, 0.6, 0.4), 3, 4.3, 0.301, 0.7)}
        if triangles then
            list[4] = physicsbody(Shape:Cone(0, 0, 0, 0, 0, 0, 0.4, 0.6, 0.4), 3, 6.3, 0.3, 0.7)
            list[4]:SetRotation(0, 0, 80)
        end
        return list
    end},
    {"a wall of crates laid in eight courses", 90, low = 0.4, rests = function(triangles)
        local list = {}
        longfloor(triangles, 0)
        for course = 0, 7 do
            for i = 0, 9 - course % 2 do list[#list + 1] = boxbody(1, 1, 1, 1, i - 4.7 + course % 2 * 0.5, course + 0.5, 0.3) end
        end
        return list
    end},
    {"a pyramid of crates six wide", 90, low = 0.4, rests = function(triangles)
        local list = {}
        longfloor(triangles, 0)
        for layer = 0, 5 do
            for i = 0, 5 - layer do
                for j = 0, 5 - layer do
                    list[#list + 1] = boxbody(1, 1, 1, 1, i - 2.2 + layer * 0.5, layer + 0.5, j - 2.9 + layer * 0.5)
                end
            end
        end
        return list
    end},
}
-- The heaps: the crates, the floor, the draw of the turns.
for _, heap in ipairs({
    {suite, "a box", boxfloor, 5}, {suite, "a box", boxfloor, 2}, {suite, "a box", boxfloor, 20},
    {suite, "triangles", gridfloor, 16}, {suite, "triangles", gridfloor, 21},
    {halves, "a box", boxfloor, 20}, {halves, "a 1 m grid", gridfloor, 1, full = true},
    {halves, "two triangles", twotriangles, 8, full = true},
    {barrels, "a box", boxfloor, 3, full = true}, {barrels, "a 1 m grid", gridfloor, 4, full = true},
}) do
    if not (light and heap.full) then
        rows[#rows + 1] = {string.format("a heap of %d %s of %g m on %s drawn %d", heap[1].count,
                                         heap[1].barrel and "barrels" or "crates", heap[1].size, heap[2], heap[4]),
                           600, low = heap[1].size * 0.4, heap = function() return dropheap(heap[1], heap[3], heap[4]) end}
    end
end

for _, row in ipairs(rows) do
    for _, triangles in ipairs(row.heap and {false} or {false, true}) do
        local what = row[1] .. (row.heap and "" or triangles and " on triangles" or " on a box")
        local made = not row.heap and World:Create()
        if row.goes then
            local entity, measure, least, second, leastsecond, start, watch = row.goes(triangles)
            runframes(made, 5)
            if start then start() end
            for frame = 1, row[2] do
                runframes(made, 1)
                if watch then watch(frame, entity) end
            end
            local value = measure(entity)
            check(value > least, what .. ": " .. value .. ", at least " .. least)
            if second then check(second(entity) > leastsecond, what .. ": going at " .. second(entity)) end
        else
            local bodies
            if row.heap then bodies, made = row.heap() else bodies = row.rests(triangles) end
            -- A heap is looked at every half second for ten seconds, the rest after their time.
            local awake
            runframes(made, row.heap and 0 or row[2] - 30)
            for _ = 1, row.heap and 20 or 1 do
                runframes(made, 30)
                awake = 0
                for _, entity in ipairs(bodies) do
                    if entity:GetVelocity():Length() > 0 then awake = awake + 1 end
                end
                if awake == 0 then break end
            end
            for i, entity in ipairs(bodies) do
                check(entity:GetPosition(true).y > row.low, what .. ": body " .. i .. " at " .. entity:GetPosition(true):ToString())
            end
            equal(awake, 0, what .. ": awake after " .. (row.heap and "ten seconds" or row[2] / 60 .. " s"))
        end
        made:Release()
    end
end

-- A stepped run plays alike every time: crates pushed on crates on triangles and a barrel
-- rolling across a fine grid end where they ended before, to the last bit.
local function played()
    local made = world("fine grid", nil, 0.6)
    local crates = stack({1, 1, 1}, nil, 1.3, 2.1)
    local barrel = body(Shape:Cylinder(0, 0, 0, 0, 0, 0, 1, 1.2, 1), 10, -5.3, 0.5, -10)
    barrel:SetRotation(0, 0, 90)
    barrel:AddForce(0, 0, 4 * 10 * 60, true)
    for _ = 1, 120 do
        crates[3]:AddForce(2, 0, 1)
        runframes(made, 1)
    end
    local places = {}
    for _, entity in ipairs({crates[1], crates[2], crates[3], barrel}) do
        for _, value in ipairs(xyz(entity:GetPosition(true))) do table.insert(places, value) end
    end
    made:Release()
    return places
end
same(played(), played(), "a second run")
