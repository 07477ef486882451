dofile("testlib.lua")
dofile("Data/scenes.lua")
testclock()

-- Scripts the engine calls may do anything to what the engine is using at that moment.
-- Every kind of call into scripts meets every hostile thing a script can do there, each
-- pair in a scene of its own: the hostile function runs once, the scene goes through a
-- few more frames and is released, and the process goes on. Every entity hears "Delete"
-- exactly once, a released one at once, and the only Lua errors are the expected ones.
--
-- Two more dimensions say how the hostile thing is done. Game code runs behaviour as
-- coroutines: the action is also done inside a coroutine wrapped and run within the
-- call, and inside one that the call starts and that waits: it is resumed after each
-- later frame, once more after the scene's world went (what it touched is gone then),
-- and is then collected. And a look-up is a call into scripts: the function the engine
-- calls may come from a `__index` (on the globals for a walk or a map hook, on the
-- instance for a component's function, on the class for its Cleanup) that does the
-- action first, before the engine passes anything.
-- The table is covered so: every action meets every kind directly. Each coroutine form
-- meets every kind with three actions, two of those that end something and one of the
-- others, turned on from kind to kind, so that every action meets three to five kinds
-- in each form. The look-up form meets every kind with the releases of what that call
-- passes: a component's own entity, the walks' and the hook's entities (the parent, with
-- the family under it, and the camera), the object passed with it (the other entity as
-- the extra object of a walk, a hook or CallFunction and as a collision's, the camera of
-- Draw), and the world; a class's Cleanup passes only its class, and meets the other
-- entity's and the world's release.
local held = "reference held by the engine in function 'Release'"

local function alive(object)
    return object ~= nil and pcall(object.GetClassName, object)
end

os.execute("mkdir -p Scripts")

-- "Delete" of every script is counted by the name of its entity (an instance whose
-- entity a look-up may release before its "Delete" runs is named beforehand); an
-- instance that hears it twice is recorded.
named = setmetatable({}, {__mode = "k"})
function deleted(instance)
    local name = named[instance] or instance.entity:GetKeyValue("name")
    deletes[name] = (deletes[name] or 0) + 1
    if heard[instance] then twice[#twice + 1] = name end
    heard[instance] = true
end
write("Scripts/Mark.lua", "function Script:Delete() deleted(self) end\n")

-- The parent of a scene that a map file brings finds the entity and its child as it
-- starts, before the load's hook and the first output: a component's look-up form arms
-- the entity's instance then.
function startfamily(instance)
    local s = scene
    if not s or s.parent then return end
    s.parent = instance.entity
    s.entity = s.parent:GetChild(0)
    s.child = s.entity:GetChild(0)
    if s.form.lookup and s.kind.lookup ~= "global" then s.arm(s) end
end
write("Scripts/Elder.lua", "function Script:Start() startfamily(self) end\nfunction Script:Delete() deleted(self) end\n")

-- A pair's scene, and its hostile function: it acts on the scene the first time it is
-- called, given its entity (nil where it has none) and its component's instance, in the
-- pair's form.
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
    s.form.run(s, instance)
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
    end, releases = true, ends = true, uses = role, method = "GetKeyValue"}
end

