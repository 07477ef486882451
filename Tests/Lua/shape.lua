dofile("testlib.lua")

-- Shape files written byte by byte: little-endian ints, and the floats 0, 1 and -1.
local function i32(n)
    if n < 0 then n = n + 4294967296 end
    return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256, math.floor(n / 16777216) % 256)
end
local floats = {[0] = "\0\0\0\0", [1] = "\0\0\128\63", [-1] = "\0\0\128\191"}
local function header(count, version) return "PHY\0" .. i32(version or 2) .. i32(count) end
local function cube()
    local bytes = i32(5) .. i32(8)
    for n = 0, 7 do
        for bit = 0, 2 do bytes = bytes .. floats[math.floor(n / 2 ^ bit) % 2 == 1 and 1 or -1] end
    end
    return bytes
end
local folder = io.popen("pwd"):read("*l")
write("cube.phy", header(1) .. cube())
write("damaged.phy", header(1) .. i32(6) .. i32(1) .. i32(1) .. floats[0] .. floats[0] .. floats[0] .. i32(0) .. i32(0) .. i32(1))
write("old.phy", header(0, 1))
testlog()

-- The primitives without arguments are of unit size.
for _, name in ipairs({"Box", "Cylinder", "Cone", "Sphere"}) do
    local shape = Shape[name](Shape)
    equal(getmetatable(shape), Shape, name)
    shape:Release()
end
raises(function() Shape:Box(0, 0, 0, 0, 0, 0, 1, 1, 1, 1) end, argerror("Box", 11, "number", "[no object]"))
raises(function() Shape.Cone("x") end, argerror("Cone", 1, "string", "Shape"))

-- The builders from a surface need one.
local surface = Surface:Create()
for _, v in ipairs({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}) do
    surface:AddVertex(v[1], v[2], v[3])
end
for _, t in ipairs({{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4}, {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}}) do
    surface:AddTriangle(t[1], t[2], t[3])
end
for _, name in ipairs({"ConvexHull", "PolyMesh", "ConvexDecomposition"}) do
    local shape = Shape[name](Shape, surface)
    equal(getmetatable(shape), Shape, name)
    equal(shape:GetRefCount(), 1, name .. " reference")
    shape:Release()
    raises(function() Shape[name](Shape, nil) end, argerror(name, 2, "nil", "Surface"))
    raises(function() Shape[name](Shape) end, argerror(name, 2, "[no object]", "Surface"))
    raises(function() Shape[name](Shape, Vec3(1, 2, 3)) end, argerror(name, 2, "Vec3", "Surface"))
    raises(function() Shape[name](Shape, surface, 1) end, argerror(name, 3, "number", "[no object]"))
end
surface:Release()
testlog()

-- Loading through the cache; a failure gives nil and the path as given, after its lines.
local cube1, path = Shape:Load("cube.phy")
equal(getmetatable(cube1), Shape, "loaded")
equal(path, "cube.phy", "the path again")
equal(log(), 'Loading shape "' .. folder .. '/cube.phy..."', "loading line")
local cube2 = Shape:Load("CUBE.PHY")
equal(cube2, cube1, "the cache, in any case")
equal(cube1:GetRefCount(), 2, "one more reference")
local own = Shape:Load("cube.phy", 1.7)
check(own ~= cube1, "unmanaged: a new shape")
equal(cube1:GetRefCount(), 2, "the cached shape untouched")
own:Release()
cube2:Release()
cube1:Release()
testlog()
for file, line in pairs({["damaged.phy"] = "Error: Shape file is damaged.",
                         ["old.phy"] = "Error: Unsupported shape file version.",
                         ["missing.phy"] = 'Error: Failed to read file "' .. folder .. '/missing.phy".'}) do
    local shape, given = Shape:Load(file)
    equal(shape, nil, file)
    equal(given, file, file .. " path")
    local real = folder .. "/" .. file
    equal(log(), 'Loading shape "' .. real .. '..."\n' .. line .. '\nError: Failed to load shape "' .. real .. '"', file .. " lines")
end
local empty = Shape:Load("missing.phy", Asset.CreateNew)
equal(getmetatable(empty), Shape, "CreateNew keeps the empty shape")
empty:Release()
raises(function() Shape:Load() end, argerror("Load", 2, "[no object]", "string"))

-- The entity row builds a shape only for a brush; nothing comes back.
local world = World:Create()
local model = Model:Box(2)
equal(select("#", model:BuildShape()), 0, "no result")
equal(model:GetShape(), nil, "the model still has no shape")
equal(select("#", Pivot:Create():BuildShape(true, true)), 0, "nothing on a pivot")
raises(function() model:BuildShape("x") end, argerror("BuildShape", 2, "string", "boolean"))
world:Release()
