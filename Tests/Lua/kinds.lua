dofile("testlib.lua")

local world = World:Create()

-- Makers: each kind lands on its own table, with the light kinds under Light.
local parent = Pivot:Create()
parent:SetPosition(4, 0, 0)
local made = {
    {Camera:Create(parent), Camera, "Camera", 0},
    {DirectionalLight:Create(parent), DirectionalLight, "DirectionalLight", 4},
    {PointLight:Create(parent), PointLight, "PointLight", 0},
    {SpotLight:Create(parent), SpotLight, "SpotLight", 4},
    {Listener:Create(parent), Listener, "Listener", 0},
    {Model:Create(parent), Model, "Model", 4},
    {Sprite:Create(parent), Sprite, "Sprite", 4},
}
for _, case in ipairs(made) do
    local entity, class, name, x = unpack(case)
    equal(getmetatable(entity), class, name .. " table")
    equal(entity:GetClassName(), name, name .. " class name")
    equal(entity:GetParent(), parent, name .. " parent")
    equal(entity:GetPosition(true).x, x, name .. " placed by its parenting rule")
end
equal(Camera:Create():GetClass(), Object.CameraClass, "camera class id")

-- The light functions come through the base table.
for _, light in ipairs({made[2][1], made[3][1], made[4][1]}) do
    light:SetRange(7)
    equal(light:GetRange(), 7, light:GetClassName() .. " range")
end
equal(rawget(PointLight, "SetRange"), nil, "SetRange lives on Light")
local cones = made[4][1]:GetConeAngles()
equal(cones.x, 45, "first cone angle")
equal(cones.y, 35, "second cone angle")
made[4][1]:SetConeAngles(30, 20)
equal(made[4][1]:GetConeAngles().y, 20, "cone angles set")

-- Cameras.
local camera = Camera:Create()
camera:SetClearColor(0.2, 0.3, 0.4)
local color = camera:GetClearColor()
near({color.x, color.y, color.z, color.w}, {0.2, 0.3, 0.4, 1}, "clear colour with alpha 1")
local other = Camera:Create()
other:SetClearColor(camera:GetClearColor())
equal(other:GetClearColor().z, color.z, "the Vec4 form")
camera:SetFOV(90)
near({camera:GetZoom()}, {1}, "90 degrees is zoom 1")
camera:SetZoom(2)
near({camera:GetFOV()}, {53.1301}, "zoom 2")
camera:SetRange(1, 50)
local range = camera:GetRange()
equal(range.x, 1, "near")
equal(range.y, 50, "far")
camera:SetProjectionMode(2)
equal(camera:GetProjectionMode(), 2, "orthographic")
camera:SetDebugEntityBoxesMode(true)
camera:SetDebugPhysicsMode(true)
camera:SetDebugNavigationMode(false)
local unprojected = camera:UnProject(Vec3(1, 2, 3))
equal(getmetatable(unprojected), Vec3, "a Vec3 copy")
raises(function() camera:Project(nil) end, argerror("Project", 2, "nil", "value"))
raises(function() Camera.GetFOV(nil) end, "invalid 'self' in function 'GetFOV'")

local ball = Pivot:Create()
ball:SetPickMode(Entity.SpherePick)
local pick = PickInfo()
local result, extra = camera:Pick(10.9, 20.2, pick)
equal(type(result), "boolean", "Pick gives a boolean")
equal(extra, nil, "and nothing more")
raises(function() camera:Pick(1, 2, nil) end, argerror("Pick", 4, "nil", "value"))

-- Models and their primitives.
local box = Model:Box()
equal(box:CountSurfaces(), 1, "a box has one surface")
equal(box:GetAABB(Entity.LocalAABB).max.y, 0.5, "unit box")
equal(Model:Box(2):GetAABB(Entity.LocalAABB).max.x, 1, "one size")
equal(Model:Box(1, 2, 3):GetAABB(Entity.LocalAABB).max.z, 1.5, "three sizes")
equal(Model:Box(parent):GetParent(), parent, "parent only")
raises(function() Model:Box(1, 2) end, argerror("Box", 2, "number", "Entity"))
for _, maker in ipairs({"Sphere", "Cone", "Cylinder"}) do
    local model = Model[maker](Model)
    equal(model:CountSurfaces(), 1, maker .. " with the default sides")
    equal(model:GetParent(), nil, maker .. " without parent")
end
equal(Model:Sphere(1), nil, "too few segments")
equal(Model:Cone(2), nil, "too few sides")
equal(Model:Cylinder(2), nil, "too few sides")
-- Counts whose vertices or indices, or the bytes of their arrays, would pass int give nil
-- at once, as too few do; each first count here is the least that passes.
for _, case in ipairs({
    {"Sphere", 4730}, {"Sphere", 65536}, {"Sphere", 2147483647},
    {"Cone", 59652323}, {"Cone", 2147483647},
    {"Cylinder", 44739243}, {"Cylinder", 2147483647},
}) do
    equal(Model[case[1]](Model, case[2]), nil, case[1] .. " of " .. case[2])
end
local empty = Model:Create()
local surface = empty:AddSurface()
equal(empty:GetSurface(0), surface, "added surface")
equal(empty:FindSurface(Material:Create()), nil, "no surface of that material")
local status, output = testchild("Model:Create():GetSurface(0)")
equal(status, 1, "out of range exit status")
equal(output, "Error: Surface index out of range.\n", "out of range")

-- Sprites.
local sprite = Sprite:Create()
sprite:SetSize(2, 3)
local size = sprite:GetSize()
equal(size.x, 2, "width")
equal(size.y, 3, "height")
sprite:SetAngle(45)

-- Copies answer on every kind; listeners are never copied.
-- The new entity comes as an Entity.
local copy = made[4][1]:Copy(false)
equal(getmetatable(copy), Entity, "a copy is pushed as an Entity")
equal(copy:GetClassName(), "SpotLight", "a copied spot light")
equal(made[4][1]:Instance():GetClassName(), "SpotLight", "an instanced spot light")
equal(made[4][1]:Copy():CountChildren(), 0, "no children to copy")
equal(made[5][1]:Copy(true), nil, "listeners are not copied")
for _, source in ipairs({camera, box, sprite, parent, made[2][1], made[3][1]}) do
    equal(source:Copy(false):GetClassName(), source:GetClassName(), source:GetClassName() .. " copy")
    equal(source:Instance(false):GetClassName(), source:GetClassName(), source:GetClassName() .. " instance")
end
equal(parent:Copy(true):CountChildren(), parent:CountChildren() - 1, "every child but the listener is copied")

-- CopyTo onto an entity of another kind gives it the entity's part only; a target of the
-- source's own kind takes that kind's part too.
local spot = made[4][1]
for _, pair in ipairs({{camera, Pivot:Create()}, {spot, Pivot:Create()}, {spot, Camera:Create()}, {camera, spot:Copy()}}) do
    local source, target = pair[1], pair[2]
    local name = source:GetClassName() .. " onto " .. target:GetClassName()
    source:CopyTo(target, 1)
    same(xyz(target:GetPosition(true)), xyz(source:GetPosition(true)), name)
    target:Release()
end
local lens = Camera:Create()
camera:CopyTo(lens, 1)
equal(lens:GetZoom(), camera:GetZoom(), "a camera onto a camera")
lens:Release()
local cone = SpotLight:Create()
spot:CopyTo(cone, 1)
equal(cone:GetRange(), spot:GetRange(), "a light onto a light")
cone:Release()
