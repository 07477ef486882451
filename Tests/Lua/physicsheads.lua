dofile("testlib.lua")

-- Crates on the heads of characters of 80 kg, as a player sees them, beside the 80 kg crate
-- of the character's size (0.8 x 1.8 x 0.8, or 1.2 high crouched) in its place: what the
-- character bears lands on its head at any speed and stays there, goes down with it as it
-- crouches and up as it stands, and goes where what carries the character takes it; what
-- it cannot bear squeezes it out. On a box floor and on one of triangles.
testclock()

local world

local box = boxbody
local floors = characterfloors()
-- Under the sanitizers a share of the rows, on a box floor (see CMakeLists.txt).
local light = os.getenv("VELTRANE_CHARACTER_TABLES") == "light"
local lightfloors = light and {floors[1]} or floors

local function scene(floor)
    if world then world:Release() end
    world = World:Create()
    floor[2]()
end

local function apart(a, b) return math.sqrt((a.x - b.x) ^ 2 + (a.z - b.z) ^ 2) end

-- The load's bottom over the head's top, and how far its middle is from the head's
-- axis; the feet of the crate in the character's place are its bottom.
local function onhead(load, size, carrier, top, crate)
    local p, q = carrier:GetPosition(true), load:GetPosition(true)
    local feet = crate and p.y - top / 2 or p.y
    return q.y - size / 2 - (feet + top), apart(p, q)
end

-- What the character does while a 0.8 m crate is dropped onto its head or set there: its
-- feet's height, its input at each frame, where it goes by the frame after the drop (the
-- crate in its place is moved there by PhysicsSetPosition), and whether it rides a 4 x 4 m
-- platform moved along there by SetPosition.
local doings = {
    {"standing", 0},
    {"walking at 1.5 m/s", 0, function(w) w:SetInput(0, 1.5) end, function(f) return Vec3(0, 0, f * 1.5 / 60) end},
    {"crouched", 0, function(w) w:SetInput(0, 0, 0, 0, true) end},
    {"riding a platform at 1 m/s", 0.5, nil, function(f) return Vec3(f / 60, 0, 0) end, true},
}

-- Plays a drop: the crate's mass, how far over the head its bottom starts (0.01: set
-- down), on the character or on the crate in its place. The deepest the load went into
-- the head while over it, how far the character strayed from its way, and where the load
-- ends on the head (see onhead).
local function dropped(floor, doing, mass, drop, crate)
    scene(floor)
    local base, top = doing[2], doing[1] == "crouched" and 1.2 or 1.8
    local platform = doing[5] and box(4, 0.2, 4, 0, 0, base - 0.1, 0)
    local carrier = characterorcrate(crate, 0, base, 0, top)
    local function act(f)
        if not crate and doing[3] then doing[3](carrier) end
        if crate and doing[4] and not platform then
            local at = doing[4](f + 20)
            carrier:PhysicsSetPosition(at.x, base + top / 2, at.z, 1)
            carrier:PhysicsSetRotation(0, 0, 0, 1)
        end
        if platform then platform:SetPosition(doing[4](f).x, base - 0.1, 0) end
    end
    for f = -19, 0 do
        act(f)
        runframes(world, 1)
    end
    local start = carrier:GetPosition(true)
    local load = box(0.8, 0.8, 0.8, mass, start.x, base + top + drop + 0.4, start.z)
    local deepest, strayed = 0, 0
    for f = 1, 240 do
        act(f)
        runframes(world, 1)
        local below, off = onhead(load, 0.8, carrier, top, crate)
        if off < 0.4 then deepest = math.max(deepest, -below) end
        strayed = math.max(strayed, apart(carrier:GetPosition(true), start + (doing[4] and doing[4](f) or Vec3())))
    end
    return deepest, strayed, onhead(load, 0.8, carrier, top, crate)
end

