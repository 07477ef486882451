dofile("testlib.lua")
dofile("Data/holders.lua")

-- The standing hostile-argument sweep. Every entry of every engine class table, with
-- every field getter and setter and the runtime's own entries, is called with argument
-- lists drawn from hostile values, each under pcall; the child process that runs the
-- calls must end normally, with no sanitizer report and no leak. A class table is
-- covered the day it is registered. The seed is printed with the result, and
-- VELTRANE_SWEEP_SEED replays one.

-- Entries whose documented behaviour ends the process or waits, with the reason.
local skip = {
    ["Context.Create"] = "fatal for a nil window and for a window that has a context",
    ["Context.DrawImage"] = "fatal for a nil texture",
    ["Context.SetFont"] = "fatal for a nil font",
    ["Debug.Assert"] = "fatal when its condition is false",
    ["Debug.Error"] = "fatal by definition",
    ["Debug.Stop"] = "stops in the debugger",
    ["Entity.EmitSound"] = "fatal for a nil sound",
    ["Entity.GetAnimationLength"] = "fatal for a sequence that does not exist",
    ["Entity.RemoveAnimationSequence"] = "fatal for a negative sequence",
    ["Entity.SetPhysicsMode"] = "fatal for a mode other than 0, 1 and 2",
    ["Interpreter.CheckError"] = "fatal unless the frame starts with a function",
    ["Interpreter.Connect"] = "waits up to its timeout, for ever with 0",
    ["Interpreter.Disconnect"] = "waits up to its timeout while connected",
    ["Interpreter.Invoke"] = "fatal for a handler index that holds no function",
    ["Interpreter.Reset"] = "replaces the state that runs the sweep",
    ["Interpreter.SetStackSize"] = "fatal above the frame height",
    ["Interpreter.ToString"] = "fatal for a value that is neither a string nor a number",
    ["Model.GetSurface"] = "fatal for an index outside the surfaces",
    ["Material.GetTexture"] = "fatal for a slot outside 0 to 31",
    ["Material.SetTexture"] = "fatal for a slot outside 0 to 31",
    ["Time.Delay"] = "waits for as many milliseconds as it is given",
    ["Time.Step"] = "sleeps out the rest of a frame, for ever at 0 updates a second",
}

local seed = tonumber(os.getenv("VELTRANE_SWEEP_SEED") or "") or 14
-- A fixed number of rounds, so that a seed replays the same calls: about two seconds
-- under the sanitizers. VELTRANE_SWEEP_ROUNDS asks for more.
local rounds = tonumber(os.getenv("VELTRANE_SWEEP_ROUNDS") or "") or 40
-- VELTRANE_SWEEP_TRACE names each call on standard error before it is made.
local trace = os.getenv("VELTRANE_SWEEP_TRACE") ~= nil

