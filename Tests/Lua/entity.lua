dofile("testlib.lua")

local function assignerror(found, wanted)
    return "invalid type in variable assignment.\n     value is '" .. found .. "'; '" .. wanted .. "' expected.\n"
end


local world = World:Create()
local pivot = Pivot:Create()
equal(getmetatable(pivot), Pivot, "a pivot comes as a Pivot")
equal(pivot:GetClassName(), "Pivot", "class name")
equal(pivot:GetClass(), Object.PivotClass, "class id")
equal(pivot.world, world, "world field")
equal(pivot.parent, nil, "no parent")

-- Constants; the infinite range and the hook ids are not registered.
equal(Entity.NearViewRange, 0, "NearViewRange")
equal(Entity.MaxViewRange, 3, "MaxViewRange")
equal(Entity.RecursiveAABB, 4, "RecursiveAABB")
equal(Entity.CharacterPhysics, 2, "CharacterPhysics")
equal(Entity.PolygonPick, 2, "PolygonPick")
equal(Entity.InfiniteViewRange, nil, "no InfiniteViewRange")

-- The SetPosition overloads: numbers, Vec3 and dVec3 all reach the engine.
pivot:SetPosition(1, 2, 3)
same(xyz(pivot:GetPosition()), {1, 2, 3}, "numbers")
pivot:SetPosition(Vec3(4, 5, 6), true)
same(xyz(pivot:GetPosition(true)), {4, 5, 6}, "Vec3")
pivot:SetPosition(dVec3(0.1, 0, 0))
equal(pivot:GetPosition().x, Vec3(0.1, 0, 0).x, "dVec3 reduced to single precision")
raises(function() pivot:SetPosition() end, argerror("SetPosition", 2, "[no object]", "const dVec3"))

-- Fields alias the members; reads of Get* are copies; bare writes change only the member.
local alias = pivot.position
local copy = pivot:GetPosition()
pivot:SetPosition(5, 0, 0)
equal(alias.x, 5, "the field is the member")
check(copy.x ~= 5, "a copy does not move")
pivot.position = Vec3(1, 2, 3)
same(xyz(pivot:GetPosition()), {1, 2, 3}, "bare write")
same(xyz(pivot:GetPosition(true)), {5, 0, 0}, "the global matrix did not learn of it")
equal(pivot.mat.t.x, 5, "mat alias")
raises(function() pivot.position = nil end, assignerror("nil", "value"))
raises(function() pivot.mat = Vec3() end, assignerror("Vec3", "Mat4"))

-- Rotation, turning, scale and matrices.
pivot:SetRotation(0, 90, 0)
near(xyz(pivot:GetRotation()), {0, 90, 0}, "rotation")
pivot:SetRotation(Quat(Vec3(0, 0, 0)))
pivot:Turn(Vec3(0, 45, 0))
pivot:Turn(0, 45, 0)
pivot:SetQuaternion(Quat(Vec3(30, 0, 0)))
check(getmetatable(pivot:GetQuaternion()) == Quat, "a Quat")
pivot:SetScale(2)
pivot:SetScale(Vec3(1, 2, 3))
pivot:SetScale(1, 1, 1)
same(xyz(pivot:GetScale()), {1, 1, 1}, "scale")
pivot:SetMatrix(Mat4())
same(xyz(pivot:GetMatrix().t), {0, 0, 0}, "global matrix")
equal(getmetatable(pivot:GetMatrix(false)), Mat4, "local matrix")
pivot:SetPosition(0, 0, 0)
pivot:Move(0, 0, 1)
pivot:Move(Vec3(0, 0, 1))
pivot:Translate(0, 0, 1)
near(xyz(pivot:GetPosition(true)), {0, 0, 3}, "moved")
pivot:AlignToVector(1, 0, 0)
check(math.abs(pivot:GetRotation(true).y - 90) < 1e-3, "aligned")
pivot:AlignToVector(Vec3(0, 0, 1), 2, 1, 0)
pivot:LockMatrix()
pivot:SetPosition(7, 0, 0)
equal(pivot:GetPosition(true).x, 0, "locked")
pivot:UnlockMatrix()
equal(pivot:GetPosition(true).x, 7, "unlocked")

