dofile("testlib.lua")
dofile("Data/interface.lua")

-- Rows of the interface that are not registered yet, each with the reason. They are
-- taken out of what the registration must match, so registering one of them without
-- removing it here fails as surely as registering a row the interface does not have.
-- A class named with no functions is missing whole; names may carry *n as in the data.
local missing = {
}
local missing_types = {
    -- Transform's plane conversions take and give the `Plane` table's own type.
    "Veltrane::Plane",
}

local function words(text)
    local list = {}
    for word in (text or ""):gmatch("%S+") do list[#list + 1] = word end
    return list
end

-- "Load*2 Create" as a table of overload counts by name.
local function counts(text)
    local result = {}
    for _, word in ipairs(words(text)) do
        local name, count = word:match("^(.-)%*(%d+)$")
        result[name or word] = (result[name or word] or 0) + tonumber(count or 1)
    end
    return result
end

local function sorted(set)
    local list = {}
    for name, value in pairs(set) do list[#list + 1] = value == true and name or name .. "*" .. value end
    table.sort(list)
    return table.concat(list, " ")
end

local function set(list)
    local result = {}
    for _, name in ipairs(list) do result[name] = true end
    return result
end

-- The interface the data describes, less the missing rows; constructors appear under
-- all three of their names.
local function expected_interface()
    local gone, classes = {}, {}
    for _, row in ipairs(missing) do
        gone[row[1]] = row[2] and (gone[row[1]] or "") .. " " .. row[2] or true
    end
    for _, class in ipairs(interface.classes) do
        local name = class[1]
        if gone[name] ~= true then
            local functions = counts(class.functions)
            for missing_name, count in pairs(counts(gone[name])) do
                check(functions[missing_name] and functions[missing_name] >= count, name .. "." .. missing_name .. " is in the data")
                functions[missing_name] = functions[missing_name] - count
                if functions[missing_name] == 0 then functions[missing_name] = nil end
            end
            if functions.new then functions.new_local, functions[".call"] = functions.new, functions.new end
            local constants = {}
            for constant in pairs(class.constants or {}) do constants[constant] = true end
            classes[#classes + 1] = {name = name, base = class.base or "", collector = class.collector or "NULL",
                functions = functions, fields = set(words(class.fields)), constants = constants}
        end
    end
    local types = set(words(interface.types))
    for _, name in ipairs(missing_types) do types[name] = nil end
    return classes, types
end

-- What the generated glue registers, read from its source in registration order.
local function registered_interface(path)
    local file = io.open(path, "rb")
    check(file, "the generated glue at " .. tostring(path))
    local text = file:read("*a")
    file:close()
    local types = {}
    local reg_types = text:match("static void tolua_reg_types %(lua_State%* tolua_S%)%s*(%b{})")
    for name in reg_types:gmatch('tolua_usertype%(tolua_S,"([^"]*)"%)') do types[name] = true end

    -- The C-only forms of the collected classes are never compiled.
    local open = text:match("TOLUA_API int tolua_luacommands_open %(lua_State%* tolua_S%)%s*(%b{})")
    open = open:gsub("\n%s*#else.-#endif", "")
    local classes, order, current = {}, {}, nil
    for line in open:gmatch("[^\n]+") do
        local lua, kind, base, collector = line:match('tolua_cclass%(tolua_S,"([^"]*)","([^"]*)","([^"]*)",([%w_]+)%)')
        local module = line:match('tolua_beginmodule%(tolua_S,"([^"]*)"%)')
        local func = line:match('tolua_function%(tolua_S,"([^"]*)",')
        local variable, setter = line:match('tolua_variable%(tolua_S,"([^"]*)",[%w_]+,([%w_]+)%)')
        if lua then
            equal(kind, lua, lua .. " type name")
            classes[lua] = {name = lua, base = base, collector = collector, functions = {}, fields = {}, constants = {}}
            order[#order + 1] = classes[lua]
        elseif module then
            current = classes[module]
        elseif line:match("tolua_endmodule") then
            current = nil
        elseif current and func then
            current.functions[func] = (current.functions[func] or 0) + 1
        elseif current and variable then
            current[setter == "NULL" and "constants" or "fields"][variable] = true
        elseif func then
            order[#order + 1] = func
        end
    end
    return order, types
end

local expected, expected_types = expected_interface()
local order, types = registered_interface(os.getenv("VELTRANE_LUA_GLUE"))
equal(sorted(types), sorted(expected_types), "registered type names")

local function names(list)
    local result = {}
    for _, item in ipairs(list) do result[#result + 1] = type(item) == "table" and item.name or item end
    return table.concat(result, " ")
end
local expected_order = names(expected) .. " " .. table.concat(interface.globals, " ")
equal(names(order), expected_order, "registration order")

-- Every difference of one class, as "+name" for an entry registered beyond the data
-- and "-name" for one the data has and the registration lacks (*n: overloads).
local differences = {}
local function compare(found, wanted, what)
    local extra, lacking = {}, {}
    for name, value in pairs(found) do
        if wanted[name] ~= value then extra[name] = value end
    end
    for name, value in pairs(wanted) do
        if found[name] ~= value then lacking[name] = value end
    end
    local extra_text, lacking_text = sorted(extra), sorted(lacking)
    if extra_text ~= "" or lacking_text ~= "" then
        differences[#differences + 1] = what .. ": +[" .. extra_text .. "] -[" .. lacking_text .. "]"
    end
end

local registry = debug.getregistry()
for index, class in ipairs(expected) do
    local found, name = order[index], class.name
    compare({base = found.base, collector = found.collector}, {base = class.base, collector = class.collector}, name .. " class")
    for _, part in ipairs({"functions", "fields", "constants"}) do
        compare(found[part], class[part], name .. " " .. part)
    end
    -- And the registration ran: the class table is a global of the runtime's with its base.
    local table_found = _G[name]
    equal(registry[table_found], name, name .. " is a class table")
    local base_found = registry[getmetatable(table_found)]
    equal(_G[base_found] and base_found or "", class.base, name .. " base table")
end
check(#differences == 0, "the registration differs:\n" .. table.concat(differences, "\n"))

-- Constants read back the engine's values through their class table.
for _, class in ipairs(interface.classes) do
    local class_table = _G[class[1]]
    for constant, value in pairs(class.constants or {}) do
        if class_table then equal(class_table[constant], value, class[1] .. "." .. constant) end
    end
end

-- The global functions replace Lua's own: they take a path and never raise for it.
for _, name in ipairs(interface.globals) do
    local ok, path = _G[name]("no such file.lua")
    equal(ok, false, name .. " result")
    equal(path, "no such file.lua", name .. " path")
end
