dofile("testlib.lua")

-- Model files are written here byte by byte: numbers through a stream, chunks as
-- header and data texts.
local function encode(write, values)
    local out = teststream("scratch.bin", "w")
    for _, value in ipairs(values) do out[write](out, value) end
    out:Release()
    return read("scratch.bin")
end
local function ints(...) return encode("WriteInt", {...}) end
local function floats(...) return encode("WriteFloat", {...}) end

local function chunk(id, data, kids)
    kids = kids or {}
    return ints(id, #kids, #data) .. data .. table.concat(kids)
end
local function record(x, y, z) return floats(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1) end
local function frames(...)
    local data = ints(select("#", ...))
    for _, x in ipairs({...}) do data = data .. record(x, 0, 0) end
    return chunk(8, data)
end

local triangle = chunk(10, "", {
    chunk(5, ints(3, 1, 8, 3) .. floats(0, 0, 0, 1, 0, 0, 0, 1, 0)),
    chunk(6, ints(3, 0, 4) .. "\0\0\1\0\2\0"),
})
local rig = chunk(1, ints(1), {chunk(2, record(0, 0, 0), {
    chunk(7, ints(1) .. "name\nrig\n"),
    triangle,
    chunk(4, record(0, 1, 0) .. ints(0), {frames(0, 1, 2)}),
})})
write("rig.mdl", rig)
testlog()

-- Loading: the path comes back; a second load of the path reads nothing.
local model, path = Model:Load("rig.mdl")
equal(path, "rig.mdl", "path again")
equal(model:GetClassName(), "Model", "class")
equal(model:CountSurfaces(), 1, "surfaces")
equal(model:GetSurface(0):CountTriangles(), 1, "triangles")
equal(model:GetKeyValue("name"), "rig", "key-values")
check(log():find('Loading model "', 1, true), "loading line")
local again = Model:Load("./RIG.mdl")
equal(log(), "", "a cached load reads nothing")
equal(again:GetSurface(0), model:GetSurface(0), "instances share surfaces")
again:Release()
local own = Model:Load("rig.mdl", Asset.Unmanaged)
check(log():find('Loading model "', 1, true), "unmanaged loads read again")
own:Release()
testlog()

local missing, missingpath = Model:Load("missing.mdl")
equal(missing, nil, "missing")
equal(missingpath, "missing.mdl", "missing path again")
check(log():find('Error: Failed to load model "', 1, true), "failure line")
write("broken.mdl", ints(1, 5, 4) .. ints(1))
equal(Model:Load("broken.mdl"), nil, "damaged")
check(log():find("Error: Model file is damaged.", 1, true), "damaged line")

-- Entity files load through the same call, by their extension in any case.
local box = floats(-1, -1, -1, 1, 1, 1)
write("saved.SER", "MDL\0" .. ints(0, 2) .. record(1, 2, 3) .. box .. ints(0, 1, 1) .. record(0, 5, 0) .. box)
local saved = Model:Load("saved.SER")
equal(saved:GetClassName(), "Model", "entity file")
equal(saved:GetPosition().z, 3, "entity file position")
equal(saved:CountChildren(), 1, "entity file child")
equal(saved:GetChild(0):GetPosition().y, 5, "a child keeps its local transform")
equal(saved:GetChild(0):GetPosition(true).y, 7, "under its parent")
saved:Release()
write("pivot.ser", "MDL\0" .. ints(0, 1) .. record(0, 0, 0) .. box)
equal(Model:Load("pivot.ser"), nil, "an entity file of a pivot is no model")

-- An entity file that ends before its records do is damaged at every length; a whole
-- record that names an unknown class is the fatal error.
local whole = read("saved.SER")
equal(#whole, 200, "the saved model and its child")
testlog()
for length = 0, #whole - 1 do
    write("cut.ser", whole:sub(1, length))
    equal(Model:Load("cut.ser"), nil, "cut at " .. length)
    local lines = testlog()
    equal(lines[2], "Error: Model file is damaged.", "damaged at " .. length)
end
-- The class ids of the root and of its child.
for _, at in ipairs({8, 108}) do
    write("light.ser", whole:sub(1, at) .. ints(6) .. whole:sub(at + 5))
    local status, output = testchild([[Model:Load("light.ser")]])
    equal(status, 1, "unknown class status")
    check(output:find("Error: Invalid class id 6", 1, true), output)
end

-- Animation: the bone holds the frames, the root an empty sequence of the same length.
local bone = model:GetChild(0)
equal(bone:GetClassName(), "Bone", "bone")
equal(bone:CountAnimations(), 1, "bone sequences")
equal(model:CountAnimations(), 1, "root sequences")
equal(model:GetAnimationLength(), 3, "stored length by default")
equal(model:GetAnimationLength(0, false), 0, "no frames on the root")
equal(bone:GetAnimationFrame(2).t.x, 2, "frame 2")
equal(model:GetAnimationFrame(2).t.x, 0, "outside the frames: the identity")
equal(model:SetAnimationFrame(1.5), 1.5, "time again")
equal(bone:GetPosition().x, 1.5, "bone sampled")
equal(model:ExtractAnimationSequence(0, 1, 5), 1, "extracted")
equal(bone:GetAnimationLength(1, false), 2, "extracted frames")
equal(model:ExtractAnimationSequence(7, 0, 1), -1, "no such sequence")
model:RemoveAnimationSequence(1)
equal(bone:CountAnimations(), 1, "removed")
model:CopyAnimations(nil)
local index, animpath = model:LoadAnimation("rig.mdl")
equal(index, 1, "loaded sequence")
equal(animpath, "rig.mdl", "animation path again")
equal(bone:GetAnimationLength(1, false), 3, "frames loaded onto the bone")
index, animpath = model:LoadAnimation("missing.mdl")
equal(index, -1, "missing animation")
equal(animpath, "missing.mdl", "missing animation path")

local status, output = testchild([[Pivot:Create():GetAnimationLength(0, false)]])
equal(status, 1, "length status")
check(output:find("Error: Index out of range.", 1, true), output)
status, output = testchild([[Pivot:Create():GetAnimationLength(2)]])
check(output:find("Error: Index out of range.", 1, true), output)
status, output = testchild([[Pivot:Create():RemoveAnimationSequence(-1)]])
equal(status, 1, "remove status")
check(output:find("Error: Assert failed.", 1, true), output)
model:Release()
