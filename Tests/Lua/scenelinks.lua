dofile("testlib.lua")

-- What the scene keeps about itself through ordinary operations: the lists of lights and
-- of what they light, and the recursive boxes of every ancestor of a changed box.
local world, camera, window, context = viewedworld("scene", 8)

-- The pairs of a light and an entity it lights; each pair is listed once on both sides.
local function lightpairs(what)
    local count, fault = testlightlists(world)
    check(count, what .. ": " .. tostring(fault))
    return count
end

-- Two unit boxes 3 apart and a pivot at the origin; a third box far off is never lit.
local holder = Pivot:Create()
local box, other, far = Model:Box(), Model:Box(), Model:Box()
other:SetPosition(3, 0, 0)
far:SetPosition(100, 0, 0)
local spot, point, copy
-- Each operation, then the pairs expected after it and a frame, where they are certain.
local steps = {
    {"a spot light made on a model", function() spot = SpotLight:Create(box) end},
    {"the model given a parent", function() box:SetParent(holder) end},
    {"the model given another parent", function() box:SetParent(Pivot:Create()) end},
    {"the model given its first parent back", function() box:SetParent(holder) end},
    {"the light moved", function() spot:SetPosition(0, 0, 0.5) end, 2},
    {"the model moved off", function() box:SetPosition(50, 0, 0) end, 1},
    {"the model moved back", function() box:SetPosition(0, 0, 0) end, 2},
    {"the model detached, keeping its place", function() box:SetParent(nil) end, 2},
    {"attached, keeping its local place", function() box:SetParent(holder, false) end, 2},
    {"the model hidden", function() box:Hide() end, 1},
    {"the model shown", function() box:Show() end, 2},
    {"a point light made on a pivot", function() point = PointLight:Create(holder) end},
    {"the point light moved", function() point:SetPosition(0, 0, 0.5) end, 4},
    {"the point light given to a model", function() point:SetParent(other) end, 4},
    {"the point light's range", function() point:SetRange(1) end},
    {"the point light moved with its model", function() other:Move(0, 0.1, 0) end, 3},
    {"a copy with the lights", function() copy = holder:Copy(true) end},
    {"the copy moved", function() copy:SetPosition(0, 0, 0.25) end},
    {"an instance", function() holder:Instance(true):SetPosition(0, 0.5, 0) end},
    {"the copy released", function() copy:Release() end},
    {"a directional light on a model", function() DirectionalLight:Create(box) end},
    {"the spot light hidden", function() spot:Hide() end},
    {"the spot light shown", function() spot:Show() end},
    {"the spot light reparented", function() spot:SetParent(far, false) end},
    {"a lit model with a light released", function() other:Release() end},
    {"the holder released", function() holder:Release() end},
}
for _, step in ipairs(steps) do
    local what, operation, expected = unpack(step)
    operation()
    lightpairs(what)
    world:Render()
    local count = lightpairs(what .. ", then a frame")
    if expected then equal(count, expected, what .. ": pairs") end
end

-- A change to any entity's box reaches every ancestor's recursive box at once, though the
-- camera's frame rebuilt the camera's own box: a gun under a player's camera.
local player = Pivot:Create()
local eye = Camera:Create(player)
local gun = Model:Box(eye)
gun:SetPickMode(Entity.SpherePick)
local function reaches(entity, what)
    local mine, all = entity:GetAABB(), player:GetAABB(Entity.RecursiveAABB)
    check(all.max.z >= mine.max.z and all.min.z <= mine.min.z,
          what .. ": z from " .. mine.min.z .. " to " .. mine.max.z .. ", outside " .. all.min.z .. " to " .. all.max.z)
end
world:Render()
gun:SetPosition(0, 0, 30)
reaches(gun, "the gun moved")
local pick = PickInfo()
equal(world:Pick(Vec3(0, 0, 40), Vec3(0, 0, 20), pick), true, "a pick meets the gun")
equal(pick.entity, gun, "the gun picked")
found = {}
function note(entity) table.insert(found, entity) end
world:ForEachEntityInAABBDo(AABB(Vec3(-1, -1, 29), Vec3(1, 1, 31)), "note")
equal(found[1], player, "a box walk meets the player")
world:Render()
gun:SetPosition(0, 0, 60)
reaches(gun, "the gun moved again")

-- The range of a light under the camera, and particles released by an emitter there.
local lamp = PointLight:Create(eye)
world:Render()
lamp:SetRange(80)
reaches(lamp, "the light's range")
local jet = Emitter:Create(1, eye)
jet:SetEmissionVolume(0, 0, 0)
jet:ClearScaleControlPoints()
jet:AddScaleControlPoint(0, 100)
jet:SetPosition(0, 0, -150, true)
reaches(jet, "the emitter moved")
world:Render()
jet:Update()
reaches(jet, "a particle released")
