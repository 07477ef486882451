dofile("testlib.lua")

-- Balls meeting the edges of what they roll on, curbs lower than the ball and the rims of
-- tables, each made as a box, as a box's surface of two triangles a face, and as a fine
-- grid of triangles: a ball meets each alike. Every kind stands in a world of its own at the
-- same place, and the ball's path over it is followed frame by frame.
testclock()

-- A block of the given size with its middle at (x, y, z): a box, a box set 1 m off its
-- entity (Bullet's compound of one box), or a mesh of its surface in cells x cells squares
-- a face, two triangles each, wound to face outwards.
local function block(kind, size, x, y, z)
    if kind ~= "box" and kind ~= "offset box" then
        return meshbox(size[1], size[2], size[3], x, y, z, kind == "grid" and 8 or 1)
    end
    local entity = Pivot:Create()
    if kind == "box" then
        entity:SetShape(Shape:Box(0, 0, 0, 0, 0, 0, size[1], size[2], size[3]))
    else
        entity:SetShape(Shape:Box(0, 1, 0, 0, 0, 0, size[1], size[2], size[3]))
        y = y - 1
    end
    entity:SetPosition(x, y, z)
    return entity
end

local function ball(radius, x, y, swept)
    local entity = Pivot:Create()
    entity:SetShape(Shape:Sphere(0, 0, 0, 0, 0, 0, radius * 2, radius * 2, radius * 2))
    entity:SetMass(1)
    entity:SetSweptCollisionMode(swept or false)
    entity:SetPosition(x, y, 0.3)
    return entity
end

-- Gives the ball its speed along x in one step, rolling or sliding: a rolling ball turns at
-- speed / radius, I = 0.4 m r^2, in degrees.
local function push(entity, radius, speed, rolling)
    entity:AddForce(speed * 60, 0, 0, true)
    if rolling then entity:AddTorque(0, 0, -speed * 0.4 * radius * 60 * 180 / math.pi, true) end
end

local kinds = {"box", "triangles", "grid", "offset box"}

-- A ball rolling or sliding into a curb lower than its radius goes over it or is thrown back
-- alike whether the curb is a box or triangles, up to the moment its middle is over the
-- curb's face: triangles at the seam across the curb's face stopped it dead, as a wall, at
-- 11-14 m/s, and a swept one at any speed, and a box curb let a fast one sink into it. The
-- curb, 1 m deep, starts at x = 5; a ball that goes over it lands on the floor beyond.
-- Curb height, ball radius, speed, rolling, swept, whether it goes over.
local curbs = {
    {0.1, 0.5, 10.3, true, false, true}, {0.1, 0.5, 12, false, false, true}, {0.1, 0.5, 14, true, false, true},
    {0.1, 0.5, 4, true, false, true}, {0.1, 0.5, 4, false, true, true}, {0.1, 0.5, 10.3, true, true, true},
    {0.1, 0.5, 20, true, false, true}, {0.1, 0.5, 50, false, false, true}, {0.05, 0.5, 20, false, false, true},
    {0.05, 0.1, 10.3, false, false, true}, {0.05, 0.1, 20, false, true, true}, {0.2, 1, 10.3, true, false, true},
    {0.3, 0.5, 4, true, false, false}, {0.3, 0.5, 14, false, false, true},
}
for _, curb in ipairs(curbs) do
    local height, radius, speed, rolling, swept = curb[1], curb[2], curb[3], curb[4], curb[5]
    local what = string.format("a %g m ball %s at %g m/s%s into a %g m curb", radius, rolling and "rolling" or "sliding",
                               speed, swept and ", swept," or "", height)
    local paths, over = {}, {}
    for i, kind in ipairs(kinds) do
        local world = World:Create()
        local floor = block("box", {60, 1, 4}, 20, -0.5, 0)
        local step = block(kind, {1, height, 4}, 5.5, height / 2, 0)
        local body = ball(radius, 3.5 - radius, radius, swept)
        if not rolling then
            for _, entity in ipairs({floor, step, body}) do entity:SetFriction(0, 0) end
        end
        runframes(world, 2)
        push(body, radius, speed, rolling)
        paths[i] = {}
        local lowest = math.huge
        for frame = 1, 90 do
            runframes(world, 1)
            local p = body:GetPosition(true)
            paths[i][frame] = p
            if p.x > 5 and p.x < 6 then lowest = math.min(lowest, p.y - radius) end
        end
        over[i] = body:GetPosition(true).x > 6
        -- A ball landing on the curb's top sinks in by up to a step's fall, not half through.
        check(lowest > height / 2, what .. ": sank into the " .. kind .. " curb to " .. lowest)
        world:Release()
    end
    equal(over[1], curb[6], what .. ": over the box curb")
    for i = 2, #kinds do
        equal(over[i], curb[6], what .. ": over the " .. kinds[i] .. " curb")
        local off = 0
        for frame, p in ipairs(paths[1]) do
            if p.x > 5 then break end
            off = math.max(off, p:DistanceToPoint(paths[i][frame]))
        end
        check(off < 0.005, what .. ": over the " .. kinds[i] .. " " .. off .. " off the path over the box")
    end
end

-- A ball rolling off a table turns over its rim as over a table of triangles, dropping
-- within 2 mm as far at each distance past the edge, whether the table is a box, triangles,
-- or two boxes side by side that it crosses first without a dip: a box's rim let a small
-- ball drop 16-38 mm by the time its middle was 2-6 cm past the edge, where turning over
-- the rim drops it 2-19 mm, and no ball drops faster than that turn. The table's top is at
-- y = 1 and its edge at x = 5; the tiles' seam is 1 m before it.
-- Ball radius, speed.
local rims = {{0.1, 0.5}, {0.1, 1}, {0.1, 4}, {0.25, 1}, {0.5, 2}, {1, 4}}
local tables = {
    tiles = function()
        block("box", {9, 1, 4}, -0.5, 0.5, 0)
        block("box", {1, 1, 4}, 4.5, 0.5, 0)
    end,
    ["offset tiles"] = function()
        block("offset box", {9, 1, 4}, -0.5, 0.5, 0)
        block("offset box", {1, 1, 4}, 4.5, 0.5, 0)
    end,
}
-- How far down the ball is at the distance past the edge, between the samples around it.
local function dropat(samples, past)
    for i = 2, #samples do
        local a, b = samples[i - 1], samples[i]
        if b[1] >= past and a[1] <= past then return a[2] + (b[2] - a[2]) * (past - a[1]) / (b[1] - a[1]) end
    end
end
for _, rim in ipairs(rims) do
    local radius, speed = rim[1], rim[2]
    local what = string.format("a %g m ball rolling at %g m/s off a table", radius, speed)
    local drops = {}
    for _, kind in ipairs({"triangles", "box", "grid", "offset box", "tiles", "offset tiles"}) do
        local world = World:Create()
        -- The ball first here, the curbs last above: Bullet meets the pair in either order.
        local body = ball(radius, 3.5, 1 + radius)
        if tables[kind] then tables[kind]() else block(kind, {10, 1, 4}, 0, 0.5, 0) end
        runframes(world, 2)
        push(body, radius, speed, true)
        local samples = {}
        repeat
            runframes(world, 1)
            local p = body:GetPosition(true)
            local past, drop = p.x - 5, 1 + radius - p.y
            local at = what .. " of " .. kind .. ": " .. drop .. " down " .. past .. " past the edge"
            if past < 0 then
                check(math.abs(drop) < 0.001, at)
            else
                local turn = radius - math.sqrt(radius * radius - math.min(past, radius) ^ 2)
                check(drop < turn + 0.002, at)
                local reference = drops.triangles and dropat(drops.triangles, past)
                if reference then check(math.abs(drop - reference) < 0.002, at .. ", off triangles " .. reference) end
            end
            table.insert(samples, {past, drop})
        until past > radius or #samples > 600
        drops[kind] = samples
        world:Release()
    end
end

-- A ball set down on a floor's seam stays there and falls asleep: on the seam between two
-- triangles, at a corner of a grid's cells, on the seam between two boxes laid side by
-- side, or a hair beside it. Each rim straight below it holds it up as a face does.
-- Floor, where the ball is set down along x and z.
local rests = {{"triangles", 0, 0}, {"grid", 0.5, 0.5}, {"tiles", 0, 0.3}, {"tiles", 0.0005, 0.3}}
for _, rest in ipairs(rests) do
    local world = World:Create()
    if rest[1] == "tiles" then
        block("box", {4, 1, 4}, -2, -0.5, 0)
        block("box", {4, 1, 4}, 2, -0.5, 0)
    else
        block(rest[1], {4, 1, 4}, 0, -0.5, 0)
    end
    local body = ball(0.1, rest[2], 0.1)
    body:SetPosition(rest[2], 0.1, rest[3])
    runframes(world, 300)
    local what = "a ball set down on the " .. rest[1] .. " at " .. rest[2] .. " " .. rest[3]
    local moved = body:GetPosition(true):DistanceToPoint(Vec3(rest[2], 0.1, rest[3]))
    check(moved < 0.0005, what .. ": moved " .. moved)
    equal(body:GetVelocity():Length(), 0, what .. ": asleep")
    world:Release()
end

-- Sixty balls rolling at once, each in a lane of its own, at 4-10 m/s over a floor of
-- triangles and curbs of triangles 5 cm high and 4 m apart, half of them swept: each goes
-- over the first curb and rolls on, none thrown back or sunk through the floor. Whether a face
-- carries a ball is asked of the world while it steps; a sweep's asking it in the middle of
-- its own search of the world led that search astray, and the step never ended.
do
    local world = World:Create()
    block("triangles", {80, 1, 40}, 20, -0.5, 0)
    for i = 0, 9 do block("triangles", {1, 0.05, 40}, -15 + i * 4, 0.025, 0) end
    local balls = {}
    for i = 1, 60 do
        balls[i] = ball(0.25, -19 + (i % 10) * 0.6, 0.25, i % 2 == 0)
        balls[i]:SetPosition(-19 + (i % 10) * 0.6, 0.25, -18 + i * 0.6)
    end
    runframes(world, 2)
    for i, body in ipairs(balls) do push(body, 0.25, 4 + i % 7, true) end
    local lowest = {}
    for _ = 1, 150 do
        runframes(world, 1)
        for i, body in ipairs(balls) do lowest[i] = math.min(lowest[i] or 1, body:GetPosition(true).y) end
    end
    for i, body in ipairs(balls) do
        local p = body:GetPosition(true)
        -- A ball landing from a hop sinks into triangles by up to a step's fall.
        check(p.x > -14 and lowest[i] > 0.15, "ball " .. i .. " of sixty at " .. p.x .. ", down to " .. lowest[i])
    end
    world:Release()
end

-- A ball of 0.5 m let go a centimetre over the bottom of a bowl of triangles 3 m across,
-- or 2 cm aside of it, with the friction of wood or of ice, at each rate a game steps its
-- clock at, comes to rest at the bottom within 10 s:
-- bowls of 8 rings of 16 facets, 16 of 32 and 32 of 64, whose facets at the bottom lean
-- 5.6, 2.8 and 1.4 degrees. Bullet kept the ball's points of the steps before, rolled
-- round with it off the faces, four of the facets it touches shared one manifold, and in
-- ten passes the first of its nearly alike pushes took the most: the ball rolled about the
-- bottom for good, faster and faster, 0.11 to 0.29 m/s over 30 s. Rings, facets around.
local function bowl(rings, facets)
    local surface = Surface:Create()
    surface:AddVertex(0, 0, 0)
    for i = 1, rings do
        local t = i / rings * math.pi / 2
        for j = 0, facets - 1 do
            local a = j / facets * 2 * math.pi
            surface:AddVertex(1.5 * math.sin(t) * math.cos(a), 1.5 - 1.5 * math.cos(t), 1.5 * math.sin(t) * math.sin(a))
        end
    end
    local function corner(i, j) return 1 + (i - 1) * facets + j % facets end
    for j = 0, facets - 1 do surface:AddTriangle(0, corner(1, j + 1), corner(1, j)) end
    for i = 1, rings - 1 do
        for j = 0, facets - 1 do
            surface:AddTriangle(corner(i, j), corner(i, j + 1), corner(i + 1, j + 1))
            surface:AddTriangle(corner(i, j), corner(i + 1, j + 1), corner(i + 1, j))
        end
    end
    local entity = Pivot:Create()
    entity:SetShape(Shape:PolyMesh(surface))
    surface:Release()
    return entity
end
-- Under the sanitizers (scripts/test.sh gives them their options) each ball plays at one
-- rate, the balls in turn at each.
local sanitized = os.getenv("ASAN_OPTIONS") ~= nil
for s, shape in ipairs({{8, 16}, {16, 32}, {32, 64}}) do
    for f, friction in ipairs({0.6, 0}) do
        for a, aside in ipairs({0, 0.02}) do
            atrates(function(rate)
                local world = World:Create()
                bowl(shape[1], shape[2]):SetFriction(friction, friction)
                local body = ball(0.25, aside, 0.26)
                body:SetPosition(aside, 0.26, 0)
                body:SetFriction(friction, friction)
                local what = string.format("a ball let go %g m aside of the bottom of a bowl of %d rings of %d facets, friction %g, %s",
                                           aside, shape[1], shape[2], friction, rate.what)
                local slept
                for frame = 1, math.floor(12 / rate.seconds + 0.5) do
                    rate.frames(world, 1)
                    if body:GetVelocity():Length() > 0 then slept = nil else slept = slept or frame * rate.seconds end
                end
                local p = body:GetPosition(true)
                check(slept and slept <= 10, what .. ": still at " .. body:GetVelocity():Length() .. " m/s after 12 s")
                check(math.sqrt(p.x * p.x + p.z * p.z) < 0.01 and math.abs(p.y - 0.25) < 0.005, what .. ": at rest at " .. p:ToString())
                world:Release()
            end, sanitized and {Rates[(s + f + a) % 3 + 1]} or Rates)
        end
    end
end