local function describe(args, length)
    local parts = {}
    for i = 1, length do
        local value = args[i]
        local text = type(value) == "string" and ("string(" .. #value .. ")") or tostring(value)
        if type(value) == "userdata" and getmetatable(value) then
            for name, class in pairs(_G) do
                if class == getmetatable(value) then text = name .. " object" end
            end
        end
        if type(value) == "table" and rawget(value, "tolua_ubox") ~= nil then
            for name, class in pairs(_G) do
                if class == value then text = "class " .. name end
            end
        end
        parts[i] = text
    end
    return table.concat(parts, ", ")
end

local function classtables()
    local names = {}
    for name, value in pairs(_G) do
        if type(value) == "table" and rawget(value, "tolua_ubox") ~= nil then table.insert(names, name) end
    end
    table.sort(names)
    return names
end

-- Every function an entry name reaches: the class table's own, and those of its
-- `.get` and `.set` tables.
local function entries(names)
    local list = {}
    for _, class in ipairs(names) do
        local tables = {{"", _G[class]}, {".get.", rawget(_G[class], ".get")}, {".set.", rawget(_G[class], ".set")}}
        for _, pair in ipairs(tables) do
            if type(pair[2]) == "table" then
                for key, value in pairs(pair[2]) do
                    local name = class .. "." .. pair[1] .. tostring(key)
                    if pair[1] ~= "" then name = class .. pair[1] .. tostring(key) end
                    if type(value) == "function" and not skip[name] then
                        table.insert(list, {name = name, class = class, call = value})
                    end
                end
            end
        end
    end
    table.sort(list, function(a, b) return a.name < b.name end)
    return list
end

-- A game may end its level by releasing the world from a script that the world's walk or
-- update called: each round's world has an entity whose script releases it, and the
-- hostile values name a global function that releases the world of what it is handed.
write("Scripts/LevelEnd.lua", "function Script:UpdateWorld() sweepend(self.entity) end\n")
function sweepend(...)
    for _, value in ipairs({...}) do
        local ok, world = pcall(function() return value.world end)
        if ok and world then
            world:Release()
            return
        end
    end
end

-- Objects of the round that no constructor makes.
local made = {}

local function instance(class)
    if made[class] then return made[class] end
    local ok, object = pcall(_G[class])
    if ok and type(object) == "userdata" then return object end
    return nil
end

-- Objects that getters hand out while an engine holder keeps them, each released once
-- more than the script owns it: the Release is refused, and the holders, given back
-- afterwards, find their objects whole. The drivers and the engine's context go on into
-- the calls.
local function borrowed()
    local engine = {GraphicsDriver:GetCurrent(), PhysicsDriver:GetCurrent(), SoundDriver:GetCurrent(),
        Context:GetCurrent()}
    local scene = holders()
    local list = {scene.material, scene.texture, scene.model:GetSurface(0), scene.shape, unpack(engine)}
    for _, object in ipairs(list) do
        for _ = 1, 2 do pcall(object.Release, object) end
    end
    scene.surface:Release()
    scene.model:Release()
    return engine
end

-- Fresh each round: the calls may release, empty or change any of them.
local function hostile(names)
    local released = Vec3(1, 2, 3)
    released:Release()
    made.World = World:Create()
    local pivot = Pivot:Create()
    pivot:SetPickMode(Entity.SpherePick)
    testaddcomponent(pivot, "Scripts/LevelEnd.lua")
    local values = {nil, 0, -1, 1e308, -1e308, 0 / 0, 2 ^ 31, 2 ^ 53, "", string.rep("x", 100 * 1024), {},
        function() end, coroutine.create(function() end), released, testobject(), Mat4()[1], Event(1, testobject()),
        "sweepend"}
    local count = 18
    for _, object in ipairs(borrowed()) do
        count = count + 1
        values[count] = object
    end
    for _, class in ipairs(names) do
        local object = instance(class)
        if object then
            count = count + 1
            values[count] = object
        end
        count = count + 1
        values[count] = _G[class]
    end
    return values, count
end

local function arguments(entry, values, count)
    local list = {}
    local length = math.random(0, 4)
    for i = 1, length do list[i] = values[math.random(1, count)] end
    -- Most entries want their class table or an object of their class first.
    local first = math.random(1, 3)
    if first == 1 then list[1] = _G[entry.class] end
    if first == 2 then list[1] = instance(entry.class) end
    return list, length
end

function sweep()
    math.randomseed(seed)
    local names = classtables()
    local list = entries(names)
    local calls = 0
    for round = 1, rounds do
        local values, count = hostile(names)
        for _, entry in ipairs(list) do
            for _ = 1, 4 do
                local args, length = arguments(entry, values, count)
                if trace then io.stderr:write(entry.name .. "(" .. describe(args, length) .. ")\n") end
                pcall(entry.call, unpack(args, 1, length))
                calls = calls + 1
            end
        end
        -- What the calls left of the round's world ends from inside its own walk.
        pcall(World.ForEachEntityInAABBDo, made.World, AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)), "sweepend")
        if round % 4 == 0 then collectgarbage() end
    end
    collectgarbage()
    print("sweep: " .. #names .. " tables, " .. #list .. " entries, " .. calls .. " calls, seed " .. seed ..
        ", leaks " .. testleaks())
end

check(#classtables() >= 20, "the sweep finds the class tables")
-- Its child may take most of the script's allowance under the sanitizers on a busy machine.
local status, output = testchild("sweep()", 100)
local summary = output:match("sweep: [^\n]*")
equal(status, 0, "the sweep's child ends normally (seed " .. seed .. "): " .. output:sub(-300))
check(summary ~= nil, "the sweep finished (seed " .. seed .. "): " .. output:sub(-300))
check(summary:match(", leaks 0$") ~= nil, summary)
print(summary)