-- Dropped from up to a metre, or set down, a crate of up to 40 kg goes no deeper into the
-- head than into the crate in its place, and 3 cm, where it went through the character to
-- the floor and shoved it 0.8 m aside; the character keeps to its way; the crate ends on
-- the head where it ends on the crate in its place, and otherwise never inside the
-- character.
for _, floor in ipairs(lightfloors) do
    for _, doing in ipairs(doings) do
        for _, mass in ipairs(light and {40} or {5, 20, 40}) do
            for _, drop in ipairs(light and {0.01, 0.6} or {0.01, 0.1, 0.3, 0.6, 1}) do
                local deepest, strayed, ends, off = dropped(floor, doing, mass, drop)
                local crate = {dropped(floor, doing, mass, drop, true)}
                local what = string.format("a %g kg crate %s %g m onto the head of a character %s on %s", mass,
                    drop < 0.05 and "set" or "dropped", drop, doing[1], floor[1])
                check(deepest < crate[1] + 0.03, what .. ": went " .. deepest .. " into it, the crate " .. crate[1])
                check(strayed < 0.02, what .. ": the character strayed " .. strayed)
                if math.abs(crate[3]) < 0.02 and crate[4] < 0.4 then
                    check(math.abs(ends) < 0.02 and off < crate[4] + 0.05, what .. ": ended " .. ends .. " over the head, "
                        .. off .. " off its middle, on the crate " .. crate[4])
                else
                    check((math.abs(ends) < 0.02 and off < 0.4) or off > 0.78, what .. ": ended inside it, " .. off
                        .. " off its middle")
                end
            end
        end
    end
end

-- A crate set on the head of a character standing idle, which crouches for 2 s and stands
-- up: it goes down onto the crouched head and stays there, and standing up lifts it no
-- higher than the head, where it rests within a second (an 8 kg crate was thrown 0.59 m
-- over the head and bounced on for good; a crate as wide as the head kept it crouched).
-- Crouched under a slab with a crate set on its head, where the slab leaves the crate no
-- room to go up, the character stays crouched. The crate's mass and size, and how high
-- over the floor the slab's underside is.
local crouches = {{8, 0.5}, {8, 0.8}, {40, 0.5}, {40, 0.8}, {5, 1}, {20, 0.5, 2}, {20, 0.8, 2.2}}
for _, floor in ipairs(lightfloors) do
    for _, case in ipairs(light and {crouches[2], crouches[6]} or crouches) do
        scene(floor)
        local mass, size, slab = case[1], case[2], case[3]
        if slab then box(4, 0.2, 4, 0, 0, slab + 0.1, 0) end
        local w = character(0, 0, 0)
        w:SetMass(80)
        for _ = 1, 20 do
            w:SetInput(0, 0, 0, 0, slab ~= nil)
            runframes(world, 1)
        end
        local crate = box(size, size, size, mass, 0, (slab and 1.21 or 1.81) + size / 2, 0)
        local what = string.format("a %g kg crate of %g m on the head of a character crouching %s, on %s", mass, size,
            slab and "under a slab " .. slab .. " up" or "and standing up", floor[1])
        for _ = 1, 60 do
            w:SetInput(0, 0, 0, 0, slab ~= nil)
            runframes(world, 1)
        end
        for _ = 1, 120 do
            w:SetInput(0, 0, 0, 0, true)
            runframes(world, 1)
        end
        local below, off = onhead(crate, size, w, 1.2)
        check(math.abs(below) < 0.02 and off < 0.01, what .. ": crouched, it lies " .. below .. " over the head")
        local highest = 0
        for f = 1, 120 do
            w:SetInput(0, 0, 0, 0, false)
            runframes(world, 1)
            local top = w:GetCrouched() and 1.2 or 1.8
            below, off = onhead(crate, size, w, top)
            highest = math.max(highest, below)
            if f > 60 then
                check(math.abs(below) < 0.02 and off < 0.01 and crate:GetVelocity(true):Length() < 0.01,
                    what .. ": at frame " .. f .. " it lies " .. below .. " over the head, " .. off .. " off its middle")
            end
        end
        check(highest < 0.02, what .. ": thrown " .. highest .. " over the head")
        check(w:GetCrouched() == (slab ~= nil), what .. ": crouched " .. tostring(w:GetCrouched()))
    end
