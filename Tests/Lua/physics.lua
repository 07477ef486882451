dofile("testlib.lua")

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
floor:SetPosition(0, -0.5, 0)

local crate = Pivot:Create()
crate:SetShape(box)
crate:SetMass(1)
crate:SetPosition(0, 3, 0)
local omega, step = Entity:CalcAverageOmega(Quat(), Quat(90, Vec3(0, 1, 0)), 1)
check(math.abs(omega:Length() - 90) < 1e-3, "a quarter turn a second")
equal(step, 1, "the step given back")

-- Boxes settle on the floor with the clock paused, one step per update.
Time:Pause()
for i = 1, 200 do
    Time:Step()
    world:Update()
end
check(math.abs(crate:GetPosition(true).y - 0.5) < 0.05, "rests on the floor: " .. crate:GetPosition(true).y)
box:Release()
slab:Release()
world:Release()