-- Point and GetDistanceToEntity need a real entity.
local other = Pivot:Create()
other:SetPosition(7, 3, 4)
equal(pivot:GetDistanceToEntity(other), 5, "distance")
pivot:Point(other)
raises(function() pivot:Point(nil) end, argerror("Point", 2, "nil", "value"))
raises(function() pivot:GetDistanceToEntity(nil) end, argerror("GetDistanceToEntity", 2, "nil", "value"))

-- Hierarchy: writing parent goes through SetParent.
local child = Pivot:Create(pivot)
equal(child:GetParent(), pivot, "parent")
equal(pivot:CountChildren(), 1, "one child")
equal(pivot:GetChild(0), child, "child")
child.parent = other
equal(child:GetParent(), other, "parent written")
equal(pivot:CountChildren(), 0, "left the old parent")
equal(other:CountChildren(), 1, "joined the new one")
child.parent = nil
equal(other:CountChildren(), 0, "detached")
child:SetParent(pivot)
child:SetKeyValue("name", "kid")
local found, name = pivot:FindChild("kid")
equal(found, child, "found")
equal(name, "kid", "name again")
local missing, again = pivot:FindChild("none")
equal(missing, nil, "none found")
equal(again, "none", "name again")
raises(function() child.parent = Vec3() end, assignerror("Vec3", "Entity"))

