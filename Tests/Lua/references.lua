dofile("testlib.lua")
dofile("Data/holders.lua")
testgamecontent()

-- What a script may release. Getters, walks and callbacks hand out objects without a
-- reference of the script's own; a reference that the engine keeps for itself (a
-- holder's) cannot be given up from a script, while everything the script made, loaded
-- or added a reference to is released as ever, entities included.
local held = "reference held by the engine in function 'Release'"

-- One Release too many: the error, and nothing changes; a reference the script adds
-- comes and goes as ever.
local function refused(object, what)
    local count = object:GetRefCount()
    raises(function() object:Release() end, held, what)
    equal(object:GetRefCount(), count, what .. ": the count stays")
    equal(object:AddRef(), count + 1, what .. ": AddRef")
    equal(object:Release(), count, what .. ": Release of the added reference")
end

local window = Window:Create("references", 0, 0, 64, 32, Window.Hidden)
local background = Context:GetCurrent()
local context = Context:Create(window)
local world = World:Create()

-- The smallest faults: the context's font, and references the script gave to holders
-- and then released once too often.
local font = context:GetFont()
raises(function() font:Release() end, held, "the context's font")
context:DrawText("abc", 1, 1)

local surface = Surface:Create()
local given = Material:Create()
given:SetColor(0.25, 0.5, 0.75)
surface:SetMaterial(given)
equal(given:Release(), 1, "the script's own reference")
raises(function() given:Release() end, held, "the surface's material")
equal(surface:GetMaterial(), given, "the surface keeps its material")
equal(given:GetColor().y, 0.5, "and it is whole")

local big = Font:Load("Fonts/Arial.ttf", 20)
context:SetFont(big)
equal(big:Release(), 1, "the script's own font reference")
raises(function() big:Release() end, held, "the context's set font")
context:DrawText("abc", 1, 1)
equal(context:GetFont(), big, "the context keeps the font")

-- The navigation mesh's debug drawer loads its material once its first tile is built,
-- in a world of its own: the script's load comes first, so the drawers' loads take the
-- cached one.
local navworld = World:Create()
local ground = Pivot:Create()
local slab = Shape:Box(0, 0, 0, 0, 0, 0, 20, 1, 20)
ground:SetShape(slab)
ground:SetPosition(0, -0.5, 0)
slab:Release()
ground:SetNavigationMode(true)
local navmaterial = Material:Load("Materials/Common/NavMesh.mat")
framesuntil(navworld, function() return navmaterial:GetRefCount() > 1 end, "no tile of the navigation mesh was drawn")
local drawers = navmaterial:GetRefCount() - 1
equal(navmaterial:Release(), drawers, "the script's own navigation material reference")
World:SetCurrent(world)

-- Every kind of holder a script can reach.
write("Scripts/Witness.lua", [[
function Script:Delete()
    witnessed = witnessed or {}
    table.insert(witnessed, self.entity:GetKeyValue("name") .. "@" .. self.entity:GetPosition().x)
end
]])
local scene = holders()
local material, model = scene.material, scene.model
local shader = Shader:Load("Shaders/Drawing/DrawPrimitive.shader")
material:SetShader(shader)
shader:Release()
testaddcomponent(model, "Scripts/Witness.lua")
local instance = model:Instance()
local copy = model:Copy()
local borrowed = {
    {"the engine's background context", background},
    {"the background context's window", background:GetWindow()},
    {"the context's font", context:GetFont()},
    {"a material's texture", material:GetTexture()},
    {"a surface's material", scene.surface:GetMaterial()},
    {"a material's shader", material:GetShader()},
    {"an entity's material", model:GetMaterial()},
    {"a model's surface", model:GetSurface(0)},
    {"a surface an instance shares", instance:GetSurface(0)},
    {"a copy's own surface", copy:GetSurface(0)},
    {"a model's new surface", model:AddSurface()},
    {"an entity's shape", model:GetShape()},
    {"an entity's component", model:GetComponent("witness")},
    {"the graphics driver", GraphicsDriver:GetCurrent()},
    {"the physics driver", PhysicsDriver:GetCurrent()},
    {"the sound driver", SoundDriver:GetCurrent()},
    {"the network driver", NetworkDriver:GetCurrent()},
    {"the navigation mesh drawer's material", navmaterial},
}
for _, case in ipairs(borrowed) do
    check(case[2] ~= nil, case[1])
    refused(case[2], case[1])
