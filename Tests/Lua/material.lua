dofile("testlib.lua")

local function vec(v, n)
    local all = {v.x, v.y, v.z, v.w}
    local out = {}
    for i = 1, n do out[i] = all[i] end
    return out
end

-- A colour of the script's own, from a copy it may change.
local function color(r, g, b, a)
    local c = Material:Create():GetColor()
    c.r, c.g, c.b, c.a = r, g, b, a
    return c
end

-- A new material.
local m = Material:Create()
equal(m:GetClassName(), "Material", "class")
equal(m:GetBlendMode(), 0, "blend mode")
equal(m:GetBackFaceCullMode(), true, "culling")
equal(m:GetDepthTestMode(), true, "depth test")
equal(m:GetDepthMaskMode(), true, "depth mask")
equal(m:GetSortMode(), false, "sorting")
equal(m:GetShadowMode(), true, "shadows")
equal(m:GetLightingMode(), 1, "lighting mode")
equal(m:GetShader(), nil, "no shader")
equal(m:GetTexture(), nil, "no texture")
equal(m:GetTexture(31), nil, "no texture in the last slot")
equal(m:GetPath(), "", "no path")
same(vec(m:GetColor(), 4), {1, 1, 1, 1}, "diffuse")
same(vec(m:GetColor(1), 4), {0, 0, 0, 0}, "specular")
same(vec(m:GetColor(2), 4), {0, 0, 0, 0}, "edit colour")

-- The three forms of SetColor.
m:SetColor(1, 0, 0)
same(vec(m:GetColor(), 4), {1, 0, 0, 1}, "three numbers keep the alpha")
m:SetColor(1, 0, 0, 0.5)
same(vec(m:GetColor(), 4), {1, 0, 0, 0.5}, "four numbers")
m:SetColor(0, 1, 0, 1, 1)
same(vec(m:GetColor(1), 4), {0, 1, 0, 1}, "specular by slot")
m:SetColor(color(0.5, 0.5, 0.5, 1))
m:SetColor(color(0, 0, 1, 1), 2)
same(vec(m:GetColor(), 4), {0.5, 0.5, 0.5, 1}, "vector")
same(vec(m:GetColor(2), 4), {0, 0, 1, 1}, "vector by slot")
raises(function() m:SetColor(nil) end, argerror("SetColor", 2, "nil", "value"), "nil colour")
-- Slots outside the three colours are ignored and read as zeros.
m:SetColor(1, 1, 1, 1, 3)
m:SetColor(color(1, 1, 1, 1), -1)
same(vec(m:GetColor(3), 4), {0, 0, 0, 0}, "colour slot 3")
same(vec(m:GetColor(-1), 4), {0, 0, 0, 0}, "colour slot -1")

-- Named values: each entry returns the name after its own results.
local name = m:SetFloat("a", 0.1)
equal(name, "a", "name returned")
local value, again = m:GetFloat("a")
equal(value, 0.10000000149011612, "nearest float")
equal(again, "a", "getter name")
equal(select("#", m:SetVec3("tint", Vec3(1, 2, 3))), 1, "one result")
same(vec(m:GetVec3("tint"), 3), {1, 2, 3}, "vector form")
m:SetVec3("tint", 1, 2, 4)
same(vec(m:GetVec3("tint"), 3), {1, 2, 4}, "number form")
raises(function() m:SetVec3("tint", nil) end, argerror("SetVec3", 3, "nil", "number"), "nil vector")
m:SetVec4("a", 1, 2, 3, 4)
same(vec(m:GetVec3("a"), 3), {0, 0, 0}, "other kind")
same(vec(m:GetVec4("a"), 4), {1, 2, 3, 4}, "same kind")
m:SetFloat("a", 5)
same(vec(m:GetVec4("a"), 4), {0, 0, 0, 0}, "replaced kind")
local none, nonename = m:GetFloat("none")
equal(none, 0, "absent value")
equal(nonename, "none", "absent name")
local identity = m:GetMat4("x")
equal(identity.i.x, 1, "identity")
equal(m:SetFloat(nil, 2), "", "nil name")
equal(m:GetFloat(""), 2, "empty name")
m:SetVec2("v", Vec2(3, 4))
same({m:GetVec2("v").x, m:GetVec2("v").y}, {3, 4}, "vec2")

