dofile("testlib.lua")

-- The Joint table: builders by argument count, limits, errors.
local world = World:Create()
local anchor = Pivot:Create()
anchor:SetShape(Shape:Box())
local bob = Pivot:Create()
bob:SetShape(Shape:Box())
bob:SetMass(1)
bob:SetPosition(2, 0, 0)

local ball = Joint:Ball(0, 0, 0, bob, anchor)
equal(ball:GetClassName(), "Joint", "class name")
equal(ball:GetClass(), Object.JointClass, "class id")
local limits = ball:GetLimits()
equal(limits.x, 0, "no limits yet: first")
equal(limits.y, 0, "no limits yet: second")
equal(ball:Copy(), nil, "never copied")

limits = Joint:Ball(0, 0, 0, bob, anchor, 45):GetLimits()
equal(limits.x, 45, "cone")
equal(limits.y, 0, "no twist")
limits = Joint:Ball(0, 0, 0, bob, anchor, 45, 10):GetLimits()
equal(limits.y, 10, "twist")
near({Joint:Ball(0, 0, 0, bob, anchor, -10):GetLimits().x}, {0.01746}, "the smallest cone")

local hinge = Joint:Hinge(0, 1, 0, 0, 0, 1, bob, anchor)
equal(hinge:GetLimits().x, 0, "eight numbers set no limits")
limits = Joint:Hinge(0, 1, 0, 0, 0, 1, bob, anchor, -45, 45):GetLimits()
equal(limits.x, -45, "hinge lower")
equal(limits.y, 45, "hinge upper")
limits = Joint:Slider(0, 0, 0, 0, 0, 5, bob, anchor, -1, 1):GetLimits()
equal(limits.x, -1, "slider lower")
equal(limits.y, 1, "slider upper")
check(Joint:Slider(0, 0, 0, 0, 0, 5, bob, anchor) ~= nil, "slider")
local fixed = Joint:Fixed(0, 1, 0, bob, anchor)
fixed:SetLimits(-30, 30)
limits = fixed:GetLimits()
equal(limits.x, -30, "set first")
equal(limits.y, 30, "set second")

-- Nil entities pass the check and the builder refuses them.
equal(Joint:Fixed(0, 1, 0, bob, nil), nil, "no parent")
equal(Joint:Ball(0, 1, 0, nil, anchor), nil, "no child")

-- A call no overload takes reports the last overload tried: the first registered.
raises(function() Joint:Hinge(0, 1, 0, 0, 0, 1, bob, anchor, 30) end, argerror("Hinge", 11, "[no object]", "number"))
raises(function() Joint:Fixed(0, 1, 0, bob) end, argerror("Fixed", 6, "[no object]", "Entity"))
raises(function() Joint:Ball(0, 1, 0, bob) end, argerror("Ball", 6, "[no object]", "Entity"))
raises(function() Joint:Ball(0, 1, 0, bob, anchor, 1, 2, 3) end, argerror("Ball", 8, "number", "[no object]"))
raises(function() Joint:Slider(0, 1, 0, bob, anchor) end, argerror("Slider", 5, "Pivot", "number"))
raises(function() fixed:SetLimits(1) end, argerror("SetLimits", 3, "[no object]", "number"))
raises(function() fixed:GetLimits(1) end, argerror("GetLimits", 2, "number", "[no object]"))
raises(function() Joint.SetLimits(nil, 1, 2) end, "invalid 'self' in function 'SetLimits'")
raises(function() Joint.GetLimits(nil) end, "invalid 'self' in function 'GetLimits'")

-- The joints step with the world and die with their child.
testclock()
for i = 1, 5 do
    Time:Step()
    world:Update()
end
bob:Release()
for i = 1, 2 do
    Time:Step()
    world:Update()
end
world:Release()

