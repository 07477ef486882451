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
world:Release()
