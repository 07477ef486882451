dofile("testlib.lua")

-- What the scene keeps about itself through ordinary operations: the recursive boxes of
-- every ancestor of a changed box.
local world, camera, window, context = viewedworld("scene", 8)

-- A change to any entity's box reaches every ancestor's recursive box at once, though the
-- camera's frame rebuilt the camera's own box: a gun under a player's camera.
local player = Pivot:Create()
local eye = Camera:Create(player)
local gun = Model:Box(eye)
gun:SetPickMode(Entity.SpherePick)
local function reaches(entity, what)
    local mine, all = entity:GetAABB(), player:GetAABB(Entity.RecursiveAABB)
    check(all.max.z >= mine.max.z and all.min.z <= mine.min.z, what .. ": " .. mine.max.z .. " beyond " .. all.max.z)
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
