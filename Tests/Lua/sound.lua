dofile("testlib.lua")

-- WAV files written byte by byte: a square wave of 16-bit mono samples.
local function u32(n)
    return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256, math.floor(n / 16777216) % 256)
end
local function u16(n) return string.char(n % 256, math.floor(n / 256) % 256) end
local function chunk(id, body) return id .. u32(#body) .. body end
local function wave(frequency, frames)
    local samples = {}
    for i = 1, frames do samples[i] = (math.floor(i / 20) % 2 == 0) and u16(30000) or u16(65536 - 30000) end
    local fmt = u16(1) .. u16(1) .. u32(frequency) .. u32(frequency * 2) .. u16(2) .. u16(16)
    local chunks = chunk("fmt ", fmt) .. chunk("data", table.concat(samples))
    return "RIFF" .. u32(#chunks + 4) .. "WAVE" .. chunks
end

local folder = io.popen("pwd"):read("*l")
write("second.wav", wave(8000, 8000))
write("bad.wav", "RIFF" .. u32(4) .. "AVI ")

-- Everything the script's sound devices play goes to OpenAL Soft's wave output. Each
-- device writes the one file anew, so the cases that listen to it come first, each on a
-- driver of its own that goes before the next begins.
local heardpath = testwaveoutput()

-- The stretches of sound in what a closed device heard, in seconds, each ended by a
-- tenth of a second or more of silence.
local function stretches()
    local bytes = read(heardpath)
    local function little(at)
        local a, b, c, d = bytes:byte(at, at + 3)
        return a + b * 256 + c * 65536 + d * 16777216
    end
    local at = 13
    while at + 8 <= #bytes and bytes:sub(at, at + 3) ~= "data" do at = at + 8 + little(at + 4) end
    check(at + 8 <= #bytes, "the wave output wrote no samples")
    local rate, found, first, last, frame = 22050, {}, nil, nil, 0
    for sample = at + 8, #bytes - 3, 4 do
        local a, b, c, d = bytes:byte(sample, sample + 3)
        local left, right = a + b * 256, c + d * 256
        if left >= 32768 then left = 65536 - left end
        if right >= 32768 then right = 65536 - right end
        if left > 64 or right > 64 then
            if last and frame - last > rate / 10 then
                found[#found + 1] = (last - first + 1) / rate
                first = nil
            end
            first = first or frame
            last = frame
        end
        frame = frame + 1
    end
    if first then found[#found + 1] = (last - first + 1) / rate end
    return found
end

-- A 0.5 s sound, not looping or looping, played heard, out of earshot or as the 17th
-- waiting for a channel; 0.8 s pass with no world update, as on a loading screen, while
-- the game's clock is stepped, runs in real time or stands paused; the game pauses it
-- and then resumes it. One that had ended reads so with no update and stays stopped
-- through the pause, wherever it was heard from and whenever it came within hearing;
-- one paused before its end plays its rest; a loop plays on. A silent source of a long sound tells how far the mixer has got, which a
-- busy machine may hold back: the loading screen lasts 0.8 s of it, the pause 0.15 s,
-- and the case listens for 0.45 s of it after the resume, 0.6 s to a loop.
write("half.wav", wave(8000, 4000))
write("silent.wav", wave(1000, 30000))
local clocks = {
    stepped = {turn = function() Time:Step() end},
    ["real time"] = {turn = function()
        Time:Update()
        Time:Delay(5)
    end},
    paused = {start = function() Time:Pause() end, turn = function() Time:Step() end, stop = function() Time:Resume() end},
}
-- where: heard; far, the listener walks up; moved, the source is moved up; waiting, the
-- 16 channels are freed. The heard-from comes during the loading screen, or after the
-- resume when `late`. `early` pauses 0.15 s after the play, before the loading screen.
local rows = {
    {name = "heard, ended", where = "heard", clock = "stepped"},
    {name = "out of earshot, ended, the listener walked up", where = "far", clock = "real time"},
    {name = "out of earshot, ended, moved up", where = "moved", clock = "paused"},
    {name = "waiting, ended, channels freed", where = "waiting", clock = "stepped"},
    {name = "out of earshot, ended, the listener walked up after the resume", where = "far", late = true, clock = "paused"},
    {name = "waiting, ended, channels freed after the resume", where = "waiting", late = true, clock = "real time"},
    {name = "heard, paused before its end", where = "heard", early = true, clock = "real time"},
    {name = "out of earshot, paused before its end", where = "far", early = true, clock = "paused"},
    {name = "waiting, paused before its end", where = "waiting", early = true, clock = "stepped"},
    {name = "heard, looping", where = "heard", loop = true, clock = "paused"},
    {name = "out of earshot, looping, moved up", where = "moved", loop = true, clock = "stepped"},
    {name = "waiting, looping", where = "waiting", loop = true, clock = "real time"},
}

-- Runs one row on a driver of its own: where the sound had got to when paused, its
-- state after the first update that follows the resume and after the listening, and
-- the stretches heard.
local function play(row)
    local driver = OpenALSoundDriver:Create()
    SoundDriver:SetCurrent(driver)
    local half, silent = Sound:Load("half.wav"), Sound:Load("silent.wav")
    local function quiet()
        local source = Source:Create()
        source:SetSound(silent)
        source:SetVolume(0)
        source:Play()
        return source
    end
    local mixer, holders, ears = quiet(), {}, nil
    if row.where == "waiting" then
        for i = 1, 15 do holders[i] = quiet() end
    elseif row.where == "far" then
        ears = Listener:Create()
        ears:SetPosition(50, 0, 0)
    end
    local source = Source:Create()
    source:SetSound(half)
    source:SetLoopMode(row.loop == true)
    source:SetRange(10)
    source:SetPosition(Vec3(row.where == "moved" and 50 or 0, 0, 1))
    local function hear()
        if ears then ears:SetPosition(0, 0, 0) end
        source:SetPosition(Vec3(0, 0, 1))
        for _, holder in ipairs(holders) do holder:Stop() end
    end
    local clock = clocks[row.clock]
    local function pass(seconds, turn)
        local from = mixer:GetTime()
        await(function() return mixer:GetTime() >= from + seconds end, row.name .. ": the mixer stood still", turn)
    end

    source:Play()
    equal(testsounds(), row.where == "heard" and 2 or row.where == "waiting" and 16 or 1, row.name .. ": channels in use")
    if row.early then
        -- By the sound's own clock: one unheard goes on by the wall clock, which a busy
        -- machine's mixer may fall behind by more than the rest of the sound.
        await(function() return source:GetTime() >= 0.15 end, row.name .. ": the sound stood still",
            function() Time:Delay(5) end)
        source:Pause()
    end
    if clock.start then clock.start() end
    pass(0.8, clock.turn)
    if not row.late then hear() end
    local ended = not row.early and not row.loop
    if ended then equal(source:GetState(), 0, row.name .. ": ended with no update") end
    if not row.early then source:Pause() end
    local paused = source:GetTime()
    equal(source:GetState(), ended and 0 or 2, row.name .. ": paused")
    pass(0.15, clock.turn)
    source:Resume()
    if clock.stop then clock.stop() end
    equal(source:GetState(), ended and 0 or 1, row.name .. ": resumed")
    if row.late then hear() end
    testsoundupdate()
    local first = source:GetState()
    pass(row.loop and 0.6 or 0.45, function()
        Time:Delay(5)
        testsoundupdate()
    end)
    local last = source:GetState()

    source:Release()
    mixer:Release()
    for _, holder in ipairs(holders) do holder:Release() end
    if ears then ears:Release() end
    half:Release()
    silent:Release()
    SoundDriver:SetCurrent(nil)
    driver:Release()
    return paused, first, last, stretches()
end

local function about(actual, expected, what)
    check(math.abs(actual - expected) < 0.04, what .. ": expected " .. expected .. " s, got " .. actual .. " s")
end

for _, row in ipairs(rows) do
    local paused, first, last, heard = play(row)
    local what = row.name .. ": heard " .. table.concat(heard, " s, ") .. " s"
    if row.loop then
        check(paused >= 0 and paused < 0.5, row.name .. ": paused at " .. paused)
        equal(first, 1, row.name .. ": playing after an update")
        equal(last, 1, row.name .. ": still playing")
        equal(#heard, row.where == "heard" and 2 or 1, what)
        if row.where == "heard" then check(heard[1] > 0.75, what) end
        check(heard[#heard] > 0.55, what .. ": it ended after the resume")
    else
        if not row.early then
            equal(paused, 0, row.name .. ": stopped at its end")
            equal(first, 0, row.name .. ": stays ended")
        end
        equal(last, 0, row.name .. ": ended")
        -- Heard up to the pause and from the resume on, its 0.5 s whole.
        local expected = {}
        if row.where == "heard" then expected[#expected + 1] = row.early and paused or 0.5 end
        if row.early then expected[#expected + 1] = 0.5 - paused end
        equal(#heard, #expected, what)
        for i = 1, #expected do about(heard[i], expected[i], what) end
    end
end
testlog()

-- The driver tables.
local driver = SoundDriver:GetCurrent()
equal(getmetatable(driver), SoundDriver, "pushed under the declared class")
equal(driver:GetName(), "OpenAL", "the Driver entries reach it")
equal(SoundDriver:GetCurrent(), driver, "the same driver again")
local other = OpenALSoundDriver:Create()
equal(getmetatable(other), OpenALSoundDriver, "Create's driver")
check(other ~= driver, "Create makes a new driver")
equal(SoundDriver:GetCurrent(), driver, "Create does not make its driver current")
SoundDriver:SetCurrent(other)
equal(SoundDriver:GetCurrent(), other, "SetCurrent")
SoundDriver:SetCurrent(driver)
-- The statics of a class table are its own: a derived table does not answer them.
raises(function() OpenALSoundDriver:GetCurrent() end, "attempt to call method 'GetCurrent' (a nil value)")
raises(function() OpenALSoundDriver.Create() end, argerror("Create", 1, "[no object]", "OpenALSoundDriver"))

-- Loading: a bad file gives nil and the path, after its lines.
local sound, path = Sound:Load("bad.wav")
equal(sound, nil, "a bad file")
equal(path, "bad.wav", "the path again")
local real = folder .. "/bad.wav"
equal(log(), 'Loading sound "' .. real .. '..."\nError: Failed to load sound "' .. real .. '"\nDeleting sound ""', "failure lines")
local empty = Sound:Load("bad.wav", 2)
equal(getmetatable(empty), Sound, "CreateNew keeps a failed sound")
equal(empty:GetLength(), 0, "without samples")
empty:Release()
testlog()

sound = Sound:Load("second.wav")
equal(getmetatable(sound), Sound, "a sound")
equal(sound:GetLength(), 1, "8000 frames at 8000 Hz")
equal(Sound:Load("second.wav"), sound, "through the cache")
equal(sound:GetRefCount(), 2, "two references")
sound:Release()
local unmanaged = Sound:Load("second.wav", 1)
check(unmanaged ~= sound, "flags 1 bypass the cache")
unmanaged:Release()
equal(Sound.Mono16, 3, "Mono16")
equal(Sound.Stereo32, 6, "Stereo32")

-- Each Play makes a new source, which the script does not get.
equal(select("#", sound:Play()), 0, "Play returns nothing")
sound:Play()
local channels, sources = testsounds()
equal(channels, 2, "two channels play")
equal(sources, 2, "on two sources")

-- A source of the script's own.
local source = Source:Create()
equal(getmetatable(source), Source, "a source")
equal(source:GetState(), 0, "stopped")
equal(source:GetTime(), 0, "at 0")
equal(source:GetPitch(), 1, "pitch 1")
source:Play()
equal(source:GetState(), 0, "Play without a sound does nothing")
source:Resume()
equal(source:GetState(), 0, "Resume of a source that is not paused does nothing")
source:SetSound(sound)
source:Cue()
equal(source:GetState(), 1, "playing right after Cue")
equal(testsounds(), 2, "no channel before the driver's update")
testsoundupdate()
equal(testsounds(), 3, "the update starts it")
source:Pause()
equal(source:GetState(), 2, "paused")
source:SetTime(0.75)
equal(source:GetTime(), 0.75, "SetTime while paused")
source:SetTime(5)
equal(source:GetTime(), 0.75, "a time past the sound's end is refused")
source:Resume()
equal(source:GetState(), 1, "resumed")
check(source:GetTime() >= 0.75 and source:GetTime() < 0.95, "from the time set: " .. source:GetTime())
source:Stop()
equal(source:GetState(), 0, "stopped again")
equal(source:GetTime(), 0, "a stopped source is at 0")

-- Arguments as the binding table has them.
source:SetLoopMode(nil)
raises(function() source:SetLoopMode(1) end, argerror("SetLoopMode", 2, "number", "boolean"))
source:SetVolume("0.5")
raises(function() source:SetVolume(Vec3(1)) end, argerror("SetVolume", 2, "Vec3", "number"))
raises(function() source:SetPosition(nil) end, argerror("SetPosition", 2, "nil", "value"))
local position = Vec3(1, 2, 3)
source:SetPosition(position)
position.x = 5
equal(select("#", source:SetVelocity(3)), 0, "SetVelocity returns nothing")
source:SetRange(-1)
source:SetPitch(2)
raises(function() Source.Play(5) end, "error in function 'Play'.\n     argument #1 is 'number'; 'Source' expected.\n")
raises(function() Sound.Play(nil) end, "invalid 'self' in function 'Play'")
raises(function() Source.Play(nil) end, "invalid 'self' in function 'Play'")
source:SetSound(nil)
equal(sound:GetRefCount(), 5, "the script's, and those of the two playing sources and their channels")
source:Release()
sound:Release()

-- A switch of driver stops the old driver's sounds.
SoundDriver:SetCurrent(other)
equal(testsounds(), 0, "the new driver plays nothing")
SoundDriver:SetCurrent(nil)
local fresh = SoundDriver:GetCurrent()
check(fresh ~= other and fresh ~= driver, "a new driver after SetCurrent(nil)")

-- Sounds emitted by an entity: the script never gets their sources, which follow the
-- entity and go with it.
local emitted = Sound:Load("second.wav")
local pivot = Pivot:Create()
pivot:SetPosition(100, 0, 0)
equal(select("#", pivot:EmitSound(emitted)), 0, "EmitSound returns nothing")
local channels, sources = testsounds()
equal(sources, 1, "a new source")
equal(channels, 0, "100 away is beyond the default range of 50")
pivot:SetPosition(40, 0, 0)
testsoundupdate()
equal(testsounds(), 1, "the source followed its entity into range")
pivot:EmitSound(emitted, 0, 0.5, 2, true)
channels, sources = testsounds()
equal(channels, 2, "range 0 is heard anywhere")
equal(sources, 2, "a second source")
raises(function() pivot:EmitSound(emitted, "far") end, argerror("EmitSound", 3, "string", "number"))
raises(function() pivot:EmitSound(5) end, argerror("EmitSound", 2, "number", "Sound"))
pivot:Release()
channels, sources = testsounds()
equal(channels, 0, "the entity's sounds stop with it")
equal(sources, 0, "and their sources go")
local status, output = testchild("Pivot:Create():EmitSound(nil)")
equal(status, 1, "EmitSound without a sound is fatal")
equal(output, "Error: Assert failed.\n", "its text")

-- Ranges are measured from the last listener to move.
local speaker = Pivot:Create()
speaker:SetPosition(100, 0, 0)
speaker:EmitSound(emitted, 10)
local head = Pivot:Create()
local ears = Listener:Create(head)
equal(getmetatable(ears), Listener, "a listener")
head:SetPosition(95, 0, 0)
testsoundupdate()
equal(testsounds(), 1, "the listener moved within range")
ears:SetPosition(0, 0, 0, true)
testsoundupdate()
equal(testsounds(), 0, "and out of it")
speaker:Release()
ears:Release()
head:Release()
emitted:Release()

-- A sound the script releases right after Play plays to its end: its source holds it. The
-- mixer plays it on a thread of its own in real time: it lasts a second, far longer than a
-- busy machine takes to reach the update after the Play.
write("once.wav", wave(8000, 8000))
local once = Sound:Load("once.wav")
once:Play()
equal(once:Release(), 2, "the references of its source and channel are left")
raises(function() once:Release() end, "reference held by the engine in function 'Release'")
testsoundupdate()
equal(testsounds(), 1, "it plays")
await(function() return select(2, testsounds()) == 0 end, "it never played to its end, or its source stayed", function()
    Time:Delay(10)
    testsoundupdate()
end)

-- A gun out of earshot that fires every frame: each shot ends once its length has passed,
-- heard or not, so its sources never pile up, and no old shot is left to play when the
-- player walks up.
write("short.wav", wave(8000, 400))
local shot = Sound:Load("short.wav")
local gun = Pivot:Create()
gun:SetPosition(100, 0, 0)
local most = 0
for frame = 1, 40 do
    gun:EmitSound(shot, 50)
    Time:Delay(5)
    testsoundupdate()
    most = math.max(most, select(2, testsounds()))
end
check(most < 20, "shots end unheard: " .. most .. " at once")
Time:Delay(60)
testsoundupdate()
equal(select(2, testsounds()), 0, "every shot has ended")
gun:Release()
shot:Release()

-- A sound out of earshot plays on unheard; paused, it keeps where it had got to, as a
-- heard one does, and goes on from there once heard.
local far = Source:Create()
local second = Sound:Load("second.wav")
far:SetSound(second)
far:SetRange(10)
far:SetPosition(Vec3(100, 0, 0))
local started = Time:Millisecs()
far:Play()
Time:Delay(300)
testsoundupdate()
equal(testsounds(), 0, "out of earshot")
far:Pause()
local paused = far:GetTime()
check(paused >= 0.299 and paused <= (Time:Millisecs() - started) / 1000 + 0.001, "paused at " .. paused)
far:SetPosition(Vec3(0, 0, 0))
far:Resume()
equal(testsounds(), 1, "heard once resumed in earshot")
check(far:GetTime() >= paused - 0.001 and far:GetTime() < paused + 0.25, "heard from " .. far:GetTime())
far:Release()
second:Release()

-- A pause menu pauses and resumes every source: one that played out and an update saw
-- ended, or that Stop stopped, stays stopped; and on a title screen, with no world to
-- update the driver, a sound still ends once its length has passed. Its time runs and
-- can be set whether it is heard, out of earshot, waiting for a channel or left on a
-- driver no longer current. A silent long sound tells how far the mixer has got.
write("third.wav", wave(8000, 2400))
do
    local menu = OpenALSoundDriver:Create()
    SoundDriver:SetCurrent(menu)
    local short, long = Sound:Load("third.wav"), Sound:Load("silent.wav")
    local mixer = Source:Create()
    mixer:SetSound(long)
    mixer:SetVolume(0)
    mixer:Play()
    local function pass(seconds)
        local from = mixer:GetTime()
        await(function() return mixer:GetTime() >= from + seconds end, "the mixer stood still", function() Time:Delay(5) end)
    end
    local function playing(where)
        local source, holders = Source:Create(), {}
        source:SetSound(short)
        source:SetRange(10)
        source:SetPosition(Vec3(where == "far" and 50 or 0, 0, 1))
        if where == "waiting" then
            for i = 1, 15 do
                holders[i] = Source:Create()
                holders[i]:SetSound(long)
                holders[i]:SetVolume(0)
                holders[i]:Play()
            end
        end
        source:Play()
        return source, holders
    end
    local function release(source, holders)
        source:Release()
        for _, holder in ipairs(holders) do holder:Release() end
    end
    for _, where in ipairs({"heard", "far", "waiting", "left on a driver no longer current"}) do
        for _, ending in ipairs({"played out, seen by an update", "played out, no update", "stopped"}) do
            local what = where .. ", " .. ending
            local source, holders = playing(where)
            if where:find("^left") then SoundDriver:SetCurrent(driver) end
            if ending == "stopped" then
                pass(0.1)
                source:Stop()
            else
                pass(0.4)
                if ending:find("update") then
                    SoundDriver:SetCurrent(menu)
                    testsoundupdate()
                    if where:find("^left") then SoundDriver:SetCurrent(driver) end
                end
            end
            equal(source:GetState(), 0, what .. ": ended")
            source:Pause()
            equal(source:GetState(), 0, what .. ": paused")
            source:Resume()
            equal(source:GetState(), 0, what .. ": resumed")
            equal(source:GetTime(), 0, what .. ": at 0")
            SoundDriver:SetCurrent(menu)
            equal(testsounds(), #holders + 1, what .. ": only the mixer and the holders play")
            release(source, holders)
        end
        -- Its time while it plays and while it is paused, set in each.
        local source, holders = playing(where)
        if where:find("^left") then SoundDriver:SetCurrent(driver) end
        pass(0.1)
        local at = source:GetTime()
        check(at >= 0.09 and at < 0.25, where .. ": its time runs, " .. at)
        source:SetTime(0.05)
        at = source:GetTime()
        check(at >= 0.05 and at < 0.15, where .. ": set while it plays, " .. at)
        source:Pause()
        source:SetTime(0.2)
        near({source:GetTime()}, {0.2}, where .. ": set while paused")
        source:Resume()
        at = source:GetTime()
        check(at >= 0.2 and at < 0.28, where .. ": resumed from the time set, " .. at)
        SoundDriver:SetCurrent(menu)
        release(source, holders)
    end
    mixer:Release()
    short:Release()
    long:Release()
    SoundDriver:SetCurrent(driver)
    menu:Release()
end

-- A sound loaded on one driver plays on another made current, on a new source or emitted
-- by an entity; when its own driver goes, the other's voices let go of it.
do
    local first = OpenALSoundDriver:Create()
    SoundDriver:SetCurrent(first)
    local loaded = Sound:Load("second.wav")
    local next = OpenALSoundDriver:Create()
    SoundDriver:SetCurrent(next)
    local source = Source:Create()
    source:SetSound(loaded)
    source:Play()
    local pivot = Pivot:Create()
    pivot:EmitSound(loaded, 0)
    equal(testsounds(), 2, "a sound of another driver plays on a source and emitted")
    equal(source:GetState(), 1, "playing")
    SoundDriver:SetCurrent(driver)
    first:Release()
    SoundDriver:SetCurrent(next)
    equal(source:GetState(), 0, "stopped as the sound's driver went")
    equal(testsounds(), 0, "no voice plays its sound")
    testsoundupdate()
    equal(select(2, testsounds()), 1, "the emitted one let go of")
    pivot:Release()
    source:Release()
    SoundDriver:SetCurrent(driver)
    next:Release()
end
