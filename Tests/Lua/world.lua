dofile("testlib.lua")

local function assignerror(found, wanted)
    return "invalid type in variable assignment.\n     value is '" .. found .. "'; '" .. wanted .. "' expected.\n"
end


equal(World:GetCurrent(), nil, "no world at start")
local world = World:Create()
equal(World:GetCurrent(), world, "the new world is current")
equal(world:GetClassName(), "World", "class name")
World:SetCurrent(nil)
equal(World:GetCurrent(), nil, "none")
World:SetCurrent(world)

world:SetAmbientLight(0.5)
world:SetAmbientLight(0.1, 0.2, 0.3)
world:SetAmbientLight(0.1, 0.2, 0.3, 0.4)
raises(function() world:SetAmbientLight(1, 2) end, argerror("SetAmbientLight", 3, "number", "[no object]"))
equal(world:Update(), nil, "Update gives nothing")
equal(world:Render(), nil, "Render gives nothing")

-- Picks fill the record in place and give only the boolean.
local ball = Pivot:Create()
ball:SetPickMode(Entity.SpherePick)
ball:SetPosition(0, 0, 5)
local pick = PickInfo()
local hit, extra = world:Pick(Vec3(0, 0, 0), Vec3(0, 0, 10), pick)
equal(hit, true, "hit")
equal(extra, nil, "one result")
equal(pick.entity, ball, "entity")
equal(world:Pick(0, 3, 0, 0, 3, 10, pick), false, "six numbers miss")
equal(world:Pick(0, 0.9, 0, 0, 0.9, 10, pick, 0.5, true), true, "thick ray")
near(xyz(pick.position), {0, 0.9, 5 - math.sqrt(1 - 0.81)}, "nearest entry")
raises(function() world:Pick(Vec3(), Vec3(), nil) end, argerror("Pick", 4, "nil", "value"))
raises(function() World.Pick(nil, Vec3(), Vec3(), pick) end, "invalid 'self' in function 'Pick'")

-- A record: defaults, aliases, copies, conversions, and what it forgets.
local fresh = PickInfo()
same(xyz(fresh.position), {0, 0, 0}, "position")
same(xyz(fresh.normal), {0, 0, 0}, "normal")
equal(fresh.entity, nil, "entity")
equal(fresh.surface, nil, "surface")
equal(fresh.face, nil, "face")
equal(fresh.triangle, -1, "triangle")
raises(function() PickInfo(1) end, argerror("new", 2, "number", "[no object]"))
local p = fresh.position
p.x = 5
equal(fresh.position.x, 5, "alias")
local v = Vec3(1, 2, 3)
fresh.position = v
v.x = 9
equal(fresh.position.x, 1, "assignment copies")
raises(function() fresh.position = nil end, assignerror("nil", "value"))
fresh.triangle = 2.7
equal(fresh.triangle, 2, "truncated")
fresh.triangle = "3"
equal(fresh.triangle, 3, "numeric string")
fresh.entity = ball
equal(fresh.entity, ball, "stored")
ball:Release()
equal(fresh.entity, nil, "a dead entity is forgotten")
equal(pick.entity, nil, "by every record")
fresh.entity = nil

