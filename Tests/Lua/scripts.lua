dofile("testlib.lua")

os.execute("mkdir -p Scripts/Sub")
write("Scripts/Util.lua", "count = (count or 0) + 1\n")
write("Scripts/Empty.lua", "")
write("Scripts/Broken.lua", "x = \n")
write("Scripts/Fails.lua", "failures = (failures or 0) + 1\nerror('a\\n  b  \\nc')\n")
write("Scripts/A.lua", "a = (a or 0) + 1\nrequire('Scripts/B.lua')\n")
write("Scripts/B.lua", "b = (b or 0) + 1\nrequire('Scripts/A.lua')\n")
write("Scripts/Sub/Outer.lua", "outer = dofile('Inner.lua')\n")
write("Scripts/Sub/Inner.lua", "inner = (inner or 0) + 1\n")
testlog()

-- require runs a file once, whatever the letter case or path form.
local ok, path = require("Scripts/Util.lua")
check(ok, "require ran")
equal(path, "Scripts/Util.lua", "path pushed back")
local lines = testlog()
equal(#lines, 1, "one line")
check(lines[1]:match('^Executing file "/.*/scripts/util%.lua"$'), "lower-cased real path: " .. lines[1])
equal(count, 1, "ran once")
for _, form in ipairs({"Scripts/Util.lua", "SCRIPTS/util.LUA", "Scripts/Sub/../Util.lua", "./Scripts/Util.lua"}) do
    equal(require(form), true, "require " .. form)
end
equal(count, 1, "still once")
equal(log(), "", "nothing printed")

-- dofile runs every time; a relative path is taken beside the calling script.
equal(dofile("Scripts/Util.lua"), false, "relative to this script's folder")
testlog()
local absolute = lines[1]:match('^Executing file "(.*)/scripts/util%.lua"$')
check(absolute, "working folder")
equal(dofile(absolute .. "/Scripts/Util.lua"), true, "absolute dofile")
equal(count, 2, "dofile ran again")
equal(require("Scripts/Sub/Outer.lua"), true, "outer")
equal(inner, 1, "inner ran beside outer")
equal(dofile(5), false, "dofile(5)")
raises(function() dofile() end, argerror("dofile", 1, "[no object]", "string"))
raises(function() require() end, argerror("require", 1, "[no object]", "string"))

-- Two files that require each other run once each.
equal(require("Scripts/A.lua"), true, "A")
equal(a, 1, "A once")
equal(b, 1, "B once")

-- An empty file is an empty chunk.
equal(require("Scripts/Empty.lua"), true, "empty file")

-- A missing or broken file ran nothing: a later require tries again.
testlog()
equal(require("Scripts/Missing.lua"), false, "missing")
local missing = testlog()
equal(#missing, 2, "two lines")
equal(missing[2], 'Error: Failed to read file "' .. missing[1]:match('^Executing file "(.*)"$') .. '".', "failure line")
equal(require("Scripts/Missing.lua"), false, "missing again")
equal(#testlog(), 2, "tried again")
write("Scripts/Missing.lua", "found = true\n")
equal(require("Scripts/Missing.lua"), true, "now present")
equal(found, true, "ran")
testlog()

equal(require("Scripts/Broken.lua"), false, "broken")
equal(#testlog(), 2, "Executing line and the error line")
equal(require("Scripts/Broken.lua"), false, "broken again")
equal(#testlog(), 2, "tried again")

-- A run-time failure ran the file: later requires report it without running it.
equal(require("Scripts/Fails.lua"), false, "fails")
local failed = testlog()
local real = failed[1]:match('^Executing file "(.*)"$')
equal(failed[2], 'Lua Error: [string "' .. real .. '"]:2: a|b|c', "one joined error line")
equal(require("Scripts/Fails.lua"), false, "fails again")
equal(failures, 1, "not run again")
equal(log(), "", "nothing printed")
