dofile("testlib.lua")

-- A walker (step height 0.5, climbing ledges up to 0.55) sent onto a platform 4 x 4 gets on
-- top: up its face where it climbs it, round by a ramp at its far side where it does not,
-- and never into a face it cannot climb, where it stood for good when the navigation mesh
-- joined the platform to the floor. The floor's top lies on the mesh's cells of height or
-- between them; the platforms are boxes or triangles. A walker sent up stairs of 0.3
-- treads climbs them, where it stood at their foot. Each scene is a world of its own
-- within tile (16, 16), whose middle is at 16, 16.
local C = 16

testclock()

-- A walker sent from 3 before the middle to the point given; gives where it is once it
-- stands on the height given, or after 20 seconds.
local function sent(scene, x, y, what)
    local world = World:Create()
    scene()
    local walker = character(C - 3, y.floor, C)
    await(function() return walker:GoToPoint(C + x, y.top, C) end, what .. ": the point never became walkable",
        function() runframes(world, 1) end)
    local p
    for _ = 1, 20 * 4 do
        runframes(world, 15)
        p = walker:GetPosition(true)
        if math.abs(p.y - y.top) < 0.05 then break end
    end
    world:Release()
    return p
end

-- A ramp of triangles 3 wide and 15 degrees steep, from the height given at x down to the
-- floor farther along x.
local function ramp(x, floor, height)
    local run = height / math.tan(math.rad(15))
    local surface = Surface:Create()
    for _, corner in ipairs({{x, height, -1.5}, {x, height, 1.5}, {x + run, 0, -1.5}, {x + run, 0, 1.5}}) do
        surface:AddVertex(C + corner[1], floor + corner[2], C + corner[3])
    end
    surface:AddTriangle(0, 1, 2)
    surface:AddTriangle(2, 1, 3)
    local entity = Pivot:Create()
    entity:SetShape(Shape:PolyMesh(surface))
    surface:Release()
    entity:SetNavigationMode(true)
end

for _, platforms in ipairs({"boxes", "triangles"}) do
    for _, floor in ipairs({0, 0.02}) do
        for _, height in ipairs({0.45, 0.5, 0.6, 0.625, 0.7}) do
            local what = "a platform " .. height .. " high on a floor at " .. floor .. ", of " .. platforms
            local p = sent(function()
                navigationbox(false, C, floor - 0.5, C, 28, 1, 28)
                navigationbox(platforms == "triangles", C + 3, floor + height / 2, C, 4, height, 4)
                ramp(5, floor, height)
            end, 3, {floor = floor, top = floor + height}, what)
            check(math.abs(p.y - floor - height) < 0.05, what .. ": the walker stopped at " .. p.x - C .. ", " .. p.y)
        end
    end
end

-- Stairs up to a landing 2 up or more, each step a box or triangles from the floor, the
-- first riser 1 or 1.05 along x from the middle.
for _, steps in ipairs({"boxes", "triangles"}) do
    for _, first in ipairs({1, 1.05}) do
        for _, riser in ipairs({0.3, 0.35, 0.4}) do
            local what = "stairs of " .. riser .. " risers from " .. first .. ", of " .. steps
            local count = math.ceil(2 / riser)
            local landing = first + count * 0.3
            local p = sent(function()
                navigationbox(false, C, -0.5, C, 28, 1, 28)
                for i = 1, count do
                    local from = first + (i - 1) * 0.3
                    navigationbox(steps == "triangles", C + (from + landing) / 2, i * riser / 2, C, landing - from,
                        i * riser, 2)
                end
                navigationbox(false, C + landing + 1.5, count * riser / 2, C, 3, count * riser, 3)
            end, landing + 1.5, {floor = 0, top = count * riser}, what)
            check(math.abs(p.y - count * riser) < 0.05, what .. ": the walker stopped at " .. p.x - C .. ", " .. p.y)
        end
    end
end