-- A closest pick goes on along its own line past what it hit first. Each row's line runs
-- along two faces of an emitter's box (its particles fly off to one side of it) toward a
-- turned and scaled parent whose face lies beyond where the emitter's pick sphere begins:
-- the pick stops at the emitter, at its sphere or the near face of its box. A hit worked out
-- in the parent's own space comes back a rounding off the line.
local function turnedmodel() local m = Model:Box() m:SetPickMode(Entity.PolygonPick) return m end
local parents = {
    {"a model", turnedmodel},
    -- A ball of 20 m whose sphere the line enters 0.2 m short of the emitter, 5 m off its middle.
    {"a ball", function() local b = Pivot:Create() b:SetPickMode(Entity.SpherePick) b:SetPickRadius(20) return b end,
     place = Vec3(2.9137, 4.1219, math.sqrt(400 - 2.9137 ^ 2 - 4.1219 ^ 2))},
    -- The emitter on its own, its box far bigger than the model's: the model, in a smaller
    -- node of the world's, is met first.
    {"a model beside it", turnedmodel, true},
}
for _, kind in ipairs(parents) do
    local behind = 0
    for i = 1, 40 do
        local what = kind[1] .. ", row " .. i
        local x, y, z = 0.37 * i % 7 - 3.1, 0.53 * i % 5 - 2.3, 0.71 * i % 6 - 2.9
        local emitter = kind[3] and Emitter:Create(1)
        local parent = kind[2]()
        emitter = emitter or Emitter:Create(1, parent)
        parent:SetScale(1 + i % 7 * 0.29, 1 + i % 5 * 0.31, 0.29 + i % 3 * 0.1)
        parent:SetRotation(i * 37 % 360, i * 53 % 360, i * 71 % 360)
        local place = kind.place or Vec3(0, 0, 0)
        parent:SetPosition(x + place.x, y + place.y, z + place.z)
        emitter:SetPosition(x, y, z - 0.2, true)
        emitter:SetEmissionVolume(0, 0, 0)
        local speed = kind[3] and 60 or 6
        local v = Transform:Vector(speed, speed, -speed, nil, emitter)
        emitter:SetVelocity(v.x, v.y, v.z)
        emitter:SetVelocity(0, 0, 0, 1)
        emitter:Reset()
        emitter:SetPickMode(Entity.SpherePick)
        emitter:SetPickRadius(0.5)
        for _ = 1, 12 do emitter:Update() end
        local p, box = emitter:GetPosition(true), emitter:GetAABB(Entity.GlobalAABB)
        same({box.min.x, box.min.y, box.max.z}, {p.x, p.y, p.z}, what .. ": the line runs along the box's faces")
        local start, finish = Vec3(p.x, p.y, p.z - 40), Vec3(p.x, p.y, p.z + 40)
        local entry = p.z - math.min(0.5, p.z - box.min.z)
        emitter:SetPickMode(0)
        local record = PickInfo()
        if world:Pick(start, finish, record, 0, true) and record.entity == parent and record.position.z > entry + 1e-3 then
            behind = behind + 1
            emitter:SetPickMode(Entity.SpherePick)
            check(world:Pick(start, finish, record, 0, true) and record.entity == emitter and
                  record.position.z <= entry + 1e-3, string.format("%s: stopped at %s, z %.4g, past the emitter's %.4g",
                  what, record.entity == parent and "the parent" or tostring(record.entity), record.position.z, entry))
        end
        if kind[3] then emitter:Release() end
        parent:Release()
    end
    check(behind >= 10, kind[1] .. ": rows whose parent lies beyond the emitter's start, " .. behind)
end

-- Transform: entity or matrix spaces, never mixed.
local e = Pivot:Create()
e:SetPosition(0, 0, 5)
same(xyz(Transform:Point(Vec3(1, 2, 3), nil, nil)), {1, 2, 3}, "world to world")
same(xyz(Transform:Point(0, 0, 1, e, nil)), {0, 0, 6}, "local to world")
local back = Transform:Point(Transform:Point(Vec3(4, 5, 6), nil, e), e, nil)
near(xyz(back), {4, 5, 6}, "there and back")
raises(function() Transform:Point(Vec3(), e) end, argerror("Point", 4, "[no object]", "Entity"))
raises(function() Transform:Point(Vec3(), nil, Mat4()) end, argerror("Point", 4, "Mat4", "Entity"))
same(xyz(Transform:Point(Vec3(1, 0, 0), Mat4(), Mat4())), {1, 0, 0}, "matrices")
equal(getmetatable(Transform:Rotation(Quat(Vec3(0, 0, 0)), nil, nil)), Quat, "a Quat")
equal(getmetatable(Transform:Rotation(Vec3(0, 90, 0), nil, nil)), Vec3, "angles")
equal(getmetatable(Transform:Rotation(0, 90, 0, nil, nil)), Vec3, "numbers")
same(xyz(Transform:Normal(Vec3(0, 2, 0), nil, nil)), {0, 1, 0}, "unit normal")
same(xyz(Transform:Vector("1", 0, 0, nil, nil)), {1, 0, 0}, "numeric string")
local plane = Transform:Plane(Plane(0, 1, 0, -5), nil, nil)
equal(getmetatable(plane), Plane, "a Plane")
equal(plane:DistanceToPoint(Vec3(0, 7, 0)), 7, "through the converted origin")
equal(getmetatable(Transform:Plane(Plane(0, 1, 0, 0), Mat4(), Mat4())), Plane, "matrix plane")
raises(function() Transform:Plane(Vec3(), nil, nil) end, argerror("Plane", 2, "Vec3", "const Plane"))
e:Release()
world:Release()
equal(World:GetCurrent(), nil, "a released current world is current no more")

