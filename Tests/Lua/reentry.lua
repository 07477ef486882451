dofile("testlib.lua")
testgamecontent()

-- What a script does inside a call the engine makes to it: whatever it releases or
-- re-enters there, the engine's frame that called it goes on with what it still uses,
-- and what the script released is gone once that frame is done with it.

local window = Window:Create("reentry", 0, 0, 64, 48, Window.Hidden)
local context = Context:Create(window)

-- A world seen by a camera: a floor, a box with a child and a sibling, all in view.
local function scene()
    local world = World:Create()
    local camera = Camera:Create()
    camera:SetPosition(0, 1, -6)
    local floor = Model:Box()
    floor:SetScale(8, 0.2, 8)
    local box = Model:Box()
    box:SetPosition(0, 1, 0)
    local child = Model:Box()
    child:SetParent(box)
    child:SetPosition(1.5, 1, 0, true)
    local sibling = Model:Box()
    sibling:SetPosition(-1.5, 1, 0)
    return {world = world, camera = camera, floor = floor, box = box, child = child, sibling = sibling}
end

local frames = renderframes

write("Scripts/Witness.lua", [[
function Script:Delete() deleted[#deleted + 1] = self.entity:GetKeyValue("name") end
]])

-- An entity released from Draw or DrawEach, its own or one drawn before it this pass:
-- the pass draws what it queued, and the entity goes when the pass is over.
write("Scripts/ReleaseInDraw.lua", [[
function Script:Draw() if victim and victim ~= "done" then local v = victim victim = "done" v:Release() end end
function Script:DrawEach() if eachvictim and eachvictim ~= "done" then local v = eachvictim eachvictim = "done" v:Release() end end
]])
for _, case in ipairs({{"itself", "box"}, {"the floor", "floor"}, {"a sibling", "sibling"}, {"its parent", "box", "child"},
    {"its child", "child"}}) do
    for _, hook in ipairs({"victim", "eachvictim"}) do
        local what = hook .. " " .. case[1]
        local s = scene()
        for name, entity in pairs(s) do
            if name ~= "world" then
                entity:SetKeyValue("name", name)
                testaddcomponent(entity, "Scripts/Witness.lua")
            end
        end
        testaddcomponent(s[case[3] or "box"], "Scripts/ReleaseInDraw.lua")
        deleted = {}
        _G[hook] = s[case[2]]
        s.world:Render()
        equal(_G[hook], "done", what .. ": released")
        check(#deleted >= 1 and deleted[1] == case[2], what .. ": gone once the pass is over")
        frames(s.world, 3)
        s.world:Release()
        _G[hook] = nil
    end
end

-- The camera released from Draw(camera), and from a visibility walk's function: the
-- walk stops, and the camera goes when it is over.
write("Scripts/ReleaseCamera.lua", "function Script:Draw(camera) if camera then camera:Release() end end\n")
do
    local s = scene()
    testaddcomponent(s.box, "Scripts/ReleaseCamera.lua")
    s.world:Render()
    frames(s.world, 2)
    s.world:Release()

    s = scene()
    local visits = 0
    function seen(camera, entity)
        visits = visits + 1
        camera:Release()
    end
    s.world:ForEachVisibleEntityDo(s.camera, "seen")
    equal(visits, 1, "a released camera ends the walk")
    frames(s.world, 2)
    s.world:Release()
end

-- The context the pass draws into, released from Draw: the pass stops drawing and goes
-- when it is over. A context made, drawn into and released there, with its window: the
-- pass goes on drawing into its own context.
write("Scripts/Contexts.lua", [[
function Script:Draw()
    if action == "release" then
        action = nil
        target:Release()
    elseif action == "make" then
        action = nil
        local w = Window:Create("x", 0, 0, 32, 32, Window.Hidden)
        local c = Context:Create(w)
        c:DrawText("a", 1, 1)
        c:Release()
        w:Release()
    elseif action == "window" then
        action = nil
        local w = Window:Create("x", 0, 0, 32, 32, Window.Hidden)
        Context:Create(w)
        w:Release()
    end
end
]])
for _, case in ipairs({"make", "window", "release"}) do
    local w = Window:Create("own", 0, 0, 64, 48, Window.Hidden)
    target = Context:Create(w)
    local s = scene()
    s.camera:SetClearColor(1, 0, 0)
    testaddcomponent(s.box, "Scripts/Contexts.lua")
    action = case
    s.world:Render()
    equal(action, nil, case .. ": called")
    if case ~= "release" then
        equal(Context:GetCurrent(), target, case .. ": the pass's context is current again")
        s.world:Render()
        target:Sync()
        local r = testpixel(2, 2)
        equal(r, 255, case .. ": the pass drew into its own context")
        target:Release()
    else
        equal(Context:GetCurrent(), nil, case .. ": no context")
    end
    frames(s.world, 2)
    s.world:Release()
    w:Release()
end
Context:SetCurrent(context)

-- A component that releases itself: a reference the entity holds, which the script
-- cannot give up, in its own call as anywhere else.
write("Scripts/ReleaseSelf.lua", [[
function Script:UpdateWorld() calls = calls + 1 self.component:Release() end
]])
do
    local s = scene()
    testaddcomponent(s.box, "Scripts/ReleaseSelf.lua")
    calls = 0
    testlog()
    s.world:Update()
    s.world:Update()
    equal(calls, 2, "the component stays with its entity")
    local lines = testlog()
    equal(#lines, 2, "one error a call")
    check(lines[1]:find("reference held by the engine in function 'Release'", 1, true), "the error: " .. lines[1])
    s.world:Release()
end

-- An object a script passes to an entity's components, released by the first of them:
-- the next finds it gone.
write("Scripts/TakeA.lua", "function Script:Take(thing) thing:Release() end\n")
write("Scripts/TakeB.lua", "function Script:Take(thing) taken = {pcall(function() return thing:GetColor() end)} end\n")
do
    local world = World:Create()
    local pivot = Pivot:Create()
    testaddcomponent(pivot, "Scripts/TakeA.lua")
    testaddcomponent(pivot, "Scripts/TakeB.lua")
    pivot:CallFunction("Take", Material:Create())
    equal(taken[1], false, "the second component's call fails")
    equal(strip(taken[2]), "invalid 'self' in function 'GetColor'", "on an emptied material")
    world:Release()
end

-- A window released while it pumps its own events, from a key's script call: the query
-- that pumped answers, and the window is gone after it.
write("Scripts/ReleaseWindow.lua", [[
function Script:OnKeyDown() if doomed then local w = doomed doomed = nil w:Release() end end
function Script:OnMouseMove() if doomed then local w = doomed doomed = nil w:Release() end end
]])
for _, input in ipairs({"key", "mouse"}) do
    local s = scene()
    testaddcomponent(s.box, "Scripts/ReleaseWindow.lua")
    doomed = Window:Create("doomed", 0, 0, 64, 48, Window.Hidden)
    local w = doomed
    if input == "key" then testkey(w, Key.A) else testclick(w, 1, 10, 10) end
    w:KeyHit(Key.A)
    equal(doomed, nil, input .. ": released from the pump")
    raises(function() w:GetWidth() end, "invalid 'self' in function 'GetWidth'", input .. ": gone after")
    s.world:Release()
end

-- A world updated from its own Collision: the nested update does nothing, and the outer
-- one finishes.
write("Scripts/Nested.lua", [[
function Script:Collision() inner = inner + 1 self.entity.world:Update() end
]])
do
    local world = World:Create()
    local ground = Model:Box()
    ground:SetScale(10, 1, 10)
    local shape = Shape:Box()
    ground:SetShape(shape)
    local box = Model:Box()
    box:SetPosition(0, 1.2, 0)
    box:SetShape(shape)
    shape:Release()
    box:SetMass(1)
    testaddcomponent(box, "Scripts/Nested.lua")
    inner = 0
    runframes(world, 60)
    check(inner > 0, "the collision was heard")
    world:Release()
end

-- A script class loaded again from its own Cleanup, by a component whose script is the
-- class being destroyed: the new class loads as any other.
write("Scripts/Phoenix.lua", [[
Script.generation = 0
function Script:Cleanup()
    if rebirth then
        rebirth = false
        reborn = testaddcomponent(holder, "Scripts/Phoenix.lua")
    end
end
]])
do
    local world = World:Create()
    holder = Pivot:Create()
    local first = Pivot:Create()
    testaddcomponent(first, "Scripts/Phoenix.lua")
    rebirth = true
    first:Release()
    check(reborn, "the class loaded again")
    equal(type(phoenix), "table", "the new class's global")
    local third = Pivot:Create()
    check(testaddcomponent(third, "Scripts/Phoenix.lua"), "the new class serves")
    world:Release()
    equal(phoenix, nil, "gone with its last instance")
end

-- Delete runs while its entity and its kind are whole, before any of its destruction,
-- which then undoes whatever Delete did.
write("Scripts/Wake.lua", [[
function Script:Delete()
    local e = self.entity
    if wakeaction == "copy" then copied = e:Copy(true)
    elseif wakeaction == "surface" then surfaces = {e:GetSurface(0) ~= nil, e:AddSurface() ~= nil, e:CountSurfaces()}
    elseif wakeaction == "character" then e:SetPhysicsMode(Entity.CharacterPhysics)
    elseif wakeaction == "component" then testaddcomponent(e, "Scripts/Again.lua")
    end
end
]])
write("Scripts/Again.lua", "function Script:UpdateWorld() end function Script:Draw() end\n")
for _, case in ipairs({"copy", "surface", "character", "component"}) do
    local s = scene()
    testaddcomponent(s.box, "Scripts/Wake.lua")
    wakeaction = case
    s.box:Release()
    frames(s.world, 3)
    if case == "copy" then
        equal(copied:GetClassName(), "Model", "copied in Delete")
        equal(copied:CountSurfaces(), 1, "with its surface")
        copied:Release()
    elseif case == "surface" then
        same(surfaces, {true, true, 2}, "surfaces in Delete")
    end
    s.world:Release()
end
wakeaction = nil

-- A light that a script makes or moves while an entity is being destroyed (a child's
-- Delete) never lists the entity going, though the entity's queued place is taken up by
-- the light's search: neither the light's end nor the frames after meet it.
write("Scripts/LightUp.lua", [[
function Script:Delete()
    madelight = PointLight:Create()
    madelight:SetRange(5)
    madelight:SetPosition(0, 1, 0, true)
end
]])
do
    local s = scene()
    testaddcomponent(Pivot:Create(s.box), "Scripts/LightUp.lua")
    s.box:SetPosition(0, 1.2, 0)
    s.box:Release()
    check(testlightlists(s.world), "the lights' lists after the box went")
    frames(s.world, 2)
    madelight:Release()
    madelight = nil
    s.world:Release()
end

-- A child's Delete that releases the world while its parent is being destroyed: the
-- world gives back its reference of everything else, and the parent, which has none left
-- to give, only leaves it. So too for a joint that ends with its entity.
write("Scripts/EndWorld.lua", "function Script:Delete() local w = worldvictim worldvictim = nil w:Release() end\n")
for _, case in ipairs({
    {"its parent released", function(s) return s.box end},
    {"a joint ended with its entity", function(s) return s.sibling, Joint:Ball(0, 1, 0, s.box, s.sibling) end},
}) do
    local s = scene()
    local released, parent = case[2](s)
    testaddcomponent(Pivot:Create(parent or released), "Scripts/EndWorld.lua")
    testaddcomponent(s.floor, "Scripts/Witness.lua")
    s.floor:SetKeyValue("name", "floor")
    worldvictim, deleted = s.world, {}
    released:Release()
    equal(worldvictim, nil, case[1] .. ": the world released")
    same(deleted, {"floor"}, case[1] .. ": the world's other entities gone with it")
end

-- Reading a global or a field runs a script when the table has a metatable: the engine
-- looks up everything first and passes only what is still alive after the look-ups. Here
-- __index on _G, or on a component's instance, releases what the call is about to pass
-- and gives back a function all the same.
write("Scripts/Poked.lua", "function Script:Start() end\n")
dofile("Data/scenes.lua")
os.execute("mkdir -p Maps")
writemap("Maps/lookup.map", {{name = "loaded", script = "Scripts/LookupMark.lua"}})
write("Scripts/LookupMark.lua", "function Script:Start() markedentity = self.entity end\n")
local function record(...)
    local calls = rawget(_G, "lookupcalls")
    calls[#calls + 1] = {n = select("#", ...), ...}
end
local function releasing(name)
    return {__index = function(_, key)
        if key ~= name then return nil end
        local v = rawget(_G, "lookupvictim")
        if v then
            rawset(_G, "lookupvictim", nil)
            v:Release()
        end
        return record
    end}
end
-- The look-up of the error handler, hidden behind a guard on _G, releases the victim.
local function handlerreleases(victim, walk)
    lookupvictim = victim
    local handler = LuaErrorHandler
    LuaErrorHandler = nil
    setmetatable(_G, releasing("LuaErrorHandler"))
    walker = record
    walk()
    walker = nil
    setmetatable(_G, nil)
    LuaErrorHandler = handler
end
-- The walks meet the box alone, so the entity released is the one about to be passed.
local around = AABB(Vec3(-0.1, 0.9, -0.1), Vec3(0.1, 1.1, 0.1))
-- Each case acts, then checks the calls that were made.
for _, case in ipairs({
    {"a box walk's entity", function(s)
        lookupvictim = s.box
        s.world:ForEachEntityInAABBDo(around, "walker")
    end, function(calls) equal(#calls, 0, "no call for the released box") end},
    {"a visibility walk's entity", function(s)
        lookupvictim = s.box
        s.world:ForEachVisibleEntityDo(s.camera, "walker")
    end, function(calls) equal(#calls, 0, "no call for the released box") end},
    {"a walk's extra object, the handler looked up", function(s)
        handlerreleases(s.sibling, function() s.world:ForEachEntityInAABBDo(around, "walker", s.sibling) end)
    end, function(calls)
        equal(#calls, 1, "the box's call")
        equal(calls[1].n, 2, "with the extra object's place")
        equal(calls[1][2], nil, "the released extra object passed as nil")
    end},
    {"a visibility walk's camera, the handler looked up", function(s)
        handlerreleases(s.camera, function() s.world:ForEachVisibleEntityDo(s.camera, "walker") end)
    end, function(calls) equal(#calls, 0, "nothing seen by the released camera") end},
    {"a map hook's entity", function(s)
        setmetatable(_G, {__index = function(_, key)
            if key ~= "walker" then return nil end
            local v = rawget(_G, "markedentity")
            if v then rawset(_G, "markedentity", nil) v:Release() end
            return record
        end})
        Map:Load("Maps/lookup.map", "walker")
    end, function(calls) equal(#calls, 0, "no hook call for the released entity") end},
    -- The world goes once the walk or load is over: they call no script after it was
    -- released.
    {"a box walk's world", function(s)
        lookupvictim = s.world
        s.world:ForEachEntityInAABBDo(around, "walker")
    end, function(calls) equal(#calls, 0, "no call once the world was released") end},
    {"a map hook's world", function(s)
        lookupvictim = s.world
        Map:Load("Maps/lookup.map", "walker")
    end, function(calls) equal(#calls, 0, "no hook call once the world was released") end},
}) do
    local s = scene()
    for _, name in ipairs({"floor", "child", "sibling"}) do s[name]:Hide() end
    lookupcalls, markedentity = {}, nil
    setmetatable(_G, releasing("walker"))
    case[2](s)
    setmetatable(_G, nil)
    case[3](lookupcalls, s)
    if pcall(s.world.GetClassName, s.world) then
        frames(s.world, 2)
        s.world:Release()
    end
end

-- A component instance with a metatable: its __index releases the object that
-- CallFunction is about to pass, and the function gets nil; or it releases the
-- instance's own entity, and no function of the released entity's component is called.
-- Nor is one whose entity the function of a flowgraph argument released while the
-- arguments were pushed, nor one that the world's update looked up once the look-up
-- released the world; yet every component of an entity hears "Delete", whatever another
-- one's releases.
write("Scripts/Lookup.lua", [[
function Script:Start()
    setmetatable(self, {__index = function(_, key)
        if key == "Poke" then
            if pokevictim then pokevictim:Release() pokevictim = nil end
            return function(_, extra) poked = {extra} end
        end
    end})
end
]])
for _, case in ipairs({
    {"the object passed", function(s) return Pivot:Create() end, true, {}},
    {"its own entity", function(s) return s.box end, false, nil},
}) do
    local s = scene()
    testaddcomponent(s.box, "Scripts/Lookup.lua")
    s.box:CallFunction("Start")
    local victim = case[2](s)
    pokevictim, poked = victim, nil
    equal(s.box:CallFunction("Poke", victim ~= s.box and victim or nil), case[3], case[1] .. ": the call")
    if case[4] then same(poked, case[4], case[1] .. ": passed as nil") else equal(poked, nil, case[1] .. ": not called") end
    s.world:Release()
end
write("Scripts/LookupWorld.lua", [[
function Script:UpdateWorld() updated = true end
function Script:Start()
    local update = self.UpdateWorld
    rawset(self, "UpdateWorld", nil)
    setmetatable(self, {__index = function(_, key)
        if key == "UpdateWorld" then
            if worldvictim then worldvictim:Release() worldvictim = nil end
            return update
        end
    end})
end
]])
do
    local s = scene()
    testaddcomponent(s.box, "Scripts/LookupWorld.lua")
    s.box:CallFunction("Start")
    worldvictim, updated = s.world, false
    runframes(s.world, 1)
    equal(worldvictim, nil, "the world released by the look-up")
    equal(updated, false, "the update looked up after the world was released")
end
-- Released from the world's update, which keeps the world.
write("Scripts/ReleaseBox.lua", "function Script:UpdateWorld() if boxvictim then boxvictim:Release() boxvictim = nil end end\n")
write("Scripts/AReleasesWorld.lua", "function Script:Delete() heard = {'a'} worldvictim:Release() end\n")
write("Scripts/BHears.lua", "function Script:Delete() heard[#heard + 1] = 'b' end\n")
do
    local s = scene()
    testaddcomponent(s.box, "Scripts/AReleasesWorld.lua")
    testaddcomponent(s.box, "Scripts/BHears.lua")
    testaddcomponent(s.sibling, "Scripts/ReleaseBox.lua")
    worldvictim, boxvictim = s.world, s.box
    runframes(s.world, 1)
    same(heard, {"a", "b"}, "the Delete of each component")
end
write("Scripts/Target.lua", "function Script:Hit() hit = true end\n")
write("Scripts/Argument.lua", "function Script:Value() if argumentvictim then argumentvictim:Release() end return 1 end\n")
write("Scripts/Firing.lua", "function Script:Start() firer = self.component end\n")
writemap("Maps/flow.map", {
    {name = "source", script = "Scripts/Firing.lua",
        connections = {{output = "Fire", target = "target", input = "Hit", arguments = {{entity = "argument", name = "Value"}}}}},
    {name = "target", script = "Scripts/Target.lua"},
    {name = "argument", script = "Scripts/Argument.lua"}})
do
    local s = scene()
    function findtarget(entity) if entity:GetKeyValue("name") == "target" then argumentvictim = entity end end
    Map:Load("Maps/flow.map", "findtarget")
    hit = false
    firer:CallOutputs("Fire")
    equal(hit, false, "the target's function after its entity was released")
    argumentvictim, firer = nil, nil
    s.world:Release()
end

-- What a pass queued stays whole until it is drawn, whatever a script of the pass ends
-- meanwhile: the outline of a shape that a later script of the pass takes away, a
-- character's or the only one its body held, under the camera's physics view.
write("Scripts/EndShape.lua", "function Script:Draw() if shaped then local e = shaped shaped = nil ending(e) end end\n")
for _, case in ipairs({
    {"a character's shapes", function(e) e:SetPhysicsMode(Entity.CharacterPhysics) end, function(e) e:SetPhysicsMode(0) end},
    {"the shape only its body held", function(e)
        local shape = Shape:Box()
        e:SetShape(shape)
        shape:Release()
        e:SetMass(1)
    end, function(e) e:SetShape(nil) end},
}) do
    local s = scene()
    s.camera:SetDebugPhysicsMode(true)
    case[2](s.box)
    ending = case[3]
    -- Drawn after its parent queued the outline.
    testaddcomponent(s.child, "Scripts/EndShape.lua")
    shaped = s.box
    s.world:Render()
    equal(shaped, nil, case[1] .. ": ended in the pass")
    frames(s.world, 2)
    s.world:Release()
end

-- A second world rendered and released from a script of a pass, with a model that shares
-- its surface with one of the first world's that the pass drew before the script: each
-- pass draws its own instances, and the outer one draws its own after the script.
write("Scripts/SecondWorld.lua", [[
function Script:Draw()
    if not original then return end
    local first = World:GetCurrent()
    local second = World:Create()
    local camera = Camera:Create()
    camera:SetClearColor(0, 0, 1)
    local copy = original:Instance()
    copy:SetPosition(1.5, 1, 0)
    copy:SetColor(0, 1, 0)
    original = nil
    camera:SetPosition(0, 1, -6)
    second:Render()
    second:Release()
    World:SetCurrent(first)
end
]])
do
    local s = scene()
    s.camera:SetClearColor(0, 0, 0)
    s.floor:Hide()
    s.child:Hide()
    s.sibling:Hide()
    s.box:SetColor(1, 0, 0)
    s.box:SetPosition(-1.5, 1, 0)
    local script = Model:Box()
    script:SetParent(s.box)
    script:SetPosition(-1.5, -1.5, 0, true)
    script:SetScale(0.1, 0.1, 0.1)
    testaddcomponent(script, "Scripts/SecondWorld.lua")
    original = s.box
    s.world:Render()
    equal(original, nil, "the second world rendered")
    local r, g, b = testpixel(26, 24)
    same({r > 0, g, b}, {true, 0, 0}, "the first world's model, drawn by its own pass")
    r, g, b = testpixel(38, 24)
    same({r, g > 0, b}, {0, true, 0}, "the second world's, drawn by the second pass")
    frames(s.world, 2)
    s.world:Release()
end

-- A world's Update asked for inside its Update or while its cameras draw does nothing,
-- and so does a Render inside its Render; a Render inside its Update runs, and so does an
-- Update from its PostRender, once the cameras are done.
write("Scripts/Frames.lua", [[
function Script:UpdateWorld() updates = updates + 1 if inside == "UpdateWorld" then inside = nil nested() end end
function Script:Draw() draws = draws + 1 if inside == "Draw" then inside = nil nested() end end
function Script:PostRender() if inside == "PostRender" then inside = nil nested() end end
]])
for _, case in ipairs({{"Update", "UpdateWorld", "Update", 1, 0}, {"Update", "UpdateWorld", "Render", 1, 1},
    {"Render", "Draw", "Update", 0, 1}, {"Render", "Draw", "Render", 0, 1}, {"Render", "PostRender", "Update", 1, 1},
    {"Render", "PostRender", "Render", 0, 1}}) do
    local what = case[3] .. " from " .. case[2]
    local s = scene()
    testaddcomponent(s.box, "Scripts/Frames.lua")
    updates, draws, inside = 0, 0, case[2]
    nested = function() s.world[case[3]](s.world) end
    s.world[case[1]](s.world)
    equal(inside, nil, what .. ": asked for")
    same({updates, draws}, {case[4], case[5]}, what .. ": updates and draws")
    s.world:Release()
end

-- The last instance of a prefab ends its prototype, and with it the class of the
-- prototype's listener (which instances leave out), whose cleanup may walk the world
-- while the instance's own destruction is under way: the instance, taken from under its
-- parent, is not placed in the world's octree again on the way out.
write("Scripts/Walker.lua", "function Script:Cleanup() if walkworld then walkworld() end end\n")
writemap("Prefabs/walker.pfb", {{name = "walker", children = {{name = "ear", listener = true, script = "Scripts/Walker.lua"}}}})
do
    local world = World:Create()
    local instance = Prefab:Load("Prefabs/walker.pfb")
    instance:SetParent(Pivot:Create())
    local walks = 0
    function walkworld()
        walks = walks + 1
        world:ForEachEntityInAABBDo(AABB(-100, -100, -100, 100, 100, 100), "tostring")
    end
    instance:Release()
    walkworld = nil
    equal(walks, 1, "the cleanup of the prototype's class")
    world:ForEachEntityInAABBDo(AABB(-100, -100, -100, 100, 100, 100), "tostring")
    world:Release()
end

-- A copy runs the scripts that its components' links meet (here a guard on _G that the
-- look-up of their error handler runs): one that releases the source leaves the copy
-- whole, for every way a kind copies.
write("Scripts/Copied.lua", "Script.speed = 3 --float\n")
-- Gives what `make` gives, made with the error handler behind a guard on _G whose first
-- look-up of it runs `meanwhile`, and whether it ran.
local function madewhile(meanwhile, make)
    local handler = LuaErrorHandler
    local pending = meanwhile
    LuaErrorHandler = nil
    setmetatable(_G, {__index = function(_, key)
        if key ~= "LuaErrorHandler" then return nil end
        if pending then
            local run = pending
            pending = nil
            run()
        end
        return handler
    end})
    local made = make()
    setmetatable(_G, nil)
    LuaErrorHandler = handler
    return made, pending == nil
end
local function madewhilereleasing(victim, make)
    return madewhile(function() victim:Release() end, make)
end
do
    local world = World:Create()
    local handler = LuaErrorHandler
    for _, kind in ipairs({{Pivot, "Create"}, {Model, "Box"}, {Camera, "Create"}}) do
        local source = kind[1][kind[2]](kind[1])
        source:SetPosition(1, 2, 3)
        testaddcomponent(source, "Scripts/Copied.lua")
        local copy, went = madewhilereleasing(source, function() return source:Copy(true) end)
        check(went, "the source released during its copy")
        equal(copy:GetPosition(true).y, 2, "the copy of a source released on the way")
    end
    -- One that first puts the copy under the source ends the copy with the source.
    local source = Pivot:Create()
    source:SetKeyValue("name", "adopted")
    testaddcomponent(source, "Scripts/Copied.lua")
    function adopt(entity)
        if entity ~= source and entity:GetKeyValue("name") == "adopted" then entity:SetParent(source) end
    end
    local releasing = source
    LuaErrorHandler = nil
    setmetatable(_G, {__index = function(_, key)
        if key ~= "LuaErrorHandler" then return nil end
        if releasing then
            releasing = nil
            world:ForEachEntityInAABBDo(AABB(-100, -100, -100, 100, 100, 100), "adopt")
            source:Release()
        end
        return handler
    end})
    local copy = source:Copy(true)
    setmetatable(_G, nil)
    LuaErrorHandler = handler
    equal(copy, nil, "the copy put under its released source")
    world:Release()
end

-- A prefab's new instance links its components as a copy does: a guard that releases the
-- last instance on the way leaves the prefab, and the new instance, whole.
writemap("Prefabs/held.pfb", {{name = "held", children = {{name = "part", script = "Scripts/Copied.lua"}}}})
do
    local world = World:Create()
    local instance, went = madewhilereleasing(Prefab:Load("Prefabs/held.pfb"),
        function() return Prefab:Load("Prefabs/held.pfb") end)
    check(went, "the last instance released while the next was made")
    equal(instance:FindChild("part"):GetKeyValue("name"), "part", "the new instance's part")
    instance:Release()
    world:Release()
end

-- Such a script may make another world current there, a new one or none: every part of
-- the copy joins the world its root joined, and the world the script chose stays current.
-- So too for a prefab's instance, and for the records of a map read after a prefab it
-- places ran the script while its instance was made, a prefab read there for the first
-- time among them. So too where the script is a component's class code, run as a prefab
-- is read for the first time, by Prefab:Load or by a map placing it, or as a map's own
-- record gets its component: what the load's Start makes joins the world chosen.
writemap("Prefabs/joined.pfb", {{name = "joined", script = "Scripts/Copied.lua", children = {{name = "part"}}}})
writemap("Prefabs/fresh.pfb", {{name = "fresh", children = {{name = "inner"}}}})
writemap("Maps/joined.map", {{name = "top", children = {{prefab = "Prefabs/joined.pfb"},
    {name = "after", children = {{prefab = "Prefabs/fresh.pfb"}, {name = "below"}}}}}})
write("Scripts/Choosing.lua", [[
if classchoice then classchoice() end
function Script:Start() startbox = Model:Box() end
]])
writemap("Prefabs/choosing.pfb", {{name = "choosing", script = "Scripts/Choosing.lua", children = {{name = "part"}}}})
writemap("Maps/choosing.map", {{name = "top", children = {{prefab = "Prefabs/choosing.pfb"},
    {name = "after", children = {{prefab = "Prefabs/fresh.pfb"}, {name = "below"}}}}}})
writemap("Maps/chooser.map", {{name = "top", script = "Scripts/Choosing.lua", children = {{name = "below"}}}})
-- Gives what `make` gives, with `meanwhile` run by the class code of Choosing.lua as the
-- class loads, and whether it ran.
local function madebyclass(meanwhile, make)
    local ran = false
    classchoice = function()
        classchoice = nil
        ran = true
        meanwhile()
    end
    local made = make()
    classchoice = nil
    return made, ran
end
local function mapped(path)
    return function()
        return function()
            joinedtop = nil
            Map:Load(path, "jointop")
            return joinedtop
        end
    end
end
-- A root with a box that has a child, and a pivot attached last, so copied first; the
-- root or that pivot links the component.
local function sourcetree(scripted)
    local root = Pivot:Create()
    local box = Model:Box()
    box:SetParent(root)
    Pivot:Create(box)
    local first = Pivot:Create(root)
    testaddcomponent(scripted == "root" and root or first, "Scripts/Copied.lua")
    return root
end
local function partsof(entity, list)
    list[#list + 1] = entity
    for i = 0, entity:CountChildren() - 1 do partsof(entity:GetChild(i), list) end
    return list
end
function jointop(entity) if entity:GetKeyValue("name") == "top" then joinedtop = entity end end
do
    local other = World:Create()
    -- Keeps the prefab read, so that each instance links its components as a copy does.
    local kept = Prefab:Load("Prefabs/joined.pfb")
    for _, way in ipairs({
        {"a copy", function() local source = sourcetree("root") return function() return source:Copy(true) end end},
        {"an instance", function() local source = sourcetree("first") return function() return source:Instance(true) end end},
        {"a prefab's instance", function() return function() return Prefab:Load("Prefabs/joined.pfb") end end},
        {"a map placing the prefab", mapped("Maps/joined.map")},
        {"a prefab read by its class code", function() return function() return Prefab:Load("Prefabs/choosing.pfb") end end,
            made = madebyclass},
        {"a map placing a prefab read by its class code", mapped("Maps/choosing.map"), made = madebyclass},
        {"a map's record by its class code", mapped("Maps/chooser.map"), made = madebyclass},
    }) do
        for _, switch in ipairs({
            {"another world", function() World:SetCurrent(other) return other end},
            {"a new world", function() return World:Create() end},
            {"none", function() World:SetCurrent(nil) end},
        }) do
            local what = way[1] .. ", " .. switch[1] .. " made current"
            local home = World:Create()
            local chosen
            startbox = nil
            local made, ran = (way.made or madewhile)(function() chosen = switch[2]() end, way[2]())
            check(ran, what .. ": the script ran")
            for i, part in ipairs(partsof(made, {})) do
                check(part.world == home, what .. ": part " .. i .. " (" .. part:GetClassName() .. ") in the copy's world")
            end
            equal(World:GetCurrent(), chosen, what .. ": the world the script chose")
            if way.made then
                check(startbox and startbox.world == chosen, what .. ": Start's box in the world the script chose")
                if not chosen or chosen == other then startbox:Release() end
            end
            if chosen and chosen ~= other then chosen:Release() end
            home:Release()
        end
    end
    kept:Release()
    other:Release()
end

-- A world released inside a call the engine makes ends for scripts at once, as it does
-- from App:Loop: every component of its entities hears "Delete" before the script goes
-- on, handles to its entities are emptied, and a world made and a map loaded there at
-- once, as a game changes level from a trigger, hear their "Start" calls after the old
-- level's "Delete" calls, and run on.
write("Scripts/Level.lua", [[
function Script:Start() levellog[#levellog + 1] = "start " .. self.entity:GetKeyValue("name") end
function Script:Delete() levellog[#levellog + 1] = "delete " .. self.entity:GetKeyValue("name") end
]])
write("Scripts/NextOnCollision.lua", "function Script:Collision() nextlevel() end\n")
write("Scripts/NextOnUpdateWorld.lua", "function Script:UpdateWorld() nextlevel() end\n")
write("Scripts/NextOnUpdatePhysics.lua", "function Script:UpdatePhysics() nextlevel() end\n")
write("Scripts/NextOnDraw.lua", "function Script:Draw() nextlevel() end\n")
write("Scripts/NextOnPostRender.lua", "function Script:PostRender() nextlevel() end\n")
local levelnames = {}
for n = 1, 5 do levelnames[n] = {name = "old" .. n, script = "Scripts/Level.lua"} end
writemap("Maps/level1.map", levelnames)
for n = 1, 5 do levelnames[n] = {name = "new" .. n, script = "Scripts/Level.lua"} end
writemap("Maps/level2.map", levelnames)
function nextlevel()
    if not levelworld then return end
    local old = levelworld
    levelworld = nil
    local before = #levellog
    old:Release()
    levelheard = #levellog - before
    levelhandle = pcall(leveltaken.GetPosition, leveltaken)
    newlevel = World:Create()
    Map:Load("Maps/level2.map")
end
function takelevel(entity) if entity:GetKeyValue("name") == "old1" then leveltaken = entity end end
-- A frame of the world that releases it, and the rest of the frame that App:Loop runs.
local function frame(world)
    Time:Step()
    world:Update()
    if levelworld then world:Render() end
end
for _, case in ipairs({
    {"a trigger's Collision", function(world)
        local floor = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 8, 1, 8), 0, 0, -0.5, 0)
        testaddcomponent(floor, "Scripts/NextOnCollision.lua")
        physicsbody(Shape:Box(), 1, 0, 1, 0)
    end},
    {"a component's UpdateWorld", function() testaddcomponent(Pivot:Create(), "Scripts/NextOnUpdateWorld.lua") end},
    {"a component's UpdatePhysics", function() testaddcomponent(Pivot:Create(), "Scripts/NextOnUpdatePhysics.lua") end},
    {"a component's Draw", function() testaddcomponent(Model:Box(), "Scripts/NextOnDraw.lua") end},
    {"a component's PostRender", function() testaddcomponent(Model:Box(), "Scripts/NextOnPostRender.lua") end},
    {"a box walk's function", function(world)
        function walklevel() nextlevel() end
        return function() world:ForEachEntityInAABBDo(AABB(-10, -10, -10, 10, 10, 10), "walklevel") end
    end},
    {"a map's hook", function()
        function hooklevel(entity)
            leveltaken = entity
            nextlevel()
        end
        return function() Map:Load("Maps/level1.map", "hooklevel") end
    end, loads = true},
}) do
    levellog, levelheard, levelhandle, newlevel = {}, nil, nil, nil
    levelworld = World:Create()
    local camera = Camera:Create()
    camera:SetPosition(0, 0, -4)
    if not case.loads then Map:Load("Maps/level1.map", "takelevel") end
    local run = case[2](levelworld)
    levellog = {}
    for _ = 1, 120 do
        if not levelworld then break end
        if run then run() else frame(levelworld) end
    end
    local what = case[1] .. ": "
    equal(levelworld, nil, what .. "the world released")
    equal(levelheard, 5, what .. "each of its components heard Delete at the release")
    equal(levelhandle, false, what .. "a handle to one of its entities emptied")
    local deletes, starts = {}, {}
    for n, line in ipairs(levellog) do
        if line:find("^delete") then deletes[#deletes + 1] = n elseif line:find("^start new") then starts[#starts + 1] = n end
    end
    equal(#deletes .. " " .. #starts, "5 5", what .. "the old level's deletes and the new one's starts")
    check(deletes[5] < starts[1], what .. "the old level's deletes first: " .. table.concat(levellog, ", "))
    equal(World:GetCurrent(), newlevel, what .. "the new world current")
    local lines = #levellog
    runframes(newlevel, 3)
    equal(#levellog, lines, what .. "the new level runs on whole")
    newlevel:Release()
end

context:Release()
window:Release()
