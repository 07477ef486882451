dofile("testlib.lua")

-- The ground walkers are sent over, as scripts give it to the navigation mesh.
testclock()

-- A shape counts for navigation where it lies from the moment it is set, whether or not
-- its entity is ever moved: a terrain 130 m across whose triangles lie in world
-- coordinates (flat, or rising 40 m along x), or a floor box 60 m from the origin, on a
-- pivot, on a model made in code (never given UpdateAABB), and on a crate of 10 kg
-- floating with gravity off; never moved, moved before the shape was set, or after. Only
-- the tiles about the origin were built where the entity was never moved, or moved only
-- before its shape was set.
local Rise = 40

local function terrain(rise)
    local surface = Surface:Create()
    local cells = 26
    for i = 0, cells do
        for j = 0, cells do
            local x = -65 + i * 5
            surface:AddVertex(x, rise * (x + 65) / 130, -65 + j * 5)
        end
    end
    gridtriangles(surface, 0, cells, cells)
    local shape = Shape:PolyMesh(surface)
    surface:Release()
    return shape
end

-- The shapes, and the heights of their tops at x (in world coordinates when never moved).
local Grounds = {
    {what = "a flat terrain", shape = function() return terrain(0) end, height = function() return 0 end,
     points = {-60, -40, -20, 0, 20, 40, 60}},
    {what = "a rising terrain", shape = function() return terrain(Rise) end,
     height = function(x) return Rise * (x + 65) / 130 end, points = {-60, -20, 20, 60}},
    {what = "a box 60 m off", shape = function() return Shape:Box(60, -0.5, 60, 0, 0, 0, 20, 1, 20) end,
     height = function() return 0 end, points = {52, 60, 68}},
}

local Holders = {
    {what = "a pivot", make = function() return Pivot:Create() end},
    {what = "a model made in code", make = function()
        local model = Model:Create()
        model:AddSurface()
        return model
    end},
    {what = "a floating crate of 10 kg", make = function()
        local crate = Pivot:Create()
        crate:SetGravityMode(false)
        crate:SetMass(10)
        return crate
    end},
}

-- Moves put the entity where it was, or 5 m up and back down in one frame before the shape
-- is set; the points are then where the shape lies.
local Moves = {"never moved", "moved before the shape was set", "moved after the shape was set"}

for _, ground in ipairs(Grounds) do
    for _, holder in ipairs(Holders) do
        for _, move in ipairs(Moves) do
            local what = ground.what .. " on " .. holder.what .. ", " .. move
            local world = World:Create()
            local entity = holder.make()
            if move == "moved before the shape was set" then
                entity:SetPosition(0, 5, 0)
                entity:SetPosition(0, 0, 0)
            end
            local shape = ground.shape()
            entity:SetShape(shape)
            shape:Release()
            if move == "moved after the shape was set" then
                entity:SetPosition(0, 5, 0)
                entity:SetPosition(0, 0, 0)
            end
            entity:SetNavigationMode(true)
            local stand = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 2, 1, 2), 0, 400, -0.5, 400)
            local probe = character(400, 0, 400)
            for _, x in ipairs(ground.points) do
                local z = ground.what == "a box 60 m off" and 60 or x
                framesuntil(world, function() return probe:GoToPoint(x, ground.height(x), z) end,
                    what .. ": the point " .. x .. ", " .. z .. " never became walkable")
            end
            world:Release()
        end
    end
end

-- A walker's speed is counted on the level, as the crowd steers it: sent at 1.4 m/s up or
-- down a slope, it covers the slope faster, 1.4 over the slope's cosine along it, as the
-- README says.
local X = 9
for _, degrees in ipairs({20, 36}) do
    for _, way in ipairs({"up", "down"}) do
        local what = way .. " a slope of " .. degrees .. " degrees"
        local world = World:Create()
        -- A ramp 6 wide along x from 0 to 12 between flat floors 8 long, all of it in tile
        -- (16, 16), which covers x and z from 0 to 32.
        local top = 12 * math.tan(math.rad(degrees))
        local surface = Surface:Create()
        for _, p in ipairs({{-8, 0}, {0, 0}, {12, top}, {20, top}}) do
            surface:AddVertex(p[1], p[2], -3)
            surface:AddVertex(p[1], p[2], 3)
        end
        gridtriangles(surface, 0, 3, 1)
        local ramp = Pivot:Create()
        local shape = Shape:PolyMesh(surface)
        ramp:SetShape(shape)
        shape:Release()
        surface:Release()
        ramp:SetPosition(X, 0, 16)
        ramp:SetNavigationMode(true)
        local from, to = -5, 17
        if way == "down" then from, to = to, from end
        local function height(x) return math.max(0, math.min(top, top * x / 12)) end
        local walker = character(X + from, height(from), 16)
        framesuntil(world, function() return walker:GoToPoint(X + to, height(to), 16, 1.4, 1) end,
            what .. ": the far floor never became walkable")
        -- The times at which it passes 2 m and 10 m along the ramp.
        local passed, frame = {}, 0
        while not passed[10] and frame < 60 * 30 do
            runframes(world, 1)
            frame = frame + 1
            local along = walker:GetPosition(true).x - X
            if way == "down" then along = 12 - along end
            for _, mark in ipairs({2, 10}) do
                if not passed[mark] and along >= mark then passed[mark] = frame / 60 end
            end
        end
        check(passed[10], what .. ": the walker never got across")
        local level = 8 / (passed[10] - passed[2])
        check(math.abs(level - 1.4) < 0.05, what .. ": " .. level .. " m/s on the level")
        world:Release()
    end
end
