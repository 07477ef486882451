dofile("testlib.lua")

-- Emitters and attractors as scripts see them. The game's content gives emitters their
-- default material.
testgamecontent()
local world = World:Create()
math.randomseed(3)

local function assignment(found, wanted)
    return "invalid type in variable assignment.\n     value is '" .. found .. "'; '" .. wanted .. "' expected.\n"
end

-- Makers and defaults.
local emitter = Emitter:Create()
equal(getmetatable(emitter), Emitter, "an Emitter")
equal(emitter:GetClass(), Object.EmitterClass, "class id")
equal(emitter:GetClassName(), "Emitter", "class name")
equal(emitter:GetParticleCount(), 10, "ten particles")
equal(emitter:GetParent(), nil, "no parent")
equal(emitter:GetInterval(), 300, "one release per 300 ms")
equal(emitter:CountAlphaControlPoints(), 4, "the default alpha points")
equal(emitter:GetAlphaAtTime(0.5), 1, "alpha in mid life")
check(emitter:GetMaterial():GetSortMode(), "the default material sorts")
local parent = Pivot:Create()
local child = Emitter:Create(100, parent)
equal(child:GetParent(), parent, "made under the parent")
equal(child:GetParticleCount(), 100, "a hundred particles")

local defaults = {
    {"SetDuration", 7, "GetDuration", 3000},
    {"SetEmissionShape", 3, "GetEmissionShape", 0},
    {"SetViewMode", 2, "GetViewMode", 0},
    {"SetRotationSpeed", 9, "GetRotationSpeed", 0},
}
for _, row in ipairs(defaults) do
    local set, value, get, default = unpack(row)
    emitter[set](emitter, value)
    equal(emitter[get](emitter), value, set)
    emitter[set](emitter)
    equal(emitter[get](emitter), default, set .. " with no argument")
end

-- Slots: velocity slot 0 when left out; copies that the script may change.
emitter:SetVelocity(0, 1, 0)
same(xyz(emitter:GetVelocity()), {0, 1, 0}, "slot 0")
same(xyz(emitter:GetVelocity(1)), {0, 0, 0}, "the spread")
local spread = emitter:GetVelocity(1)
spread.x = 5
equal(emitter:GetVelocity(1).x, 0, "a copy")
emitter:SetVelocity(2, 0, 0, 1)
equal(emitter:GetVelocity(1).x, 2, "slot 1")
emitter:SetParticleColor(1, 0, 0, 0.5, 1)
local color = emitter:GetParticleColor(1)
same({color.x, color.y, color.z, color.w}, {1, 0, 0, 0.5}, "colour slot 1")
-- Slots past the two change nothing and read as zero.
emitter:SetVelocity(7, 7, 7, 2)
emitter:SetParticleColor(1, 1, 1, 1, -1)
same(xyz(emitter:GetVelocity(2)), {0, 0, 0}, "no third velocity")
equal(emitter:GetParticleColor(5).w, 0, "no sixth colour")
raises(function() emitter:SetParticleColor(1, 0, 0, 1) end, argerror("SetParticleColor", 6, "[no object]", "number"))

-- The two forms of SetEmissionVolume set the same member.
emitter:SetEmissionVolume(Vec3(4, 5, 6))
same(xyz(emitter:GetEmissionVolume()), {4, 5, 6}, "the Vec3 form")
emitter:SetEmissionVolume(1, 2, 3)
same(xyz(emitter:GetEmissionVolume()), {1, 2, 3}, "the number form")
raises(function() emitter:SetEmissionVolume(1, 2) end, argerror("SetEmissionVolume", 4, "[no object]", "number"))
raises(function() emitter:SetEmissionVolume(nil) end, argerror("SetEmissionVolume", 2, "nil", "number"))

-- Every other row reaches its member.
local rows = {
    {"SetAcceleration", {0, -2, 0}, "GetAcceleration", function(v) return v.y end, -2},
    {"SetRotationByVelocityMode", {true}, "GetRotationByVelocityMode", nil, true},
    {"SetReleaseQuantity", {2}, "GetReleaseQuantity", nil, 2},
    {"SetInterval", {120}, "GetInterval", nil, 120},
    {"SetLoopMode", {false}, "GetLoopMode", nil, false},
    {"SetParticleCount", {20}, "GetParticleCount", nil, 20},
    {"SetMaxScale", {2.5}, "GetMaxScale", nil, 2.5},
    {"SetFacingDirection", {0, 0, 3}, "GetFacingDirection", function(v) return v.z end, 1},
    {"SetAnimationRows", {4}, "GetAnimationRows", nil, 4},
    {"SetAnimationColumns", {0}, "GetAnimationColumns", nil, 0},
    {"SetAnimationCycles", {2}, "GetAnimationCycles", nil, 2},
}
for _, row in ipairs(rows) do
    local set, args, get, pick, expected = unpack(row)
    emitter[set](emitter, unpack(args))
    local value = emitter[get](emitter)
    if pick then value = pick(value) end
    equal(value, expected, set)