-- A joint made, released and made again between the same two entities holds as the
-- first did, whatever the parent's physics mode: the crate swings on the hero's pivot
-- at the length it had.
for _, case in ipairs({{Entity.RigidBodyPhysics, 0}, {Entity.CharacterPhysics, 0}, {Entity.CharacterPhysics, 1}}) do
    local places = atrates(function(rate)
        local what = "mode " .. case[1] .. ", mass " .. case[2] .. " " .. rate.what
        local world = World:Create()
        local floor = Pivot:Create()
        floor:SetShape(Shape:Box(0, 0, 0, 0, 0, 0, 2, 1, 2))
        floor:SetPosition(0, -0.5, 0)
        local hero = Pivot:Create()
        hero:SetMass(case[2])
        hero:SetPhysicsMode(case[1])
        local crate = Model:Box()
        crate:SetShape(Shape:Box())
        crate:SetMass(1)
        crate:SetPosition(2, 0, 0)
        local joint = Joint:Ball(0, 0, 0, crate, hero)
        rate.frames(world, 1)
        joint:Release()
        joint = Joint:Ball(0, 0, 0, crate, hero)
        for i = 1, math.floor(1 / 3 / rate.seconds + 0.5) do
            rate.frames(world, 1)
            local length = crate:GetPosition(true):DistanceToPoint(Vec3(0, 0, 0))
            check(math.abs(length - 2) < 0.05, what .. ", frame " .. i .. ": the crate at " .. length)
        end
        local p = crate:GetPosition(true)
        check(p.y < -0.5, what .. ": the crate swings")
        world:Release()
        return {p.x, p.y, p.z}
    end, {30, 60, 144, 600, 6000})
    alike(places, 0.02, "mode " .. case[1] .. ", mass " .. case[2] .. ": where the crate swung", {30, 60, 144, 600, 6000})
end

