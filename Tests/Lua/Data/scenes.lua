-- A small scene writer, loaded with dofile beside testlib.lua: version-10 pivots, each
-- with an optional script, shape file, character angle and navigation mode, children
-- and flowgraph connections, and unit box brushes, each with a place, a mass, a material
-- and the lightmap of its faces; lightmaps of one grey level each.
--
-- writemap(path, pivots, greys) writes the file. A pivot is a table of:
--   name, place {x, y, z} (default {id, 0, 0}), mass, shapefile, angle, navigation
--   script, properties {{name, value}, ...}    one script and its properties: a text is
--                                              stored as a string, a number as an int
--   brush {lightmap = index, material = path}  a unit box brush instead of a pivot
--   prefab = path                              a placement of that prefab instead of a pivot
--   listener = true                            a listener instead of a pivot
--   children {pivot, ...}                      records read after it, with it as parent
--   connections {{output, target, input, arguments}, ...}
--       from the pivot's script's output to the input function of the target's script
--       (the target named by its name); each argument {entity, name} is the function
--       of that name of the named entity's script.
-- Object ids are given depth first from 1, so a flat list's ids are its indices.
local int = int32

-- A number as the four bytes of a little-endian 32-bit float.
function float32(x)
    if x == 0 then return int(0) end
    local sign = x < 0 and 1 or 0
    local m, e = math.frexp(math.abs(x))
    return int(sign * 2147483648 + (e + 126) * 8388608 + math.floor((m * 2 - 1) * 8388608 + 0.5))
end
local float = float32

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

-- The object ids, depth first, and the ids of the names.
local function number(pivots, ids, names)
    for _, pivot in ipairs(pivots) do
        ids[pivot] = #ids.order + 1
        ids.order[#ids.order + 1] = pivot
        if pivot.name then names[pivot.name] = ids[pivot] end
        number(pivot.children or {}, ids, names)
    end
end

function writemap(path, pivots, greys)
    local strings, index = {}, {}
    local function str(text)
        if text == "" then return int(-1) end
        if not index[text] then
            strings[#strings + 1] = text
            index[text] = #strings - 1
        end
        return int(index[text])
    end
    local ids, names = {order = {}}, {}
    number(pivots, ids, names)
    local function connections(pivot)
        local list = pivot.connections or {}
        local block = int(0):rep(3) .. int(#list)
        for _, connection in ipairs(list) do
            local target = assert(names[connection.target], "no entity " .. tostring(connection.target))
            block = block .. str(pivot.script) .. str(connection.output) .. int(target) ..
                str(ids.order[target].script) .. str(connection.input)
            local arguments = connection.arguments or {}
            block = block .. int(#arguments)
            for _, argument in ipairs(arguments) do
                local owner = assert(names[argument.entity], "no entity " .. tostring(argument.entity))
                block = block .. int(owner) .. str(ids.order[owner].script) .. str(argument.name)
            end
        end
        return block
    end
    local function record(pivot)
        local id = ids[pivot]
        local place = pivot.place or {id, 0, 0}
        local body = int(pivot.brush and 13 or pivot.listener and 7 or 1) .. int(id) .. int(0) .. int(0)
        body = body .. float(place[1]) .. float(place[2]) .. float(place[3])
        body = body .. float(0):rep(3) .. float(1):rep(3)
        local children = pivot.children or {}
        local kids = {}
        for i, child in ipairs(children) do kids[i] = record(child) end
        if pivot.prefab then
            body = body .. int(1) .. str(pivot.prefab)
            return int(#body) .. body .. int(#children) .. table.concat(kids)
        end
        body = body .. int(0) .. str(pivot.name)
        body = body .. float(1):rep(12) .. str("") .. int(0) .. int(pivot.navigation and 1 or 0) .. int(1)
        body = body .. float(pivot.mass or 0) .. int(0) .. float(0):rep(9) .. str(pivot.shapefile or "") .. int(0) .. int(1)
        body = body .. float(pivot.angle or 0)
        local blocks = int(pivot.script and 1 or 0)
        if pivot.script then
            local properties = pivot.properties or {}
            blocks = blocks .. str(pivot.script) .. int(#properties)
            for _, property in ipairs(properties) do
                local value = property[2]
                blocks = blocks .. str(property[1]) ..
                    (type(value) == "number" and int(1) .. int(value) or int(0) .. str(value))
            end
        end
        blocks = blocks .. connections(pivot)
        body = body .. int(#blocks) .. blocks
        if pivot.brush then body = body .. boxdata(pivot.brush, str) end
        return int(#body) .. body .. int(#children) .. table.concat(kids)
    end
    local records = {}
    for _, pivot in ipairs(pivots) do records[#records + 1] = record(pivot) end
    local table_ = {int(#strings)}
    for _, text in ipairs(strings) do table_[#table_ + 1] = text .. "\0" end
    local stringtable = table.concat(table_)
    local lightmaps = lightmaptable(greys or {})
    local objects = int(#records) .. table.concat(records)
    local header = "SCEN" .. int(10) .. int(20) .. int(20 + #stringtable + #lightmaps) .. int(20 + #stringtable)
    write(path, header .. stringtable .. lightmaps .. objects)
end
