dofile("testlib.lua")

-- Walkers sent by GoToPoint up stairs of 0.3 treads get to the landing at any walk speed
-- and up any riser a character steps up, to the step height of 0.5, where those slower
-- than 3.5 stood for good on a step below a riser of 0.45; sent back, they come down
-- again. The stairs are boxes or triangles, met straight, or turned 30 degrees and met 30
-- degrees off their line; one walker goes up, or three in a file. Each scene is a world of
-- its own within tile (16, 16), whose middle is at 16, 16.
local C = 16

testclock()

-- Sends each walker to its point at the height given at the speed given; gives the heights
-- they end at once all stand at that height, or after 30 seconds.
local function walk(world, file, points, height, speed, what)
    for n, walker in ipairs(file) do
        local p = points[n]
        await(function() return walker:GoToPoint(p[1], height, p[2], speed, 4) end, what .. " never became walkable",
            function() runframes(world, 1) end)
    end
    local heights = {}
    for _ = 1, 30 * 4 do
        runframes(world, 15)
        local there = 0
        for n, walker in ipairs(file) do
            heights[n] = walker:GetPosition(true).y
            if math.abs(heights[n] - height) < 0.05 then there = there + 1 end
        end
        if there == #file then break end
    end
    return heights
end

-- Walkers in a file 1.2 apart along the stairs behind the first, which starts 3 before
-- the stairs' first riser, each sent to its own point on the landing, 1.5 apart across it,
-- and then back down to where it started. Gives the heights they end at up there and down
-- again, and the landing's height.
local function climb(triangles, riser, speed, angled, walkers, what)
    local world = World:Create()
    navigationbox(false, C, -0.5, C, 28, 1, 28)
    local turn = angled and 30 or 0
    local place, landing, top = navigationstairs(triangles, C, C, riser, 1, 4, turn)
    -- Along the line of the stairs, or along one 30 degrees off it through their middle.
    local off = angled and math.tan(math.rad(30)) or 0
    local function line(u, aside) return place(u, off * (u - (1 + landing) / 2) + (aside or 0)) end
    local file, starts, goals = {}, {}, {}
    for n = 1, walkers do
        local x, z = line(-2 - (n - 1) * 1.2)
        file[n] = character(x, 0, z)
        starts[n] = {x, z}
        x, z = line(landing + 1, (n - (walkers + 1) / 2) * 1.5)
        goals[n] = {x, z}
    end
    local up = walk(world, file, goals, top, speed, what .. ": the landing")
    local down = walk(world, file, starts, 0, speed, what .. ": the floor")
    world:Release()
    return up, down, top
end

for _, steps in ipairs({"boxes", "triangles"}) do
    for _, angled in ipairs({false, true}) do
        for _, walkers in ipairs({1, 3}) do
            for _, riser in ipairs({0.3, 0.35, 0.4, 0.45, 0.5}) do
                for _, speed in ipairs({1, 2, 3.5}) do
                    local what = walkers .. " walkers at " .. speed .. " up stairs of " .. riser .. " risers of " ..
                                     steps .. (angled and ", turned and met at an angle" or ", met straight")
                    local up, down, top = climb(steps == "triangles", riser, speed, angled, walkers, what)
                    for n = 1, walkers do
                        check(math.abs(up[n] - top) < 0.05, what .. ": walker " .. n .. " stopped at " .. up[n])
                        check(math.abs(down[n]) < 0.05, what .. ": walker " .. n .. " stopped on the way down at " ..
                            down[n])
                    end
                end
            end
        end
    end
end
