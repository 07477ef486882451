dofile("testlib.lua")

-- A new surface and the numbers its building entries return.
local s = Surface:Create()
equal(s:CountVertices(), 0, "no vertices")
equal(s:CountTriangles(), 0, "no triangles")
equal(s:GetMaterial(), nil, "no material")
equal(s:AddVertex(0, 0, 0), 0, "first vertex")
equal(s:AddVertex(Vec3(1, 0, 0)), 1, "vector vertex")
-- Vec4 values come from the engine: the table makes none yet.
local white = s:GetVertexColor(0)
equal(s:AddVertex(Vec3(0, 1, 0), Vec3(0, 0, 0), Vec2(0, 0), Vec2(0, 0), white), 2, "full vertex")
equal(s:AddIndice(0), 0, "first index")
equal(s:AddIndice(1), 1, "second index")
equal(s:AddIndice(2), 2, "third index")
equal(s:AddTriangle(0, 1, 2), 1, "second triangle")
equal(s:CountTriangles(), 2, "two triangles")
for v = 0, 2 do
    local n, t, c = s:GetVertexNormal(v), s:GetVertexTexCoords(v, 1), s:GetVertexColor(v)
    same({n.x, n.y, n.z, t.x, t.y, c.x, c.y, c.z, c.w}, {0, 0, 0, 0, 0, 1, 1, 1, 1}, "defaults of vertex " .. v)
end

-- Every AddVertex form adds the same vertex for the same values.
local forms = {
    function() return s:AddVertex(1, 2, 3, 0, 0, 1, 0.5, 0.25, 0, 0, 1, 1, 1, 1) end,
    function() return s:AddVertex(Vec3(1, 2, 3), Vec3(0, 0, 1), Vec2(0.5, 0.25)) end,
    function() return s:AddVertex(Vec3(1, 2, 3), Vec3(0, 0, 1), Vec2(0.5, 0.25), Vec2(0, 0)) end,
}
for i, form in ipairs(forms) do
    local v = form()
    local p, n, t = s:GetVertexPosition(v), s:GetVertexNormal(v), s:GetVertexTexCoords(v)
    same({p.x, p.y, p.z, n.z, t.x, t.y}, {1, 2, 3, 1, 0.5, 0.25}, "form " .. i)
end

-- Setters and getters, both texture sets.
s:SetVertexPosition(0, 4, 5, 6)
s:SetVertexPosition(1, Vec3(7, 8, 9))
equal(s:GetVertexPosition(0).y, 5, "position by numbers")
equal(s:GetVertexPosition(1).z, 9, "position by vector")
s:SetVertexNormal(0, 0, 1, 0)
s:SetVertexNormal(1, Vec3(1, 0, 0))
equal(s:GetVertexNormal(1).x, 1, "normal by vector")
s:SetVertexTexCoords(0, 0.25, 0.75)
s:SetVertexTexCoords(0, Vec2(0.5, 0.5), 1)
equal(s:GetVertexTexCoords(0).y, 0.75, "set 0 by numbers")
equal(s:GetVertexTexCoords(0, 1).x, 0.5, "set 1 by vector")
s:SetVertexColor(0, 1, 0, 0, 1)
s:SetVertexColor(1, s:GetVertexColor(0))
equal(s:GetVertexColor(0).y, 0, "colour by numbers")
equal(s:GetVertexColor(1).x, 1, "colour by vector")
equal(s:GetVertexColor(1).y, 0, "colour by vector")
s:SetVertexTangent(0, 1, 0, 0)
s:SetVertexBinormal(0, 0, 1, 0)
equal(s:GetVertexTangent(0).x, 1, "tangent")
equal(s:GetVertexBinormal(0).y, 1, "binormal")
equal(s:UpdateTangentsAndBinormals(), true, "tangents")
s:UpdateNormals()
s:UpdateNormals(nil)
s:UpdateNormals(true, 0.01, 180)
s:FlipNormals()
check(s:GetTriangleNormal(0).z ~= nil, "triangle normal")

-- The box is a copy taken as it is.
local box = s:GetAABB()
box.min.x = 99
check(s:GetAABB().min.x ~= 99, "box is a copy")