-- Children by index, newest first, up and down the list, also while a loop lets children go
-- or adopts new ones: each answer is the child a count from the front gives.
local brood = Pivot:Create()
local order = {}
local function adopt() table.insert(order, 1, Pivot:Create(brood)) end
for _ = 1, 12 do adopt() end
local function agrees(what)
    equal(brood:CountChildren(), #order, what .. ": count")
    for i = 0, #order - 1 do equal(brood:GetChild(i), order[i + 1], what .. ": up at " .. i) end
    for i = #order - 1, 0, -1 do equal(brood:GetChild(i), order[i + 1], what .. ": down at " .. i) end
end
agrees("twelve")
local at = 0
while at < brood:CountChildren() do
    local kid = brood:GetChild(at)
    equal(kid, order[at + 1], "walking up at " .. at)
    if at % 3 == 1 then
        kid:SetParent(nil)
        table.remove(order, at + 1)
    else
        at = at + 1
    end
end
agrees("every third let go")
for i = brood:CountChildren() - 1, 0, -1 do
    equal(brood:GetChild(i), order[i + 1], "walking down at " .. i)
    if i % 2 == 0 then
        brood:GetChild(i):Release()
        table.remove(order, i + 1)
        adopt()
    end
end
agrees("released and adopted")

-- The world field accepts only the entity's own world.
pivot.world = world
raises(function() pivot.world = nil end, assignerror("nil", "World"))
local elsewhere = World:Create()
raises(function() pivot.world = elsewhere end, assignerror("World", "World"))
World:SetCurrent(world)

-- A parent's destruction releases each child still under it once, whatever a child's
-- "Delete" does to its siblings; one reparented there lives on without a parent.
os.execute("mkdir -p Scripts")
write("Scripts/Sever.lua", "function Script:Delete() local s = victim victim = nil if s then cut(s) end end\n")
local cuts = {
    {"release", function(entity) entity:Release() end, false},
    {"reparent", function(entity) entity:SetParent(nil) end, true},
}
for _, case in ipairs(cuts) do
    local parent = Pivot:Create()
    victim = Pivot:Create(parent)
    local survivor = victim
    testaddcomponent(Pivot:Create(parent), "Scripts/Sever.lua")
    cut = case[2]
    parent:Release()
    equal(pcall(survivor.GetParent, survivor), case[3], case[1] .. ": the sibling lives on")
    if case[3] then survivor:Release() end
end
-- An entity under a joint whose end lies below it ends once, and the joint with its end.
local holder = Pivot:Create()
local joint = Joint:Ball(0, 0, 0, Pivot:Create(holder), other)
holder:SetParent(joint)
holder:Release()
raises(function() joint:GetParent() end, "invalid 'self' in function 'GetParent'")

-- Fatal errors of the engine pass through.
local status, output = testchild([[
    local p = Pivot:Create()
    p:GetChild(0)
]])
equal(status, 1, "GetChild status")
check(output:find("Error: Child index out of range.", 1, true), output)
status, output = testchild([[
    local p = Pivot:Create()
    p:SetParent(p)
]])
equal(status, 1, "SetParent status")
check(output:find("Error: Cannot parent an entity to itself.", 1, true), output)

-- Bounds, visibility, picking.
pivot:SetPickRadius(2)
equal(pivot:GetPickRadius(), 2, "pick radius")
pivot:SetPickMode(Entity.SpherePick)
equal(pivot:GetPickMode(), 1, "pick mode")
same(xyz(pivot:GetAABB(Entity.LocalAABB).max), {2, 2, 2}, "local box")
equal(getmetatable(pivot:GetAABB()), AABB, "global box by default")
pivot:UpdateAABB(Entity.LocalAABB + Entity.GlobalAABB)
check(pivot:GetAABB(Entity.RecursiveAABB).max.x >= 9, "recursive box")
equal(pivot:GetViewRange(), 3, "view range")
pivot:SetViewRange(4)
equal(pivot:GetViewRange(), 4, "infinite as a number")
pivot:SetViewRange(3)
pivot:Hide()
equal(pivot:Hidden(), true, "hidden")
equal(child:Hidden(), true, "child of a hidden parent")
pivot:Show()
equal(pivot:Hidden(), false, "shown")
equal(pivot:GetCulled(), true, "never drawn in its world")
equal(pivot:GetOcclusionCullingMode(), false, "no occlusion culling by default")
pivot:SetOcclusionCullingMode(true)
equal(pivot:GetOcclusionCullingMode(), true, "occlusion culling on")
pivot:SetOcclusionCullingMode(false)
local pick = PickInfo()
equal(pivot:Pick(Vec3(0, 0, -10), Vec3(0, 0, 10), pick), false, "thin ray off to the side")
equal(pivot:Pick(Vec3(7, 0, -10), Vec3(7, 0, 10), pick, 0, true), true, "hit")
equal(pick.entity, pivot, "the hit entity, as the same value")
near({pick.position.z}, {-2}, "entry point")
raises(function() pivot:Pick(Vec3(), Vec3(), nil) end, argerror("Pick", 4, "nil", "value"))

-- Key-values give their strings back.
local value, key = pivot:GetKeyValue("missing")
equal(value, "", "no value")
equal(key, "missing", "key again")
local v2, k2, d2 = pivot:GetKeyValue("missing", "fallback")
equal(v2, "fallback", "fallback")
equal(k2, "missing", "key again")
equal(d2, "fallback", "fallback again")
local k3, v3 = pivot:SetKeyValue("b", "2")
equal(k3, "b", "set key again")
equal(v3, "2", "set value again")
pivot:SetKeyValue("a", "1")
equal(pivot:CountKeys(), 2, "two keys")
equal(pivot:GetKeyName(0), "b", "last key first")
equal(pivot:GetKeyName(5), "", "past the keys")
pivot:ClearKeys()
equal(pivot:CountKeys(), 0, "cleared")
check(pivot:Debug():find("^{0xhexaddress=") ~= nil, "debug text")
raises(function() Entity.Hide(nil) end, "invalid 'self' in function 'Hide'")

pivot:Release()
other:Release()
world:Release()
elsewhere:Release()

-- The hand-written field setters give the generated setters' self error.
local setparent = rawget(Entity, ".set").parent
raises(function() setparent(Vec3(), nil) end, "invalid 'self' in accessing variable 'parent'")
raises(function() rawget(Entity, ".set").world(nil, nil) end, "invalid 'self' in accessing variable 'world'")
