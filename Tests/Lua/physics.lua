dofile("testlib.lua")

local function framesfor(rate, seconds) return math.floor(seconds / rate.seconds + 0.5) end

-- Constants and driver tables.
equal(Collision.Collide, Collision.Prop, "collide is prop")
equal(Collision.Trigger, 4, "trigger")
local driver = PhysicsDriver:GetCurrent()
equal(driver:GetClassName(), "BulletPhysicsDriver", "the installed back end")
equal(PhysicsDriver:GetCurrent(), driver, "one driver")

-- Primitives: every number optional, sizes after the six offset numbers.
local box = Shape:Box()
equal(box:GetClassName(), "Shape", "class")
equal(box:GetRefCount(), 1, "the script's reference")
local wide = Shape:Box(0, 0, 0, 0, 0, 0, 2)
check(wide ~= nil, "seven numbers")
raises(function() Shape:Cylinder(Vec3(1, 2, 3)) end, argerror("Cylinder", 2, "Vec3", "number"))
raises(function() Shape:Sphere(0, 0, 0, 0, 0, 0, 1, 1, 1, 1) end, argerror("Sphere", 11, "number", "[no object]"))
wide:Release()

-- Entity rows: defaults without a step, shapes counted.
local world = World:Create()
local floor = Pivot:Create()
equal(floor:GetMass(), 0, "mass")
equal(floor:GetCollisionType(), Collision.Prop, "type")
equal(floor:GetPhysicsMode(), Entity.RigidBodyPhysics, "mode")
equal(floor:GetGravityMode(), true, "gravity")
equal(floor:GetSweptCollisionMode(), false, "swept")
equal(floor:GetShape(), nil, "no shape")
near(xyz(floor:GetVelocity()), {0, 0, 0}, "velocity")
local slab = Shape:Box(0, 0, 0, 0, 0, 0, 20, 1, 20)
floor:SetShape(slab)
equal(floor:GetShape(), slab, "shape")
equal(slab:GetRefCount(), 3, "script, entity and body")
-- Given to the entity, the script's shapes may go at once: the bodies keep theirs.
equal(slab:Release(), 2, "the script's reference goes")
raises(function() slab:Release() end, "reference held by the engine in function 'Release'")
floor:SetPosition(0, -0.5, 0)

local crate = Pivot:Create()
crate:SetShape(box)
box:Release()
crate:SetMass(1)
crate:SetPosition(0, 3, 0)
local omega, step = Entity:CalcAverageOmega(Quat(), Quat(90, Vec3(0, 1, 0)), 1)
check(math.abs(omega:Length() - 90) < 1e-3, "a quarter turn a second")
equal(step, 1, "the step given back")

-- Both entities' scripts hear each contact with the same normal.
write("Scripts/Listen.lua", [[
function Script:Collision(other, position, normal, speed)
    heard = heard or {}
    table.insert(heard, {self.entity, other, normal.y})
end
]])
testaddcomponent(floor, "Scripts/Listen.lua")
testaddcomponent(crate, "Scripts/Listen.lua")

-- Navigation mode: a recursive call reaches children that already had it.
local child = Pivot:Create()
child:SetParent(floor)
child:SetNavigationMode(true)
floor:SetNavigationMode(true, true)
equal(floor:GetNavigationMode(), true, "navigation mode")
floor:SetNavigationMode(false, true)
equal(child:GetNavigationMode(), false, "recursive")
child:SetNavigationMode(true)
floor:SetNavigationMode(false)
equal(child:GetNavigationMode(), true, "not recursive")

-- Boxes settle on the floor, one step per stepped frame; the test clock spares the
-- frames' waits from here on.
testclock()
for i = 1, 200 do
    Time:Step()
    world:Update()