end

-- A crate resting on the head of a character riding a platform of a box or of triangles,
-- 4 x 4 m, moved by SetPosition at 0.5 to 2 m/s for 3 s and then stopped: the crate stays
-- on the head, as on the crate in its place, no farther off its middle than there and 3
-- cm, where it stayed behind and fell at the start. The platform, its speed, the crate's
-- mass.
local platforms = {
    {"a box", function() return box(4, 0.2, 4, 0, 0, 0.4, 0) end},
    {"triangles", function() return meshbox(4, 0.2, 4, 0, 0.4, 0, 1) end},
}
local function ridden(platform, speed, mass, crate)
    scene(floors[1])
    local ride = platform[2]()
    local carrier = characterorcrate(crate, 0, 0.5, 0)
    runframes(world, 20)
    local load = box(0.8, 0.8, 0.8, mass, 0, 2.71, 0)
    runframes(world, 30)
    local x, farthest, lowest = 0, 0, 0
    for f = 1, 240 do
        if f <= 180 then x = x + speed / 60 end
        ride:SetPosition(x, 0.4, 0)
        runframes(world, 1)
        local below, off = onhead(load, 0.8, carrier, 1.8, crate)
        farthest, lowest = math.max(farthest, off), math.min(lowest, below)
    end
    return farthest, lowest, carrier:GetPosition(true).x - x
end
for _, platform in ipairs(platforms) do
    for _, speed in ipairs(light and {2} or {0.5, 1, 2}) do
        for _, mass in ipairs(light and {5} or {5, 40}) do
            local farthest, lowest, behind = ridden(platform, speed, mass)
            local crate = ridden(platform, speed, mass, true)
            local what = string.format("a %g kg crate on the head of a character riding a platform of %s at %g m/s", mass,
                platform[1], speed)
            check(math.abs(behind) < 0.05, what .. ": the character ended " .. behind .. " off its place")
            check(farthest < crate + 0.03, what .. ": went " .. farthest .. " off its middle, on the crate " .. crate)
            check(lowest > -0.02, what .. ": went " .. -lowest .. " into the head")
        end
    end
end

-- A crate heavier than a character holds up, set on its head 0.1 m off its middle,
-- standing or crouched, squeezes it out from under it no faster than the crate comes
-- down, onto the floor beside it, and the crate lands on the floor.
for _, mass in ipairs({200, 400}) do
    for _, crouched in ipairs({false, true}) do
        scene(floors[1])
        local w = character(0.1, 0, 0)
        w:SetMass(80)
        local top = crouched and 1.2 or 1.8
        for _ = 1, 20 do
            w:SetInput(0, 0, 0, 0, crouched)
            runframes(world, 1)
        end
        local crate = box(0.8, 0.8, 0.8, mass, 0, top + 0.41, 0)
        local last, fastest, comes = w:GetPosition(true), 0, 0
        for _ = 1, 120 do
            w:SetInput(0, 0, 0, 0, crouched)
            runframes(world, 1)
            local p = w:GetPosition(true)
            fastest = math.max(fastest, apart(p, last) * 60)
            comes = math.max(comes, -crate:GetVelocity(true).y)
            last = p
        end
        local what = string.format("a %g kg crate set on the head of a character %s", mass, crouched and "crouched" or "standing")
        check(apart(last, crate:GetPosition(true)) > 0.78 and math.abs(last.y) < 0.01, what .. ": the character ended "
            .. apart(last, crate:GetPosition(true)) .. " from it, " .. last.y .. " up")
        check(math.abs(crate:GetPosition(true).y - 0.4) < 0.02, what .. ": the crate ended " .. crate:GetPosition(true).y .. " up")
        check(fastest < comes * 1.02 + 0.02, what .. ": squeezed out at " .. fastest .. ", the crate came at " .. comes)
    end
end

world:Release()
