dofile("testlib.lua")
dofile("Data/scenes.lua")
dofile("Data/interface.lua")
dofile("Data/fuzzer.lua")

-- The script fuzzer's fixed seeds (Data/fuzzer.lua makes the actions). Each seed runs in
-- a child process of its own. A seed passes when its child ends normally with no
-- failure and no leak, or ends through a fatal error that the action it was making may
-- legitimately end with; anything else (another exit, a sanitizer report, a crash, an
-- unexpected Lua error, a failed check) fails it, and its seed and actions are printed.
--
--   VELTRANE_FUZZ_SEEDS=first-last  the seeds to run (default: the fixed set below)
--   VELTRANE_FUZZ_SLICE=k/n         the k-th of n slices of the fixed set (CTest runs four)
--   VELTRANE_FUZZ_SECONDS=n         go on with further seeds until n seconds have passed
--   VELTRANE_FUZZ_CHECKS=a,b        the checks made, "all" (the default) or "none"
--   VELTRANE_FUZZ_TRACE=1           copies each action to standard error as it is made
--
-- A seed takes the same path wherever it runs in a range, and however busy the machine is.
-- Where the collector runs finalizers and releases what it collected still follows the
-- addresses the process was given, which Lua's tables hash: a seed replayed may take
-- another path now and then, and none under `setarch -R`, which gives every run the same.
--
-- scripts/fuzz-scripts.sh runs it for longer.

-- The fixed set: as many seeds as about two minutes of a 2-core machine allow under the
-- sanitizers, its four slices side by side.
local first, last = 1, 30
local slice = os.getenv("VELTRANE_FUZZ_SLICE")
if slice then
    local k, n = slice:match("^(%d+)/(%d+)$")
    k, n = tonumber(k), tonumber(n)
    check(k and n and k >= 1 and k <= n, "VELTRANE_FUZZ_SLICE is k/n: " .. slice)
    local count = last - first + 1
    first, last = first + math.floor(count * (k - 1) / n), first + math.floor(count * k / n) - 1
end
local range = os.getenv("VELTRANE_FUZZ_SEEDS")
if range then
    first, last = range:match("^(%d+)%-(%d+)$")
    if not first then first = range:match("^(%d+)$") last = first end
    first, last = tonumber(first), tonumber(last)
    check(first and last, "VELTRANE_FUZZ_SEEDS is first-last or one seed: " .. range)
end
local seconds = tonumber(os.getenv("VELTRANE_FUZZ_SECONDS") or "")
fuzz.trace = os.getenv("VELTRANE_FUZZ_TRACE") ~= nil

-- The checks made: "all", "none" or their names joined by commas.
local wanted = os.getenv("VELTRANE_FUZZ_CHECKS") or "all"
for _, name in ipairs(fuzz.checknames) do fuzz.checks[name] = wanted == "all" end
if wanted ~= "all" and wanted ~= "none" then
    for name in wanted:gmatch("[^,]+") do
        check(fuzz.checks[name] ~= nil, "VELTRANE_FUZZ_CHECKS names no " .. name .. ": " ..
            table.concat(fuzz.checknames, ", "))
        fuzz.checks[name] = true
    end
end

-- Every class table with entries is drawn from, or says why not.
local notdrawn = {
    Buffer = "a context is the only buffer scripts reach: its entries are drawn from as the context's",
    Device = "the device's orientation and acceleration are those of a desktop",
    NetworkDriver = "the network is the subject of the network tests",
    OpenALSoundDriver = "a second sound driver replaces the one the sources play on",
    Event = "an event record holds values only",
    Stream = "streams come from the test runner only",
    Component = "a component's outputs are fired from its own functions (Self)",
    Asset = "its entries are drawn from as each asset kind's",
    Vec2 = "the value types' own tests cover them", Vec4 = "the value types' own tests cover them",
    dVec3 = "the value types' own tests cover them", Mat3 = "the value types' own tests cover them",
    PickInfo = "made for every pick",
}
local drawn = {}
for groupname, group in pairs(fuzz.ops) do
    drawn[groupname] = true
    for _, class in ipairs(group.covers or {}) do drawn[class] = true end
end
for _, class in ipairs(interface.classes) do
    local classname = class[1]
    if class.functions and not drawn[classname] and not notdrawn[classname] then
        error("the fuzzer draws nothing from " .. classname)
    end
end
for _, global in ipairs(interface.globals) do
    local found = false
    for _, row in ipairs(fuzz.ops.Lua) do found = found or row[1] == global end
    check(found, "the fuzzer never calls " .. global)
end

fuzzwrite()

-- A fatal error that the last action may end with, as its journal line says.
local function expectedfatal(output)
    local lastaction = nil
    for line in output:gmatch("[^\n]+") do
        if line:find("^@ ") then lastaction = line end
    end
    local lastline = output:match("([^\n]*)\n?$")
    if not lastaction or not lastline then return nil end
    local allowed = lastaction:match("%(may end: (.*)%)$")
    local message = lastline:match("^Error: (.*)$")
    if allowed and message == allowed then return message end
    return nil
end

local passed, ended, failed = 0, 0, {}
local started = os.time()

local function run(seed)
    -- Named first, so that a seed that never ends can be told.
    print("seed " .. seed)
    local status, output = testchild("fuzzseed(" .. seed .. ")")
    local summary = output:match("fuzz: seed [^\n]*")
    local failures = {}
    for line in output:gmatch("fuzz failure: [^\n]*") do failures[#failures + 1] = line end
    local fatal = status == 1 and expectedfatal(output)
    if fatal then
        ended = ended + 1
        print("seed " .. seed .. " ended through \"" .. fatal .. "\" as its last action may")
    elseif status == 0 and summary and #failures == 0 and summary:match(", leaks 0$") then
        passed = passed + 1
    else
        failed[#failed + 1] = seed
        print("seed " .. seed .. " failed: exit status " .. status .. (summary and (", " .. summary) or ", no summary"))
        for _, line in ipairs(failures) do print(line) end
        print("its actions and output:")
        print(output)
    end
end

local seed = first
while seed <= last or (seconds and os.time() - started < seconds) do
    run(seed)
    seed = seed + 1
end
print(string.format("fuzz: seeds %d to %d, %d passed, %d ended through a fatal error their action may end with, " ..
    "%d failed%s", first, seed - 1, passed, ended, #failed, #failed > 0 and (" (" .. table.concat(failed, ", ") .. ")") or ""))
check(#failed == 0, "seeds failed: " .. table.concat(failed, ", ") ..
    "; replay one with VELTRANE_FUZZ_SEEDS=n (and VELTRANE_FUZZ_TRACE=1)")