-- A body under a parent scaled unevenly and turned has a sheared matrix. Held by a ball
-- with the smallest limits to a body where it stands, it swings as any other: the joint
-- once read a quaternion of the wrong length from the shear and made both bodies NaN.
local sheared = 0
for n, case in ipairs({{Vec3(0.97, 1.03, 1.85), Vec3(56, 124, -3), Vec3(26, 142, -171)},
                       {Vec3(2.08, 1.37, 2.17), Vec3(54, -52, 68), Vec3(16, 175, -59)},
                       {Vec3(1.3, 2.07, 1.39), Vec3(82, 48, 117), Vec3(85, 106, 137)},
                       {Vec3(1.63, 0.82, 1.82), Vec3(-90, 166, -114), Vec3(-47, 36, -24)}}) do
    local places = atrates(function(rate)
        local world = World:Create()
        local stretched = Pivot:Create()
        stretched:SetScale(case[1])
        stretched:SetRotation(case[2])
        local body = Pivot:Create(stretched)
        body:SetRotation(case[3])
        body:SetShape(Shape:Box())
        body:SetMass(1)
        local m = body:GetMatrix(true)
        if rate.ups == 60 and math.abs(m.i:xyz():Normalize():Dot(m.j:xyz():Normalize())) > 0.01 then sheared = sheared + 1 end
        local other = Pivot:Create()
        other:SetShape(Shape:Box())
        other:SetMass(1)
        other:SetPosition(body:GetPosition(true), true)
        Joint:Ball(0, 0, 0, other, body, -10, -10)
        -- The first update of a world takes one step at any rate.
        rate.frames(world, 1)
        rate.run(world, 1 / 3)
        local places = {}
        for _, entity in ipairs({body, other}) do
            local p = entity:GetPosition(true)
            check(p.x == p.x and p.y == p.y and p.z == p.z, "shear " .. n .. " " .. rate.what .. ": a finite position")
            check(p.y < -0.5, "shear " .. n .. " " .. rate.what .. ": the pair falls, at " .. p.y)
            places[#places + 1] = p.y
        end
        world:Release()
        return places
    end)
    alike(places, 0.02, "shear " .. n .. ": the pair's heights")
end
equal(sheared, 4, "every case is sheared")

-- A joint holds a body swinging on it or hanging from it at a long lever: a ball let go
-- level with the pin 1.5 m out on a ball joint or a hinge swings within 3 cm of its
-- length, and a crate fixed 1.5 m or 3 m out from a post sags under its weight by 2 or
-- 10 cm at most. In the solver's ten passes, as many as contacts get, the ball stretched
-- its ball joint by 11 cm.
local function ball(x) return physicsbody(Shape:Sphere(0, 0, 0, 0, 0, 0, 0.5, 0.5, 0.5), 1, x, 10, 0) end
-- What, its joint to the post, its length, how far it may go from it.
local levers = {
    {"a ball on a ball joint", function(held, post) Joint:Ball(0, 10, 0, held, post) end, ball, 1.5, 0.03},
    {"a ball on a hinge", function(held, post) Joint:Hinge(0, 10, 0, 0, 0, 1, held, post) end, ball, 1.5, 0.03},
    {"a crate fixed 1.5 m out", function(held, post) Joint:Fixed(0, 10, 0, held, post) end,
        function(x) return physicsbody(Shape:Box(), 1, x, 10, 0) end, 1.5, 0.02},
    {"a crate fixed 3 m out", function(held, post) Joint:Fixed(0, 10, 0, held, post) end,
        function(x) return physicsbody(Shape:Box(), 1, x, 10, 0) end, 3, 0.1},
}
for _, case in ipairs(levers) do
    local places = atrates(function(rate)
        local world = World:Create()
        local post = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 0.1, 0.1, 0.1), 0, 0, 10, 0)
        local held = case[3](case[4])
        case[2](held, post)
        rate.frames(world, 1)
        local start, farthest = held:GetPosition(true), 0
        for _ = 1, math.floor(2 / rate.seconds + 0.5) do
            rate.frames(world, 1)
            local p = held:GetPosition(true)
            -- A fixed crate keeps its place; a ball its length.
            local off = case[1]:find("fixed") and p:DistanceToPoint(start) or math.abs(p:DistanceToPoint(Vec3(0, 10, 0)) - case[4])
            farthest = math.max(farthest, off)
        end
        check(farthest < case[5], case[1] .. " " .. rate.what .. ": " .. farthest .. " off")
        local p = held:GetPosition(true)
        world:Release()
        return {p.x, p.y, p.z}
    end)
    alike(places, 0.02, case[1] .. ": where it ends")
end

-- A door on a hinge pushed to swing fast swings on past the post it hangs from, which
-- it passes through as through any body joined to it. The sweep that keeps fast bodies
-- from passing through static ones once stopped it there.
for _, spin in ipairs({1, 3, 6, 12}) do
    local turns = atrates(function(rate)
        local world = World:Create()
        local post = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 0.1, 2, 0.1), 0, 0, 1, 0)
        local door = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 1, 2, 0.05), 5, 0.55, 1, 0)
        Joint:Hinge(0.05, 1, 0, 0, 1, 0, door, post)
        rate.run(world, 1 / 12)
        -- One step's push about the pin: its turning about the pin, times the spin.
        door:AddTorque(0, 5 * (1 / 12 + 0.25) * math.deg(spin) * 60, 0, true)
        local turned, last = 0, door:GetRotation(true).y
        for _ = 1, math.floor(1 / rate.seconds + 0.5) do
            rate.frames(world, 1)
            local yaw = door:GetRotation(true).y
            turned = turned + (yaw - last + 540) % 360 - 180
            last = yaw
        end
        check(turned > math.deg(spin) * 0.6, "a door pushed to " .. spin .. " rad/s " .. rate.what .. ": turned " .. turned ..
              " degrees in a second")
        world:Release()
        return turned
    end)
    alike(turns, 1, "a door pushed to " .. spin .. " rad/s: degrees turned in a second")
end
