dofile("testlib.lua")

-- A small scene writer: version-10 pivots, each with an optional script, shape file,
-- character angle and navigation mode.
local function int(n)
    if n < 0 then n = n + 4294967296 end
    local bytes = {}
    for i = 1, 4 do
        bytes[i] = string.char(n % 256)
        n = math.floor(n / 256)
    end
    return table.concat(bytes)
end

local function float(x)
    if x == 0 then return int(0) end
    local sign = x < 0 and 1 or 0
    local m, e = math.frexp(math.abs(x))
    return int(sign * 2147483648 + (e + 126) * 8388608 + math.floor((m * 2 - 1) * 8388608 + 0.5))
end

local function write(path, pivots)
    local strings, index = {}, {}
    local function str(text)
        if text == "" then return int(-1) end
        if not index[text] then
            strings[#strings + 1] = text
            index[text] = #strings - 1
        end
        return int(index[text])
    end
    local records = {}
    for id, pivot in ipairs(pivots) do
        local body = int(1) .. int(id) .. int(0) .. int(0) .. float(id) .. float(0) .. float(0)
        body = body .. float(0):rep(3) .. float(1):rep(3) .. int(0) .. str(pivot.name)
        body = body .. float(1):rep(12) .. str("") .. int(0) .. int(pivot.navigation and 1 or 0) .. int(1)
        body = body .. float(0) .. int(0) .. float(0):rep(9) .. str(pivot.shapefile or "") .. int(0) .. int(1)
        body = body .. float(pivot.angle or 0)
        local blocks = int(pivot.script and 1 or 0)
        if pivot.script then
            local properties = pivot.properties or {}
            blocks = blocks .. str(pivot.script) .. int(#properties)
            for _, property in ipairs(properties) do blocks = blocks .. str(property[1]) .. int(0) .. str(property[2]) end
        end
        blocks = blocks .. int(0):rep(3) .. int(0)
        body = body .. int(#blocks) .. blocks
        records[#records + 1] = int(#body) .. body .. int(0)
    end
    local table_ = {int(#strings)}
    for _, text in ipairs(strings) do table_[#table_ + 1] = text .. "\0" end
    local stringtable = table.concat(table_)
    local lightmaps = int(0) .. int(0)
    local objects = int(#records) .. table.concat(records)
    local header = "SCEN" .. int(10) .. int(20) .. int(20 + #stringtable + #lightmaps) .. int(20 + #stringtable)
    local file = assert(io.open(path, "wb"))
    file:write(header .. stringtable .. lightmaps .. objects)
    file:close()
end

local function save(path, text)
    local file = assert(io.open(path, "wb"))
    file:write(text)
    file:close()
end

World:Create()
os.execute("mkdir -p Scripts Prefabs Shapes")
save("Scripts/Mark.lua", "function Script:Start() started = (started or '') .. 's' end\n")
write("scene.map", {{name = "one", script = "Scripts/Mark.lua"}, {name = "two"}})
write("Prefabs/box.pfb", {{name = "box"}})

-- The class tables and their one constant.
equal(Map.LoadScripts, 16, "Map.LoadScripts")
equal(Prefab.LoadScripts, nil, "Prefab.LoadScripts")

-- A path alone: flags 16, two results, "Start" runs.
started = nil
local results = {Map:Load("scene.map")}
equal(#results, 2, "results of a path alone")
equal(results[1], true, "loaded")
equal(results[2], "scene.map", "path back")
equal(started, "s", "Start with scripts")

-- 48 defers "Start", also given as a numeric string.
for _, flags in ipairs({48, "48"}) do
    started = nil
    equal(Map:Load("scene.map", flags), true, "deferred load")
    equal(started, nil, "Start deferred by " .. tostring(flags))
end

-- A hook name: the function gets each entity and nil; three results.
seen = {}
function hook(entity, extra) seen[#seen + 1] = entity:GetKeyValue("name") .. ":" .. tostring(extra) end
results = {Map:Load("scene.map", "hook")}
equal(#results, 3, "results with a hook")
equal(results[3], "hook", "hook back")
equal(table.concat(seen, ","), "one:nil,two:nil", "hook calls")

-- An extra engine object reaches every call; flags 0 load no scripts.
seen = {}
local extra = Pivot:Create()
extra:SetKeyValue("name", "extra")
function hook(entity, x) seen[#seen + 1] = entity:GetKeyValue("name") .. ":" .. x:GetKeyValue("name") end
started = nil
equal(Map:Load("scene.map", "hook", extra, 0), true, "load with extra")
equal(table.concat(seen, ","), "one:extra,two:extra", "extra passed")
equal(started, nil, "no scripts attached with flags 0")

-- nil as hook: no callback, an empty third result.
seen = {}
results = {Map:Load("scene.map", nil)}
equal(#results, 3, "results with a nil hook")
equal(results[3], "", "empty hook back")
equal(#seen, 0, "no callback for a nil hook")

-- A table as extra is an argument error; a name that is no function calls nothing.
raises(function() Map:Load("scene.map", "hook", {}) end, argerror("Load", 4, "table", "Object"), "table extra")
notafunction = 5
equal(Map:Load("scene.map", "notafunction"), true, "hook that is no function")
equal(Map:Load("scene.map", "nosuchglobal"), true, "hook that is not there")

-- A file that cannot be read is no Lua error.
results = {Map:Load("missing.map")}
equal(results[1], false, "missing map")
equal(results[2], "missing.map", "missing map path")

-- Vector properties arrive as vectors the script owns, parsed from the stored text.
save("Scripts/Vectors.lua", "Script.offset = nil --vec3\nScript.tint = nil --color\nScript.size = nil --vec2\n" ..
    "function Script:Start() vectors = self end\n")
write("vectors.map", {{name = "v", script = "Scripts/Vectors.lua",
    properties = {{"offset", "1,2,3"}, {"tint", "0.5,0.25,1,1"}, {"size", "4,5"}}}})
equal(Map:Load("vectors.map"), true, "vectors loaded")
equal(getmetatable(vectors.offset), Vec3, "vec3 property")
equal(vectors.offset.z, 3, "vec3 value")
equal(getmetatable(vectors.tint), Vec4, "color property")
equal(vectors.tint.y, 0.25, "color value")
equal(getmetatable(vectors.size), Vec2, "vec2 property")
equal(vectors.size.y, 5, "vec2 value")

-- A record's shape file, character angle and navigation mode reach its entity.
local corners = {}
for i = 0, 7 do
    for axis = 0, 2 do corners[#corners + 1] = float(math.floor(i / 2 ^ axis) % 2 - 0.5) end
end
save("Shapes/cube.phy", "PHY\0" .. int(2) .. int(1) .. int(5) .. int(8) .. table.concat(corners))
write("shaped.map", {{name = "shaped", shapefile = "Shapes/cube.phy", angle = 30, navigation = true}, {name = "plain"}})
seen = {}
function hook(entity) seen[#seen + 1] = entity end
equal(Map:Load("shaped.map", "hook"), true, "shaped loaded")
local shape = seen[1]:GetShape()
equal(getmetatable(shape), Shape, "shape from the file")
equal(shape.path:sub(-15), "Shapes/cube.phy", "shape path")
equal(seen[1]:GetCharacterControllerAngle(), 30, "character angle")
equal(seen[1]:GetNavigationMode(), true, "navigation on")
equal(seen[2]:GetShape(), nil, "no shape")
equal(seen[2]:GetNavigationMode(), false, "navigation off")
for _, entity in ipairs(seen) do entity:Release() end

-- Prefabs: an Entity and the path, or nil and the path.
local box, path = Prefab:Load("Prefabs/box.pfb")
equal(getmetatable(box), Entity, "prefab pushed as Entity")
equal(box:GetKeyValue("name"), "box", "prefab root")
equal(path, "Prefabs/box.pfb", "prefab path back")
local none, missing = Prefab:Load("Prefabs/none.pfb")
equal(none, nil, "missing prefab")
equal(missing, "Prefabs/none.pfb", "missing prefab path")
raises(function() Prefab:Load("Prefabs/box.pfb", "hook") end, argerror("Load", 3, "string", "number"),
    "Prefab has one form")
box:Release()

-- The Lua errors among the lines printed since the last call.
local function errors()
    local found = {}
    for _, line in ipairs(testlog()) do
        if line:find("^Lua Error: ") then found[#found + 1] = line end
    end
    return table.concat(found, "\n")
end

-- A hook that loads the map again nests loads until Lua's limit of nested calls: the
-- innermost call fails with Lua's usual error, reported as any error of a hook is, and
-- every load ends.
write("one.map", {{name = "one"}})
local depth = 0
function hook() depth = depth + 1 Map:Load("one.map", "hook") end
testlog()
equal(Map:Load("one.map", "hook"), true, "the outermost load")
check(depth > 50, "loads within loads: " .. depth)
check(errors():match("^Lua Error: C stack overflow") ~= nil, "the innermost call's error")

-- A Lua error that leaves an inner load (here the lookup of its hook, through globals
-- that refuse an unknown name) goes to the hook that started that load, and the load
-- lets go of what it held on the way: its entities die later without reaching it.
depth = 0
function hook() depth = depth + 1 Map:Load("one.map", depth < 3 and "hook" or "unknown") end
setmetatable(_G, {__index = function(_, name) error("no global " .. name, 2) end})
local loaded = Map:Load("one.map", "hook")
setmetatable(_G, nil)
equal(loaded, true, "the outermost load")
equal(depth, 3, "hooks")
equal(errors(), "Lua Error: no global unknown", "reported by the hook whose load failed")
World:GetCurrent():Release()