end
context:DrawImage(material:GetTexture(), 0, 0)
context:DrawText("abc", 1, 1)
equal(model:GetSurface(0):GetMaterial(), material, "the model's surfaces keep their material")
equal(instance:GetSurface(0), model:GetSurface(0), "the instance shares them")
equal(model:GetShape():GetRefCount(), 6, "the shape is held by three entities and their bodies")
equal(model.witness.entity, model, "the component stays")
world:Update()
world:Render()

-- Released after handing it to a holder, a loaded material lives on in the holder.
write("brick.mat", "diffuse = 1,0.5,0.25\n")
local brick = Material:Load("brick.mat")
local pivot = Pivot:Create()
pivot:SetMaterial(brick)
equal(brick:Release(), 1, "the loaded material's own reference")
equal(pivot:GetMaterial():GetColor().z, 0.25, "the entity's material is alive")

-- Entities carry no holds: whatever hands one out, a script releases it as before.
local function named(name, x)
    local entity = Pivot:Create()
    entity:SetKeyValue("name", name)
    entity:SetPosition(x or 0, 0, 0)
    entity:SetPickMode(Entity.SpherePick)
    return entity
end
local parent = named("parent", 50)
named("child", 50):SetParent(parent)
equal(parent:GetChild(0):Release(), 0, "a child")
equal(parent:CountChildren(), 0, "gone from its parent")
named("picked", 30)
local pick = PickInfo()
check(world:Pick(Vec3(30, 0, -5), Vec3(30, 0, 5), pick), "the pick hits")
equal(pick.entity:Release(), 0, "an entity found by a pick")
check(not world:Pick(Vec3(30, 0, -5), Vec3(30, 0, 5), pick), "and it is gone")
named("walked", 70)
dropped = {}
function drop(entity) dropped[#dropped + 1] = entity:Release() end
world:ForEachEntityInAABBDo(AABB(Vec3(69, -1, -1), Vec3(71, 1, 1)), "drop")
same(dropped, {0}, "an entity found by a walk")

-- A component's "Delete" sees its entity whole, whoever frees the entity, and the
-- script's userdata is emptied after it.
write("Scripts/Quit.lua", "function Script:UpdateWorld() self.entity:Release() end\n")
local frees = {
    {"its own Release", function(entity) equal(entity:Release(), 0, "the last reference") end},
    {"self.entity:Release() in a component", function(entity)
        testaddcomponent(entity, "Scripts/Quit.lua")
        world:Update()
    end},
    {"its parent's Release", function(entity)
        local holder = Pivot:Create()
        entity:SetParent(holder)
        holder:Release()
    end},
    {"its world's Release", function(entity, own) own:Release() end, true},
}
for index, case in ipairs(frees) do
    local own = case[3] and World:Create() or nil
    local entity = named("e" .. index, index)
    testaddcomponent(entity, "Scripts/Witness.lua")
    witnessed = {}
    case[2](entity, own)
    World:SetCurrent(world)
    same(witnessed, {"e" .. index .. "@" .. index}, case[1])
    raises(function() entity:GetPosition() end, "invalid 'self' in function 'GetPosition'", case[1] .. ": emptied after")
end

-- A Delete runs before any of its entity's destruction: releasing the entity once more
-- there, or taking a reference to it, neither ends the process nor keeps the entity. It
-- goes once, and every handle the script has on it is emptied.
write("Scripts/Again.lua", [[
function Script:Delete()
    deletes = deletes + 1
    if twice then self.entity:Release() end
    if keep then
        kept = self.entity
        kept:AddRef()
    end
end
]])
for _, case in ipairs({{"releasing from Delete", "twice"}, {"a reference taken in Delete", "keep"}}) do
    _G[case[2]] = true
    deletes, kept = 0, nil
    local entity = Pivot:Create()
    testaddcomponent(entity, "Scripts/Again.lua")
    equal(entity:Release(), 0, case[1])
    equal(deletes, 1, case[1] .. ": Delete once")
    raises(function() entity:GetPosition() end, "invalid 'self' in function 'GetPosition'", case[1] .. ": emptied")
    if kept then raises(function() kept:Release() end, "invalid 'self' in function 'Release'", case[1] .. ": taken") end
    _G[case[2]] = nil
end

navworld:Release()
copy:Release()
instance:Release()
model:Release()
scene.surface:Release()
surface:Release()
pivot:Release()
context:Release()
window:Release()
world:Release()
