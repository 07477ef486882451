dofile("testlib.lua")

-- A character against walls and ceilings of every kind of shape a level is made of: boxes,
-- hulls, compounds, cylinders and meshes of triangles, from two big triangles a face to
-- fine grids, long strips and separate panels with seams between them. Along every wall,
-- upright or leaning, it slides as along an upright box; a ceiling over its head holds it
-- down, walking and jumping, as far as its head fits. What a player sees is where the
-- character's feet are after a number of steps.
testclock()

local world
local function scene() world = floorworld(world, 200) end

local function feet(entity) return entity:GetPosition(true).y end

-- The triangles of a box from (x, y, z) to (x + w, y + h, z + d), each face cut into cells,
-- n along each axis, and wound outwards, as a modelling program gives them.
local function trianglebox(surface, x, y, z, w, h, d, nx, ny, nz)
    local size, cells, corner = {w, h, d}, {nx, ny, nz}, {x, y, z}
    for axis = 1, 3 do
        local u, v = axis % 3 + 1, (axis + 1) % 3 + 1
        for side = 0, 1 do
            local base = surface:CountVertices()
            for i = 0, cells[u] do
                for j = 0, cells[v] do
                    local p = {corner[1], corner[2], corner[3]}
                    p[axis] = p[axis] + side * size[axis]
                    p[u] = p[u] + i * size[u] / cells[u]
                    p[v] = p[v] + j * size[v] / cells[v]
                    surface:AddVertex(p[1], p[2], p[3])
                end
            end
            for i = 0, cells[u] - 1 do
                for j = 0, cells[v] - 1 do
                    local a, b = base + i * (cells[v] + 1) + j, base + (i + 1) * (cells[v] + 1) + j
                    if side == 0 then
                        surface:AddTriangle(a, a + 1, b + 1)
                        surface:AddTriangle(a, b + 1, b)
                    else
                        surface:AddTriangle(a, b + 1, a + 1)
                        surface:AddTriangle(a, b, b + 1)
                    end
                end
            end
        end
    end
end

-- A flat sheet of triangles at height y, from (x0, z0) to (x1, z1), n by n cells.
local function sheet(surface, x0, z0, x1, z1, y, n)
    for i = 0, n do
        for j = 0, n do surface:AddVertex(x0 + (x1 - x0) * i / n, y, z0 + (z1 - z0) * j / n) end
    end
    for i = 0, n - 1 do
        for j = 0, n - 1 do
            local a, b = i * (n + 1) + j, (i + 1) * (n + 1) + j
            surface:AddTriangle(a, b + 1, a + 1)
            surface:AddTriangle(a, b, b + 1)
        end
    end
end

local function built(make, kind)
    local surface = Surface:Create()
    make(surface)
    local shape = kind == "hull" and Shape:ConvexHull(surface) or Shape:PolyMesh(surface)
    surface:Release()
    return shape
end

