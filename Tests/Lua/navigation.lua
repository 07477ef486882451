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
