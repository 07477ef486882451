dofile("testlib.lua")
dofile("Data/scenes.lua")
testclock()

-- Scripts the engine calls may do anything to what the engine is using at that moment.
-- Every kind of call into scripts meets every hostile thing a script can do there, each
-- pair in a scene of its own: the hostile function runs once, the scene goes through a
-- few more frames and is released, and the process goes on. Every entity hears "Delete"
-- exactly once, a released one at once, and the only Lua errors are the expected ones.
local held = "reference held by the engine in function 'Release'"

os.execute("mkdir -p Scripts")

-- "Delete" of every script is counted by the name of its entity; an instance that hears
-- it twice is recorded.
function deleted(instance)
    local name = instance.entity:GetKeyValue("name")
    deletes[name] = (deletes[name] or 0) + 1
    if heard[instance] then twice[#twice + 1] = name end
    heard[instance] = true
end
write("Scripts/Mark.lua", "function Script:Delete() deleted(self) end\n")

-- A pair's scene, and its hostile function: it acts on the scene the first time it is
-- called, given its entity (nil where it has none) and its component's instance.
scene = nil
function hostile(entity, instance, ...)
    local s = scene
    s.calls = s.calls + 1
    if s.calls > 1 then return end
    s.args = {...}
    if entity then
        -- At the world's release the entity may have lost its parent or child already.
        s.entity = entity
        s.parent = entity:GetParent() or s.parent
        if entity:CountChildren() > 0 then s.child = entity:GetChild(0) end
    end
    s.action[2](s, instance)
end

-- The map's hook acts for the entity. The world's walks meet top-level entities only:
-- they act for the parent, which is what they hand over, on the scene as it was built.
function hostilehook(entity, extra)
    if entity:GetKeyValue("name") == "entity" then hostile(entity, nil, extra) end
end
function hostilewalk(entity, extra)
    if entity:GetKeyValue("name") == "parent" then hostile(nil, nil, extra) end
end
function hostilesee(camera, entity, extra) hostilewalk(entity, extra) end

-- What the hostile function made: the top-level entities, and the names of all. A copy
-- is the script's own; what a map load made, its world's, or the load's when there was
-- none.
local function made(s, entity, byload)
    table.insert(s.made, {entity, byload})
    table.insert(s.names, (entity:GetKeyValue("name")))
    if entity:CountChildren() > 0 then table.insert(s.names, (entity:GetChild(0):GetKeyValue("name"))) end
end
function loaded(entity) made(scene, entity, true) end

-- The action that releases the entity of the scene's role: its "Delete" must have run
-- by the time the release returns.
local function drop(what, role)
    return {what, function(s)
        local name = s[role]:GetKeyValue("name")
        s[role]:Release()
        s.after, s.callsat = deletes[name], s.calls
    end, releases = true, uses = role, method = "GetKeyValue"}
end

-- The hostile actions, each the snippet the hostile function runs. `uses` names the
-- handle the snippet calls first and `method` the function it calls on it (see the
-- kinds' `gone`); `releases` tells that it releases that entity; `own` asks for a window
-- and context of the pair's own.
local actions = {
    drop("release its own entity", "entity"),
    {"release its component", function(s, self)
        (self and self.component or s.entity:GetComponent(s.script)):Release()
    end, error = held, uses = "entity", method = "GetComponent"},
    drop("release its parent", "parent"),
    drop("release a child", "child"),
    drop("release another drawn entity", "other"),
    {"release the world", function(s) s.world:Release() end, uses = "world", method = "Release"},
    drop("release the camera", "camera"),
    {"release the current context", function(s) Context:GetCurrent():Release() end, own = true},
    {"release the window", function(s) s.window:Release() end, own = true},
    {"update the world", function(s) s.world:Update() end, uses = "world", method = "Update"},
    {"render the world", function(s) s.world:Render() end, uses = "world", method = "Render"},
    {"load a map", function(s) Map:Load("small.map", "loaded") end},
    {"make, enable and release a context", function(s)
        local window = Window:Create("another", 0, 0, 32, 32, Window.Hidden)
        local context = Context:Create(window)
        Context:SetCurrent(context)
        context:SetColor(1, 0, 0)
        context:DrawRect(0, 0, 8, 8)
        context:Release()
        window:Release()
    end},
    {"change its physics mode", function(s) s.entity:SetPhysicsMode(Entity.CharacterPhysics) end,
        uses = "entity", method = "SetPhysicsMode"},
    {"copy its entity", function(s)
        local copy = s.entity:Copy(true)
        copy:SetKeyValue("name", "copy")
        if copy:CountChildren() > 0 then copy:GetChild(0):SetKeyValue("name", "copy child") end
        made(s, copy)
    end, uses = "entity", method = "Copy"},
}

local function frame(s)
    Time:Step()
    s.world:Update()
end

-- Steps until the hostile function ran, at most the count of frames.
local function frames(count)
    return function(s)
        for i = 1, count do
            if s.calls > 0 then return end
            frame(s)
        end
    end
end

local function render(s) s.world:Render() end

-- A body on a floor it already touches: the first step reports the contact.
local function collide(s)
    local floor = Shape:Box(0, 0, 0, 0, 0, 0, 10, 1, 10)
    s.other:SetShape(floor)
    s.other:SetPosition(0, -0.9, 4, true)
    floor:Release()
    local shape = Shape:Box()
    s.entity:SetShape(shape)
    shape:Release()
    s.entity:SetMass(1)
end

local everything = AABB(Vec3(-20, -20, -20), Vec3(20, 20, 20))

-- The kinds of call into scripts. `call` is the hostile script's function and `line`
-- its body, when the hostile function is a script's (on the scene's entity, or its
-- camera with `camera`); `map` names a scene file that brings the parent, the entity and
-- the child instead of the scene's own; `setup` prepares the scene and `trigger` makes
-- the engine call. `gone` lists the handles already emptied when the hostile function
-- runs; with `noworld` no world is current then, so what it makes belongs to no world:
-- a copy is the script's to release, and a map load releases what it made with it.
local hostileline = "hostile(self.entity, self, ...)"
local kinds = {
    {"the world's update", call = "UpdateWorld", trigger = frame},
    {"the physics update", call = "UpdatePhysics", trigger = frames(3)},
    {"a collision", call = "Collision", setup = collide, trigger = frames(10)},
    {"Draw", call = "Draw", trigger = render},
    {"DrawEach", call = "DrawEach", trigger = render},
    {"PostRender", call = "PostRender", trigger = render},
    {"a camera's Render", call = "Render", camera = true, trigger = render},
    {"a key", call = "OnKeyDown", trigger = function(s)
        testkey(s.window, Key.A)
        s.window:KeyHit(Key.A)
    end},
    {"a mouse move", call = "OnMouseMove", trigger = function(s)
        testclick(s.window, 1, 10, 10)
        s.window:MouseHit(1)
    end},
    {"a map's Start", call = "Start", map = "start.map", trigger = function(s) Map:Load("start.map") end},
    {"a map's hook", map = "hook.map", trigger = function(s) Map:Load("hook.map", "hostilehook", s.other) end,
        extra = true},
    {"a flowgraph output", call = "Hit", map = "flow.map", setup = function() Map:Load("flow.map") end, trigger = frame,
        argument = 42},
    {"a flowgraph argument", call = "Value", map = "value.map", setup = function() Map:Load("value.map") end,
        trigger = frame},
    {"a walk of a box", trigger = function(s) s.world:ForEachEntityInAABBDo(everything, "hostilewalk", s.other) end,
        extra = true},
    {"a walk of what a camera sees", trigger = function(s)
        s.world:Render()
        s.world:ForEachVisibleEntityDo(s.camera, "hostilesee", s.other)
    end, extra = true},
    {"entity:CallFunction", call = "Poke", trigger = function(s) s.entity:CallFunction("Poke", s.other) end,
        extra = true},
    {"Delete", call = "Delete", line = "deleted(self) " .. hostileline,
        trigger = function(s) s.entity:Release() end},
    {"Delete, at the world's release", call = "Delete", line = "deleted(self) " .. hostileline,
        trigger = function(s) s.world:Release() end, gone = {world = true, child = true}, noworld = true},
    {"a class's Cleanup", call = "Cleanup", line = "hostile(nil, nil)",
        trigger = function(s) s.entity:Release() end, gone = {entity = true, child = true}},
    {"a class's Cleanup, at the world's release", call = "Cleanup", line = "hostile(nil, nil)",
        trigger = function(s) s.world:Release() end, gone = {world = true, entity = true, child = true}, noworld = true},
}

-- Each kind's hostile script, named after its function; "Delete" is counted as by every
-- script.
for _, kind in ipairs(kinds) do
    if kind.call then
        kind.script = "Hostile" .. kind.call
        local text = "function Script:" .. kind.call .. "(...) " .. (kind.line or hostileline) .. " end\n"
        if kind.call ~= "Delete" then text = text .. "function Script:Delete() deleted(self) end\n" end
        write("Scripts/" .. kind.script .. ".lua", text)
    else
        kind.script = "Mark"
    end
end

-- The scene files: a parent, the entity, a child. The flowgraph's parent fires its
-- output once, from its first world update: to the entity's function with the value of
-- its own function as the argument, or to its own function with the value of the
-- entity's.
write("Scripts/Source.lua", [[
function Script:UpdateWorld()
    if self.fired then return end
    self.fired = true
    self.component:CallOutputs("Fire")
end
function Script:Value() return 42 end
function Script:Hit() end
function Script:Delete() deleted(self) end
]])
local function family(parent, entity)
    return {{name = "parent", script = parent, place = {-1.5, 0, 4}, children = {
        {name = "entity", script = entity, place = {0, 0, 4}, children = {
            {name = "child", script = "Scripts/Mark.lua", place = {1.5, 0, 4}}}}}}}
end
writemap("start.map", family("Scripts/Mark.lua", "Scripts/HostileStart.lua"))
writemap("hook.map", family("Scripts/Mark.lua", "Scripts/Mark.lua"))
local flow = family("Scripts/Source.lua", "Scripts/HostileHit.lua")
flow[1].connections = {{output = "Fire", target = "entity", input = "Hit", arguments = {{entity = "parent", name = "Value"}}}}
writemap("flow.map", flow)
local value = family("Scripts/Source.lua", "Scripts/HostileValue.lua")
value[1].connections = {{output = "Fire", target = "parent", input = "Hit", arguments = {{entity = "entity", name = "Value"}}}}
writemap("value.map", value)
writemap("small.map", {{name = "loaded", script = "Scripts/Mark.lua"}})

-- The window and context of the pairs that do not release theirs.
local shared = {window = Window:Create("hostile", 0, 0, 64, 64, Window.Hidden)}
shared.context = Context:Create(shared.window)

local function alive(object)
    return object ~= nil and pcall(object.GetClassName, object)
end

local function box(name, x, y, z, script)
    local entity = Model:Box()
    entity:SetKeyValue("name", name)
    entity:SetPosition(x, y, z)
    testaddcomponent(entity, "Scripts/" .. (script or "Mark") .. ".lua")
    return entity
end

-- A world with a camera at the origin looking at a parent, its child the entity and that
-- one's child in a row, and another entity above them.
local function build(kind, action)
    local s = {kind = kind, action = action, calls = 0, script = kind.script, made = {}, names = {}}
    if action.own then
        s.window = Window:Create("own", 0, 0, 64, 64, Window.Hidden)
        s.context = Context:Create(s.window)
    else
        s.window, s.context = shared.window, shared.context
        Context:SetCurrent(s.context)
    end
    s.world = World:Create()
    s.camera = Camera:Create()
    s.camera:SetKeyValue("name", kind.camera and "entity" or "camera")
    testaddcomponent(s.camera, "Scripts/" .. (kind.camera and kind.script or "Mark") .. ".lua")
    s.other = box("other", 0, 1.5, 4)
    if not kind.map then
        s.parent = box("parent", -1.5, 0, 4)
        s.entity = kind.camera and s.camera or box("entity", 0, 0, 4, kind.script)
        s.child = box("child", 1.5, 0, 4)
        s.entity:SetParent(s.parent, true)
        s.child:SetParent(s.entity, true)
    end
    if kind.setup then kind.setup(s) end
    return s
end

-- The Lua errors printed since the last call, without their position.
local function errors()
    local found = {}
    for _, line in ipairs(testlog()) do
        local message = line:match("^Lua Error: (.*)")
        if message then found[#found + 1] = strip(message) end
    end
    return table.concat(found, "\n")
end

local function expectederror(kind, action)
    if kind.gone and action.uses and kind.gone[action.uses] then
        return "invalid 'self' in function '" .. action.method .. "'"
    end
    return action.error or ""
end

-- Each pair's faults, collected so that one run shows them all.
local failures = {}

local function expect(actual, expected, what)
    if actual ~= expected then
        failures[#failures + 1] = what .. ": expected [" .. tostring(expected) .. "] got [" .. tostring(actual) .. "]"
    end
end

local function run(kind, action)
    local what = kind[1] .. " + " .. action[1]
    deletes, heard, twice = {}, {}, {}
    testlog()
    local s = build(kind, action)
    scene = s
    kind.trigger(s)
    expect(s.calls > 0, true, what .. ": the hostile function ran")
    expect(errors(), expectederror(kind, action), what .. ": Lua errors")
    if action.releases and not (kind.gone and kind.gone[action.uses]) then
        expect(s.after, 1, what .. ": Delete at once")
    end
    if s.args and kind.argument then expect(s.args[1], kind.argument, what .. ": the argument") end
    if s.args and kind.extra then expect(s.args[1], s.other, what .. ": the extra object") end
    for i = 1, 3 do
        if alive(s.context) then Context:SetCurrent(s.context) end
        if alive(s.world) then
            frame(s)
            s.world:Render()
        end
    end
    if alive(s.world) then s.world:Release() end
    if action.own then
        if alive(s.context) then s.context:Release() end
        if alive(s.window) then s.window:Release() end
    end
    Context:SetCurrent(shared.context)
    for _, entry in ipairs(s.made) do
        local entity, byload = entry[1], entry[2]
        expect(alive(entity), kind.noworld == true and not byload, what .. ": what it made outlives the world")
        if alive(entity) then entity:Release() end
    end
    scene = nil
    -- No script of a released entity is called again.
    if s.callsat and s.entity == s[action.uses] then expect(s.calls, s.callsat, what .. ": calls after the release") end
    for _, name in ipairs({"parent", "entity", "child", "other", not kind.camera and "camera" or nil}) do
        expect(deletes[name], 1, what .. ": " .. name .. " heard Delete")
    end
    for _, name in ipairs(s.names) do expect(deletes[name], 1, what .. ": " .. name .. " heard Delete") end
    expect(table.concat(twice, ","), "", what .. ": Delete heard twice")
    expect(errors(), "", what .. ": Lua errors after")
end

for _, kind in ipairs(kinds) do
    for _, action in ipairs(actions) do
        run(kind, action)
    end
end
equal(table.concat(failures, "\n"), "", "every pair")

shared.context:Release()
shared.window:Release()
