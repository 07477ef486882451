dofile("testlib.lua")

-- Walkers sent by GoToPoint or Follow are held back by what the navigation mesh does not
-- know: a wall, a door shut in their way by SetPosition, a platform or a lift moving low
-- over them. Their crowd agents walk on regardless, and the walkers go after them no
-- faster than they walk: none passes through a wall or a door, no middle is ever inside
-- one, and none jumps to catch up. What a player sees is where the walkers are, frame by
-- frame.

-- A box, or a model of triangles, whose middle is at the point.
local function solid(triangles, x, y, z, width, height, depth)
    local entity
    if triangles then
        entity = Model:Box(width, height, depth)
        local shape = Shape:PolyMesh(entity:GetSurface(0))
        entity:SetShape(shape)
        shape:Release()
    else
        entity = Pivot:Create()
        local shape = Shape:Box(0, 0, 0, 0, 0, 0, width, height, depth)
        entity:SetShape(shape)
        shape:Release()
    end
    entity:SetPosition(x, y, z)
    return entity
end

-- A floor of the navigation mesh 24 units across, inside one tile, its top at 0; the
-- scene stands about its middle.
local centre = Vec3(16, 0, 16)
local world = World:Create()
solid(false, centre.x, -0.5, centre.z, 24, 1, 24):SetNavigationMode(true)

local function character(x, z)
    local entity = Pivot:Create()
    entity:SetMass(1)
    entity:SetPosition(x, 0, z)
    entity:SetPhysicsMode(Entity.CharacterPhysics)
    return entity
end

-- The tile is built on a thread.
awaitwalkable(world, {{centre.x, centre.z + 6}}, "the floor")
testclock()

