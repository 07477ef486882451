dofile("testlib.lua")

-- A small scene writer: version-10 pivots, each with an optional script, shape file,
-- character angle and navigation mode, and unit box brushes, each with a place, a mass,
-- a material and the lightmap of its faces; lightmaps of one grey level each.
local int = int32

local function float(x)
    if x == 0 then return int(0) end
    local sign = x < 0 and 1 or 0
    local m, e = math.frexp(math.abs(x))
    return int(sign * 2147483648 + (e + 126) * 8388608 + math.floor((m * 2 - 1) * 8388608 + 0.5))
end

-- The corners of a unit box (bit 0 of the index is x, bit 1 y, bit 2 z) and its faces,
-- each counter-clockwise seen from outside.
local boxloops = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}

local function boxdata(brush, str)
    local data = {int(8)}
    for i = 0, 7 do
        for axis = 0, 2 do data[#data + 1] = float(math.floor(i / 2 ^ axis) % 2 - 0.5) end
    end
    data[#data + 1] = int(#boxloops)
    for _, loop in ipairs(boxloops) do
        data[#data + 1] = int(#loop)
        for k, corner in ipairs(loop) do data[#data + 1] = int(corner) .. float(k % 2) .. float(math.floor(k / 2) % 2) end
        data[#data + 1] = int(0) .. float(0):rep(4) .. float(1):rep(2) .. int(0) .. int(brush.lightmap) .. str(brush.material)
    end
    return table.concat(data)
end

-- Each lightmap of the list is a grey level, in levels of size 2 and 1.
local function lightmaptable(greys)
    local table_ = {int(2), int(#greys)}
    for _, grey in ipairs(greys) do table_[#table_ + 1] = (string.char(grey):rep(3) .. "\255"):rep(5) end
    return table.concat(table_)
end

local function write(path, pivots, greys)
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
        local place = pivot.place or {id, 0, 0}
        local body = int(pivot.brush and 13 or 1) .. int(id) .. int(0) .. int(0)
        body = body .. float(place[1]) .. float(place[2]) .. float(place[3])
        body = body .. float(0):rep(3) .. float(1):rep(3) .. int(0) .. str(pivot.name)
        body = body .. float(1):rep(12) .. str("") .. int(0) .. int(pivot.navigation and 1 or 0) .. int(1)
        body = body .. float(pivot.mass or 0) .. int(0) .. float(0):rep(9) .. str(pivot.shapefile or "") .. int(0) .. int(1)
        body = body .. float(pivot.angle or 0)
        local blocks = int(pivot.script and 1 or 0)
        if pivot.script then
            local properties = pivot.properties or {}
            blocks = blocks .. str(pivot.script) .. int(#properties)
            for _, property in ipairs(properties) do blocks = blocks .. str(property[1]) .. int(0) .. str(property[2]) end
        end
        blocks = blocks .. int(0):rep(3) .. int(0)
        body = body .. int(#blocks) .. blocks
        if pivot.brush then body = body .. boxdata(pivot.brush, str) end
        records[#records + 1] = int(#body) .. body .. int(0)
    end
    local table_ = {int(#strings)}
    for _, text in ipairs(strings) do table_[#table_ + 1] = text .. "\0" end
    local stringtable = table.concat(table_)
    local lightmaps = lightmaptable(greys or {})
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

-- A hook may release the entity it is given, at once.
released = {}
function hook(entity) released[#released + 1] = entity:Release() end
equal(Map:Load("scene.map", "hook"), true, "loaded with a releasing hook")
same(released, {0, 0}, "each entity released from its hook")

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

-- A map's lightmaps reach the picture face by face, for a brush drawn on its own (its mass
-- keeps it out of the merge) and for brushes merged into one model. Every box has the same
-- lightmapped material; a face dark in its lightmap reads that much darker than the same
-- face with a white one.
testgamecontent()
local window = Window:Create("lightmaps", 0, 0, 160, 40, Window.Hidden)
local context = Context:Create(window)
local world = World:Create()
world:SetAmbientLight(0.25)
local camera = Camera:Create()
local sun = DirectionalLight:Create()
sun:SetColor(0.5, 0.5, 0.5)
save("Materials/lit.mat", 'diffuse=1,1,1,1\nshader="Shaders/Dynamic/lightmapped.shader"\n')
local Dark, White = 0, 1
local boxes = {
    {name = "own dark", place = {-3, 0, 4}, mass = 1, brush = {lightmap = Dark}},
    {name = "own white", place = {-1, 0, 4}, mass = 1, brush = {lightmap = White}},
    {name = "merged dark", place = {1, 0, 4}, brush = {lightmap = Dark}},
    {name = "merged white", place = {3, 0, 4}, brush = {lightmap = White}},
}
for _, box in ipairs(boxes) do box.brush.material = "Materials/lit.mat" end
write("lightmaps.map", boxes, {64, 255})
seen = {}
function hook(entity) seen[#seen + 1] = entity end
equal(Map:Load("lightmaps.map", "hook"), true, "lightmapped map loaded")
equal(#seen, 2, "the merged brushes are not handed over")
world:Render()
testscreenshot("Lightmaps.png")
local function grey(box)
    local p = camera:Project(Vec3(box.place[1], box.place[2], box.place[3] - 0.5))
    local r, g, b = testpixel(math.floor(p.x), math.floor(p.y))
    equal(r, g, box.name .. " is grey")
    equal(g, b, box.name .. " is grey")
    return r
end
-- Ambient and the sun head-on light the face at three quarters of white.
for _, pair in ipairs({{boxes[1], boxes[2]}, {boxes[3], boxes[4]}}) do
    local dark, white = grey(pair[1]), grey(pair[2])
    check(math.abs(white - 191) <= 2, pair[2].name .. ": " .. white)
    check(math.abs(dark - 191 * 64 / 255) <= 2, pair[1].name .. ": " .. dark)
end
for _, entity in ipairs(seen) do entity:Release() end
world:Release()
context:Release()
window:Release()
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
local loadworld = World:Create()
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
loadworld:Release()
