dofile("testlib.lua")

-- A walker (0.8 across, its agent 1.0) sent through a doorway in a wall 0.6 thick goes
-- through one 1.2 wide or wider wherever the doorway stands, and never through one of 0.9:
-- the navigation mesh keeps 0.4 to 0.53 from a wall, whatever cells its faces fall in.
-- The doorway's middle moves by fractions of the mesh's cells and of the quarter-unit cells
-- of before; the walls are boxes or triangles, across the world's axes or turned 45
-- degrees. Each scene is a world of its own within tile (16, 16), whose middle is at 16, 16.
local C = 16

testclock()

for _, walls in ipairs({"boxes", "triangles"}) do
    for _, turn in ipairs({0, 45}) do
        for _, width in ipairs({0.9, 1.2, 1.5}) do
            for _, shift in ipairs({0, 0.05, 0.1, 0.15}) do
                local what = "a doorway " .. width .. " wide " .. shift .. " along a wall of " .. walls .. " turned " .. turn
                -- Walls 10 long from the middle, round whose ends the walker may go.
                local ended = throughdoorway(walls == "triangles", C, C, turn, width, shift, 10)
                if width >= 1.2 then
                    check(ended > 2.9, what .. ": the walker stopped at " .. ended)
                else
                    check(ended < -0.7, what .. ": the walker went on to " .. ended)
                end
            end
        end
    end
end

-- Eight walkers sent to their places in a house 6 x 6 through its door 1.2 or 1.4 wide and
-- 2.2 high all go in, where they walked round the house to stand behind its far wall.
for _, width in ipairs({1.2, 1.4}) do
    for _, shift in ipairs({0, 0.05}) do
        local what = "eight walkers through a house's door " .. width .. " wide " .. shift .. " off its middle"
        local world = World:Create()
        navigationbox(false, C, -0.5, C, 28, 1, 28)
        -- Walls 0.3 thick and 2.5 high round the square from -3 to 3, and a roof; the door
        -- is in the wall at z = -3.
        local function wall(x, z, sx, sz) navigationbox(false, C + x, 1.25, C + z, sx, 2.5, sz) end
        wall(-3.15, 0, 0.3, 6.6)
        wall(3.15, 0, 0.3, 6.6)
        wall(0, 3.15, 6, 0.3)
        local low, high = shift - width / 2, shift + width / 2
        wall((low - 3) / 2, -3.15, low + 3, 0.3)
        wall((high + 3) / 2, -3.15, 3 - high, 0.3)
        navigationbox(false, C + shift, 2.35, C - 3.15, width, 0.3, 0.3)
        navigationbox(false, C, 2.6, C, 6.6, 0.2, 6.6)
        local walkers = {}
        for n = 0, 7 do
            local w = character(C - 1.65 + (n % 4) * 1.1, 0, C - 7 - math.floor(n / 4) * 1.1)
            local x, z = C - 1.8 + (n % 4) * 1.2, C + 1.8 - math.floor(n / 4) * 1.5
            await(function() return w:GoToPoint(x, 0, z) end, what .. ": the house never became walkable",
                function() runframes(world, 1) end)
            walkers[#walkers + 1] = w
        end
        local function outside()
            local count = 0
            for _, w in ipairs(walkers) do
                local p = w:GetPosition(true)
                if math.abs(p.x - C) > 3 or math.abs(p.z - C) > 3 then count = count + 1 end
            end
            return count
        end
        for _ = 1, 60 do
            runframes(world, 60)
            if outside() == 0 then break end
        end
        equal(outside(), 0, what .. ": walkers left outside")
        world:Release()
    end
end
