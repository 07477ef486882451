dofile("testlib.lua")

write("flat.shader", [[
@OpenGL2.Vertex
#version 120
attribute vec3 vertex_position;
uniform float f;
uniform int i;
uniform float one[1];
uniform vec3 v3;
uniform mat4 m4;
void main() { gl_Position = m4 * vec4(vertex_position * v3 * f * one[0] * float(i), 1.0); }
@OpenGL2.Fragment
#version 120
uniform sampler2D texture0;
void main() { gl_FragColor = texture2D(texture0, vec2(0.5)); }
]])

GraphicsDriver:GetCurrent()
testlog()
local shader, path = Shader:Load("flat.shader")
check(shader, "loaded")
equal(path, "flat.shader", "path returned")
equal(shader:GetClassName(), "Shader", "class")
equal(Shader:Load("flat.shader"), shader, "cached")
shader:Release()
local real = testlog()[1]:match('^Loading shader "(.*/flat%.shader)"%.%.%.$')
check(real, "loading line")

-- Setters return whether the value was taken, then the name.
local ok, name = shader:SetFloat("f", 2)
equal(ok, true, "float taken")
equal(name, "f", "name")
equal(select("#", shader:SetFloat("f", 2)), 2, "value form results")
equal(shader:GetFloat("f"), 2, "float read back")
local ok2, name2, value2 = shader:SetFloat("one", 0.1, 1)
equal(ok2, true, "array of one")
equal(name2, "one", "array name")
equal(value2, 0.10000000149011612, "array value returned as a float")
equal(shader:SetFloat("one", 1, 4), false, "a count the binding cannot hold")
for _, setter in ipairs({"SetVec2", "SetVec3", "SetVec4"}) do
    local taken, n, v = shader[setter](shader, "v3", 1, 1)
    equal(taken, false, setter .. " array form")
    equal(n, "v3", setter .. " name")
    equal(v, 1, setter .. " value")
end
equal(shader:SetVec3("v3", Vec3(1, 2, 3)), true, "vector form")
raises(function() shader:SetVec3("v3", nil) end, argerror("SetVec3", 3, "nil", "value"), "nil vector")
equal(shader:SetInt("i", -2.7), true, "int")
equal(shader:GetInt("i"), -2, "truncated int")
equal(shader:SetMat4("m4", Mat4()), true, "mat4")
-- A sampler takes only a texture unit the GPU has; any other number is refused quietly.
testlog()
equal(shader:SetInt("texture0", 2), true, "sampler unit")
equal(shader:SetInt("texture0", -1), false, "negative sampler unit")
equal(shader:SetInt("texture0", 100000), false, "sampler unit past the GPU's")
same(testlog(), {}, "refused units print nothing")
-- Whatever upload reaches a float, the value it held is no longer taken for the one sent.
equal(shader:SetFloat("f", 2), true, "float again")
equal(shader:SetFloat("f", 5, 1), true, "the same float as an array of one")
equal(shader:SetFloat("f", 2), true, "the first value once more")
equal(shader:GetFloat("f"), 2, "the float holds the value reported as set")
equal(shader:SetInt("f", 1), false, "int on a float")
same(testlog(), {'Error: Uniform "f" is not an integer value.'}, "int line")
equal(shader:SetVec3("f", Vec3(1, 2, 3)), false, "vec3 on a float")
same(testlog(), {"Error: Uniform /qf/q is not a vec3 value."}, "vec3 line")
local zero, zeroname = shader:GetInt("none")
equal(zero, 0, "absent int")
equal(zeroname, "none", "absent name")
local v = shader:GetVec3("none")
same({v.x, v.y, v.z}, {0, 0, 0}, "absent vector")
equal(shader:GetMat4("none").i.x, 1, "absent matrix")
local _, nilname = shader:SetFloat(nil, 1)
equal(nilname, "", "nil name")
local _, numbername = shader:SetFloat(12, 1)
equal(numbername, "12", "number name")
raises(function() shader:SetFloat("f", 1, 2, 3) end, argerror("SetFloat", 4, "number", "[no object]"), "extra argument")

-- Compiling by hand: stages outside those OpenGL 2 builds are refused.
local made = Shader:Create()
equal(made:GetPath(), "", "created")
equal(made:Compile(7), false, "stage 7")
equal(made:Compile(-1), false, "stage -1")
equal(made:Compile(1.9), true, "empty stage 1")
testlog()
made:Release()

-- A file that does not compile still loads; its setters refuse.
write("broken.shader", "@OpenGL2.Vertex\n#version 120\nvoid main() { gl_Position = nothing; }\n@OpenGL2.Fragment\n#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n")
local broken = Shader:Load("broken.shader")
check(broken, "broken shader loaded")
check(broken:GetLog() ~= "", "compiler log")
local lines = testlog()
equal(lines[#lines], "Error: Failed to compile vertex shader.", "failure line")
equal(broken:SetFloat("f", 1), false, "no program")
broken:Release()

local missing, missingpath = Shader:Load("none.shader")
equal(missing, nil, "missing")
equal(missingpath, "none.shader", "missing path")
local forced = Shader:Load("none.shader", 2.9)
check(forced, "CreateNew keeps the object")
forced:Release()
shader:Release()