-- Walkers in rows of eight, 1.1 apart, the first row at the line given, each sent on
-- along z by the way given to the line given, at the speed given.
local function walkers(count, first, goal, send, speed)
    local list, target = {}, Pivot:Create()
    target:SetPosition(centre.x, 0, goal)
    for n = 0, count - 1 do
        local x = centre.x + (math.min(count, 8) - 1) * -0.55 + (n % 8) * 1.1
        local w = character(x, first - math.floor(n / 8) * 1.1)
        if send == "GoToPoint" then
            check(w:GoToPoint(x, 0, goal, speed, 4), "sent")
        elseif send == "Follow" then
            check(w:Follow(target, speed, 4), "following")
        end
        list[#list + 1] = w
    end
    return list, target
end

-- Runs frames, calling the scene's own work first, and gives the farthest any of them
-- went across the floor in one frame. Those walking by input walk on to the goal.
local function walk(list, frames, send, speed, goal, each)
    local far, last = 0, {}
    for i, w in ipairs(list) do last[i] = w:GetPosition(true) end
    for f = 1, frames do
        if each then each(f) end
        if send == "SetInput" then
            for _, w in ipairs(list) do w:SetInput(0, w:GetPosition(true).z < goal and speed or 0, 0, 0, false, 4 / 60) end
        end
        runframes(world, 1)
        for i, w in ipairs(list) do
            local p = w:GetPosition(true)
            far = math.max(far, math.sqrt((p.x - last[i].x) ^ 2 + (p.z - last[i].z) ^ 2))
            last[i] = p
        end
    end
    return far
end

local function release(list, ...)
    for _, e in ipairs(list) do e:Release() end
    for _, e in ipairs({...}) do e:Release() end
end

-- A wall 1 thick across the whole floor, its near face 0.5 before the middle, off the
-- mesh; or a door that closes there, by SetPosition, once the first walker is 0.7 from
-- it. Of triangles or a box; the walkers, how they are sent and their speed.
local walls = {
    {"a wall", false, 1, "GoToPoint", 0.5},
    {"a wall", false, 8, "Follow", 4},
    {"a wall", false, 48, "GoToPoint", 4},
    {"a wall", true, 8, "GoToPoint", 0.5},
    {"a wall", true, 1, "Follow", 4},
    {"a door", false, 8, "GoToPoint", 4},
    {"a door", true, 1, "GoToPoint", 0.5},
    {"a door", true, 48, "Follow", 4},
}
local face = centre.z - 0.5
for _, case in ipairs(walls) do
    local what = case[3] .. " walkers sent by " .. case[4] .. " at " .. case[5] .. " to " .. case[1]
        .. (case[2] and " of triangles" or " of a box")
    local shut = case[1] == "a wall"
    local wall = solid(case[2], centre.x, shut and 1.5 or 20, centre.z, 24, 3, 1)
    local list, target = walkers(case[3], face - 2.5, centre.z + 6, case[4], case[5])
    local inside = 0
    local far = walk(list, math.floor((10 / case[5] + 2) * 60), case[4], case[5], centre.z + 6, function()
        for _, w in ipairs(list) do
            local p = w:GetPosition(true)
            if shut and math.abs(p.z - centre.z) < 0.5 and p.y + 0.9 < 3 then inside = inside + 1 end
            if not shut and p.z + 0.4 > face - 0.7 then
                wall:SetPosition(centre.x, 1.5, centre.z)
                shut = true
            end
        end
    end)
    check(shut, what .. ": the door never closed")
    equal(inside, 0, what .. ": frames a walker's middle spent inside")
    for i, w in ipairs(list) do check(w:GetPosition(true).z < face, what .. ": walker " .. i .. " went through") end
    check(far < case[5] / 60 + 0.005, what .. ": went " .. far .. " in a frame")
    release(list, target, wall)
end

-- A platform 3 x 0.5 x 3 with its underside 1.7 up, moved sideways to and fro over the
-- middle at up to 4.5 m/s; a lift as large over the middle, its underside going between
-- 1.6 and 2.3 every 4 s. Each presses at most 0.1 or 0.2 into a character 1.8 tall. They
-- move for ten seconds, go, and two seconds later none of the walkers stands inside
-- another. Walkers and characters walking by SetInput alike move in a frame no farther
-- than their speed takes them and the platform presses into them.
local movers = {
    platform = {function(f) return centre.x + 3 * math.sin(f / 40), 1.95, centre.z end, 0.1},
    lift = {function(f) return centre.x, 1.85 + 0.7 * math.abs(2 * (f % 240) / 240 - 1), centre.z end, 0.2},
}
local moving = {
    {"platform", 8, "GoToPoint", 0.5},
    {"platform", 8, "Follow", 4},
    {"platform", 48, "GoToPoint", 4},
    {"platform", 8, "SetInput", 4},
    {"lift", 1, "GoToPoint", 0.5},
    {"lift", 48, "Follow", 4},
    {"lift", 48, "SetInput", 4},
}
for _, case in ipairs(moving) do
    local mover = movers[case[1]]
    local what = case[2] .. " walkers sent by " .. case[3] .. " at " .. case[4] .. " under a " .. case[1]
    local over = solid(false, centre.x, 20, centre.z, 3, 0.5, 3)
    local list, target = walkers(case[2], centre.z - 2, centre.z + 4, case[3], case[4])
    local far = walk(list, 600, case[3], case[4], centre.z + 4, function(f) over:SetPosition(mover[1](f)) end)
    check(far < case[4] / 60 + mover[2] + 0.01, what .. ": went " .. far .. " in a frame")
    over:SetPosition(centre.x + 30, 2, centre.z)
    walk(list, 120, case[3], case[4], centre.z + 4)
    for i = 1, #list do
        for j = i + 1, #list do
            local p, q = list[i]:GetPosition(true), list[j]:GetPosition(true)
            local apart = math.sqrt((p.x - q.x) ^ 2 + (p.z - q.z) ^ 2)
            check(apart > 0.79, what .. ": walkers " .. i .. " and " .. j .. " end " .. apart .. " apart")
        end
    end
    release(list, target, over)
end

-- A lift of 500 kg, 3 m square and 1 m thick, driven down at 0.55 m/s from its underside
-- at 3 m to 5 cm over the floor and held unturned, as a game holds a lift (walkers walking
-- back in under its sides spin a free one like a turnstile): four walkers of 60 kg sent by
-- GoToPoint to points under it, or walking in under it by SetInput, are squeezed out from
-- under it no faster than it comes down, and none ends inside it by more than a few
-- centimetres. A row of crates of 5 and 20 kg, stacked and
-- leaning, across the way of eight walkers of 70 kg: they shove the crates aside and
-- climb them, moving in a frame no farther than they walk and the crates go, and no
-- crate flies off.
local function lowered(list, how, what)
    local lift = solid(false, centre.x, 3.5, centre.z, 3, 1, 3)
    lift:SetMass(500)
    lift:SetGravityMode(false)
    local under = 3
    local far = walk(list, 480, how.send, how.speed, centre.z - 0.6, function()
        under = math.max(0.05, under - 0.55 / 60)
        lift:PhysicsSetPosition(centre.x, under + 0.5, centre.z, 1)
        lift:PhysicsSetRotation(0, 0, 0, 1)
    end)
    check(far < how.speed / 60 + 0.55 / 60 + 0.02, what .. ": went " .. far .. " in a frame")
    for i, w in ipairs(list) do
        local p = w:GetPosition(true)
        local dx, dz = math.max(0, math.abs(p.x - centre.x) - 1.5), math.max(0, math.abs(p.z - centre.z) - 1.5)
        local within = dx * dx + dz * dz < 0.35 * 0.35 and p.y < under + 0.95
        check(not within, what .. ": walker " .. i .. " ends inside the lift at " .. p.y)
    end
    release({lift})
end
-- A gate 8 m wide and 0.3 thick, of a box or of triangles, lowered by SetPosition at 0.5 m/s
-- from 2.5 m to the floor onto four walkers of 60 kg standing under it a little off its
-- middle, sent there by GoToPoint or walking at it by SetInput: they are squeezed out
-- across it no faster than it comes down, with their walk, where a walker was pressed 0.3
-- to 0.5 m into the gate and then put out in one frame; each ends beside the gate, as the
-- 80 kg crate (0.8 x 1.8 x 0.8) standing under it does.
local function gated(list, how, what)
    local gate = solid(how.triangles, centre.x, 4, centre.z, 8, 3, 0.3)
    local crate = solid(false, centre.x + 3.3, 0.9, centre.z + 0.05, 0.8, 1.8, 0.8)
    crate:SetMass(80)
    walk(list, 120, how.send, how.speed, centre.z + 0.05)
    local under = 2.5
    local far = walk(list, 360, how.send, how.speed, centre.z + 0.05, function()
        under = math.max(0, under - 0.5 / 60)
        gate:SetPosition(centre.x, under + 1.5, centre.z)
    end)
    check(far < how.speed / 60 + 0.5 / 60 + 0.01, what .. ": went " .. far .. " in a frame")
    for i, w in ipairs({crate, unpack(list)}) do
        local p = w:GetPosition(true)
        local who = i == 1 and "the crate" or "walker " .. i - 1
        check(math.abs(p.z - centre.z) > 0.54, what .. ": " .. who .. " ends under the gate, " .. p.z - centre.z .. " off it")
    end
    release({gate, crate})
end
-- The same gate standing on the floor across their way, raised by SetPosition at 0.5 or 2
-- m/s to 2.5 m while four walkers of 60 kg, sent through it by GoToPoint or walking at it
-- by SetInput, press on its face: none is lifted, and each passes under it within half a
-- second of its underside rising past their heads, where a gate of triangles carried a
-- walker up by its bottom to 2.25 m, or held it 0.7 m up against its face.
local function raised(list, how, what)
    local gate = solid(how.triangles, centre.x, 1.5, centre.z, 8, 3, 0.3)
    local under, clear, highest = 0, nil, 0
    walk(list, 60, how.send, how.speed, centre.z + 4)
    local far = walk(list, 2.5 / how.rise * 60 + 60, how.send, how.speed, centre.z + 4, function(f)
        under = math.min(2.5, under + how.rise / 60)
        gate:SetPosition(centre.x, under + 1.5, centre.z)
        if not clear and under > 1.85 then clear = f end
        for _, w in ipairs(list) do highest = math.max(highest, w:GetPosition(true).y) end
    end)
    check(far < how.speed / 60 + 0.01, what .. ": went " .. far .. " in a frame")
    check(highest < 0.02, what .. ": a walker was lifted to " .. highest)
    for i, w in ipairs(list) do
        local p = w:GetPosition(true)
        check(p.z > centre.z + 0.55 + how.speed * (2.5 / how.rise - clear / 60 - 0.5),
            what .. ": walker " .. i .. " ends at " .. p.z - centre.z .. ", held back")
    end
    release({gate})
end
local function crates(list, how, what)
    local made = {}
    for i = -3, 3 do
        local stack = i % 2 == 0
        for level = 0, stack and 1 or 0 do
            local crate = solid(false, centre.x + i * 1.1, stack and 0.3 + level * 0.6 or 0.5, centre.z, 0.6, 0.6, 0.6)
            crate:SetMass(level == 0 and stack and 20 or 5)
            if not stack then crate:SetRotation(30, 0, 20) end
            made[#made + 1] = crate
        end
    end
    local fastest = 0
    local far = walk(list, 360, how.send, how.speed, centre.z + 4, function()
        for _, crate in ipairs(made) do fastest = math.max(fastest, crate:GetVelocity(true):Length()) end
    end)
    check(far < how.speed / 60 + 0.03, what .. ": went " .. far .. " in a frame")
    check(fastest < 15, what .. ": a crate flew off at " .. fastest)
    release(made)
end
local pressing = {
    {"a lift lowered onto them", lowered, 4, 60, {send = "GoToPoint", speed = 2, first = centre.z - 0.6}},
    {"a lift lowered onto them", lowered, 4, 60, {send = "SetInput", speed = 2, first = centre.z - 3}},
    {"a gate lowered onto them", gated, 4, 60, {send = "GoToPoint", speed = 2, first = centre.z - 3}},
    {"a gate lowered onto them", gated, 4, 60, {send = "SetInput", speed = 2, first = centre.z - 3}},
    {"a gate of triangles lowered onto them", gated, 4, 60,
        {send = "GoToPoint", speed = 2, first = centre.z - 3, triangles = true}},
    {"a gate of triangles lowered onto them", gated, 4, 60,
        {send = "SetInput", speed = 2, first = centre.z - 3, triangles = true}},
    {"a gate raised at 0.5 m/s before them", raised, 4, 60, {send = "GoToPoint", speed = 2, first = centre.z - 3, rise = 0.5}},
    {"a gate of triangles raised at 0.5 m/s before them", raised, 4, 60,
        {send = "GoToPoint", speed = 2, first = centre.z - 3, rise = 0.5, triangles = true}},
    {"a gate of triangles raised at 2 m/s before them", raised, 4, 60,
        {send = "SetInput", speed = 2, first = centre.z - 3, rise = 2, triangles = true}},
    {"a gate of triangles raised at 1 m/s before them", raised, 4, 60,
        {send = "GoToPoint", speed = 2, first = centre.z - 3, rise = 1, triangles = true}},
    {"a gate raised at 1 m/s before them", raised, 4, 60, {send = "SetInput", speed = 2, first = centre.z - 3, rise = 1}},
    {"crates in their way", crates, 8, 70, {send = "GoToPoint", speed = 3, first = centre.z - 3}},
    {"crates in their way", crates, 8, 70, {send = "SetInput", speed = 3, first = centre.z - 3}},
}
for _, case in ipairs(pressing) do
    local how = case[5]
    local list, target = walkers(case[3], how.first, centre.z + 4, "none", how.speed)
    for i, w in ipairs(list) do
        w:SetMass(case[4])
        -- Those under the lift are sent to points under its middle, those under the gate to
        -- points a little off its middle, the others straight on.
        local p = w:GetPosition(true)
        local x = case[2] == lowered and centre.x - 0.6 + (i - 1) % 2 * 1.2 or p.x
        local z = case[2] == lowered and centre.z - 0.6 + math.floor((i - 1) / 2) * 1.2
            or case[2] == gated and centre.z + 0.05 or centre.z + 4
        if how.send == "GoToPoint" then check(w:GoToPoint(x, 0, z, how.speed, 4), "sent") end
    end
    case[2](list, how, #list .. " walkers of " .. case[4] .. " kg sent by " .. how.send .. " with " .. case[1])
    release(list, target)
end
world:Release()
