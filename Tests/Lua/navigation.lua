dofile("testlib.lua")

-- Every new world makes a navigation mesh of 32 x 32 tiles; the debug drawer of each tile
-- and of the mesh draws three numbers from the generator that scripts share.
math.randomseed(42)
for n = 1, 3 * 1025 do math.random() end
local after = math.random()
math.randomseed(42)
local world = World:Create()
equal(math.random(), after, "a world draws 3 x 1025 random numbers")
world:Release()

-- Characters on a floor of the navigation mesh: a 20 x 1 x 20 box whose top lies at 0, so
-- that the walkable polygons reach 9.5 from the centre, short of the edge by the agents'
-- radius of 0.5.
world = World:Create()
local slab = Shape:Box(0, 0, 0, 0, 0, 0, 20, 1, 20)
local floor = Pivot:Create()
floor:SetShape(slab)
floor:SetPosition(0, -0.5, 0)
floor:SetNavigationMode(true)
local function character(x, z)
    local entity = Pivot:Create()
    entity:SetPosition(x, 0, z)
    entity:SetMass(1)
    entity:SetPhysicsMode(Entity.CharacterPhysics)
    return entity
end
local walker = character(-6, -6)
local leader = character(-6, 6)
local function frames(count) runframes(world, count) end
local function distance(entity, x, z)
    local p = entity:GetPosition(true)
    return math.sqrt((p.x - x) ^ 2 + (p.z - z) ^ 2)
end

-- The floor covers four tiles, which build on threads while the frames go by: the walker
-- and the leader stand in two of them, their points lie in the other two.
awaitwalkable(world, {{-6, -6}, {4, -6}, {-6, 6}, {4, 6}}, "the floor")
equal(walker:GoToPoint(4, 0, -6), true, "the walker's point")

-- From here each frame moves the clock on by 16 ms, so that followers re-plan.
testclock()

-- Ten units at no more than 1.4 a second, one physics step a frame.
local function arrival(entity, x, z, limit)
    for frame = 1, limit do
        frames(1)
        if distance(entity, x, z) < 0.1 then return frame end
    end
end
local frame = arrival(walker, 4, -6, 600)
check(frame, "the walker never reached its point: " .. distance(walker, 4, -6) .. " away")
check(frame >= 9.9 / 1.4 * 60 and frame <= 540, "the default top speed of 1.4: " .. frame .. " frames")

-- Points off the mesh: within the agents' reach of a polygon the nearest point of it is
-- the destination; farther, above the floor or under an entity off the mesh they are
-- refused, and the refused character rests where it stands.
equal(walker:GoToPoint(9.8, 0, -6), true, "0.3 beyond the polygons")
check(arrival(walker, 9.5, -6, 600), "stops at the polygons' edge: " .. walker:GetPosition(true).x)
local beyond = Pivot:Create()
beyond:SetPosition(30, 0, 0)
local refused = {
    {"1.5 beyond the polygons", function() return walker:GoToPoint(11, 0, -6) end},
    {"beyond the floor", function() return walker:GoToPoint(30, 0, 0) end},
    {"above the floor", function() return walker:GoToPoint(Vec3(4, 6, -6)) end},
    {"following an entity off the mesh", function() return walker:Follow(beyond, 1.4, 1) end},
    {"following nothing", function() return walker:Follow(nil, 1.4, 1) end},
}
local rest = walker:GetPosition(true)
for _, case in ipairs(refused) do
    equal(case[2](), false, case[1])
    frames(30)
    same(xyz(walker:GetPosition(true)), xyz(rest), case[1] .. ": rests")
end

-- A follower goes after the leader as it walks, and no longer once stopped. The two
-- crowd agents keep apart, and the follower nudges the leader off its point.
equal(walker:Follow(leader, 1.4, 1), true, "following the leader")
equal(walker:Follow(leader, 1.4, 1), false, "following it again")
equal(leader:GoToPoint(4, 0, 6), true, "the leader's point")
frames(900)
check(distance(leader, 4, 6) < 1, "the leader near its point")
local there = leader:GetPosition(true)
-- It was sent first where the leader stood, 10 units back.
local apart = distance(walker, there.x, there.z)
check(apart < 2, "the follower beside the leader: " .. apart)
walker:Stop()
frames(60)
rest = walker:GetPosition(true)
-- The leader walks off to the corner whose way passes farthest from the follower, which
-- stands beside it or before it: the crowd does not steer round a character at rest, whom
-- a walker brushing past would shove.
local off, clear = nil, -1
for _, corner in ipairs({{4, -6}, {-6, 6}, {-6, -6}}) do
    local dx, dz = corner[1] - there.x, corner[2] - there.z
    local t = math.max(0, math.min(1, ((rest.x - there.x) * dx + (rest.z - there.z) * dz) / (dx * dx + dz * dz)))
    local gap = math.sqrt((rest.x - there.x - t * dx) ^ 2 + (rest.z - there.z - t * dz) ^ 2)
    if gap > clear then off, clear = corner, gap end
end
equal(leader:GoToPoint(off[1], 0, off[2]), true, "the leader walks away")
frames(900)
check(distance(leader, off[1], off[2]) < 0.1, "the leader arrived again")
check(distance(walker, rest.x, rest.z) < 0.01, "the stopped follower stays: " .. distance(walker, rest.x, rest.z))
slab:Release()
world:Release()

-- A character sent off while the mesh under its own feet is not built yet walks once it
-- is: here the floor it stands on joins the navigation after the point was accepted.
world = World:Create()
local near = Shape:Box(0, 0, 0, 0, 0, 0, 10, 1, 10)
local ahead = Pivot:Create()
ahead:SetShape(near)
ahead:SetPosition(5, -0.5, -6)
ahead:SetNavigationMode(true)
local behind = Pivot:Create()
behind:SetShape(near)
behind:SetPosition(-5, -0.5, -6)
near:Release()
local late = character(-6, -6)
awaitwalkable(world, {{4, -6}}, "the floor ahead")
equal(late:GoToPoint(4, 0, -6), true, "the point is on the mesh")
behind:SetNavigationMode(true)
-- The tile under its feet builds on a thread; once it is taken in, the walker sets off
-- and walks the ten units in frames of its own.
framesuntil(world, function() return distance(late, 4, -6) < 9.9 end, "the late walker never set off")
-- The tiles on its way may still be building: its crowd takes it on as they come.
framesuntil(world, function() return distance(late, 4, -6) < 0.1 end, "the late walker never arrived")
world:Release()