-- Switches.
m:SetBlendMode(1.9)
equal(m:GetBlendMode(), 1, "truncated blend mode")
m:SetLightingMode(-2.5)
equal(m:GetLightingMode(), -2, "truncated lighting mode")
raises(function() m:SetShadowMode(1) end, argerror("SetShadowMode", 2, "number", "boolean"), "number for a boolean")
m:SetShadowMode(nil)
equal(m:GetShadowMode(), false, "nil is false")
m:SetBackFaceCullMode(false)
m:SetSortMode(true)
m:SetDepthTestMode(false)
m:SetDepthMaskMode(false)
equal(m:GetBackFaceCullMode(), false, "culling off")
equal(m:GetSortMode(), true, "sorting on")
equal(m:GetDepthTestMode(), false, "depth test off")
equal(m:GetDepthMaskMode(), false, "depth mask off")

-- Slots: the material keeps one reference of its own.
local t = Texture:Create(4, 4)
m:SetTexture(t)
equal(m:GetTexture(), t, "slot 0")
equal(t:GetRefCount(), 2, "one reference taken")
m:SetTexture(t)
equal(t:GetRefCount(), 2, "set again")
m:SetTexture(nil, 3)
m:SetTexture(t, 3)
m:SetTexture(nil, 3)
equal(m:GetTexture(3), nil, "emptied")
equal(t:GetRefCount(), 2, "released by the emptied slot")
local s = Shader:Create()
m:SetShader(s)
equal(m:GetShader(), s, "shader slot 0")
equal(s:GetRefCount(), 2, "shader reference")
m:SetShader(s, 7)
equal(m:GetShader(7), nil, "shader slot 7")
equal(s:GetRefCount(), 2, "slot 7 ignored")
raises(function() m:SetFloat("a", 1, 2) end, argerror("SetFloat", 4, "number", "[no object]"), "extra argument")

-- Texture slots outside 0 to 31 end the process.
for _, call in ipairs({"Material:Create():GetTexture(32)", "Material:Create():SetTexture(Texture:Create(4, 4), -1)"}) do
    local status, output = testchild(call)
    equal(status, 1, call .. " status")
    equal(output, "Error: Texture index out of range.\n", call .. " output")
end

m:Release()
equal(t:GetRefCount(), 1, "the material gave its references back")
equal(s:GetRefCount(), 1, "and the shader's")
t:Release()
s:Release()

-- Files and images.
testlog()
local missing, path = Material:Load("none.mat")
equal(missing, nil, "missing file")
equal(path, "none.mat", "path returned")
testlog()
write("brick.mat", "diffuse = 1,0.5,0.5\nuser:tint = 0.2, 0.4\nblendmode=3\n")
local brick = Material:Load("brick.mat")
local real = testlog()[1]:match('^Loading material "(.*/brick.mat)..."$')
check(real, "loading line")
same(vec(brick:GetColor(), 4), {1, 0.5, 0.5, 0.5}, "file colour")
same({brick:GetVec2("tint").x, brick:GetVec2("tint").y}, {0.20000000298023224, 0.4000000059604645}, "file value")
equal(brick:GetBlendMode(), 3, "file blend mode")
equal(Material:Load("brick.mat"), brick, "cached")
local unmanaged = Material:Load("brick.mat", Asset.Unmanaged)
check(unmanaged ~= brick, "unmanaged")
unmanaged:Release()
brick:Release()
brick:Release()
same(testlog(), {'Loading material "' .. real .. '..."', 'Deleting material "' .. real .. '"', 'Deleting material "' .. real .. '"'},
    "lines")