end
check(math.abs(crate:GetPosition(true).y - 0.5) < 0.05, "rests on the floor: " .. crate:GetPosition(true).y)
check(#heard > 0 and #heard % 2 == 0, "calls in pairs: " .. #heard)
for i = 1, #heard, 2 do
    local a, b = heard[i], heard[i + 1]
    equal(a[2], b[1], "the first hears the second")
    equal(b[2], a[1], "the second hears the first")
    equal(a[3], b[3], "one normal for both")
    check(math.abs(math.abs(a[3]) - 1) < 0.01, "an upright normal")
end

-- Character rows: nothing outside character mode, the controller's defaults inside it.
local walker = Pivot:Create()
walker:SetCharacterControllerAngle(30)
equal(walker:GetCharacterControllerAngle(), 30, "the angle is kept in any mode")
walker:SetInput(90, 1)
walker:Stop()
equal(walker:GoToPoint(0, 0, 10), false, "no character: GoToPoint")
equal(walker:GoToPoint(Vec3(0, 0, 10)), false, "no character: GoToPoint with a vector")
equal(walker:Follow(crate, 1, 1), false, "no character: Follow")
equal(walker:GetAirborne(), false, "no character: airborne")
equal(walker:GetCrouched(), false, "no character: crouched")
walker:SetMass(1)
walker:SetPhysicsMode(Entity.CharacterPhysics)
walker:SetPosition(3, 0, 0)
walker:SetInput(60, 0, 0, 0, true)
equal(walker:GetCrouched(), true, "crouched")
walker:SetInput(60, 1)
equal(walker:GetCrouched(), false, "the defaults stand up")
equal(walker:Follow(nil, 1, 1), false, "following nothing stops")
equal(walker:GoToPoint(0, 0, 10), false, "no tile under the point")
raises(function() walker:Follow(crate) end, argerror("Follow", 3, "[no object]", "number"))
-- The refused destination put it to sleep: new input wakes it.
walker:SetInput(60, 1)
for i = 1, 30 do
    Time:Step()
    world:Update()
end
local walked = walker:GetPosition(true)
-- Heading 60 + 30: along +x.
check(walked.x > 3.3 and math.abs(walked.z) < 0.01, "walked along the heading: " .. walked.x .. " " .. walked.z)
check(walker:GetVelocity().x > 0.5, "the controller's velocity")
world:Release()

-- Every frame rate and stepped clock takes 60 physics steps a second of the clock: two a
-- frame at 30 frames a second, one at 60 and above, where the clock moves on by less.
write("Scripts/Count.lua", "function Script:UpdatePhysics() steps = steps + 1 end\n")
for _, ups in ipairs({30, 45, 50, 60, 144, 600}) do
    world = World:Create()
    local counter = Pivot:Create()
    testaddcomponent(counter, "Scripts/Count.lua")
    steps = 0
    runframes(world, 1)
    steps = 0
    local start, frames, most = Time:GetCurrent(), 10 * ups, 0
    for _ = 1, frames do
        local before = steps
        Time:Step(ups)
        world:Update()
        most = math.max(most, steps - before)
    end
    local took = Time:GetCurrent() - start
    local what = "10 s at Time:Step(" .. ups .. "): "
    if ups < 60 then
        check(math.abs(steps - took / (1000 / 60)) <= 1, what .. steps .. " steps in " .. took .. " ms of the clock")
        equal(most, math.ceil(60 / ups), what .. "the most steps a frame")
    else
        equal(steps, frames, what .. "steps, one a frame")
    end
    world:Release()
end

-- A body or a character under a scaled parent keeps its own scale from step to step, and
-- so does a character under it: nothing shrinks or grows until it is infinite or NaN, and
-- the parent's recursive box holds them.
for _, mode in ipairs({Entity.CharacterPhysics, Entity.RigidBodyPhysics}) do
    atrates(function(rate)
        local world = World:Create()
        local parent = Pivot:Create()
        parent:SetScale(2.32)
        local hero = Model:Cylinder()
        hero:SetShape(Shape:Box())
        hero:SetMass(1)
        hero:SetPhysicsMode(mode)
        hero:SetParent(parent, true)
        local held = Model:Box()
        held:SetMass(1)
        held:SetPhysicsMode(Entity.CharacterPhysics)
        held:SetParent(hero, true)
        for frame = 1, 4 do
            rate.frames(world, 1)
            local what = "mode " .. mode .. ", frame " .. frame .. " " .. rate.what
            near(xyz(hero:GetScale(true)), {1, 1, 1}, what .. ": the hero's scale")
            near(xyz(held:GetScale(true)), {1, 1, 1}, what .. ": the held one's scale")
            local box, outer = held:GetAABB(Entity.GlobalAABB), parent:GetAABB(Entity.RecursiveAABB)
            for _, axis in ipairs({"x", "y", "z"}) do
                check(box.min[axis] >= outer.min[axis] and box.max[axis] <= outer.max[axis] and box.size[axis] < 2,
                      what .. ": its box along " .. axis)
            end
        end
        world:Release()
    end)
end

-- Bodies dropped or thrown at up to 30 m/s onto a floor of large triangles (a model's
-- mesh, as a map's merged brushes are) or at a thin wall rest on them or bounce off:
-- thin ones, tilted ones, and every kind of shape.
local places = atrates(function(rate)
    local world = World:Create()
    local ground = Model:Box(20, 1, 20)
    ground:SetPosition(0, -0.5, 0)
    ground:SetShape(Shape:PolyMesh(ground:GetSurface(0)))
    local wall = Pivot:Create()
    wall:SetShape(Shape:Box(0, 0, 0, 0, 0, 0, 0.2, 4, 20))
    wall:SetPosition(9, 2, 0)
    local disc = Model:Cylinder()
    local shapes = {
        slab = function() return Shape:Box(0, 0, 0, 0, 0, 0, 0.8, 0.1, 0.8) end,
        disc = function() return Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.8, 0.1, 0.8) end,
        hull = function() return Shape:ConvexHull(disc:GetSurface(0)) end,
        ball = function() return Shape:Sphere(0, 0, 0, 0, 0, 0, 0.1, 0.1, 0.1) end,
    }
    -- Shape, place, turn, velocity.
    local throws = {
        {"slab", {-3, 1.6, 0}}, {"slab", {3, 1.6, 0}}, {"slab", {-3, 1.6, 6}}, {"slab", {2, 1.6, -4}},
        {"slab", {-6, 3, -6}, {0, 0, 0}, {0, -30, 0}}, {"slab", {0, 1, 6}, {40, 0, 30}, {0, -10, 0}},
        {"disc", {-6, 1, 3}, {45, 0, 21}}, {"disc", {-1, 1, -7}, {75, 0, 40}}, {"disc", {-3, 3, -3}, {0, 0, 0}, {0, -30, 0}},
        {"hull", {3, 3, 3}, {0, 0, 0}, {0, -30, 0}}, {"hull", {6, 1, -6}, {60, 0, 30}},
        {"ball", {5, 1, 2}, {0, 0, 0}, {30, 0, 0}}, {"slab", {5, 1, -2}, {0, 0, 90}, {30, 0, 0}},
    }
    local thrown = {}
    for i, throw in ipairs(throws) do
        local body = Pivot:Create()
        body:SetShape(shapes[throw[1]]())
        if throw[1] == "hull" then body:SetScale(0.8, 0.1, 0.8) end
        body:SetMass(1)
        body:SetPosition(throw[2][1], throw[2][2], throw[2][3])
        local turn = throw[3] or {0, 0, 0}
        body:SetRotation(turn[1], turn[2], turn[3])
        -- A push of one step gives the velocity.
        local velocity = throw[4] or {0, 0, 0}
        body:AddForce(velocity[1] * 60, velocity[2] * 60, velocity[3] * 60, true)
        thrown[i] = body
    end
    disc:Release()
    rate.run(world, 1.25)
    local places = {}
    for i, body in ipairs(thrown) do
        local p = body:GetPosition(true)
        check(p.y > -0.05 and p.x < 8.9, "throw " .. i .. " (" .. throws[i][1] .. ") " .. rate.what .. " ends at " ..
              p.x .. " " .. p.y .. " " .. p.z)
        for _, axis in ipairs({"x", "y", "z"}) do places[#places + 1] = p[axis] end
    end
    world:Release()
    return places
end)
alike(places, 0.01, "the throws' places")

-- A crate on ice keeps its speed however fast it slides, pushed along the ice or thrown
-- down onto it, swept or not: at 20 m/s it is 19.67 m on after 59 steps.
for _, swept in ipairs({false, true}) do
    for _, drop in ipairs({{0.05, 0}, {2, -40}}) do
        local what = "swept " .. tostring(swept) .. ", from " .. drop[1]
        local slid = atrates(function(rate)
            local world = World:Create()
            local ice = Pivot:Create()
            ice:SetShape(Shape:Box(0, 0, 0, 0, 0, 0, 60, 1, 60))
            ice:SetPosition(0, -0.5, -20)
            ice:SetFriction(0, 0)
            local crate = Pivot:Create()
            crate:SetShape(Shape:Box(0, 0, 0, 0, 0, 0, 0.4, 0.1, 0.4))
            crate:SetMass(1)
            crate:SetFriction(0, 0)
            crate:SetSweptCollisionMode(swept)
            crate:SetPosition(0, drop[1], 0)
            -- The first update of a world takes one step at any rate.
            rate.frames(world, 1)
            crate:AddForce(0, drop[2] * 60, -20 * 60, true)
            rate.run(world, 1)
            local z = crate:GetPosition(true).z
            check(z < -19 and z > -20, what .. " " .. rate.what .. ": slid to " .. z)
            world:Release()
            return z
        end)
        alike(slid, 0.02, what .. ": how far it slid")
    end
end

-- A body sliding flat along a floor of triangles, or of boxes laid side by side, goes as
-- far as along one box and stays on it, however fast: a puck, swept or not, a crate and a
-- ball on ice, and balls rolling. Each gets its speed in one step and is followed for half
-- a second.
-- Shape, its height, speed, swept, rolling.
local slides = {
    {"puck", 0.05, 100}, {"puck", 0.05, 100, true}, {"puck", 0.05, 300}, {"puck", 0.05, 300, true},
    {"crate", 1, 20}, {"crate", 1, 50}, {"ball", 1, 50}, {"ball", 1, 20, false, true}, {"ball", 0.2, 20, false, true},
}
local slideshapes = {
    puck = function() return Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.3, 0.05, 0.3) end,
    crate = function() return Shape:Box() end,
    ball = function(size) return Shape:Sphere(0, 0, 0, 0, 0, 0, size, size, size) end,
}
-- A strip 8 m wide from z = 5 on: one box, or in 4 m squares, of two triangles each or a
-- box each; the bodies start off the line of the squares' corners. Gives its entities.
local floorkinds = {"box", "triangles", "tiles"}
local function strip(length, kind)
    local rows = math.ceil(length / 4)
    if kind ~= "triangles" then
        local count = kind == "tiles" and rows or 1
        local floors = {}
        for i = 1, count do
            local floor = Pivot:Create()
            floor:SetShape(Shape:Box(0, 0, 0, 0, 0, 0, 8, 1, rows * 4 / count))
            floor:SetPosition(0, -0.5, 5 - (i - 0.5) * rows * 4 / count)
            floors[i] = floor
        end
        return floors
    end
    local floor = Pivot:Create()
    local surface = Surface:Create()
    for row = 0, rows do
        for column = 0, 2 do surface:AddVertex(column * 4 - 4, 0, 5 - row * 4) end
    end
    for row = 0, rows - 1 do
        for column = 0, 1 do
            local corner = row * 3 + column
            surface:AddTriangle(corner, corner + 3, corner + 1)
            surface:AddTriangle(corner + 1, corner + 3, corner + 4)
        end
    end
    floor:SetShape(Shape:PolyMesh(surface))
    surface:Release()
    return {floor}
end
for _, slide in ipairs(slides) do
    local what = slide[1] .. " at " .. slide[3] .. (slide[4] and " swept" or "") .. (slide[5] and " rolling" or "")
    local results = atrates(function(rate)
        local went = {}
        for i, kind in ipairs(floorkinds) do
            local world = World:Create()
            local floors = strip(slide[3] / 2 + 12, kind)
            local body = Pivot:Create()
            body:SetShape(slideshapes[slide[1]](slide[2]))
            body:SetMass(1)
            body:SetSweptCollisionMode(slide[4] or false)
            body:SetPosition(0.3, slide[2] / 2, 0)
            rate.frames(world, 1)
            if not slide[5] then
                for _, floor in ipairs(floors) do floor:SetFriction(0, 0) end
                body:SetFriction(0, 0)
            end
            body:AddForce(0, 0, -slide[3] * 60, true)
            -- A ball rolling from the start turns at speed / radius: I = 0.4 m r^2, in degrees.
            if slide[5] then body:AddTorque(-slide[3] * 0.4 * slide[2] / 2 * 60 * 180 / math.pi, 0, 0, true) end
            local highest = 0
            for _ = 1, framesfor(rate, 0.5) do
                rate.frames(world, 1)
                highest = math.max(highest, body:GetPosition(true).y - slide[2] / 2)
            end
            went[i] = -body:GetPosition(true).z
            check(highest < 0.01, what .. " " .. rate.what .. ": rose " .. highest .. " over the " .. kind)
            world:Release()
        end
        check(went[1] > slide[3] * 0.4, what .. " " .. rate.what .. ": went " .. went[1] .. " along the box")
        for i = 2, #floorkinds do
            check(math.abs(went[i] / went[1] - 1) < 0.005, what .. " " .. rate.what .. ": went " .. went[1] ..
                  " along the box and " .. went[i] .. " along the " .. floorkinds[i])
        end
        return went
    end)
    alike(results, 0.02, what .. ": how far it went")
end

-- A swept ball shot at a thin plate, too fast for any step to find them touching, stops
-- at it and hears it: a fixed plate holds it, a free one ten times its weight carries it
-- on at a tenth of the speed (the motion is kept), even from a shot that crosses the
-- plate in its first step. A plate that the response table lets it pass it flies through.
-- Speed, distance, plate mass, collision type of both.
local shots = {{60, 5.5, 0}, {60, 5.5, 10}, {300, 4, 10}, {60, 5.5, 10, Collision.Debris}}
for i, shot in ipairs(shots) do
    local results = atrates(function(rate)
        local world = World:Create()
        local plate = Pivot:Create()
        plate:SetShape(Shape:Box(0, 0, 0, 0, 0, 0, 2, 2, 0.1))
        plate:SetMass(shot[3])
        plate:SetGravityMode(false)
        plate:SetPosition(0, 0, shot[2])
        local ball = Pivot:Create()
        ball:SetShape(Shape:Sphere(0, 0, 0, 0, 0, 0, 0.2, 0.2, 0.2))
        ball:SetMass(1)
        ball:SetGravityMode(false)
        ball:SetSweptCollisionMode(true)
        for _, entity in ipairs({plate, ball}) do entity:SetCollisionType(shot[4] or Collision.Prop) end
        testaddcomponent(ball, "Scripts/Listen.lua")
        rate.frames(world, 1)
        heard = {}
        ball:AddForce(0, 0, shot[1] * 60, true)
        rate.run(world, 0.5)
        local b, p, v = ball:GetPosition(true).z, plate:GetPosition(true).z, plate:GetVelocity().z
        local what = "shot " .. i .. " " .. rate.what .. ": ball at " .. b .. ", plate at " .. p .. " going " .. v
        check((#heard > 0) == not shot[4] and (heard[1] == nil or heard[1][2] == plate), what .. ", heard " .. #heard)
        if shot[4] then
            check(b > 20 and p == shot[2] and v == 0, what)
        else
            check(b < p and b > shot[2] - 3, what)
            if shot[3] > 0 then check(math.abs(v * 11 / shot[1] - 1) < 0.1, what) end
        end
        world:Release()
        return {b, p, v}
    end)
    alike(results, 0.05, "shot " .. i .. ": the ball's and the plate's places and the plate's speed")
end

-- A barrel pushed along a floor of triangles rolls as far as along a box, its side round
-- on both, while its ends meet triangles face to face (the throws above).
local rolled = atrates(function(rate)
    local rolled = {}
    for i, mesh in ipairs({false, true}) do
        local world = World:Create()
        local ground = Model:Box(40, 1, 40)
        ground:SetPosition(0, -0.5, 0)
        ground:SetShape(mesh and Shape:PolyMesh(ground:GetSurface(0)) or Shape:Box(0, 0, 0, 0, 0, 0, 40, 1, 40))
        local barrel = Pivot:Create()
        barrel:SetShape(Shape:Cylinder(0, 0, 0, 0, 0, 0, 0.8, 1.2, 0.8))
        barrel:SetMass(1)
        barrel:SetRotation(0, 0, 90)
        barrel:SetPosition(0, 0.4, 0)
        rate.run(world, 1 / 6)
        barrel:AddForce(0, 0, 4 * 60, true)
        rate.run(world, 2)
        rolled[i] = barrel:GetPosition(true).z
        world:Release()
    end
    check(rolled[1] > 4 and math.abs(rolled[2] / rolled[1] - 1) < 0.05,
          rate.what .. ": rolled " .. rolled[1] .. " and " .. rolled[2])
    return rolled
end)
alike(rolled, 0.05, "how far the barrel rolled on a box and on triangles")

-- A sphere scaled (3, 1, 3) is a lens of semi-axes 1.5, 0.5 and 1.5: dropped on a floor
-- it rests 0.5 high, and a crate dropped on a fixed one rests on its top, 1 high.
atrates(function(rate)
    local world = World:Create()
    local floor = Pivot:Create()
    floor:SetShape(Shape:Box(0, 0, 0, 0, 0, 0, 20, 1, 20))
    floor:SetPosition(0, -0.5, 0)
    local lens = Pivot:Create()
    lens:SetShape(Shape:Sphere())
    lens:SetScale(3, 1, 3)
    lens:SetMass(1)
    lens:SetPosition(-4, 2, 0)
    local fixed = Pivot:Create()
    fixed:SetShape(Shape:Sphere())
    fixed:SetScale(3, 1, 3)
    fixed:SetPosition(4, 0.5, 0)
    local crate = Pivot:Create()
    crate:SetShape(Shape:Box(0, 0, 0, 0, 0, 0, 0.2, 0.2, 0.2))
    crate:SetMass(1)
    crate:SetPosition(4, 2, 0)
    rate.run(world, 2)
    check(math.abs(lens:GetPosition(true).y - 0.5) < 0.02, "the lens " .. rate.what .. " rests at " .. lens:GetPosition(true).y)
    check(math.abs(crate:GetPosition(true).y - 1.1) < 0.02, "the crate " .. rate.what .. " rests at " .. crate:GetPosition(true).y)
    world:Release()
end)

-- A stepped frame is one fixed frame of the clock however long it took: a ball dropped
-- and a character walking for a few frames end where they end when each frame is 40 ms
-- late, and the clock moves on by the frames alone.
local function stepped(late)
    world = World:Create()
    local ball = Pivot:Create()
    ball:SetShape(Shape:Sphere())
    ball:SetMass(1)
    ball:SetPosition(0, 10, 0)
    local runner = Pivot:Create()
    runner:SetMass(1)
    runner:SetPhysicsMode(Entity.CharacterPhysics)
    runner:SetPosition(5, 0, 0)
    runner:SetInput(0, 3)
    local start = Time:GetCurrent()
    for i = 1, 8 do
        Time:Step()
        world:Update()
        Time:Delay(late)
    end
    local places = {ball:GetPosition(true).y, runner:GetPosition(true).y, runner:GetPosition(true).z}
    world:Release()
    return places, Time:GetCurrent() - start
end
local places, took = stepped(0)
check(places[1] < 10 and places[3] > 0, "they moved")
local late, latetook = stepped(40)
same(late, places, "40 ms late")
check(took == 133 or took == 134, "eight frames of 16.67 ms: " .. took)
check(latetook == 133 or latetook == 134, "eight late frames: " .. latetook)
