dofile("testlib.lua")
dofile("Data/scenes.lua")

World:Create()
os.execute("mkdir -p Scripts Prefabs Shapes")
write("Scripts/Mark.lua", "function Script:Start() started = (started or '') .. 's' end\n")
writemap("scene.map", {{name = "one", script = "Scripts/Mark.lua"}, {name = "two"}})
writemap("Prefabs/box.pfb", {{name = "box"}})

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
write("Scripts/Vectors.lua", "Script.offset = nil --vec3\nScript.tint = nil --color\nScript.size = nil --vec2\n" ..
    "function Script:Start() vectors = self end\n")
writemap("vectors.map", {{name = "v", script = "Scripts/Vectors.lua",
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
    for axis = 0, 2 do corners[#corners + 1] = float32(math.floor(i / 2 ^ axis) % 2 - 0.5) end
end
write("Shapes/cube.phy", "PHY\0" .. int32(2) .. int32(1) .. int32(5) .. int32(8) .. table.concat(corners))
writemap("shaped.map", {{name = "shaped", shapefile = "Shapes/cube.phy", angle = 30, navigation = true}, {name = "plain"}})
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

-- A prefab loaded from code carries the values its file stored and hears "Start" once, as
-- one a map places does, from the map's pass; 48 defers it. Copies and instances start
-- with their source's values, a vector of their own, and in place of an entity of the
-- copied tree its copy.
write("Scripts/Pickup.lua", "Script.score = 1 --int\nScript.offset = nil --vec3\nScript.gem = nil --entity\n" ..
    "function Script:Start() starts = starts + 1 self.scored = self.score end\n")
writemap("Prefabs/pickup.pfb", {{name = "pickup", script = "Scripts/Pickup.lua",
    properties = {{"score", "5"}, {"offset", "1,2,3"}, {"gem", 2}}, children = {{name = "gem"}}}})
writemap("pickups.map", {{prefab = "Prefabs/pickup.pfb"}, {prefab = "Prefabs/pickup.pfb"}})
local function values(entity)
    local pickup = entity.pickup
    return {pickup.score, pickup.offset.x, pickup.offset.y, pickup.offset.z, pickup.gem == entity:GetChild(0)}
end
starts = 0
local pickups = {}
for i, flags in ipairs({16, 16, 48}) do
    pickups[i] = Prefab:Load("Prefabs/pickup.pfb", flags)
    same(values(pickups[i]), {5, 1, 2, 3, true}, "stored values of load " .. i)
end
equal(starts, 2, "Start once for each load that does not defer it")
equal(pickups[1].pickup.scored, 5, "Start sees the stored values")
pickups[1].pickup.score = 9
for _, copy in ipairs({pickups[1]:Copy(), pickups[1]:Instance()}) do
    same(values(copy), {9, 1, 2, 3, true}, "a copy's values")
    copy.pickup.offset.x = 7
    equal(pickups[1].pickup.offset.x, 1, "a vector of its own")
    copy:Release()
end
equal(starts, 2, "copies hear no Start")
seen = {}
function hook(entity) seen[#seen + 1] = entity end
equal(Map:Load("pickups.map", "hook"), true, "placements loaded")
equal(starts, 4, "each placement hears Start once")
for _, entity in ipairs(seen) do same(values(entity), {5, 1, 2, 3, true}, "placed values") end
for _, entity in ipairs(seen) do entity:Release() end
for _, entity in ipairs(pickups) do entity:Release() end

-- Every entity of an instance hears Start once, however the instance came: a map's
-- placement starts the parts its file has no record for (here one added to the prefab
-- after the map was written) as a load does. The prototype, which never starts, hears no
-- Delete when its last instance takes it along: a game that counts spawns by Start and
-- despawns by Delete ends even.
write("Scripts/Spawn.lua", "function Script:Start() spawns = spawns + 1 end\n" ..
    "function Script:Delete() spawns = spawns - 1 end\n")
writemap("Prefabs/spawn.pfb", {{name = "spawn", script = "Scripts/Spawn.lua",
    children = {{name = "recorded", script = "Scripts/Spawn.lua"}, {name = "added", script = "Scripts/Spawn.lua"}}}})
writemap("spawns.map", {{prefab = "Prefabs/spawn.pfb", children = {{prefab = ""}}}})
spawns = 0
seen = {}
function hook(entity) seen[#seen + 1] = entity end
equal(Map:Load("spawns.map", "hook"), true, "the placement loaded")
equal(spawns, 3, "the placement's Starts")
local spawned = Prefab:Load("Prefabs/spawn.pfb")
equal(spawns, 6, "the load's Starts")
seen[1]:Release()
spawned:Release()
equal(spawns, 0, "a Delete for every Start")

-- A level-ending pickup: an instance whose Start releases the world it was made in ends
-- with that world, and the load gives nil.
write("Scripts/EndLevel.lua", "function Script:Start() World:GetCurrent():Release() end\n")
writemap("Prefabs/endlevel.pfb", {{name = "end", script = "Scripts/EndLevel.lua"}})
World:Create()
equal(Prefab:Load("Prefabs/endlevel.pfb"), nil, "the instance that ended with its world")
equal(World:GetCurrent(), nil, "the world released")
World:Create()

-- The models a load merges its static brushes into stay the load's to finish after a hook
-- found them with a walk and released them: a later brush goes into a new model.
writemap("merged.map", {{name = "a", brush = {lightmap = -1, material = ""}}, {name = "hooked"},
    {name = "b", brush = {lightmap = -1, material = ""}}})
local everywhere = AABB(-100, -100, -100, 100, 100, 100)
function merged(entity) if entity:GetClassName() == "Model" then seen[#seen + 1] = entity end end
function hook()
    seen = {}
    World:GetCurrent():ForEachEntityInAABBDo(everywhere, "merged")
    for _, model in ipairs(seen) do model:Release() end
end
equal(Map:Load("merged.map", "hook"), true, "merged models released by the hook")
seen = {}
World:GetCurrent():ForEachEntityInAABBDo(everywhere, "merged")
equal(#seen, 1, "the later brush's model")
equal(seen[1]:CountSurfaces(), 1, "finished")
seen[1]:Release()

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
write("Materials/lit.mat", 'diffuse=1,1,1,1\nshader="Shaders/Dynamic/lightmapped.shader"\n')
local Dark, White = 0, 1
local boxes = {
    {name = "own dark", place = {-3, 0, 4}, mass = 1, brush = {lightmap = Dark}},
    {name = "own white", place = {-1, 0, 4}, mass = 1, brush = {lightmap = White}},
    {name = "merged dark", place = {1, 0, 4}, brush = {lightmap = Dark}},
    {name = "merged white", place = {3, 0, 4}, brush = {lightmap = White}},
}
for _, box in ipairs(boxes) do box.brush.material = "Materials/lit.mat" end
writemap("lightmaps.map", boxes, {64, 255})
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
writemap("one.map", {{name = "one"}})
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

-- A load with no world current releases what it made, a parent with its children, with
-- scripts or without, and also when a guard on _G that refuses the hook's look-up ends it.
writemap("tree.map", {{name = "top", script = "Scripts/Mark.lua", children = {{name = "under"}}}, {name = "next"}})
World:SetCurrent(nil)
for _, flags in ipairs({0, 16}) do equal(Map:Load("tree.map", flags), true, "a worldless load, flags " .. flags) end
setmetatable(_G, {__index = function(_, name) error("no global " .. name, 2) end})
raises(function() Map:Load("tree.map", "unknown") end, "no global unknown", "a worldless load its hook's look-up ends")
setmetatable(_G, nil)
collectgarbage("collect")
equal(testleaks(), 0, "leaks of worldless loads")

-- A script that the making of a prefab's first instance runs (here a guard on _G that the
-- look-up of the components' error handler meets) may load the same prefab, cached by
-- then: both instances stand.
writemap("Prefabs/marked.pfb", {{name = "marked", script = "Scripts/Mark.lua"}})
World:Create()
local handler, inner, busy = LuaErrorHandler, nil, false
LuaErrorHandler = nil
setmetatable(_G, {__index = function(_, name)
    if name ~= "LuaErrorHandler" then return nil end
    if not inner and not busy then
        busy = true
        inner = Prefab:Load("Prefabs/marked.pfb")
        busy = false
    end
    return handler
end})
local outer = Prefab:Load("Prefabs/marked.pfb")
setmetatable(_G, nil)
LuaErrorHandler = handler
check(inner and outer and inner ~= outer, "the instances made inside and outside the first load")
equal(outer:GetKeyValue("name"), "marked", "the outer instance")

-- The cleanup of a class whose last component was the prototype's (a listener's, which
-- instances leave out), when the last instance ends the prefab, may load the prefab
-- again: the file is read anew for a new instance.
write("Scripts/Again.lua", "function Script:Cleanup() if reload then reload() end end\n")
writemap("Prefabs/again.pfb", {{name = "again", children = {{name = "ear", listener = true, script = "Scripts/Again.lua"}}}})
do
    local world = World:Create()
    local instance = Prefab:Load("Prefabs/again.pfb")
    local reloaded = nil
    function reload() reloaded = Prefab:Load("Prefabs/again.pfb") end
    instance:Release()
    reload = nil
    check(reloaded ~= nil, "the prefab loaded again by its prototype's cleanup")
    equal(reloaded:GetKeyValue("name"), "again", "the instance loaded anew")
    world:Release()
end
