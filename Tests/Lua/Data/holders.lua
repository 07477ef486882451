-- Engine holders around a few objects: a material that holds a texture, a surface and a
-- box model that hold the material, and the model (with its body) holding a shape. The
-- script owns only the surface and the model; the rest it has borrowed.
function holders()
    local material = Material:Create()
    local texture = Texture:Create(4, 4)
    material:SetTexture(texture)
    texture:Release()
    local surface = Surface:Create()
    surface:SetMaterial(material)
    local model = Model:Box()
    model:SetMaterial(material)
    local shape = Shape:Box()
    model:SetShape(shape)
    shape:Release()
    material:Release()
    return {material = material, texture = texture, surface = surface, model = model, shape = shape}
end
