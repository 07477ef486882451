dofile("testlib.lua")
dofile("Data/scenes.lua")
testclock()
os.execute("mkdir -p Scripts Maps")

-- Game code runs behaviour as coroutines resumed once a frame: every engine entry works
-- from inside one as from the main chunk, whether the coroutine later yields across
-- frames, finishes, fails or is collected.

local frames = renderframes

-- An object pushed while a coroutine runs leaves every handle watched: one whose object
-- ends later is emptied.
do
    local world = World:Create()
    local box = Model:Box()
    coroutine.wrap(function() Pivot:Create() end)()
    world:Release()
    raises(function() box:GetClassName() end, "invalid 'self' in function 'GetClassName'", "a handle of a released world's box")
end

-- A coroutine that made boxes over three frames, then collected: the boxes end after it.
do
    local world = World:Create()
    local boxes = {}
    local spawner = coroutine.create(function()
        for _ = 1, 3 do
            boxes[#boxes + 1] = Model:Box()
            coroutine.yield()
        end
    end)
    for _ = 1, 4 do
        coroutine.resume(spawner)
        frames(world, 1)
    end
    equal(coroutine.status(spawner), "dead", "the spawner finished")
    spawner = nil
    collectgarbage("collect")
    for _, box in ipairs(boxes) do box:Release() end
    raises(function() boxes[1]:GetClassName() end, "invalid 'self' in function 'GetClassName'", "a released box")
    world:Release()
end

-- The stack operations work on the coroutine's own frame: the binding's frame, as from
-- the main chunk, with room made for every push; the coroutine itself stays where its
-- resumer keeps it.
do
    local sizes = {}
    local co = coroutine.wrap(function()
        sizes[1] = Interpreter:GetStackSize()
        for _ = 1, 1000 do Interpreter:PushInt(1) end
        for _ = 1, 1000 do Interpreter:PushString("text") end
        Interpreter:Pop()
        Interpreter:SetStackSize(0)
        Interpreter:Remove(1)
        coroutine.yield()
        -- A collection from a nested coroutine while this one waits in its resume.
        coroutine.wrap(function() collectgarbage("collect") end)()
        sizes[2] = Interpreter:GetStackSize()
    end)
    co()
    collectgarbage("collect")
    co()
    equal(sizes[1], 1, "the binding's frame in a coroutine")
    equal(sizes[2], 1, "and after a collection")
    equal(Interpreter:GetStackSize(), 1, "the main chunk's frame")
end

-- An error raised while the engine works for a coroutine is caught where that coroutine
-- catches it, and the main state goes on untouched.
do
    setmetatable(_G, {__index = function(_, name) error("undefined global " .. name, 2) end})
    local ok, fine, message = coroutine.resume(coroutine.create(function()
        return pcall(Interpreter.GetField, Interpreter, "k", -10002)
    end))
    check(ok and not fine, "GetField through a raising __index fails in the coroutine")
    equal(strip(message), "undefined global k", "with the guard's error")
    local results = {coroutine.resume(coroutine.create(function() return Interpreter:GetGlobal("missing") end))}
    equal(results[1], false, "a raising look-up ends the coroutine")
    equal(strip(results[2]), "undefined global missing", "with the guard's error")
    setmetatable(_G, nil)
    equal(Interpreter:GetStackSize(), 1, "the main chunk's frame after them")
end

-- Calls into scripts that the engine makes from inside a coroutine: updates, renders,
-- component calls, walks and map loads; a yield from a function the engine called is
-- the error of yielding across a C call.
write("Scripts/Counter.lua", [[
function Script:UpdateWorld() counted = (counted or 0) + 1 end
function Script:Poke(extra) poked = extra end
function Script:Yield() coroutine.yield() end
]])
do
    local window = Window:Create("coroutines", 0, 0, 64, 48, Window.Hidden)
    local context = Context:Create(window)
    local world = World:Create()
    local camera = Camera:Create()
    camera:SetPosition(0, 0, -4)
    local box = Model:Box()
    testaddcomponent(box, "Scripts/Counter.lua")
    box:SetPickMode(Entity.SpherePick)
    local visited = 0
    function visit(entity, extra) if entity == box then visited = visited + 1 end end
    writemap("Maps/small.map", {{name = "one"}, {name = "two"}})
    local loaded = 0
    function onload(entity) loaded = loaded + 1 end
    counted = 0
    local behaviour = coroutine.wrap(function()
        for _ = 1, 3 do
            Time:Step()
            world:Update()
            world:Render()
            box:CallFunction("Poke", camera)
            world:ForEachEntityInAABBDo(AABB(Vec3(-2, -2, -2), Vec3(2, 2, 2)), "visit")
            world:ForEachVisibleEntityDo(camera, "missing")
            Map:Load("Maps/small.map", "onload")
            Map:Load("Maps/small.map", "nohook")
            coroutine.yield()
        end
    end)
    for _ = 1, 3 do behaviour() end
    equal(counted, 3, "UpdateWorld from the coroutine's updates")
    equal(poked, camera, "CallFunction's extra object")
    equal(visited, 3, "the walk's function")
    equal(loaded, 6, "the map hook")
    testlog()
    coroutine.wrap(function() box:CallFunction("Yield") end)()
    equal(log(), "Lua Error: attempt to yield across metamethod/C-call boundary", "a yield from the engine's call")

    -- With a strict-globals guard on _G, a missing walk or hook function is the guard's
    -- error, raised to the script that started the walk or load.
    setmetatable(_G, {__index = function(_, name) error("undefined global " .. name, 2) end})
    local results = {coroutine.resume(coroutine.create(function()
        world:ForEachEntityInAABBDo(AABB(Vec3(-2, -2, -2), Vec3(2, 2, 2)), "nowhere")
    end))}
    equal(results[1], false, "a walk naming a missing function")
    equal(strip(results[2]), "undefined global nowhere", "the guard's error")
    results = {coroutine.resume(coroutine.create(function() Map:Load("Maps/small.map", "nohook") end))}
    equal(results[1], false, "a load naming a missing hook")
    equal(strip(results[2]), "undefined global nohook", "the guard's error")
    setmetatable(_G, nil)

    world:Release()
    context:Release()
    window:Release()
end

-- A coroutine suspended in the middle of its work, whose objects then end: resumed, it
-- finds them released.
do
    local world = World:Create()
    local box = Model:Box()
    local co = coroutine.create(function()
        local mine = Model:Box()
        coroutine.yield(mine)
        return pcall(mine.GetClassName, mine)
    end)
    local _, mine = coroutine.resume(co)
    world:Release()
    local ok, fine, message = coroutine.resume(co)
    check(ok and not fine, "the released box raises")
    equal(strip(message), "invalid 'self' in function 'GetClassName'", "in the resumed coroutine")
    raises(function() box:GetClassName() end, "invalid 'self' in function 'GetClassName'", "and in the main chunk")
    co = nil
    collectgarbage("collect")
end

-- The library's own forms still hold: errors, status and wrap's position.
do
    equal(select(2, coroutine.resume(coroutine.create(function() end))) == nil, true, "a finished coroutine")
    local dead = coroutine.create(function() end)
    coroutine.resume(dead)
    local ok, message = coroutine.resume(dead)
    equal(ok, false, "a dead coroutine")
    equal(message, "cannot resume dead coroutine", "its error")
    raises(function() coroutine.wrap(print) end, "bad argument #1 to 'wrap' (Lua function expected)")
    raises(function() coroutine.resume(1) end, "bad argument #1 to 'resume' (coroutine expected)")
    local failing = coroutine.wrap(function() error("boom") end)
    raises(failing, "boom")
    local co
    co = coroutine.create(function() return coroutine.status(co), coroutine.running() == co end)
    local _, status, running = coroutine.resume(co)
    equal(status, "running", "status from inside")
    equal(running, true, "running from inside")
end
