dofile("testlib.lua")

-- Every integer parameter and field of the interface takes any number a script passes:
-- truncated toward zero to 64 bits, of which the low 32 are kept; NaN and numbers
-- beyond the 64-bit range give 0. Each number, as an int and as an unsigned. The
-- lowest int as a constant and as a table key takes one from the lowest int inside Lua,
-- which wraps as Lua expects.
local lowest = -2147483648
equal(({[-2147483648] = "lowest"})[-(2 ^ 31)], "lowest", "the lowest int as a key")
local numbers = {
    {1e300, 0, 0},
    {-1e308, 0, 0},
    {1 / 0, 0, 0},
    {-1 / 0, 0, 0},
    {0 / 0, 0, 0},
    {2 ^ 63, 0, 0},
    {-(2 ^ 63), 0, 0},
    {2 ^ 31, lowest, 2147483648},
    {2 ^ 31 - 1, 2147483647, 2147483647},
    {-(2 ^ 31) - 1, 2147483647, 2147483647},
    {2 ^ 32 + 5, 5, 5},
    {-(2 ^ 32) + 1, 1, 1},
    {-1, -1, 4294967295},
    {2.9, 2, 2},
    {-2.9, -2, 4294967294},
    {-0.5, 0, 0},
}

local function readint(write)
    local out = teststream("number.bin", "w")
    write(out)
    out:Release()
    local s = teststream("number.bin")
    local value = s:ReadInt()
    s:Release()
    return value
end

local function component(v, index) return ({[1] = v.y, [2] = v.z})[index] or v.x end

-- Each entry: its name, the column it converts to, what the engine got and what that
-- should be for the converted number.
local entries = {
    {"Device:SetOrientation", 2, function(n) Device:SetOrientation(n) return Device:GetOrientation() end},
    {"Event(id)", 2, function(n) return Event(n).id end},
    {"Event(id, source, data)", 2, function(n) return Event(0, nil, n).data end},
    {"Event.data =", 2, function(n) local e = Event() e.data = n return e.data end},
    {"Stream:WriteInt", 2, function(n) return readint(function(s) s:WriteInt(n) end) end},
    {"Math:Hex", 2, function(n) return Math:Hex(n) end, function(i) return string.format("0x%08x", i % 2 ^ 32) end},
    {"Vec3 index", 3, function(n) return Vec3(10, 11, 12)[n] end, function(u) return component(Vec3(10, 11, 12), u) end},
    {"Vec3 index =", 3, function(n) local v = Vec3(0) v[n] = 7 return v.x + 2 * v.y + 4 * v.z end,
        function(u) return ({[1] = 14, [2] = 28})[u] or 7 end},
    {"Mat3 index", 3, function(n) return Mat3(Vec3(1), Vec3(2), Vec3(3))[n].x end,
        function(u) return component(Vec3(1, 2, 3), u) end},
}
for _, entry in ipairs(entries) do
    local name, column, call, expect = entry[1], entry[2], entry[3], entry[4] or function(value) return value end
    for _, number in ipairs(numbers) do
        equal(call(number[1]), expect(number[column]), name .. "(" .. tostring(number[1]) .. ")")
    end
end
Device:SetOrientation(Device.Landscape)

-- The pointer's coordinates reach the window as integers the same way; where the
-- pointer lands depends on the display, so only the calls are made.
local window = Window:Create("Numbers", 0, 0, 320, 240, Window.Hidden)
for _, number in ipairs(numbers) do
    window:SetMousePosition(number[1], number[1])
    window:SetMousePosition(0, number[1], number[1])
end
window:Release()

-- Lua's own library converts a script's number to an integer for string.format's integer
-- items and for times: NaN and numbers out of range give the lowest value, an unsigned
-- item every number it holds as it is and a negative one as the signed value's bits.
local formats = {
    {"%d", 0 / 0, "-9223372036854775808"},
    {"%d", 1e300, "-9223372036854775808"},
    {"%d", -2.9, "-2"},
    {"%x", -1, "ffffffffffffffff"},
    {"%x", 2 ^ 63, "8000000000000000"},
    {"%x", 2 ^ 64 - 2 ^ 11, "fffffffffffff800"},
    {"%x", 1 / 0, "8000000000000000"},
    {"%u", 0 / 0, "9223372036854775808"},
    {"%c", 65.5, "A"},
    {"%c", 1e300, ""},
}
for _, case in ipairs(formats) do
    equal(string.format(case[1], case[2]), case[3], case[1] .. " of " .. tostring(case[2]))
end
equal(os.date("!%Y", 0 / 0), nil, "a date of NaN")
equal(os.date("!%Y", 86400 * 366), "1971", "a date")
equal(os.difftime(0 / 0, 0), -(2 ^ 63), "a difference of NaN")