-- The hostile actions, each the snippet the hostile function runs. `uses` names the
-- handle the snippet calls first and `method` the function it calls on it (see the
-- kinds' `gone`); `releases` tells that it releases that entity, `ends` that it ends
-- something; `own` asks for a window and context of the pair's own.
local actions = {
    drop("release its own entity", "entity"),
    {"release its component", function(s, self)
        (self and self.component or s.entity:GetComponent(s.script)):Release()
    end, error = held, ends = true, uses = "entity", method = "GetComponent"},
    drop("release its parent", "parent"),
    drop("release a child", "child"),
    drop("release another drawn entity", "other"),
    {"release the world", function(s) s.world:Release() end, ends = true, uses = "world", method = "Release"},
    drop("release the camera", "camera"),
    {"release the current context", function(s) Context:GetCurrent():Release() end, ends = true, own = true},
    {"release the window", function(s) s.window:Release() end, ends = true, own = true},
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
-- `lookup` tells where the engine looks the function up: in the instance, the class or
-- the globals (by the name `fn`; the calls pass the entities named by `walked`, for a
-- walk of what the camera sees (`seen`) while the camera lives, and `passes` picks the
-- entity and the extra object from their arguments). The call passes the `argument`, or the
-- object of the scene named by `passed`; `flow` marks a flowgraph's call, and
-- `releases` lists what the kind's look-up form releases, besides the world and the
-- other entity.
local hostileline = "hostile(self.entity, self, ...)"
-- Input sent before a frame reaches scripts in the frame: the first pump of the events is
-- the render's, which asks the window of its target for its size.
local function inrender(send)
    return function(s)
        send(s)
        frame(s)
        s.world:Render()
    end
end
local function key(s) testkey(s.window, Key.A) end
local function click(s) testclick(s.window, 1, 10, 10) end
local function entityandextra(entity, extra) return entity, extra end
local kinds = {
    {"the world's update", call = "UpdateWorld", trigger = frame},
    {"the physics update", call = "UpdatePhysics", trigger = frames(3)},
    {"a collision", call = "Collision", setup = collide, trigger = frames(10), passed = "other"},
    {"Draw", call = "Draw", trigger = render, passed = "camera", releases = {"camera"}},
    {"DrawEach", call = "DrawEach", trigger = render},
    {"PostRender", call = "PostRender", trigger = render},
    {"a camera's Render", call = "Render", camera = true, trigger = render},
    {"a key", call = "OnKeyDown", trigger = function(s)
        key(s)
        s.window:KeyHit(Key.A)
    end},
    {"a mouse move", call = "OnMouseMove", trigger = function(s)
        click(s)
        s.window:MouseHit(1)
    end},
    {"a key during a render", call = "OnKeyDown", trigger = inrender(key)},
    {"a key's release during a render", call = "OnKeyUp", trigger = inrender(key)},
    {"a mouse move during a render", call = "OnMouseMove", trigger = inrender(click)},
    {"a map's Start", call = "Start", map = "start.map", trigger = function(s) Map:Load("start.map") end},
    {"a map's hook", map = "hook.map", trigger = function(s) Map:Load("hook.map", s.fn, s.other) end,
        extra = true, lookup = "global", fn = "hostilehook", passes = entityandextra,
        walked = {"child", "entity", "parent"}, releases = {"parent"}},
    {"a flowgraph output", call = "Hit", map = "flow.map", setup = function() Map:Load("flow.map") end, trigger = frame,
        argument = 42, flow = true},
    {"a flowgraph argument", call = "Value", map = "value.map", setup = function() Map:Load("value.map") end,
        trigger = frame, flow = true},
    {"a walk of a box", trigger = function(s) s.world:ForEachEntityInAABBDo(everything, s.fn, s.other) end,
        extra = true, lookup = "global", fn = "hostilewalk", passes = entityandextra,
        walked = {"camera", "other", "parent"}, releases = {"parent", "camera"}},
    {"a walk of what a camera sees", trigger = function(s)
        s.world:Render()
        s.world:ForEachVisibleEntityDo(s.camera, s.fn, s.other)
    end, extra = true, lookup = "global", fn = "hostilesee", passes = function(camera, entity, extra)
        return entity, extra
    end, walked = {"other", "parent"}, seen = true, releases = {"parent", "camera"}},
    {"entity:CallFunction", call = "Poke", trigger = function(s) s.entity:CallFunction("Poke", s.other) end,
        extra = true, passed = "other"},
    {"Delete", call = "Delete", line = "deleted(self) " .. hostileline,
        trigger = function(s) s.entity:Release() end},
    {"Delete, at the world's release", call = "Delete", line = "deleted(self) " .. hostileline,
        trigger = function(s) s.world:Release() end, gone = {world = true, child = true}, noworld = true},
    {"a class's Cleanup", call = "Cleanup", line = "hostile(nil, nil)",
        trigger = function(s) s.entity:Release() end, gone = {entity = true, child = true}, lookup = "class",
        releases = {}},
    {"a class's Cleanup, at the world's release", call = "Cleanup", line = "hostile(nil, nil)",
        trigger = function(s) s.world:Release() end, gone = {world = true, entity = true, child = true}, noworld = true,
        lookup = "class", releases = {}},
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
    kind.lookup = kind.lookup or "instance"
    kind.releases = kind.releases or {}
    -- Every look-up form releases the world and the other entity, the instance's its own
    -- entity too.
    table.insert(kind.releases, "other")
    table.insert(kind.releases, "world")
    if kind.lookup == "instance" then table.insert(kind.releases, 1, "entity") end
end

-- The scene files: a parent, the entity, a child. The flowgraph's parent fires its
-- output once, from its first world update: to the entity's function with the value of
-- its own function as the argument, or to its own function with the value of the
-- entity's.
write("Scripts/Source.lua", [[
function Script:Start() startfamily(self) end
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
writemap("start.map", family("Scripts/Elder.lua", "Scripts/HostileStart.lua"))
writemap("hook.map", family("Scripts/Elder.lua", "Scripts/Mark.lua"))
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

local function box(name, x, y, z, script)
    local entity = Model:Box()
    entity:SetKeyValue("name", name)
    entity:SetPosition(x, y, z)
    testaddcomponent(entity, "Scripts/" .. (script or "Mark") .. ".lua")
    return entity
end

-- The look-up forms. The function the engine looks up is gone from the table (the
-- globals' name is undefined): the table's __index does the action the first time it
-- is asked for it, and then gives a function that records what the call passed before
-- it runs the script's own.
local function lookup(s, t, name, act)
    local own = rawget(t, name)
    rawset(t, name, nil)
    setmetatable(t, {__index = function(t, key)
        if key ~= name then return nil end
        act(t)
        return function(self, ...)
            if not s.looked then s.looked = {n = select("#", ...), ...} end
            return own(self, ...)
        end
    end})
end

-- The globals' look-up records every call: the entity's name and the extra object.
local function recorder(s)
    return function(...)
        local entity, extra = s.kind.passes(...)
        table.insert(s.looked, {name = alive(entity) and entity:GetKeyValue("name") or "a released entity",
            extra = extra, alive = alive(extra)})
    end
end

local function arm(s)
    -- What lives once the look-up did the action: an entity goes with its parent.
    local function act(...)
        hostile(...)
        if s.lived then return end
        s.lived = {}
        for _, name in ipairs({"world", "parent", "entity", "child", "other", "camera"}) do
            s.lived[name] = alive(s[name])
        end
        local lived = s.lived
        lived.entity = lived.entity and (s.kind.camera or lived.parent)
        lived.child = lived.child and lived.entity
    end
    if s.kind.lookup == "instance" then
        local instance = componenttable[s.entity:GetComponent(s.script)]
        named[instance] = s.entity:GetKeyValue("name")
        lookup(s, instance, s.kind.call, function(t) act(rawget(t, "entity"), t) end)
    elseif s.kind.lookup == "class" then
        lookup(s, rawget(_G, string.lower(s.script)), "Cleanup", function() act(nil, nil) end)
    else
        s.looked = {}
        setmetatable(_G, {__index = function(_, key)
            if key ~= "lookedup" then return nil end
            act(nil, nil)
            return recorder(s)
        end})
    end
end

-- What the coroutine that waits does each time it is resumed in a frame: it calls every
-- handle of the scene, each call protected, keeps what it was given and tells which
-- calls went through, as the main chunk would find them. Resumed after the world went,
-- it calls them unprotected: the first handle gone raises.
local touched = {{"world", "GetClassName"}, {"entity", "GetParent"}, {"parent", "GetParent"},
    {"child", "GetParent"}, {"other", "GetParent"}, {"camera", "GetParent"}}
local function touch(s, call)
    local through = {}
    for _, handle in ipairs(touched) do
        local object = s[handle[1]]
        if object ~= nil then through[#through + 1] = handle[1] .. (call(object, handle[2]) and "" or " gone") end
    end
    return table.concat(through, ", ")
end

-- How the action is done: `run` does it for the hostile function. A wrapped coroutine's
-- error comes out of the wrap with the wrap's position before the error's own; a
-- coroutine that waits gives its first error to the call.
local function direct(s, instance) s.action[2](s, instance) end
local forms = {
    direct = {"directly", run = direct},
    wrapped = {"in a wrapped coroutine", run = function(s, instance) coroutine.wrap(s.action[2])(s, instance) end,
        positions = 2},
    waiting = {"in a coroutine that waits", run = function(s, instance)
        s.co = coroutine.create(function(...)
            s.action[2](...)
            local kept, last = {}, coroutine.yield()
            while not last do
                last = coroutine.yield(touch(s, function(object, method)
                    local ok, result = pcall(object[method], object)
                    kept[#kept + 1] = result or false
                    return ok
                end))
            end
            touch(s, function(object, method) kept[#kept + 1] = object[method](object) or false end)
        end)
        local ok, message = coroutine.resume(s.co, s, instance)
        if not ok then error(message, 0) end
    end},
    lookup = {"from a look-up", run = direct, lookup = true},
}

-- A world with a camera at the origin looking at a parent, its child the entity and that
-- one's child in a row, and another entity above them.
local function build(kind, action, form)
    local s = {kind = kind, action = action, form = form, arm = arm, calls = 0, script = kind.script, made = {},
        names = {}, fn = form.lookup and "lookedup" or kind.fn}
    if action.own then
        s.window = Window:Create("own", 0, 0, 64, 64, Window.Hidden)
        s.context = Context:Create(s.window)
    else
        s.window, s.context = shared.window, shared.context
        Context:SetCurrent(s.context)
    end
    scene = s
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
        if form.lookup and kind.lookup ~= "global" then arm(s) end
    end
    if kind.setup then kind.setup(s) end
    return s
end

-- The Lua errors printed since the last call, without their positions.
local function errors(positions)
    local found = {}
    for _, line in ipairs(testlog()) do
        local message = line:match("^Lua Error: (.*)")
        if message then
            for _ = 1, positions or 1 do message = strip(message) end
            found[#found + 1] = message
        end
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

-- What the call passed after its look-up did the action. A look-up that raised calls
-- nothing, nor does one that released the world the engine walks, updates or loads
-- into. Else a global's function is called for each entity of the walk or load that
-- lived on (while the camera lived, for its view), never for one the look-up released,
-- with the extra object's handle, emptied once the object is gone. A component's
-- function is called while its entity lives (whatever the look-up released, for a
-- flowgraph's call, which its source's script asked for, and for "Delete"), with what
-- it passes, or nil once that is gone; a class's Cleanup always.
local function looked(s, what, raised)
    local kind, lived = s.kind, s.lived
    if kind.lookup == "global" then
        local names, expected = {}, {}
        for _, call in ipairs(s.looked) do
            names[#names + 1] = call.name
            expect(rawequal(call.extra, s.other), true, what .. ": the extra object")
            expect(call.alive, lived.other, what .. ": the extra object alive")
        end
        table.sort(names)
        for _, name in ipairs(kind.walked) do
            if lived.world and lived[name] and (lived.camera or not kind.seen) then expected[#expected + 1] = name end
        end
        expect(table.concat(names, ","), table.concat(expected, ","), what .. ": the entities called")
        return
    end
    local called = not raised and (kind.lookup == "class" or kind.call == "Delete" or
        lived.entity and (lived.world or kind.flow == true))
    expect(s.looked ~= nil, called, what .. ": the function called")
    if not s.looked then return end
    if kind.argument then expect(s.looked[1], kind.argument, what .. ": the argument") end
    if kind.passed then
        expect(s.looked[1], lived[kind.passed] and s[kind.passed] or nil, what .. ": the object passed")
    end
end

-- The coroutine that waits is resumed after each frame, and once after the scene's
-- world went, which it finds gone; then it is dropped and collected. One that failed in
-- the call is dead.
local function resume(s, what, when, last)
    if not s.co then return end
    local dead = coroutine.status(s.co) == "dead"
    local resumed, result = coroutine.resume(s.co, last)
    if dead then
        expect(result, "cannot resume dead coroutine", what .. ": the coroutine's resume " .. when)
    elseif last then
        expect(resumed, false, what .. ": the coroutine's resume " .. when)
        expect(strip(result), "invalid 'self' in function 'GetClassName'", what .. ": the coroutine's error " .. when)
    else
        expect(result, touch(s, alive), what .. ": what the coroutine reached " .. when)
    end
end

local function run(kind, action, form)
    local what = kind[1] .. " + " .. action[1] .. " " .. form[1]
    deletes, heard, twice = {}, {}, {}
    testlog()
    local s = build(kind, action, form)
    if form.lookup and kind.lookup == "global" then arm(s) end
    kind.trigger(s)
    setmetatable(_G, nil)
    expect(s.calls > 0, true, what .. ": the hostile function ran")
    expect(errors(form.positions), expectederror(kind, action), what .. ": Lua errors")
    -- The entity whose "Delete" is being looked up hears it after the look-up.
    if action.releases and not (kind.gone and kind.gone[action.uses]) then
        local later = form.lookup and kind.call == "Delete" and s.entity == s[action.uses]
        expect(s.after, (not later) and 1 or nil, what .. ": Delete at once")
    end
    local raised = expectederror(kind, action) ~= ""
    if form.lookup then
        looked(s, what, raised)
    else
        if s.args and kind.argument then expect(s.args[1], kind.argument, what .. ": the argument") end
        if s.args and kind.extra then expect(s.args[1], s.other, what .. ": the extra object") end
    end
    for i = 1, 3 do
        if alive(s.context) then Context:SetCurrent(s.context) end
        if alive(s.world) then
            frame(s)
            s.world:Render()
        end
        resume(s, what, "in frame " .. i)
    end
    if alive(s.world) then s.world:Release() end
    if action.own then
        if alive(s.context) then s.context:Release() end
        if alive(s.window) then s.window:Release() end
    end
    resume(s, what, "after the world went", true)
    if s.co then
        s.co = nil
        collectgarbage("collect")
    end
    Context:SetCurrent(shared.context)
    for _, entry in ipairs(s.made) do
        local entity, byload = entry[1], entry[2]
        expect(alive(entity), kind.noworld == true and not byload, what .. ": what it made outlives the world")
        if alive(entity) then entity:Release() end
    end
    scene = nil
    -- No script of a released entity is called again; in the look-up form, an entity's
    -- "Delete" found by the look-up that released it still runs.
    if s.callsat and s.entity == s[action.uses] then
        local found = form.lookup and kind.call == "Delete" and 1 or 0
        expect(s.calls, s.callsat + found, what .. ": calls after the release")
    end
    -- A "Delete" whose look-up raised is not found.
    local unheard = form.lookup and raised and kind.call == "Delete" and "entity"
    for _, name in ipairs({"parent", "entity", "child", "other", not kind.camera and "camera" or nil}) do
        expect(deletes[name], name ~= unheard and 1 or nil, what .. ": " .. name .. " heard Delete")
    end
    for _, name in ipairs(s.names) do expect(deletes[name], 1, what .. ": " .. name .. " heard Delete") end
    expect(table.concat(twice, ","), "", what .. ": Delete heard twice")
    expect(errors(), "", what .. ": Lua errors after")
end

-- The pairs: every action directly; in each coroutine form three actions per kind, two
-- that end something and one of the others, turned on from kind to kind (a kind meets
-- four different ones of the first and two of the others in the two forms); and the
-- releases of the kind's look-up form.
local ending, others, byname = {}, {}, {}
for _, action in ipairs(actions) do
    byname[action[1]] = action
    table.insert(action.ends and ending or others, action)
end
local function turned(list, k) return list[(k - 1) % #list + 1] end
local roles = {entity = "release its own entity", parent = "release its parent", other = "release another drawn entity",
    camera = "release the camera", world = "release the world"}
for k, kind in ipairs(kinds) do
    for _, action in ipairs(actions) do run(kind, action, forms.direct) end
    for f, form in ipairs({forms.wrapped, forms.waiting}) do
        local at = k + 2 * (f - 1)
        run(kind, turned(ending, at), form)
        run(kind, turned(ending, at + 4), form)
        run(kind, turned(others, k + 3 * (f - 1)), form)
    end
    for _, role in ipairs(kind.releases) do run(kind, byname[roles[role]], forms.lookup) end
end
equal(table.concat(failures, "\n"), "", "every pair")

-- A call that asks a window for its size pumps the window's events first, and a key's
-- handler there may release the window: the call goes on without the window and its
-- context, the engine names neither again, and the next frame draws into the context
-- that is left.
write("Scripts/Closer.lua", "function Script:OnKeyDown() closing:Release() end\n")
write("sized.shader", [[
@OpenGL2.Vertex
#version 120
uniform vec2 buffersize;
attribute vec3 vertex_position;
void main() { gl_Position = vec4(vertex_position.xy / buffersize, 0.0, 1.0); }
@OpenGL2.Fragment
#version 120
void main() { gl_FragColor = vec4(1.0); }
]])
local sized = Shader:Load("sized.shader")
local asks = {
    {"making its context", function(s) s.context = Context:Create(closing) end, before = true},
    {"enabling its context", function(s) Context:SetCurrent(s.context) end},
    {"a rectangle", function(s) s.context:DrawRect(0, 0, 4, 4) end},
    {"a clear from another context", function(s) s.context:Clear() end,
        setup = function() Context:SetCurrent(shared.context) end},
    {"a shader that reads the size", function(s) s.context:SetShader(sized) end},
    {"a camera's projection", function(s) s.camera:Project(Vec3(0, 0, 1)) end},
}
for _, ask in ipairs(asks) do
    local s = {world = World:Create()}
    s.camera = Camera:Create()
    testaddcomponent(Pivot:Create(), "Scripts/Closer.lua")
    closing = Window:Create("closing", 0, 0, 32, 32, Window.Hidden)
    if not ask.before then s.context = Context:Create(closing) end
    if ask.setup then ask.setup(s) end
    testkey(closing, Key.A)
    ask[2](s)
    check(not alive(closing) and not alive(s.context), ask[1] .. ": the window and its context end")
    local current = Context:GetCurrent()
    check(current == nil or alive(current), ask[1] .. ": the current context lives")
    Context:SetCurrent(shared.context)
    shared.context:SetShader(nil)
    s.world:Render()
    shared.context:DrawRect(0, 0, 4, 4)
    s.world:Release()
end
sized:Release()

shared.context:Release()
shared.window:Release()