-- A solid of the kind from (x, y, z) to (x + w, y + h, z + d): the shapes of the entities
-- that make it, in the frame of that corner.
local solids = {
    box = function(x, y, z, w, h, d) return {{Shape:Box(0, 0, 0, 0, 0, 0, w, h, d), x + w / 2, y + h / 2, z + d / 2}} end,
    compound = function(x, y, z, w, h, d) return {{Shape:Box(x + w / 2, y + h / 2, z + d / 2, 0, 0, 0, w, h, d), 0, 0, 0}} end,
    cylinder = function(x, y, z, w, h, d) return {{Shape:Cylinder(0, 0, 0, 0, 0, 0, w, h, d), x + w / 2, y + h / 2, z + d / 2}} end,
    hull = function(x, y, z, w, h, d)
        return {{built(function(s) trianglebox(s, x, y, z, w, h, d, 1, 1, 1) end, "hull"), 0, 0, 0}}
    end,
    ["two triangles a face"] = function(x, y, z, w, h, d)
        return {{built(function(s) trianglebox(s, x, y, z, w, h, d, 1, 1, 1) end), 0, 0, 0}}
    end,
    grid = function(x, y, z, w, h, d)
        return {{built(function(s) trianglebox(s, x, y, z, w, h, d, 10, 10, 10) end), 0, 0, 0}}
    end,
    ["1 m strips"] = function(x, y, z, w, h, d)
        return {{built(function(s) trianglebox(s, x, y, z, w, h, d, 1, 1, math.ceil(d)) end), 0, 0, 0}}
    end,
    ["3 m panels"] = function(x, y, z, w, h, d)
        local panels = {}
        for k = 0, math.ceil(d / 3) - 1 do
            local at, long = z + k * 3, math.min(3, d - k * 3)
            panels[#panels + 1] = {built(function(s) trianglebox(s, x, y, at, w, h, long, 1, 1, 1) end), 0, 0, 0}
        end
        return panels
    end,
}

-- Puts the solid's entities into the world turned about the frame's origin: yaw turns the
-- solid, roll leans it (a positive roll leans its top towards -x). Gives the frame.
local function place(parts, x, y, z, pitch, yaw, roll)
    local frame = Pivot:Create()
    frame:SetRotation(pitch, yaw, roll)
    frame:SetPosition(x, y, z)
    for _, part in ipairs(parts) do
        local entity = Pivot:Create()
        entity:SetShape(part[1])
        part[1]:Release()
        entity:SetRotation(pitch, yaw, roll)
        local at = Transform:Point(part[2], part[3], part[4], frame, nil)
        entity:SetPosition(at.x, at.y, at.z)
    end
    return frame
end

-- A wall 3 high and 0.6 thick along the z axis of its frame, its face the frame's x = 0
-- plane from z = -4 to 36; the character starts 0.1 off the face and walks at the angle
-- into it. Where it is in the wall's frame after 90 steps, and the lowest and highest its
-- feet came.
local function alongwall(kind, lean, turn, angle, speed)
    scene()
    local yawonly = Pivot:Create()
    yawonly:SetRotation(0, turn, 0)
    yawonly:SetPosition(1, 0, 0)
    place(solids[kind](0, 0, -4, 0.6, 3, 40), 1, 0, 0, 0, turn, lean)
    local start = Transform:Point(-0.5, 0, 0, yawonly, nil)
    local walker = character(start.x, start.y, start.z)
    local low, high = 0, 0
    for _ = 1, 90 do
        walker:SetInput(turn + angle, speed)
        runframes(world, 1)
        low, high = math.min(low, feet(walker)), math.max(high, feet(walker))
    end
    return Transform:Point(walker:GetPosition(true), nil, yawonly), low, high
end

-- Walls of every kind, upright, leaning over the character or away from it and turned,
-- walked into at 10, 45 and 80 degrees: the character slides along each as along the
-- upright box, and stands off its face by its radius where the face comes nearest, at its
-- head where the wall leans over it, at the top of its feet where it leans away. Along a
-- turned wall each axis of its velocity gains speed on its own, so that it slides as along
-- a box in the same pose. The pose, lean (degrees over the character), turn, speeds.
local wallkinds = {"box", "compound", "hull", "two triangles a face", "grid", "1 m strips", "3 m panels"}
local poses = {{"upright", 0, 0, {1, 4, 20}}, {"leaning over 1 degree", 1, 0, {4}}, {"leaning over 3 degrees", 3, 0, {4}},
    {"leaning over 10 degrees", 10, 0, {4}}, {"leaning away 5 degrees", -5, 0, {4}}, {"turned 45 degrees", 0, 45, {4}},
    {"turned 45 degrees and leaning over 3", 3, 45, {4}}}
for _, pose in ipairs(poses) do
    local lean, turn = pose[2], pose[3]
    local touch = -0.4 - (lean > 0 and 1.8 or 0.51) * math.tan(math.rad(lean))
    for _, speed in ipairs(pose[4]) do
        for _, angle in ipairs({10, 45, 80}) do
            local reference = alongwall("box", turn == 0 and 0 or lean, turn, angle, speed)
            for _, kind in ipairs(wallkinds) do
                local what = kind .. " wall " .. pose[1] .. " walked into at " .. angle .. " degrees, " .. speed .. " m/s"
                local at, low, high = alongwall(kind, lean, turn, angle, speed)
                check(math.abs(at.z - reference.z) < 0.05 + reference.z * 0.02,
                      what .. ": went " .. at.z .. " along it, " .. reference.z .. " along the box")
                check(math.abs(at.x - touch) < 0.03, what .. ": " .. -at.x .. " off its face, not " .. -touch)
                check(low > -0.02 and high < 0.02, what .. ": feet between " .. low .. " and " .. high)
            end
        end
    end
end

-- Along a wall 8 m long, steering 5 degrees into it, straight or turned 45 degrees, and on
-- past its end: the character never halts, at a seam or at the end, and goes as far as
-- along the box. The smallest step along the wall, and where the walk ends.
local function pastend(kind, turn)
    scene()
    local yawonly = place(solids[kind](0, 0, -4, 0.6, 3, 8), 1, 0, 0, 0, turn, 0)
    local start = Transform:Point(-0.45, 0, -2, yawonly, nil)
    local walker = character(start.x, start.y, start.z)
    local last, smallest = -2, math.huge
    for i = 1, 150 do
        walker:SetInput(turn + 5, 4)
        runframes(world, 1)
        local along = Transform:Point(walker:GetPosition(true), nil, yawonly).z
        if i > 20 then smallest = math.min(smallest, along - last) end
        last = along
    end
    return smallest, last
end
for _, turn in ipairs({0, 45}) do
    local step, reached = pastend("box", turn)
    for _, kind in ipairs({"two triangles a face", "grid", "3 m panels"}) do
        local smallest, last = pastend(kind, turn)
        local what = "along an 8 m " .. kind .. " wall turned " .. turn .. " degrees"
        check(smallest > step * 0.9, what .. ": a step of " .. smallest .. ", along the box " .. step)
        check(math.abs(last - reached) < 0.05, what .. ": went to " .. last .. ", along the box to " .. reached)
    end
end

-- Pillars of every kind, upright and leaning 5 degrees over the character's path, passed
-- at a glancing angle, the upright one just clear of its side, the leaning one 10 cm into
-- its head: the character gets past each as past the upright box. Where it is after 12 m
-- of walking.
local function pastpillar(kind, lean, speed)
    scene()
    place(solids[kind](-0.3, 0, -0.3, 0.6, 3, 0.6), 1, 0, 5, 0, 0, lean)
    local walker = character(0.2, 0, 0)
    for _ = 1, math.floor(12 * 60 / speed) do
        walker:SetInput(2, speed)
        runframes(world, 1)
    end
    return walker:GetPosition(true)
end
for _, speed in ipairs({4, 10}) do
    local reference = pastpillar("box", 0, speed).z
    for _, kind in ipairs({"box", "cylinder", "hull", "two triangles a face", "grid"}) do
        for _, lean in ipairs({0, 5}) do
            local z = pastpillar(kind, lean, speed).z
            check(z > reference * 0.9, kind .. " pillar leaning " .. lean .. " degrees, " .. speed .. " m/s: got to " .. z ..
                  ", past the upright box to " .. reference)
        end
    end
end

-- Walked into a corner of two walls at 45 degrees, the character comes to rest in it: its
-- feet on the floor, its side against each wall.
for _, kind in ipairs({"box", "hull", "two triangles a face", "grid"}) do
    for _, speed in ipairs({4, 10}) do
        scene()
        place(solids[kind](1, 0, -5, 0.6, 3, 10.6), 0, 0, 0, 0, 0, 0)
        place(solids[kind](-5, 0, 5, 6, 3, 0.6), 0, 0, 0, 0, 0, 0)
        local walker = character(0, 0, 0)
        local low, high = 0, 0
        for _ = 1, 150 do
            walker:SetInput(45, speed)
            runframes(world, 1)
            low, high = math.min(low, feet(walker)), math.max(high, feet(walker))
        end
        local at = walker:GetPosition(true)
        local what = "into a corner of " .. kind .. " walls at " .. speed .. " m/s"
        check(math.abs(at.x - 0.6) < 0.02 and math.abs(at.z - 4.6) < 0.02, what .. ": at " .. at.x .. " " .. at.z)
        check(low > -0.02 and high < 0.02, what .. ": feet between " .. low .. " and " .. high)
    end
end

-- Stairs of 0.25 m steps and a 15 degree ramp under a slab whose underside is 2.5 up, of
-- every kind of ground and ceiling: walking at each speed, the character goes up only as
-- far as its head fits under the slab (the stairs' second step, the ramp's 0.7 m), and
-- jumping forward again and again it never gets its head into the slab, nor lands higher
-- than it walked, at the frame rates taken in turn along the table. The ground, the slab,
-- the height it walks to.
local function stairs(kind)
    for step = 1, 8 do
        local front = 0.75 + step * 0.5
        place(solids[kind](-2, step * 0.25 - 0.25, front, 4, 0.25, 9 - front), 0, 0, 0, 0, 0, 0)
    end
end
local function ramp(kind) place(solids[kind](-2, -0.2, 0, 4, 0.2, 20), 0, 0, 0, -15, 0, 0) end
local climbs = {{"stairs", stairs, 0.5}, {"ramp", ramp, 0.7}}
local n = 0
for _, climb in ipairs(climbs) do
    for _, kinds in ipairs({{"box", "box"}, {"box", "two triangles a face"}, {"two triangles a face", "box"}, {"grid", "grid"}}) do
        for _, speed in ipairs({1, 4, 10}) do
            n = n + 1
            local rate = atrates(function(r) return r end, {Rates[n % #Rates + 1]})[Rates[n % #Rates + 1]]
            scene()
            climb[2](kinds[1])
            place(solids[kinds[2]](-3, 2.5, 2, 6, 0.5, 10), 0, 0, 0, 0, 0, 0)
            local walker = character(0, 0, 0)
            local what = "up " .. kinds[1] .. " " .. climb[1] .. " under a " .. kinds[2] .. " slab at " .. speed .. " m/s " ..
                rate.what
            local highest = 0
            for _ = 1, math.floor(2.5 / rate.seconds) do
                walker:SetInput(0, speed)
                rate.frames(world, 1)
                highest = math.max(highest, feet(walker))
            end
            local walked = feet(walker)
            check(math.abs(walked - climb[3]) < 0.01 and highest < climb[3] + 0.01,
                  what .. ": walked to " .. walked .. ", up to " .. highest)
            for _ = 1, 12 do
                walker:SetInput(0, speed, 0, 6)
                for i = 1, math.floor(40 / 60 / rate.seconds) do
                    rate.frames(world, 1)
                    if i == 1 then walker:SetInput(0, speed) end
                    highest = math.max(highest, feet(walker))
                end
            end
            check(highest < 0.71, what .. ", jumping: the head " .. highest + 1.8 - 2.5 .. " into the slab")
            check(feet(walker) < walked + 0.01, what .. ": jumped up to " .. feet(walker) .. " from " .. walked)
            equal(walker:GetAirborne(), false, what .. ": airborne")
        end
    end
end

-- A slab sloping down ahead of the character, its underside 2.4 up at z = 1: walked into
-- straight and at 30 degrees, a ceiling sloped 20 degrees holds the character where its
-- head meets it, and one sloped 60 degrees, a wall leaning over it, lets it slide along
-- and out at its side, each kind as the box. The slope, the heading.
local function underslope(kind, slope, heading)
    scene()
    local frame = Pivot:Create()
    frame:SetRotation(slope, 0, 0)
    local corner = Transform:Point(0, 0, -2, frame, nil)
    place(solids[kind](-3, 0, -2, 6, 0.5, 12), -corner.x, 2.4 - corner.y, 1 - corner.z, slope, 0, 0)
    local walker = character(0, 0, -1)
    for _ = 1, 150 do
        walker:SetInput(heading, 4)
        runframes(world, 1)
    end
    return walker:GetPosition(true)
end
for _, slope in ipairs({20, 60}) do
    for _, heading in ipairs({0, 30}) do
        local reference = underslope("box", slope, heading)
        local slides = slope > 45 and heading > 0
        check(slides and reference.x > 3 or not slides and reference.x < 3 and reference.z < 2.3,
              "under a box sloped " .. slope .. " degrees, walking at " .. heading .. ": at " .. reference.x .. " " .. reference.z)
        for _, kind in ipairs({"two triangles a face", "grid"}) do
            local at = underslope(kind, slope, heading)
            check(math.abs(at.x - reference.x) < 0.05 and math.abs(at.z - reference.z) < 0.05,
                  "under " .. kind .. " sloped " .. slope .. " degrees, walking at " .. heading .. ": at " .. at.x .. " " .. at.z ..
                  ", under the box at " .. reference.x .. " " .. reference.z)
        end
    end
end

-- Set down under a slab whose underside is lower than its head, the character walks out
-- from under it every way, on the floor all the while: under a box, a hull and a sheet of
-- triangles, two or many. The slab is 4 wide; how low its underside is.
local sheets = {
    ["sheet of two triangles"] = function(y) return {{built(function(s) sheet(s, -2, -2, 2, 2, y, 1) end), 0, 0, 0}} end,
    ["sheet of a grid"] = function(y) return {{built(function(s) sheet(s, -2, -2, 2, 2, y, 10) end), 0, 0, 0}} end,
    box = function(y) return solids.box(-2, y, -2, 4, 1, 4) end,
    hull = function(y) return solids.hull(-2, y, -2, 4, 1, 4) end,
}
for kind, make in pairs(sheets) do
    for _, underside in ipairs({1.7, 1.5}) do
        for _, heading in ipairs({0, 45, 180}) do
            scene()
            place(make(underside), 0, 0, 0, 0, 0, 0)
            local walker = character(0.3, 0, 0.2)
            local low = 0
            for _ = 1, 120 do
                walker:SetInput(heading, 3)
                runframes(world, 1)
                low = math.min(low, feet(walker))
            end
            local at = walker:GetPosition(true)
            local what = "set down under a " .. kind .. " " .. underside .. " up, walking at " .. heading .. " degrees"
            check(math.max(math.abs(at.x), math.abs(at.z)) > 2.4, what .. ": stopped at " .. at.x .. " " .. at.z)
            check(low > -0.02, what .. ": pushed into the floor to " .. low)
        end
    end
end

-- Crouched and let up, the character stands up against a wall leaning over it by 10
-- degrees at once, and under a ceiling 1.6 up, of triangles or a box, only once it has
-- walked out from under it. What it is under or beside, whether it stands at once.
local overhead = {
    {"box wall leaning over it", function() place(solids.box(0, 0, -4, 0.6, 3, 8), 0.9, 0, 0, 0, 0, 10) end, true},
    {"wall of triangles leaning over it", function() place(solids.grid(0, 0, -4, 0.6, 3, 8), 0.9, 0, 0, 0, 0, 10) end, true},
    {"box ceiling", function() place(sheets.box(1.6), 0, 0, 0, 0, 0, 0) end, false},
    {"ceiling of triangles", function() place(sheets["sheet of a grid"](1.6), 0, 0, 0, 0, 0, 0) end, false},
}
for _, case in ipairs(overhead) do
    scene()
    case[2]()
    local walker = character(0.3, 0, 0)
    walker:SetInput(0, 0, 0, 0, true)
    runframes(world, 30)
    walker:SetInput(0, 0, 0, 0, false)
    runframes(world, 10)
    equal(walker:GetCrouched(), not case[3], "let up under or beside a " .. case[1] .. ": crouched")
    for _ = 1, 90 do
        walker:SetInput(180, 3)
        runframes(world, 1)
    end
    equal(walker:GetCrouched(), false, "walked away from a " .. case[1] .. ": crouched")
    check(math.abs(feet(walker)) < 0.02, "walked away from a " .. case[1] .. ": feet at " .. feet(walker))
end

-- A stepped game, and one that measures the time that passed.
local clocks = {
    stepped = function() Time:Step() end,
    ["stepped at 30"] = function() Time:Step(30) end,
    ["stepped at 144"] = function() Time:Step(144) end,
    ["real time"] = function() Time:Delay(17) Time:Update() end,
}
-- The game time a frame of each stands for: one physics step, or two at 30 a second.
local seconds = {stepped = 1 / 60, ["stepped at 30"] = 1 / 30, ["stepped at 144"] = 1 / 60, ["real time"] = 1 / 60}
local clocknames = {"stepped", "real time", "stepped at 30", "stepped at 144"}

-- A crevice of two walls 3 high and 6 long meeting at the opening's angle, a corner at 90,
-- upright or leaning over it, turned off the world's axes; the character walks into it
-- along the middle from a little way out and comes to rest where it touches both walls.
-- For each frame after it had time to get there: the farthest it moved in a frame, the
-- deepest it came into a wall beyond the rounding of its cylinder's rim, which touches a
-- wall leaning over it a little inside the cylinder's corner, and the lowest and highest
-- its feet came.
local function crevice(kind, opening, lean, turn, speed, crouch, clock)
    scene()
    local half, tall = math.rad(opening / 2), crouch and 1.2 or 1.8
    local walls = {}
    for _, side in ipairs({-1, 1}) do
        local line = turn - side * opening / 2
        place(solids[kind](side < 0 and -0.6 or 0, 0, -6, 0.6, 3, 6), 0, 0, 0, 0, line, side * lean)
        -- The wall's face through the point where the walls meet, its normal out of it.
        local out, down = -side * math.cos(math.rad(lean)), -math.sin(math.rad(lean))
        walls[#walls + 1] = Vec3(out * math.cos(math.rad(line)), down, -out * math.sin(math.rad(line)))
    end
    local rounding = 0.04 * (math.cos(math.rad(lean)) + math.sin(math.rad(lean)) - 1)
    local function inside(p)
        local deepest = -math.huge
        for _, n in ipairs(walls) do
            local across = math.sqrt(n.x * n.x + n.z * n.z)
            local clear = p.x * n.x + p.z * n.z - 0.4 * across + math.min(0, n.y * tall)
            deepest = math.max(deepest, -clear - rounding)
        end
        return deepest
    end
    local along = Vec3(math.sin(math.rad(turn)), 0, math.cos(math.rad(turn)))
    local out = (0.4 + tall * math.tan(math.rad(lean))) / math.sin(half) + 0.3
    local walker = character(-out * along.x, 0, -out * along.z)
    local moved, deepest, low, high, last = 0, -math.huge, 0, 0, nil
    for f = 1, 120 do
        walker:SetInput(turn, speed, 0, 0, crouch)
        clocks[clock]()
        world:Update()
        local p = walker:GetPosition(true)
        if f > 80 then
            moved = math.max(moved, (p - last):Length())
            deepest = math.max(deepest, inside(p))
            low, high = math.min(low, p.y), math.max(high, p.y)
        end
        last = p
    end
    return moved, deepest, low, high
end

-- Crevices of every kind, opening, lean and turn; the speeds, the crouch and the clock
-- taken in turn along the table.
n = 0
for _, kind in ipairs({"box", "two triangles a face", "grid", "hull"}) do
    for _, opening in ipairs({20, 45, 90}) do
        for _, turn in ipairs({0, 15, 30, 45, 90}) do
            n = n + 1
            local lean, speed, crouch = ({0, 3, 10})[n % 3 + 1], ({0.5, 4})[n % 2 + 1], n % 4 >= 2
            local clock = clocknames[math.floor(n / 3) % #clocknames + 1]
            local what = "into a " .. opening .. " degree crevice of " .. kind .. " walls leaning " .. lean ..
                " degrees, turned " .. turn .. ", at " .. speed .. " m/s" .. (crouch and " crouched" or "") ..
                ", " .. clock
            local moved, deepest, low, high = crevice(kind, opening, lean, turn, speed, crouch, clock)
            check(moved < 0.001, what .. ": moved " .. moved .. " in a frame")
            check(deepest < 0.001, what .. ": " .. deepest .. " inside a wall")
            check(low > -0.01 and high < 0.01, what .. ": feet between " .. low .. " and " .. high)
        end
    end
end

-- A ledge of each kind, 6 wide and 4 deep, its face at z = 0 and its top 0.8 up, or 2 up
-- where the character jumps off a lift rising at 1 m/s before it, which stops 0.8 under
-- the top and 0.9 short of the face; a slab over the top whose underside is 1.5 or 1.7
-- over it, where the character's head has no room, or 2.5, where it has. Standing 5 cm
-- short of the face, or on the lift's edge, the character jumps forward and walks on. With
-- room, it lands on the top and stops a second later. Without, it comes down onto the
-- floor before the face: it never stands at the top's height with its middle off the
-- ledge, and it hangs at the face no longer than a fall past it takes. The clocks and frame
-- rates are taken in turn along the table, each frame moving the lift by its game time.
-- Where it ends, the time its feet spent within 0.55 under the lip with its side at the
-- face, the frames it stood at the lip's height off the ledge.
local function ledge(kind, lifted, over, speed, clock)
    scene()
    local lip = lifted and 2 or 0.8
    place(solids[kind](-3, 0, 0, 6, lip, 4), 0, 0, 0, 0, 0, 0)
    place(solids[kind](-3, lip + over, 0, 6, 0.5, 4), 0, 0, 0, 0, 0, 0)
    local lift, top = nil, lip - 1.4
    if lifted then lift = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 2, 0.2, 2), 0, 0, top - 0.1, -1.9) end
    local walker = character(0, lifted and top or 0, lifted and -1.3 or -0.45)
    runframes(world, 2)
    local room = over > 1.8
    local hanging, astand = 0, 0
    local frame = seconds[clock]
    for f = 1, math.floor(200 / 60 / frame + 0.5) do
        if lift and top < lip - 0.8 then
            top = top + frame
            lift:SetPosition(0, top - 0.1, -1.9)
        end
        local jumps = f == math.floor(20 / 60 / frame + 0.5)
        walker:SetInput(0, (f * frame < 80 / 60 or not room) and speed or 0, 0, jumps and 7 or 0)
        clocks[clock]()
        world:Update()
        local p = walker:GetPosition(true)
        if p.y < lip and p.y > lip - 0.55 and p.z > -0.42 and p.z < 0 then hanging = hanging + frame end
        if not walker:GetAirborne() and math.abs(p.y - lip) < 0.02 and p.z < 0 then astand = astand + 1 end
    end
    return walker:GetPosition(true), hanging, astand, walker:GetAirborne()
end
n = 0
for _, kind in ipairs({"box", "two triangles a face", "grid", "hull"}) do
    for _, lifted in ipairs({false, true}) do
        for _, over in ipairs({1.5, 1.7, 2.5}) do
            n = n + 1
            -- Off the lift 0.9 short of the face, 1 m/s does not reach it.
            local speed, clock = lifted and n % 3 + 2 or n % 4 + 1, clocknames[n % #clocknames + 1]
            local what = "jumping at " .. speed .. " m/s " .. (lifted and "off a rising lift " or "") .. "at a " ..
                kind .. " ledge under a slab " .. over .. " over it, " .. clock
            local at, hanging, astand, airborne = ledge(kind, lifted, over, speed, clock)
            local lip, ended = lifted and 2 or 0.8, what .. ": ended at " .. at.y .. " up, " .. at.z .. " on"
            equal(airborne, false, what .. ": airborne")
            if over > 1.8 then
                check(math.abs(at.y - lip) < 0.02 and at.z > 0, ended)
            else
                check(math.abs(at.y) < 0.01 and at.z < -0.39, ended)
                check(hanging <= 0.5, what .. ": hung at the face for " .. hanging .. " s")
                equal(astand, 0, what .. ": frames standing at the lip off the ledge")
            end
        end
    end
end

world:Release()
