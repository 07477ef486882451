-- The script fuzzer, loaded with dofile beside testlib.lua and scenes.lua: one seed's
-- script makes a window and worlds and, frame after frame, draws calls from the class
-- tables with plausible arguments, from the main chunk and from inside the calls the
-- engine makes to scripts (component functions, walks, map hooks, flowgraph outputs),
-- from coroutines, newproxy finalizers and metatables on _G and on component
-- instances. After every frame it checks what scripts can observe of the scene.
--
-- fuzzwrite() writes the content the seeds share into the working folder;
-- fuzzseed(seed) runs one seed and prints its journal ("@ " lines, one per action,
-- written before the action is made), its failures ("fuzz failure: " lines) and a last
-- line "fuzz: seed N, ... leaks L". An action that a fatal error may legitimately end
-- says so in its journal line: " (may end: message)".
--
-- fuzz.checks names the checks: children, boxes, nan, walks, picks and lightlists after
-- each frame, stepped once a seed; fuzz.trace copies the journal to standard error as it
-- is written.

fuzz = {checks = {}, trace = false}

local checknames = {"children", "boxes", "nan", "walks", "picks", "lightlists", "stepped"}
fuzz.checknames = checknames

-- A seeded generator of its own (Park and Miller's), so that the engine's own draws
-- from the C library's generator do not shift a seed's sequence.
-- The checks draw from a second one, so that the actions are the same whichever
-- checks run.
local function generator()
    local r = {}
    function r.seed(seed) r.state = seed % 2147483646 + 1 end
    function r.float()
        r.state = r.state * 16807 % 2147483647
        return (r.state - 1) / 2147483646
    end
    function r.int(low, high) return low + math.floor(r.float() * (high - low + 1)) end
    function r.chance(p) return r.float() < p end
    function r.range(low, high) return math.floor((low + r.float() * (high - low)) * 100 + 0.5) / 100 end
    function r.pick(list) return list[r.int(1, #list)] end
    return r
end
local rng, checkrng = generator(), generator()

-- One seed's state: the objects it made or met, the journal, the failures.
local state

local function alive(object)
    return object ~= nil and type(object) == "userdata" and (pcall(object.GetClassName, object))
end

-- The class tables and the libraries by name.
local tablenames = {[_G] = "_G", [coroutine] = "Lua"}
for key, value in pairs(_G) do
    if type(value) == "table" and rawget(value, "tolua_ubox") ~= nil then tablenames[value] = key end
end

local valuetypes = {Vec2 = true, Vec4 = true, Quat = true, Mat4 = true, Mat3 = true, Plane = true, PickInfo = true}

local function boxtext(box)
    return string.format("(%.3g %.3g %.3g)-(%.3g %.3g %.3g)", box.min.x, box.min.y, box.min.z, box.max.x, box.max.y,
        box.max.z)
end

-- Names of objects in the journal: the kind and a number, given on first sight.
local function name(value)
    local kind = type(value)
    if kind == "userdata" then
        local known = state.names[value]
        if known then return known end
        local ok, class = pcall(value.GetClassName, value)
        if not ok then return "released object" end
        if class == "Vec3" then return string.format("Vec3(%.4g, %.4g, %.4g)", value.x, value.y, value.z) end
        if class == "AABB" then return "AABB" .. boxtext(value) end
        if valuetypes[class] then return class .. "()" end
        state.count = state.count + 1
        known = class .. "#" .. state.count
        state.names[value] = known
        return known
    elseif kind == "table" then
        if value == state.self then return "self" end
        if value.pair then return "(" .. name(value[1]) .. " under " .. name(value[2]) .. ")" end
        return tablenames[value] or "table"
    elseif kind == "string" then
        return string.format("%q", #value > 40 and value:sub(1, 40) .. "..." or value)
    elseif kind == "number" then
        return string.format("%.4g", value)
    end
    return tostring(value)
end

local function describe(args, count)
    local parts = {}
    for i = 1, count do parts[i] = name(args[i]) end
    return table.concat(parts, ", ")
end

local function journal(text)
    local line = "@ f" .. state.frame .. " " .. state.context .. ": " .. text .. "\n"
    io.stdout:write(line)
    io.stdout:flush()
    if fuzz.trace then io.stderr:write(line) end
end

local function fail(check, text)
    local seen = state.failed[check]
    state.failed[check] = (seen or 0) + 1
    if seen then return end
    local line = "fuzz failure: " .. check .. " at frame " .. state.frame .. " (" .. state.context .. "): " .. text
    print(line)
end

-- Lua errors that the fuzzer's own actions may meet: a handle whose object ended, a
-- reference the engine holds, a yield from a function the engine called, an error while
-- the error handler is hidden, and the fuzzer's own raises and guards.
local expected = {
    "^invalid 'self' in function '",
    "^reference held by the engine in function 'Release'",
    "^attempt to yield across metamethod/C%-call boundary",
    "^attempt to yield from outside a coroutine",
    "^error in error handling$",
    "^fuzz raised",
    "^fuzz guard: ",
}

-- An argument error is expected too when the action was handed a handle whose object
-- ended before the call (a script the engine called on the way released it).
local function classify(message, where, args, count)
    local text = strip(message)
    if text:find("^error in function '[^']*'%.\n%s*argument #%d+ is '") then
        for i = 1, count or 0 do
            local values = type(args[i]) == "table" and args[i].pair and args[i] or {args[i]}
            for _, value in ipairs(values) do
                if type(value) == "userdata" and not alive(value) then
                    state.errors = state.errors + 1
                    return
                end
            end
        end
    end
    for _, pattern in ipairs(expected) do
        if text:find(pattern) then
            state.errors = state.errors + 1
            return
        end
    end
    fail("error", where .. ": " .. tostring(message))
end

-- Lua errors the engine printed for the functions it called.
local function drainlog(where)
    for _, line in ipairs(testlog()) do
        local message = line:match("^Lua Error: (.*)")
        if message then classify(message, where .. " (reported)") end
    end
end

-- Pools: every object the seed made or met, and the references it owns.
local function adopt(object, owned)
    if not alive(object) then return object end
    local class = object:GetClassName()
    local entity = object.GetParent ~= nil
    local list = entity and state.entities or state.objects
    if not state.known[object] then
        state.known[object] = class
        list[#list + 1] = object
    end
    if owned then state.owned[#state.owned + 1] = object end
    return object
end

-- A live pool member, optionally of given classes, found from a random start. A
-- handle's class is its metatable's: an object pushed first as a base class keeps that
-- handle.
local function member(list, classes, unless)
    local count = #list
    if count == 0 then return nil end
    local start = rng.int(1, count)
    for i = 0, count - 1 do
        local object = list[(start + i - 1) % count + 1]
        if (not classes or classes[tablenames[getmetatable(object)]]) and alive(object) and
            not (unless and unless(object)) then
            return object
        end
    end
    return nil
end

local function set(...)
    local s = {}
    for _, v in ipairs({...}) do s[v] = true end
    return s
end

-- Argument generators: each returns one plausible value.
local g = {}
function g.coord() return rng.range(-6, 6) end
function g.height() return rng.range(0, 4) end
function g.small() return rng.range(0, 2) end
function g.unit() return rng.range(0, 1) end
function g.angle() return rng.range(-180, 180) end
function g.scale() return rng.range(0.25, 2.5) end
function g.flag() return rng.chance(0.5) end
function g.count() return rng.int(0, 8) end
function g.const(value) return function() return value end end
function g.oneof(...)
    local values = {...}
    return function() return values[rng.int(1, #values)] end
end
function g.vec3() return Vec3(g.coord(), g.coord(), g.coord()) end
function g.entity() return member(state.entities) end
function g.entityornil() if rng.chance(0.2) then return nil end return member(state.entities) end
function g.of(...)
    local classes = set(...)
    return function() return member(state.entities, classes) end
end
function g.object(...)
    local classes = set(...)
    return function() return member(state.objects, classes) end
end
function g.world() return member(state.objects, set("World")) end
-- An entity of the current world, to be a parent.
function g.here()
    local world = World:GetCurrent()
    return member(state.entities, nil, function(candidate) return candidate.world ~= world end)
end
function g.name() return rng.pick({"a", "b", "name", "tag"}) end
function g.text() return rng.pick({"", "text", "a longer text of a few words", "\n"}) end
g.shape = g.object("Shape")
g.material = g.object("Material")
g.texture = g.object("Texture")
g.sound = g.object("Sound")
g.surface = g.object("Surface")
g.camera = g.of("Camera")
function g.shapeornil() if rng.chance(0.3) then return nil end return g.shape() end
function g.box()
    local x, y, z = g.coord(), g.coord(), g.coord()
    local size = rng.range(0.5, 12)
    return AABB(x - size, y - size, z - size, x + size, y + size, z + size)
end

-- Whether the entity stands in the subtree of the root, as far as scripts can see.
local function within(entity, root)
    while entity do
        if entity == root then return true end
        entity = entity:GetParent()
    end
    return false
end

-- Puts what a load made under the parent drawn for it. The scripts the load runs (a
-- Start, a look-up of the error handler) may have put that parent inside the new entity
-- meanwhile: it then stays where it is, as the engine refuses a loop.
local function placeunder(made, parent)
    if made and parent and not within(parent, made) then made:SetParent(parent, rng.chance(0.5)) end
    return made
end

-- Entity kinds, each made with or without a parent.
local makers = {
    {"Pivot", function(parent) return Pivot:Create(parent) end},
    {"Box", function(parent) return Model:Box(rng.range(0.2, 2), rng.range(0.2, 2), rng.range(0.2, 2), parent) end},
    {"Cube", function(parent) return Model:Box(parent) end},
    {"Sphere", function(parent) return Model:Sphere(rng.int(3, 12), parent) end},
    {"Cone", function(parent) return Model:Cone(rng.int(3, 12), parent) end},
    {"Cylinder", function(parent) return Model:Cylinder(rng.int(3, 12), parent) end},
    {"Model", function(parent) return Model:Create(parent) end},
    {"Camera", function(parent) return Camera:Create(parent) end},
    {"DirectionalLight", function(parent) return DirectionalLight:Create(parent) end},
    {"PointLight", function(parent) return PointLight:Create(parent) end},
    {"SpotLight", function(parent) return SpotLight:Create(parent) end},
    {"Listener", function(parent) return Listener:Create(parent) end},
    {"Sprite", function(parent) return Sprite:Create(parent) end},
    {"Emitter", function(parent) return Emitter:Create(rng.int(1, 30), parent) end},
    {"Attractor", function(parent) return Attractor:Create(rng.range(1, 10), rng.range(-2, 2), parent) end},
    {"model file", function(parent)
        return placeunder(Model:Load(rng.pick({"Models/crate.mdl", "Models/pillar.mdl", "rig.mdl"})), parent)
    end},
    {"prefab", function(parent)
        return placeunder(Prefab:Load(rng.pick({"Prefabs/crate.pfb", "Prefabs/fuzz.pfb"})), parent)
    end},
}

for _, kind in ipairs(makers) do tablenames[kind] = kind[1] end
function g.maker() return rng.pick(makers) end

-- The component classes: one with every function the engine calls, one with few.
local scripts = {"Scripts/FuzzFull.lua", "Scripts/FuzzLight.lua"}

-- Operation groups, one per class table. A group's `receiver` gives the object a row
-- is called on (a class table for its statics); each row is the entry's name, then the
-- generators of its arguments. A row may instead `run` its own code with the receiver
-- and the generated arguments. `makes` adopts the first result as an owned object;
-- `meets` adopts it as one the seed met but does not own. `fatal` names the fatal
-- error that may legitimately end it. `w` weighs a row (1 by default), a group's `w`
-- the group.
local ops = {}
fuzz.ops = ops

local function entities(...) return g.of(...) end
local anyentity = g.entity

ops.Entity = {w = 24, receiver = anyentity,
    {"SetPosition", g.coord, g.height, g.coord, g.flag, w = 3},
    {"SetPosition", g.vec3, g.flag},
    {"Move", g.small, g.small, g.small, g.flag},
    {"Translate", g.small, g.small, g.small, g.flag},
    {"SetRotation", g.angle, g.angle, g.angle, g.flag, w = 2},
    {"Turn", g.angle, g.angle, g.angle, g.flag},
    {"SetQuaternion", function() return Quat(Vec3(g.angle(), g.angle(), g.angle())) end, g.flag},
    {"SetScale", g.scale},
    {"SetScale", g.scale, g.scale, g.scale},
    {"SetMatrix", function() return Mat4() end, g.flag},
    {"AlignToVector", g.coord, g.coord, g.coord, g.oneof(0, 1, 2), g.unit},
    {"Point", anyentity, g.oneof(0, 1, 2), g.unit},
    {"GetDistanceToEntity", anyentity},
    {"SetParent", run = function(e, global)
        -- Another entity of its world, outside the entity's own subtree, or none.
        local parent = rng.chance(0.2) and nil or member(state.entities, nil, function(candidate)
            return candidate.world ~= e.world or within(candidate, e)
        end)
        -- An entity released while an engine call still keeps it is nil to scripts, yet
        -- its children stay under it until it ends: the walk above cannot see through it.
        local hidden = parent and state.depth > 0 and state.released
        journal("parent: " .. name(parent) .. (hidden and " (may end: Cannot parent an entity to its own descendant.)" or ""))
        e:SetParent(parent, global)
    end, g.flag, w = 4},
    {"GetParent"},
    {"CountChildren"},
    {"GetChild", run = function(e)
        local count = e:CountChildren()
        if count > 0 then adopt(e:GetChild(rng.int(0, count - 1))) end
    end},
    {"FindChild", g.name},
    {"Copy", g.flag, makes = true, w = 2},
    {"Instance", g.flag, makes = true, w = 2},
    {"GetAABB", g.oneof(1, 2, 4)},
    {"UpdateAABB", g.oneof(1, 2, 4, 7)},
    {"SetViewRange", g.oneof(0, 1, 2, 3)},
    {"Hide", w = 2},
    {"Show", w = 2},
    {"Hidden"},
    {"GetCulled"},
    {"SetOcclusionCullingMode", g.flag},
    {"SetPickMode", g.oneof(0, 1, 2), w = 2},
    {"SetPickRadius", g.small},
    -- A camera's own Pick takes a point of its picture instead (Camera).
    {"Pick", run = function(e, ...) if getmetatable(e) ~= Camera then return e:Pick(...) end end,
        g.vec3, g.vec3, PickInfo, g.small, g.flag, g.flag},
    {"SetColor", g.unit, g.unit, g.unit, g.unit, g.oneof(0, 1), g.flag},
    {"SetIntensity", g.small, g.oneof(0, 1), g.flag},
    {"SetMaterial", function() if rng.chance(0.3) then return nil end return g.material() end, g.flag},
    {"GetMaterial", meets = true},
    {"SetKeyValue", g.name, g.text},
    {"GetKeyValue", g.name},
    {"CountKeys"},
    {"ClearKeys"},
    {"Debug"},
    {"SetMass", g.oneof(0, 1, 2.5), w = 2},
    {"SetFriction", g.unit, g.unit},
    {"SetGravityMode", g.flag},
    {"SetSweptCollisionMode", g.flag},
    {"SetCollisionType", g.oneof(0, 1, 2, 3, 4, 5)},
    {"SetPhysicsMode", g.oneof(1, 2), w = 2},
    {"AddForce", g.coord, g.coord, g.coord, g.flag},
    {"AddTorque", g.coord, g.coord, g.coord, g.flag},
    {"AddPointForce", g.coord, g.coord, g.coord, g.coord, g.coord, g.coord, g.flag},
    -- An emitter's own GetVelocity takes a slot instead (Emitter).
    {"GetVelocity", run = function(e, global) if getmetatable(e) ~= Emitter then return e:GetVelocity(global) end end,
        g.flag},
    {"GetOmega", g.flag},
    {"PhysicsSetPosition", g.coord, g.height, g.coord, g.unit},
    {"PhysicsSetRotation", g.angle, g.angle, g.angle, g.unit},
    {"SetShape", g.shapeornil, w = 2},
    {"GetShape", meets = true},
    {"SetCharacterControllerAngle", g.angle},
    {"SetInput", g.angle, g.small, g.small, g.small, g.flag},
    {"GoToPoint", g.coord, g.const(0), g.coord},
    {"Follow", anyentity, g.small, g.unit},
    {"Stop"},
    {"GetAirborne"},
    {"SetNavigationMode", g.flag, g.flag},
    {"LoadAnimation", g.const("rig.mdl")},
    {"CopyAnimations", anyentity},
    {"SetAnimationFrame", g.small, g.unit, g.const(0), g.flag},
    {"CountAnimations"},
    {"GetAnimationLength", run = function(e)
        if e:CountAnimations() > 0 then e:GetAnimationLength(0) end
    end},
    {"EmitSound", run = function(e, sound)
        if sound then e:EmitSound(sound, rng.range(1, 50), g.unit(), rng.range(0.5, 2), g.flag()) end
    end, g.sound},
    {"GetComponent", g.oneof("FuzzFull", "FuzzLight", "Crate"), meets = true},
    {"CallFunction", g.const("Poke"), anyentity, w = 2},
    {"SetString", g.const("label"), g.text},
    {"SetFloat", g.const("speed"), g.coord},
    {"SetObject", g.const("target"), anyentity},
    {"component", run = function(e) testaddcomponent(e, rng.pick(scripts)) end, w = 3},
    {"Release", w = 3},
    -- Documented fatal errors, rarely: they end the seed there.
    {"SetPhysicsMode", g.const(3), fatal = "Invalid physics mode.", w = 0.0005},
    {"GetChild", run = function(e) e:GetChild(e:CountChildren()) end, fatal = "Child index out of range.", w = 0.0005},
    {"SetParent", run = function(e) e:SetParent(e) end, fatal = "Cannot parent an entity to itself.", w = 0.0005},
}

-- The parent is drawn from the world current as the action is drawn, but a finalizer
-- run before the entity is made may make another world current, where the entity is
-- then made: a tree of two worlds that the seed did not mean, which it takes apart.
local function create(kind, parent)
    local made = kind[2](parent)
    if parent and alive(made) and alive(parent) and made:GetParent() == parent and made.world ~= parent.world then
        made:SetParent(nil, true)
    end
    return adopt(made, true)
end

ops.Create = {w = 8, receiver = g.const(Entity),
    covers = {"Pivot", "Model", "Camera", "DirectionalLight", "PointLight", "SpotLight", "Listener", "Sprite", "Emitter",
        "Attractor", "Prefab"},
    {"Create", run = function(_, kind) create(kind, nil) end, g.maker, w = 2},
    {"Create under", run = function(_, kind, parent) create(kind, parent) end, g.maker, g.here, w = 2},
}

ops.Camera = {receiver = g.camera,
    {"SetZoom", g.scale}, {"SetRange", g.unit, g.const(100)}, {"SetFOV", function() return rng.range(10, 120) end},
    {"SetProjectionMode", g.oneof(1, 2)}, {"SetClearColor", g.unit, g.unit, g.unit},
    {"SetDebugPhysicsMode", g.flag}, {"SetDebugEntityBoxesMode", g.flag}, {"SetDebugNavigationMode", g.flag},
    {"Pick", g.count, g.count, PickInfo, g.small, g.flag},
    {"Project", g.vec3}, {"UnProject", g.vec3},
}
ops.Light = {receiver = entities("PointLight", "SpotLight", "DirectionalLight"),
    {"SetRange", g.small}, {"GetRange"},
}
ops.SpotLight = {receiver = entities("SpotLight"), {"SetConeAngles", g.angle, g.angle}}
ops.Sprite = {receiver = entities("Sprite"), {"SetSize", g.scale, g.scale}, {"SetAngle", g.angle}}
ops.Attractor = {receiver = entities("Attractor"),
    {"SetRange", g.small}, {"SetForce", g.coord}, {"SetAlphaMode", g.flag}}
ops.Emitter = {receiver = entities("Emitter"),
    {"SetEmissionShape", g.oneof(0, 1, 2)}, {"SetEmissionVolume", g.small, g.small, g.small},
    {"SetVelocity", g.coord, g.coord, g.coord, g.oneof(0, 1)}, {"SetAcceleration", g.coord, g.coord, g.coord},
    {"SetRotationSpeed", g.small}, {"SetRotationByVelocityMode", g.flag}, {"SetReleaseQuantity", g.count},
    {"SetInterval", g.oneof(0, 16, 100, 300)}, {"SetLoopMode", g.flag}, {"SetParticleCount", g.oneof(1, 5, 40)},
    {"SetDuration", g.oneof(10, 500, 3000)}, {"Pause"}, {"Play"}, {"Reset"}, {"Update"}, {"SetMaxScale", g.scale},
    {"AddAlphaControlPoint", g.unit, g.unit}, {"AddScaleControlPoint", g.unit, g.scale},
    {"ClearAlphaControlPoints"}, {"ClearScaleControlPoints"}, {"SetFacingDirection", g.coord, g.coord, g.coord},
    {"SetAnimationRows", g.count}, {"SetAnimationColumns", g.count}, {"SetAnimationCycles", g.count},
    {"SetParticleColor", g.unit, g.unit, g.unit, g.unit, g.oneof(0, 1)}, {"SetViewMode", g.oneof(0, 1, 2)},
}
ops.Model = {receiver = entities("Model"),
    {"CountSurfaces"},
    {"GetSurface", run = function(m)
        local count = m:CountSurfaces()
        if count > 0 then adopt(m:GetSurface(rng.int(0, count - 1))) end
    end},
    {"AddSurface", meets = true},
    {"FindSurface", g.material},
}
-- Two different entities of the current world, the child and the parent of a joint:
-- a joint to an entity without a body (outside every world) ends the process at the
-- next update, as it should.
local function pair()
    local world = World:GetCurrent()
    local function elsewhere(candidate) return candidate.world ~= world end
    local child = member(state.entities, nil, elsewhere)
    local parent = child and member(state.entities, nil, function(candidate)
        return candidate == child or elsewhere(candidate)
    end)
    if world and child and parent then
        return {child, parent, pair = true}
    end
end

ops.Joint = {w = 3, receiver = g.const(Joint),
    {"Ball", run = function(_, p, x, y, z) return p and Joint:Ball(x, y, z, p[1], p[2]) end, pair, g.coord, g.height, g.coord,
        makes = true},
    {"Ball", run = function(_, p, x, y, z, cone, twist) return p and Joint:Ball(x, y, z, p[1], p[2], cone, twist) end,
        pair, g.coord, g.height, g.coord, g.angle, g.angle, makes = true},
    {"Hinge", run = function(_, p, x, y, z, px, py, pz) return p and Joint:Hinge(x, y, z, px, py, pz, p[1], p[2]) end,
        pair, g.coord, g.height, g.coord, g.unit, g.unit, g.unit, makes = true},
    {"Slider", run = function(_, p, x, y, z, px, py, pz, low, high)
        return p and Joint:Slider(x, y, z, px, py, pz, p[1], p[2], low, high)
    end, pair, g.coord, g.height, g.coord, g.unit, g.unit, g.unit, g.coord, g.coord, makes = true},
    {"Fixed", run = function(_, p, x, y, z) return p and Joint:Fixed(x, y, z, p[1], p[2]) end, pair, g.coord, g.height,
        g.coord, makes = true},
    {"SetLimits", run = function(_, joint, a, b) if joint then joint:SetLimits(a, b) end end,
        entities("Joint"), g.angle, g.angle},
}

-- A named walk hands each call the error handler's slot, which must hold a function:
-- while the handler is hidden and no guard on _G gives it, the walk's first call ends
-- the process.
local function nohandler()
    local guard = getmetatable(_G)
    if type(rawget(_G, "LuaErrorHandler")) ~= "function" and not (guard and guard.__index) then
        return "Assert failed."
    end
end

ops.World = {w = 6, receiver = g.world,
    {"Create", run = function() adopt(World:Create(), true) end, w = 0.3},
    {"SetCurrent", run = function(world) World:SetCurrent(world) end},
    {"SetCurrent", run = function() World:SetCurrent(nil) end, w = 0.2},
    {"GetCurrent", run = function() adopt(World:GetCurrent()) end},
    {"Update"}, {"Render"},
    {"Pick", g.vec3, g.vec3, PickInfo, g.small, g.flag, g.oneof(0, 1, 3)},
    {"SetAmbientLight", g.unit, g.unit, g.unit},
    {"ForEachEntityInAABBDo", g.box, g.oneof("fuzzwalk", "fuzzmissing", "fuzzlazywalk"), g.entityornil, w = 2,
        fatal = nohandler},
    {"ForEachVisibleEntityDo", g.camera, g.oneof("fuzzsee", "fuzzmissing", "fuzzlazysee"), g.entityornil, w = 2,
        fatal = nohandler},
    {"Release", w = 0.2},
}
-- A map loaded where no world is current goes with the load.
ops.Map = {w = 3, receiver = g.const(Map),
    {"Load", g.oneof("Maps/fuzz.map", "Maps/small.map"), g.oneof("fuzzhook", "fuzzmissing", "fuzzlazyhook"),
        g.entityornil, w = 3},
    -- The sample's room, lit.
    {"Load", g.const("Maps/start.map"), w = 0.3},
    {"Load", g.oneof("Maps/fuzz.map", "Maps/small.map"), g.oneof(16, 48, 0)},
}
ops.Prefab = {receiver = g.const(Prefab),
    {"Load", g.oneof("Prefabs/fuzz.pfb", "Prefabs/crate.pfb"), makes = true},
}

ops.Material = {receiver = g.material,
    {"Create", run = function() adopt(Material:Create(), true) end},
    {"Load", run = function() adopt(Material:Load(rng.pick({"Materials/Sample/door.mat", "Materials/Sample/fire.mat",
        "Materials/Effects/default.mat"})), true) end},
    {"SetColor", g.unit, g.unit, g.unit, g.unit}, {"SetBlendMode", g.oneof(0, 1, 2, 3, 4)},
    {"SetTexture", function() return g.texture() end, g.oneof(0, 1, 3)},
    {"SetShader", g.object("Shader")}, {"SetSortMode", g.flag}, {"SetBackFaceCullMode", g.flag},
    {"SetDepthTestMode", g.flag}, {"SetDepthMaskMode", g.flag}, {"SetLightingMode", g.oneof(0, 1)},
    {"SetShadowMode", g.flag}, {"SetFloat", g.name, g.coord}, {"SetVec4", g.name, g.unit, g.unit, g.unit, g.unit},
    {"GetTexture", g.oneof(0, 1), meets = true}, {"Copy", makes = true}, {"Release", w = 0.5},
}
ops.Texture = {receiver = g.texture,
    {"Create", run = function() adopt(Texture:Create(rng.int(1, 16), rng.int(1, 16)), true) end},
    {"SetFilter", g.oneof(0, 1)}, {"SetClampMode", g.flag, g.flag}, {"GetWidth"}, {"CountMipmaps"},
    {"Release", w = 0.3},
}
ops.Shader = {receiver = g.object("Shader"),
    {"Load", run = function() adopt(Shader:Load(rng.pick({"Shaders/solid.shader", "Shaders/Dynamic/default.shader"})), true) end},
    {"SetFloat", g.name, g.unit}, {"SetVec3", g.name, g.vec3}, {"GetLog"},
}
ops.Shape = {w = 2, receiver = g.shape,
    {"Box", run = function() adopt(Shape:Box(0, 0, 0, 0, 0, 0, g.scale(), g.scale(), g.scale()), true) end},
    {"Sphere", run = function() adopt(Shape:Sphere(0, 0, 0, 0, 0, 0, g.scale(), g.scale(), g.scale()), true) end},
    {"Cylinder", run = function() adopt(Shape:Cylinder(), true) end},
    {"Cone", run = function() adopt(Shape:Cone(), true) end},
    {"Load", run = function() adopt(Shape:Load("Shapes/cube.phy"), true) end},
    {"ConvexHull", run = function(_, surface) if surface then adopt(Shape:ConvexHull(surface), true) end end, g.surface},
    {"PolyMesh", run = function(_, surface) if surface then adopt(Shape:PolyMesh(surface), true) end end, g.surface},
    {"Release", w = 0.5},
}
ops.Surface = {receiver = g.surface,
    {"Create", run = function()
        local surface = adopt(Surface:Create(), true)
        for i = 0, 2 do surface:AddVertex(i % 2, math.floor(i / 2), 0) end
        surface:AddTriangle(0, 1, 2)
    end},
    {"AddVertex", g.coord, g.coord, g.coord}, {"UpdateNormals"}, {"GetAABB"}, {"CountTriangles"},
    {"SetMaterial", g.material}, {"FlipNormals"},
}
ops.Sound = {receiver = g.sound,
    {"Load", run = function() adopt(Sound:Load(rng.pick({"Sounds/knock.wav", "Sounds/hum.wav"})), true) end},
    {"GetLength"}, {"Play"}, {"Release", w = 0.3},
}
ops.Source = {receiver = g.object("Source"),
    {"Create", run = function() adopt(Source:Create(), true) end},
    {"SetSound", g.sound}, {"Play"}, {"Pause"}, {"Resume"}, {"Stop"}, {"Cue"}, {"SetVolume", g.unit},
    {"SetPitch", g.scale}, {"SetRange", g.small}, {"SetLoopMode", g.flag}, {"SetPosition", g.vec3},
    {"SetTime", g.unit}, {"GetState"}, {"Release", w = 0.3},
}
ops.Font = {receiver = g.object("Font"),
    {"Load", run = function() adopt(Font:Load("Fonts/Arial.ttf", rng.int(8, 24)), true) end, w = 0.3},
    {"GetTextWidth", g.text}, {"GetHeight"},
}

-- 2D drawing and windows: the seed's own context, and others made and released here.
ops.Context = {w = 3, receiver = function() return Context:GetCurrent() end,
    {"DrawRect", g.count, g.count, g.count, g.count, g.oneof(0, 1)}, {"DrawLine", g.count, g.count, g.count, g.count},
    {"Plot", g.count, g.count}, {"SetColor", g.unit, g.unit, g.unit, g.unit}, {"SetBlendMode", g.oneof(0, 1)},
    {"DrawImage", run = function(c, texture) if texture then c:DrawImage(texture, 0, 0, 8, 8) end end, g.texture},
    {"DrawText", g.text, g.count, g.count}, {"SetFont", run = function(c, font) if font then c:SetFont(font) end end,
        g.object("Font")},
    {"SetTranslation", g.count, g.count}, {"SetRotation", g.angle}, {"SetScale", g.scale, g.scale},
    {"Clear"}, {"GetWidth"},
    {"another window", run = function()
        local window = Window:Create("fuzz", 0, 0, 32, 24, Window.Hidden)
        local context = Context:Create(window)
        context:DrawRect(0, 0, 4, 4)
        local world = World:GetCurrent()
        if world and rng.chance(0.5) then world:Render() end
        context:Release()
        window:Release()
        Context:SetCurrent(state.context2d)
    end, w = 0.2},
}
ops.Window = {receiver = function() return state.window end,
    {"GetWidth"}, {"GetClientHeight"}, {"KeyHit", g.oneof(Key.A, Key.Space)}, {"MouseDown", g.oneof(1, 2)},
    {"MouseX"}, {"FlushKeys"}, {"SetLayout", g.const(0), g.const(0), g.oneof(64, 80), g.oneof(48, 60), w = 0.3},
}

ops.Interpreter = {w = 2, receiver = g.const(Interpreter),
    {"GetStackSize"}, {"PushInt", g.count}, {"PushString", g.text}, {"PushFloat", g.coord}, {"PushBool", g.flag},
    {"PushObject", anyentity}, {"PushVec3", g.vec3}, {"NewTable"}, {"PushNull"},
    {"stack", run = function()
        for _ = 1, rng.int(1, 50) do Interpreter:PushInt(1) end
        Interpreter:Pop()
        Interpreter:SetStackSize(Interpreter:GetStackSize() - 1)
    end},
    {"GetGlobal", g.oneof("fuzzwalk", "fuzzmissing", "LuaErrorHandler")},
    {"GetField", run = function()
        Interpreter:GetField(g.name(), 1)
    end},
    {"SetGlobal", run = function()
        Interpreter:PushInt(1)
        Interpreter:SetGlobal("fuzzscratch")
    end},
    {"ExecuteString", g.oneof("fuzzscratch = 2", "fuzzact('ExecuteString')")},
    {"ExecuteFile", g.const("Scripts/FuzzFile.lua"), w = 0.5},
    {"EvaluateString", g.const("return 1")},
    {"CollectGarbage"},
    {"ToObject", run = function(_, e) Interpreter:PushObject(e) adopt(Interpreter:ToObject(-1)) end, anyentity},
}
ops.Time = {receiver = g.const(Time),
    {"GetCurrent"}, {"Millisecs"}, {"GetSpeed"}, {"UPS"}, {"Pause", w = 0.2}, {"Resume"},
}
ops.System = {receiver = g.const(System),
    {"GetMemoryUsage"}, {"GetProperty", g.name, g.text}, {"Print", g.text}, {"GetPlatformName"},
    {"CollectGarbage", w = 0.5},
}
ops.Debug = {receiver = g.const(Debug),
    {"Assert", g.const(true)},
    {"Error", g.const("fuzz error"), fatal = "fuzz error", w = 0.0005},
}
ops.Math = {receiver = g.const(Math), covers = {"Vec3", "AABB", "Mat4", "Quat", "Plane", "Transform"},
    {"Sin", g.angle}, {"ATan2", g.coord, g.coord}, {"Clamp", g.coord, g.const(-1), g.const(1)}, {"Rnd", g.unit, g.unit},
    {"Vec3", run = function(_, a, b) return (a + b):Cross(a):Length() + a:DistanceToPoint(b) end, g.vec3, g.vec3},
    {"AABB", run = function(_, box, point) return box:IntersectsPoint(point) end, g.box, g.vec3},
    {"Mat4", run = function(_, e) if e then return e:GetMatrix():Inverse():GetQuaternion() end end, anyentity},
    {"Transform", run = function(_, v, a, b) return Transform:Point(v, a, b) end, g.vec3, g.entityornil, g.entityornil},
    {"Plane", run = function(_, v) return Plane(v.x, v.y, v.z, 1):DistanceToPoint(Vec3(1, 2, 3)) end, g.vec3},
}
ops.Object = {receiver = function() return member(state.objects) or g.entity() end,
    {"GetClass"}, {"GetClassName"}, {"ToString"}, {"GetRefCount"},
    {"AddRef and Release", run = function(o) o:AddRef() o:Release() end},
    {"GetAddress", run = function(o) return Object:GetAddress(o) end},
}
ops.Driver = {receiver = g.const(Driver), covers = {"GraphicsDriver", "PhysicsDriver", "SoundDriver"},
    {"GraphicsDriver", run = function() return GraphicsDriver:GetCurrent():GetName() end},
    {"PhysicsDriver", run = function() return PhysicsDriver:GetCurrent():GetName() end},
    {"SoundDriver", run = function() return SoundDriver:GetCurrent():GetName() end},
}

-- What a script may do with its own component where the engine called it.
ops.Self = {w = 0, receiver = function() return state.self end,
    {"fire outputs", run = function(self) self.component:CallOutputs("Fire") end, w = 2},
    -- Every look-up of a function and every write the engine makes to the instance runs
    -- the script first.
    {"instance metatable", run = function(self)
        local moved = {}
        for key, value in pairs(self) do
            if type(value) == "function" then moved[key] = value end
        end
        for key in pairs(moved) do self[key] = nil end
        setmetatable(self, {__index = function(_, key)
            fuzzact("__index of an instance: " .. tostring(key))
            return moved[key]
        end, __newindex = function(t, key, value)
            fuzzact("__newindex of an instance: " .. tostring(key))
            rawset(t, key, value)
        end})
    end},
    {"release its entity", run = function(self) self.entity:Release() end, w = 0.5},
    {"release its component", run = function(self) self.component:Release() end, w = 0.3},
    {"raise", run = function() error("fuzz raised") end, w = 0.5},
    {"yield", run = function() coroutine.yield() end, w = 0.5},
}

-- Functions that only a guard on _G finds: the lazy walk and hook functions, and the
-- error handler while it is hidden.
local lazy = {}

-- _G as it was: no guard, the error handler back.
local function plain()
    setmetatable(_G, nil)
    if lazy.LuaErrorHandler then
        rawset(_G, "LuaErrorHandler", lazy.LuaErrorHandler)
        lazy.LuaErrorHandler = nil
    end
end

local function guard()
    setmetatable(_G, {__index = function(_, key)
        fuzzact("__index of _G: " .. tostring(key))
        -- The script may have put _G back meanwhile.
        return lazy[key] or rawget(_G, key)
    end})
end

-- Where a call into scripts comes from: coroutines, finalizers and guards on _G.
local function behaviour(frames)
    return coroutine.create(function()
        for _ = 1, frames do
            fuzzact("a coroutine")
            coroutine.yield()
        end
    end)
end

ops.Lua = {w = 5, receiver = g.const(coroutine),
    {"coroutine now", run = function()
        local co = coroutine.create(function()
            fuzzact("a coroutine")
            if rng.chance(0.5) then coroutine.yield() end
            fuzzact("a coroutine")
        end)
        local ok, message = coroutine.resume(co)
        if not ok then classify(message, "a coroutine") end
        if coroutine.status(co) == "suspended" then state.behaviours[#state.behaviours + 1] = co end
    end, w = 2},
    {"coroutine across frames", run = function()
        state.behaviours[#state.behaviours + 1] = behaviour(rng.int(1, 4))
    end},
    {"forget coroutines", run = function()
        state.behaviours = {}
        if rng.chance(0.5) then collectgarbage("collect") end
    end, w = 0.3},
    {"proxy", run = function()
        local proxy = newproxy(true)
        getmetatable(proxy).__gc = function() fuzzact("a finalizer") end
        if rng.chance(0.5) then state.proxies[#state.proxies + 1] = proxy end
    end},
    {"collect", g.oneof("collect", "step"), run = function(_, what) collectgarbage(what) end},
    -- A guard that runs the script for every name _G lacks, and finds the walk, hook and
    -- handler functions that were taken out of it.
    {"guard _G", run = guard, w = 0.5},
    -- The handler only such a guard finds: every look-up of it runs the script.
    {"hide LuaErrorHandler", run = function()
        lazy.LuaErrorHandler = lazy.LuaErrorHandler or rawget(_G, "LuaErrorHandler")
        rawset(_G, "LuaErrorHandler", nil)
        guard()
    end, w = 0.3},
    {"strict _G", run = function()
        setmetatable(_G, {__index = function(_, key) error("fuzz guard: " .. tostring(key), 2) end})
    end, w = 0.3},
    {"watch _G", run = function()
        setmetatable(_G, {__index = lazy, __newindex = function(t, key, value)
            fuzzact("__newindex of _G: " .. tostring(key))
            rawset(t, key, value)
        end})
    end, w = 0.3},
    {"plain _G", run = plain},
    -- Their relative paths are taken beside the calling script: the fuzzer's file's.
    {"dofile", run = function() dofile(fuzz.folder .. "/Scripts/FuzzFile.lua") end, w = 0.5},
    {"require", run = function() require(fuzz.folder .. "/Scripts/FuzzFile.lua") end, w = 0.2},
}

-- Groups that the calls into scripts draw from; the main chunk draws from all.
local function weighted(list)
    local total = 0
    for _, item in ipairs(list) do total = total + (item.w or 1) end
    local x = rng.float() * total
    for _, item in ipairs(list) do
        x = x - (item.w or 1)
        if x < 0 then return item end
    end
    return list[#list]
end

local groups = {}
for groupname, group in pairs(ops) do
    group.name = groupname
    groups[#groups + 1] = group
end
table.sort(groups, function(a, b) return a.name < b.name end)

-- A row's fatal error: a text, or a function that gives one when it applies now.
local function fatalof(row)
    local fatal = row.fatal
    if type(fatal) == "function" then fatal = fatal() end
    return fatal and (" (may end: " .. fatal .. ")") or ""
end

-- Makes one action of the group's: picks a row and its receiver, generates the
-- arguments, writes the journal line, calls under pcall and sorts any error.
local function act(group)
    -- Whether an entity may have been released since the last step of the seed's own.
    if state.depth == 0 then state.released = false end
    local row = weighted(group)
    local receiver = group.receiver()
    if receiver == nil then return end
    local args, count = {}, #row - 1
    local made, message = pcall(function()
        for i = 1, count do args[i] = row[i + 1]() end
    end)
    if not made then
        fail("error", "the arguments of " .. group.name .. "." .. row[1] .. ": " .. tostring(message))
        return
    end
    journal(group.name .. "." .. row[1] .. "(" .. name(receiver) .. (count > 0 and ", " or "") .. describe(args, count) ..
        ")" .. fatalof(row))
    state.actions = state.actions + 1
    if row[1]:lower():find("release") then state.released = true end
    local results
    local ok, message = pcall(function()
        if row.run then
            results = {row.run(receiver, unpack(args, 1, count))}
        else
            results = {receiver[row[1]](receiver, unpack(args, 1, count))}
        end
    end)
    if not ok then
        classify(message, group.name .. "." .. row[1], args, count)
    elseif row.makes or row.meets then
        adopt(results[1], row.makes)
    end
end

local function maingroup()
    return weighted(groups)
end

-- Actions made inside a call into scripts, a few at a time, to a bounded depth and
-- within a budget for the frame.
function fuzzact(where, self)
    if state == nil or state.depth >= 3 or state.budget <= 0 then return end
    if not rng.chance(0.35) then return end
    local context = state.context
    local saved = state.self
    state.depth = state.depth + 1
    state.context = context .. " > " .. where
    state.self = self or saved
    for _ = 1, rng.int(1, 3) do
        state.budget = state.budget - 1
        if self and rng.chance(0.2) then act(ops.Self) else act(maingroup()) end
    end
    state.depth = state.depth - 1
    state.context = context
    state.self = saved
end

-- The functions the engine calls by name.
function fuzzwalk(entity, extra)
    adopt(entity)
    fuzzact("a box walk")
end
function fuzzsee(camera, entity, extra)
    adopt(entity)
    fuzzact("a visibility walk")
end
-- The checks' walks only note what they meet.
function fuzzwalked(entity) state.walked[entity] = true end
function fuzzseen(camera, entity) state.seen[#state.seen + 1] = entity end
function fuzzhook(entity, extra)
    adopt(entity)
    fuzzact("a map hook")
end
lazy.fuzzlazywalk, lazy.fuzzlazysee, lazy.fuzzlazyhook = fuzzwalk, fuzzsee, fuzzhook
function fuzzscript(self, where, ...)
    local entity = self and self.entity
    if entity then
        where = where .. " of " .. name(entity)
        adopt(entity)
    end
    fuzzact(where, self)
end

-- The checks after a frame, on what scripts can see.
local function checkpoint() return Vec3(checkrng.range(-6, 6), checkrng.range(-6, 6), checkrng.range(-6, 6)) end
local function checkbox()
    local p, size = checkpoint(), checkrng.range(0.5, 12)
    return AABB(p.x - size, p.y - size, p.z - size, p.x + size, p.y + size, p.z + size)
end

local function finite(v) return v.x == v.x and v.y == v.y and v.z == v.z end

local function around(box, inner, slack)
    return inner.min.x >= box.min.x - slack and inner.min.y >= box.min.y - slack and inner.min.z >= box.min.z - slack and
        inner.max.x <= box.max.x + slack and inner.max.y <= box.max.y + slack and inner.max.z <= box.max.z + slack
end

-- An entity drawn and picked: neither it nor an ancestor hidden.
local function shown(entity)
    while entity do
        if entity:Hidden() then return false end
        entity = entity:GetParent()
    end
    return true
end

local function top(entity)
    while entity:GetParent() do entity = entity:GetParent() end
    return entity
end

-- Whether the entity's tree is in the octree: a bone never enters it, even a bone let go
-- of its skeleton or copied, and what hangs below such a bone is met by no walk or pick.
local function placed(entity)
    return top(entity):GetClassName() ~= "Bone"
end

-- The entities of the world that the seed knows, and all their descendants.
local function census(world)
    local list, seen = {}, {}
    local function visit(entity)
        if seen[entity] then return end
        seen[entity] = true
        list[#list + 1] = entity
        for i = 0, entity:CountChildren() - 1 do visit(entity:GetChild(i)) end
    end
    for _, entity in ipairs(state.entities) do
        if alive(entity) and entity.world == world then visit(entity) end
    end
    return list
end

local checks = {}

function checks.children(world, list)
    for _, entity in ipairs(list) do
        local count = entity:CountChildren()
        local met = {}
        for i = 0, count - 1 do
            local child = entity:GetChild(i)
            if met[child] then fail("children", name(entity) .. " lists " .. name(child) .. " twice") end
            met[child] = true
            if child:GetParent() ~= entity then
                fail("children", name(child) .. " is child " .. i .. " of " .. name(entity) .. " but its parent is " ..
                    name(child:GetParent()))
            end
            if child.world ~= entity.world then
                fail("children", name(child) .. " of " .. name(child.world) .. " is a child of " .. name(entity) .. " of " ..
                    name(entity.world))
            end
        end
        local parent = entity:GetParent()
        if parent then
            local found = false
            for i = 0, parent:CountChildren() - 1 do found = found or parent:GetChild(i) == entity end
            if not found then fail("children", name(entity) .. "'s parent " .. name(parent) .. " does not list it") end
            if entity.parent ~= parent then fail("children", name(entity) .. ".parent differs from GetParent()") end
        end
    end
end

function checks.nan(world, list)
    for _, entity in ipairs(list) do
        for _, global in ipairs({false, true}) do
            local p = entity:GetPosition(global)
            if not finite(p) then fail("nan", name(entity) .. " position " .. tostring(global) .. " is NaN") end
        end
        for _, kind in ipairs({Entity.LocalAABB, Entity.GlobalAABB, Entity.RecursiveAABB}) do
            local box = entity:GetAABB(kind)
            if not (finite(box.min) and finite(box.max)) then
                fail("nan", name(entity) .. " box " .. kind .. " is NaN: " .. boxtext(box))
            end
        end
    end
end

function checks.boxes(world, list)
    for _, entity in ipairs(list) do
        local recursive = entity:GetAABB(Entity.RecursiveAABB)
        local own = entity:GetAABB(Entity.GlobalAABB)
        if finite(recursive.min) and finite(own.min) then
            local slack = 1e-3 * (1 + recursive.radius)
            if not around(recursive, own, slack) then
                fail("boxes", name(entity) .. "'s recursive box " .. boxtext(recursive) .. " misses its own " .. boxtext(own))
            end
            for i = 0, entity:CountChildren() - 1 do
                local child = entity:GetChild(i)
                local inner = child:GetAABB(Entity.RecursiveAABB)
                if finite(inner.min) and not around(recursive, inner, slack) then
                    fail("boxes", name(entity) .. "'s recursive box " .. boxtext(recursive) .. " misses child " ..
                        name(child) .. "'s " .. boxtext(inner))
                end
            end
        end
    end
end

-- A box walk meets exactly the shown top-level entities whose recursive box meets the
-- box; a visibility walk meets only shown top-level entities of the world.
function checks.walks(world, list)
    local box = checkbox()
    state.walked = {}
    journal("check walks: ForEachEntityInAABBDo(" .. boxtext(box) .. ")")
    world:ForEachEntityInAABBDo(box, "fuzzwalked")
    local walked = state.walked
    state.walked = nil
    for entity in pairs(walked) do
        if not alive(entity) then
        elseif entity:GetParent() or entity:Hidden() or entity.world ~= world then
            fail("walks", "the box walk met " .. name(entity) .. ", hidden or a child or of another world")
        elseif not entity:GetAABB(Entity.RecursiveAABB):IntersectsAABB(box) then
            fail("walks", "the box walk met " .. name(entity) .. " whose box does not meet the walk's")
        end
    end
    for _, entity in ipairs(list) do
        if not entity:GetParent() and not entity:Hidden() and entity:GetViewRange() < 4 and not walked[entity] and
            placed(entity) and entity:GetAABB(Entity.RecursiveAABB):IntersectsAABB(box) then
            fail("walks", "the box walk missed " .. name(entity) .. " at " ..
                boxtext(entity:GetAABB(Entity.RecursiveAABB)))
        end
    end
    local camera = member(list, set("Camera"))
    if camera and alive(camera) then
        state.seen = {}
        journal("check walks: ForEachVisibleEntityDo(" .. name(camera) .. ")")
        world:ForEachVisibleEntityDo(camera, "fuzzseen")
        for _, entity in ipairs(state.seen) do
            if alive(entity) and (entity:GetParent() or entity:Hidden() or entity.world ~= world) then
                fail("walks", "the visibility walk met " .. name(entity) .. ", hidden or a child or of another world")
            end
        end
        state.seen = nil
    end
end

-- A closest pick through a shown sphere-picked entity finds it or something nearer,
-- and never a hidden entity or one of another world. A pick passes by what its box does
-- not meet: the entities aimed at hold their position in their box (a model's box is its
-- geometry's), and the near face of a box smaller than the pick sphere is where the
-- entity begins for the pick.
function checks.picks(world, list)
    local targets = {}
    for _, entity in ipairs(list) do
        local p = entity:GetPosition(true)
        if entity:GetPickMode() == Entity.SpherePick and entity:GetPickRadius() > 0.05 and shown(entity) and
            top(entity):GetViewRange() < 4 and placed(entity) and finite(p) and
            entity:GetAABB(Entity.GlobalAABB):IntersectsPoint(p) then
            targets[#targets + 1] = entity
        end
    end
    for _ = 1, math.min(3, #targets) do
        local target = checkrng.pick(targets)
        local p = target:GetPosition(true)
        local start, finish = Vec3(p.x, p.y, p.z - 40), Vec3(p.x, p.y, p.z + 40)
        local pick = PickInfo()
        journal("check picks: Pick toward " .. name(target))
        local hit = world:Pick(start, finish, pick, 0, true)
        if not hit then
            fail("picks", "a pick toward " .. name(target) .. " at (" .. p.x .. " " .. p.y .. " " .. p.z .. ") met nothing")
        elseif pick.entity and not shown(pick.entity) then
            fail("picks", "a pick met hidden " .. name(pick.entity))
        elseif pick.entity and pick.entity.world ~= world then
            fail("picks", "a pick met " .. name(pick.entity) .. " of another world")
        else
            local box = target:GetAABB(Entity.GlobalAABB)
            local near = math.min(target:GetPickRadius(), p.z - box.min.z)
            if pick.position:DistanceToPoint(start) > 40 - near + 1e-2 then
                fail("picks", string.format("a pick toward %s at (%.4g %.4g %.4g), pick radius %.3g, box %s, stopped " ..
                    "beyond it at %s, (%.4g %.4g %.4g)", name(target), p.x, p.y, p.z, target:GetPickRadius(), boxtext(box),
                    name(pick.entity), pick.position.x, pick.position.y, pick.position.z))
            end
        end
    end
    local pick = PickInfo()
    if world:Pick(checkpoint(), checkpoint(), pick, 0, true) and pick.entity then
        if not shown(pick.entity) then fail("picks", "a pick met hidden " .. name(pick.entity)) end
    end
end

-- Each light lists each entity it lights once, and each such entity the light once.
function checks.lightlists(world)
    local pairs, fault = testlightlists(world)
    if not pairs then fail("lightlists", fault) end
end

-- No action runs inside the checks' walks, nor in finalizers the checks' garbage sets
-- off: the actions stay the same whichever checks run.
local function checkframe()
    local budget = state.budget
    state.budget = 0
    -- The checks walk with _G as the game left it at start: no guard, the handler there.
    local guard, hidden = getmetatable(_G), lazy.LuaErrorHandler
    plain()
    for _, world in ipairs(state.objects) do
        if state.known[world] == "World" and alive(world) then
            local saved = state.context
            state.context = "checks of " .. name(world)
            journal("census")
            local list = census(world)
            for _, check in ipairs(checknames) do
                if fuzz.checks[check] and check ~= "stepped" and not state.failed[check] then
                    journal("check " .. check)
                    checks[check](world, list)
                end
            end
            state.context = saved
        end
    end
    if hidden then
        lazy.LuaErrorHandler = hidden
        rawset(_G, "LuaErrorHandler", nil)
    end
    setmetatable(_G, guard)
    state.budget = budget
end

-- A stepped run of a small scene of bodies gives the same positions whatever a frame
-- took: once with plain frames, once with every frame taking 40 ms more.
local function steppedrun(plan, slow)
    local world = World:Create()
    local floor = Pivot:Create()
    local slab = Shape:Box(0, 0, 0, 0, 0, 0, 20, 1, 20)
    floor:SetShape(slab)
    slab:Release()
    floor:SetPosition(0, -0.5, 0)
    local bodies = {}
    for i, body in ipairs(plan) do
        local entity = Model:Box(body.size, body.size, body.size)
        local shape = Shape:Box(0, 0, 0, 0, 0, 0, body.size, body.size, body.size)
        entity:SetShape(shape)
        shape:Release()
        entity:SetPosition(body.x, body.y, body.z)
        entity:SetRotation(body.pitch, 0, 0)
        entity:SetMass(body.mass)
        bodies[i] = entity
    end
    local positions = {}
    for frame = 1, 20 do
        if slow then Time:Delay(40) end
        Time:Step()
        world:Update()
        for i, entity in ipairs(bodies) do
            local p = entity:GetPosition(true)
            positions[#positions + 1] = {frame, i, p.x, p.y, p.z}
        end
    end
    world:Release()
    return positions
end

function checks.stepped()
    local plan = {}
    for i = 1, checkrng.int(1, 3) do
        plan[i] = {size = checkrng.range(0.2, 1), x = checkrng.range(-6, 6), y = checkrng.range(0.5, 4), z = checkrng.range(-6, 6), pitch = checkrng.range(-180, 180),
            mass = checkrng.range(0.5, 3)}
    end
    journal("check stepped: " .. #plan .. " bodies, plain frames and slow frames")
    local plain, slow = steppedrun(plan, false), steppedrun(plan, true)
    for i, a in ipairs(plain) do
        local b = slow[i]
        if math.abs(a[3] - b[3]) + math.abs(a[4] - b[4]) + math.abs(a[5] - b[5]) > 1e-3 then
            fail("stepped", string.format("body %d at frame %d: (%.4g %.4g %.4g) with plain frames, (%.4g %.4g %.4g) " ..
                "with slow ones", a[2], a[1], a[3], a[4], a[5], b[3], b[4], b[5]))
            return
        end
    end
end

-- The content every seed shares: component scripts, maps and a prefab that use them,
-- a shape file and an animated model.
function fuzzwrite()
    local pwd = io.popen("pwd")
    fuzz.folder = pwd:read("*l")
    pwd:close()
    testgamecontent()
    os.execute("mkdir -p Scripts Maps Prefabs Shapes")
    local calls = {"Start", "UpdateWorld", "UpdatePhysics", "UpdateMatrix", "Draw", "DrawEach", "PostRender", "Render",
        "Poke", "Hit", "Delete"}
    local full = {"Script.target = nil --entity\nScript.speed = 1 --float\nScript.label = \"\" --string\n"}
    for _, call in ipairs(calls) do
        full[#full + 1] = "function Script:" .. call .. "(...) fuzzscript(self, \"" .. call .. "\", ...) end\n"
    end
    full[#full + 1] = "function Script:Collision(entity, ...) fuzzscript(self, \"Collision\", entity) end\n"
    full[#full + 1] = "function Script:Value() fuzzscript(self, \"Value\") return 42 end\n"
    full[#full + 1] = "function Script:Cleanup() fuzzscript(nil, \"Cleanup\") end\n"
    write("Scripts/FuzzFull.lua", table.concat(full))
    write("Scripts/FuzzFile.lua", "fuzzact(\"a file\")\n")
    write("Scripts/FuzzLight.lua", "function Script:UpdateWorld() fuzzscript(self, \"UpdateWorld\") end\n" ..
        "function Script:Delete() fuzzscript(self, \"Delete\") end\n")
    local corners = {}
    for i = 0, 7 do
        for axis = 0, 2 do corners[#corners + 1] = float32(math.floor(i / 2 ^ axis) % 2 - 0.5) end
    end
    write("Shapes/cube.phy", "PHY\0" .. int32(2) .. int32(1) .. int32(5) .. int32(8) .. table.concat(corners))
    local full = "Scripts/FuzzFull.lua"
    writemap("Maps/fuzz.map", {
        {name = "floor", place = {0, -1, 0}, brush = {lightmap = 0, material = "Materials/Sample/door.mat"}, navigation = true},
        {name = "wall", place = {3, 0, 0}, brush = {lightmap = 0, material = "Materials/Sample/door.mat"}},
        {name = "crate", place = {0, 2, 0}, mass = 1, brush = {lightmap = 0, material = "Materials/Sample/door.mat"}, script = full},
        {name = "source", script = full, place = {-2, 0, 0}, connections = {{output = "Fire", target = "sink",
            input = "Hit", arguments = {{entity = "source", name = "Value"}}}}, children = {
            {name = "sink", script = full, place = {-2, 1, 0}, properties = {{"speed", "2.5"}, {"label", "sink"}}},
        }},
        {name = "walker", script = "Scripts/FuzzLight.lua", place = {1, 0, 1}, mass = 1, angle = 30,
            shapefile = "Shapes/cube.phy"},
    }, {128})
    writemap("Maps/small.map", {{name = "one", script = full}, {name = "two", children = {{name = "three"}}}})
    writemap("Prefabs/fuzz.pfb", {{name = "prefab", script = full, children = {
        {name = "part", place = {0, 1, 0}, brush = {lightmap = 0, material = "Materials/Sample/door.mat"}}}}})
    -- A model with a bone of three frames of animation.
    local function ints(...)
        local out = {}
        for i, v in ipairs({...}) do out[i] = int32(v) end
        return table.concat(out)
    end
    local function floats(...)
        local out = {}
        for i, v in ipairs({...}) do out[i] = float32(v) end
        return table.concat(out)
    end
    local function chunk(id, data, kids)
        kids = kids or {}
        return ints(id, #kids, #data) .. data .. table.concat(kids)
    end
    local function record(x, y, z) return floats(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1) end
    local frames = chunk(8, ints(3) .. record(0, 0, 0) .. record(1, 0, 0) .. record(2, 0, 0))
    local triangle = chunk(10, "", {
        chunk(5, ints(3, 1, 8, 3) .. floats(0, 0, 0, 1, 0, 0, 0, 1, 0)),
        chunk(6, ints(3, 0, 4) .. "\0\0\1\0\2\0"),
    })
    write("rig.mdl", chunk(1, ints(1), {chunk(2, record(0, 0, 0), {
        chunk(7, ints(1) .. "name\nrig\n"), triangle, chunk(4, record(0, 1, 0) .. ints(0), {frames})})}))
end

-- A step of the seed's own, protected as the actions are: a guard on _G that raises makes
-- the engine's look-ups in it fail as Lua errors of the call.
local function step(what, work, ...)
    state.released = false
    journal(what)
    local ok, message = pcall(work, ...)
    if not ok then classify(message, what) end
end

-- A frame of the seed: the actions of the main chunk, the behaviours resumed, then an
-- update and a render of every world the seed holds, the 2D drawing, the checks.
local function frame(number)
    state.frame = number
    state.budget = 40
    state.context = "main"
    for _ = 1, rng.int(2, 8) do act(maingroup()) end
    local behaviours = state.behaviours
    state.behaviours = {}
    for _, co in ipairs(behaviours) do
        if coroutine.status(co) == "suspended" then
            state.context = "main > resumed coroutine"
            local ok, message = coroutine.resume(co)
            if not ok then classify(message, "a resumed coroutine") end
            if coroutine.status(co) == "suspended" then state.behaviours[#state.behaviours + 1] = co end
        end
    end
    state.context = "main"
    if #state.proxies > 0 and rng.chance(0.3) then table.remove(state.proxies, 1) end
    if not alive(state.context2d) then
        step("a new window and context", function()
            state.window = adopt(Window:Create("fuzz", 0, 0, 64, 48, Window.Hidden), true)
            state.context2d = adopt(Context:Create(state.window), true)
        end)
    end
    step("Time:Step()", function()
        Context:SetCurrent(state.context2d)
        Time:Step()
    end)
    for _, world in ipairs(state.objects) do
        if state.known[world] == "World" and alive(world) then
            step("update of " .. name(world), world.Update, world)
            if alive(world) then step("render of " .. name(world), world.Render, world) end
        end
    end
    if alive(state.context2d) then
        step("2D drawing and Sync", function(context)
            Context:SetCurrent(context)
            context:SetColor(1, 1, 1, 1)
            context:DrawRect(number, 2, 4, 4)
            context:Sync(false)
        end, state.context2d)
    end
    drainlog("frame")
    checkframe()
    drainlog("checks")
end

function fuzzseed(seed)
    -- The collector's pace sets where finalizers and the releases of collected objects fall
    -- among the actions: it starts from nothing the seeds before left, wherever the seed
    -- runs in a range.
    collectgarbage("collect")
    rng.seed(seed)
    checkrng.seed(seed + 7919)
    testclock()
    testlog()
    state = {frame = 0, context = "main", depth = 0, budget = 0, count = 0, actions = 0, errors = 0,
        names = setmetatable({}, {__mode = "k"}), known = setmetatable({}, {__mode = "k"}), entities = {}, objects = {},
        owned = {}, failed = {}, behaviours = {}, proxies = {}}
    if fuzz.checks.stepped then
        state.context = "stepped"
        checks.stepped()
        state.context = "main"
    end
    state.window = adopt(Window:Create("fuzz", 0, 0, 64, 48, Window.Hidden), true)
    state.context2d = adopt(Context:Create(state.window), true)
    for scene = 1, 2 do
        local world
        step("scene " .. scene, function()
            world = adopt(World:Create(), true)
            adopt(Camera:Create(), true):SetPosition(0, 2, -8)
        end)
        for _ = 1, rng.int(2, 6) do
            local kind = g.maker()
            step("a " .. kind[1], create, kind, nil)
        end
        for number = 1, 8 do frame((scene - 1) * 8 + number) end
        if alive(world) then step("release " .. name(world), world.Release, world) end
        drainlog("the world's release")
    end
    -- Whatever the seed still owns goes, with the guards and the coroutines.
    state.context = "end"
    journal("the end")
    plain()
    state.behaviours, state.proxies = {}, {}
    state.budget = 0
    for _, object in ipairs(state.objects) do
        if state.known[object] == "World" and alive(object) then object:Release() end
    end
    for i = #state.owned, 1, -1 do
        local object = state.owned[i]
        if alive(object) then pcall(object.Release, object) end
    end
    drainlog("the end")
    state.entities, state.objects, state.owned = {}, {}, {}
    collectgarbage("collect")
    collectgarbage("collect")
    local failures = 0
    for _, count in pairs(state.failed) do failures = failures + count end
    print(string.format("fuzz: seed %d, %d actions, %d expected errors, %d failures, leaks %d", seed, state.actions,
        state.errors, failures, testleaks()))
end