end
equal(emitter:GetInterval(), 300, "the count spreads the releases again")
emitter:Pause()
equal(emitter:GetPaused(), true, "paused")
emitter:Play()
equal(emitter:GetPaused(), false, "playing")
emitter:AddScaleControlPoint(0, 2)
emitter:AddScaleControlPoint(1, 4)
equal(emitter:CountScaleControlPoints(), 2, "scale points")
equal(emitter:GetScaleAtTime(0.5), 3, "scale in mid life")
emitter:ClearScaleControlPoints()
emitter:ClearAlphaControlPoints()
emitter:AddAlphaControlPoint(0, 0.25)
equal(emitter:GetAlphaAtTime(0.9), 0.25, "one alpha point")
equal(emitter:CountAlphaControlPoints(), 1, "cleared and added")
equal(rawget(Emitter, "GetAlphaControlPointTime"), nil, "single points are not read back")

-- Counts out of range are refused.
testlog()
equal(Emitter:Create(-1), nil, "no emitter of -1")
emitter:SetParticleCount(2000000)
equal(emitter:GetParticleCount(), 20, "the count kept")
equal(log(), "Error: Particle count -1 is out of range.\nError: Particle count 2000000 is out of range.", "error lines")

-- Schedules that would divide by zero, and settings that are not finite, run harmlessly.
local empty = Emitter:Create(0)
empty:Update()
equal(empty:GetParticleCount(), 0, "an empty pool")
local odd = Emitter:Create(3)
odd:SetInterval(0 / 0)
odd:SetReleaseQuantity(0)
-- Worked out at run time: Lua's compiler keeps constants in a table whose integer keys
-- must fit an int.
local huge = 1
for _ = 1, 31 do huge = huge * 2 end
odd:SetAnimationRows(huge)
odd:SetMaxScale(1 / 0)
for _ = 1, 5 do odd:Update() end
equal(odd:GetAnimationRows(), -huge, "the integer as given")

-- Update advances an emitter no camera draws; World:Update moves nothing.
local runner = Emitter:Create(1)
runner:SetVelocity(0, 0, 0)
runner:SetEmissionVolume(0, 0, 0)
runner:Update()
equal(runner:GetAABB().radius > 0, true, "a live particle widens the box")
runner:SetDuration(0)
for _ = 1, 10 do world:Update() end
runner:Update()
equal(runner:GetAABB().radius, 0, "nothing alive: the box is the emitter's place")
runner:Reset()

-- Copies keep the kind; the Entity row hands them back as entities.
local sheet = Emitter:Create(4)
sheet:SetAnimationRows(4)
local copy = sheet:Copy()
equal(getmetatable(copy), Entity, "typed as the row declares")
equal(copy:GetClassName(), "Emitter", "a copy is an emitter")
equal(sheet:Instance():GetClass(), Object.EmitterClass, "so is an instance")

-- Attractors.
local attractor = Attractor:Create()
equal(getmetatable(attractor), Attractor, "an Attractor")
equal(attractor:GetClass(), Object.AttractorClass, "attractor class id")
equal(attractor:GetRange(), 10, "default range")
equal(attractor:GetForce(), 1, "default force")
equal(attractor:GetAlphaMode(), true, "fades out")
equal(Attractor:Create(3, 4, parent):GetParent(), parent, "made under the parent")
attractor:SetRange(3)
equal(attractor.range, 3, "the field reads the member")
attractor:SetRange()
equal(attractor.range, 10, "range 10 when left out")
attractor.force = 7
equal(attractor:GetForce(), 7, "the field writes the member")
attractor:SetForce()
equal(attractor.force, 1, "force 1 when left out")
attractor:SetAlphaMode()
equal(attractor.fadeOut, false, "alpha mode false when left out")
attractor.fadeOut = true
equal(attractor:GetAlphaMode(), true, "fadeOut writes the alpha mode")
attractor.fadeOut = nil
equal(attractor.fadeOut, false, "nil stores false")
attractor.range = "5"
equal(attractor:GetRange(), 5, "a numeric string")
raises(function() attractor.range = "far" end, assignment("string", "number"))
raises(function() attractor.fadeOut = 1 end, assignment("number", "boolean"))
raises(function() Attractor[".get"].range(nil) end, "invalid 'self' in accessing variable 'range'")
raises(function() Attractor[".set"].force(nil, 1) end, "invalid 'self' in accessing variable 'force'")
raises(function() Attractor.GetForce(nil) end, "invalid 'self' in function 'GetForce'")
raises(function() Emitter.Update(nil) end, "invalid 'self' in function 'Update'")
equal(attractor:Copy(), nil, "attractors are not copied")
equal(attractor:Instance(), nil, "nor instanced")