-- Add appends through a matrix; a nil target does nothing.
local t = Surface:Create()
t:AddVertex(0, 0, 0)
local before = s:CountVertices()
s:Add(t, Mat4())
equal(s:CountVertices(), before, "source unchanged")
equal(t:CountVertices(), before + 1, "target grown")
s:Add(nil, Mat4())
t:Release()

-- Picks miss until the physics layer makes pick shapes, and leave the record as it was.
local pick = PickInfo()
equal(s:Pick(Vec3(0.2, 0.2, 1), Vec3(0.2, 0.2, -1), pick), false, "pick without a radius")
equal(s:Pick(Vec3(0.2, 0.2, 1), Vec3(0.2, 0.2, -1), pick, Vec3(0, 0, 0), nil), false, "pick with a radius")
equal(pick.triangle, -1, "pick record untouched")
equal(pick.surface, nil, "no surface hit")

-- The material is counted while the surface holds it.
local material = Material:Create()
s:SetMaterial(material)
s:SetMaterial(material)
equal(s:GetMaterial(), material, "material")
equal(material:GetRefCount(), 2, "one reference for the surface")
s:SetMaterial(nil)
equal(s:GetMaterial(), nil, "nil material")
equal(material:GetRefCount(), 1, "reference given up")
material:Release()

-- Argument errors, under each entry's own name.
raises(function() s:AddVertex(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15) end,
    argerror("AddVertex", 16, "number", "[no object]"), "fifteen numbers")
raises(function() s:SetVertexColor(0, 1, 1, 1) end, argerror("SetVertexColor", 3, "number", "const Vec4"),
    "three colour numbers")
raises(function() s:UpdateNormals(false, 0.01, 180, 1) end, argerror("UpdateNormals", 5, "number", "[no object]"),
    "fourth argument")
raises(function() s:Pick(Vec3(0, 0, 0), Vec3(0, 0, 1), nil) end, argerror("Pick", 4, "nil", "value"), "nil pick")
raises(function() s:Pick(Vec3(0, 0, 0), Vec3(0, 0, 1), pick, nil) end, argerror("Pick", 5, "nil", "[no object]"), "nil radius")
raises(function() s:Add(Vec3(0, 0, 0), Mat4()) end, argerror("Add", 2, "Vec3", "Surface"), "target not a surface")
raises(function() Surface.CountVertices(Vec3(0, 0, 0)) end, argerror("CountVertices", 1, "Vec3", "Surface"), "self")
s:Release()

-- Indices after the last whole triangle belong to no face: the passes over triangles
-- pass them by, and each keeps naming a vertex, so that any later pass and a frame
-- still work. Ten vertices, indices 0 1 2 9.
local window = Window:Create("surface", 0, 0, 32, 32, Window.Hidden)
local context = Context:Create(window)
local world = World:Create()
Camera:Create()
local passes = {
    {"crease angle", function(t) t:UpdateNormals(true, 0.01, 45) end, 4},
    {"shared vertices", function(t) t:UpdateNormals() end, 10},
    {"coincident positions", function(t) t:UpdateNormals(true, 0.01, 180) end, 10},
    {"flat", function(t) t:UpdateNormals(true, 0.01, 0) end, 4},
    {"tangents", function(t) t:UpdateTangentsAndBinormals() end, 10},
    {"flipped", function(t) t:FlipNormals() end, 10},
}
for _, pass in ipairs(passes) do
    local name, run, vertices = pass[1], pass[2], pass[3]
    local model = Model:Create()
    model:SetPosition(0, 0, 20)
    local t = model:AddSurface()
    for i = 0, 9 do t:AddVertex(i, i * i % 7, 0, 0, 1, 0) end
    for _, vertex in ipairs({0, 1, 2, 9}) do t:AddIndice(vertex) end
    run(t)
    equal(t:CountVertices(), vertices, name .. ": vertices")
    same(xyz(t:GetVertexPosition(vertices - 1)), {9, 4, 0}, name .. ": the last index's vertex")
    if vertices == 4 then same(xyz(t:GetVertexNormal(3)), {0, 1, 0}, name .. ": its own normal") end
    for _, later in ipairs(passes) do later[2](t) end
    equal(t:CountTriangles(), 1, name .. ": one triangle")
    world:Render()
    model:Release()
end
world:Release()
context:Release()
window:Release()