-- A game may end its level by releasing the world from a script that the world's own
-- walk or update called: the walk calls no further script and returns, and the world
-- goes then, with its entities. Each case makes a level of a camera and three boxes, two
-- of which fall onto the first, whose scripts report the calls.
write("Scripts/Ender.lua", [[
function Script:UpdateWorld() ending("UpdateWorld") if inner then inner() end end
function Script:UpdatePhysics() ending("UpdatePhysics") end
function Script:Collision() ending("Collision") end
function Script:Render() ending("Render") end
function Script:Draw() ending("Draw") end
function Script:PostRender() ending("PostRender") end
function Script:Delete() deleted = deleted + 1 end
]])
local window = Window:Create("release", 0, 0, 64, 32, Window.Hidden)
local context = Context:Create(window)
local level, camera, target, ended, late
function ending(name)
    if ended then
        late = late .. name .. " "
        return
    end
    if name ~= target then return end
    ended = true
    equal(level:Release(), 0, target .. ": the script's count")
    equal(World:GetCurrent(), nil, target .. ": no longer current")
    equal(deleted, 0, target .. ": the entities are whole while the walk runs")
end
function visit() ending("visit") end

local function box(y, mass)
    local model = Model:Box()
    model:SetPosition(0, y, 3)
    local shape = Shape:Box()
    model:SetShape(shape)
    shape:Release()
    model:SetMass(mass)
    testaddcomponent(model, "Scripts/Ender.lua")
end

local everything = AABB(Vec3(-100, -100, -100), Vec3(100, 100, 100))
local cases = {
    {"UpdateWorld", function() level:Update() end},
    {"UpdatePhysics", function() level:Update() end},
    {"Collision", function()
        for i = 1, 300 do
            Time:Step()
            level:Update()
            if ended then return end
        end
    end},
    {"Render", function() level:Render() end},
    {"Draw", function() level:Render() end},
    {"PostRender", function() level:Render() end},
    {"visit", function() level:ForEachEntityInAABBDo(everything, "visit") end},
    {"visit", function() level:ForEachVisibleEntityDo(camera, "visit") end},
    -- A walk inside an update: both end.
    {"visit", function()
        inner = function() level:ForEachEntityInAABBDo(everything, "visit") end
        level:Update()
        inner = nil
    end},
}
testclock()
for _, case in ipairs(cases) do
    target, ended, late, deleted = nil, false, "", 0
    level = World:Create()
    camera = Camera:Create()
    testaddcomponent(camera, "Scripts/Ender.lua")
    box(0, 0)
    box(1.5, 1)
    box(3, 1)
    level:Render()
    target = case[1]
    case[2]()
    check(ended, target .. ": called")
    equal(late, "", target .. ": calls after the release")
    equal(deleted, 4, target .. ": the world went when the walk returned")
    raises(function() level:Update() end, "invalid 'self' in function 'Update'")
end

-- A world held by another reference stays, and its walk goes on.
level = World:Create()
box(0, 0)
box(2, 0)
level:AddRef()
local calls = 0
deleted = 0
function ending()
    calls = calls + 1
    if calls == 1 then equal(level:Release(), 1, "the other reference") end
end
level:ForEachEntityInAABBDo(everything, "visit")
equal(calls, 2, "the walk went on")
equal(World:GetCurrent(), level, "still current")
level:Release()
equal(deleted, 2, "gone with the last reference")

-- A Lua error that leaves a walk (here the lookup of its function, through globals that
-- refuse an unknown name) reaches the script that started the walk, which lets go of
-- the world on the way.
level = World:Create()
box(0, 0)
setmetatable(_G, {__index = function(_, name) error("no global " .. name, 2) end})
raises(function() level:ForEachEntityInAABBDo(everything, "unknown") end, "no global unknown")
setmetatable(_G, nil)
equal(level:Release(), 0, "no walk holds the world")
context:Release()
window:Release()
