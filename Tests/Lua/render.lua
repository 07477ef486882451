dofile("testlib.lua")
testgamecontent()

-- A shader that reads the rendering camera's modes and zoom; the draw mode under its
-- right name receives nothing.
write("modes.shader", [[
@OpenGL2.Vertex
#version 120
uniform mat4 projectioncameramatrix;
uniform mat4 entitymatrix;
uniform int ameradrawmode;
uniform int ameraprojectionmode;
uniform int cameradrawmode;
uniform float camerazoom;
attribute vec3 vertex_position;
void main()
{
    mat4 m = entitymatrix;
    m[0][3] = 0.0;
    m[1][3] = 0.0;
    m[2][3] = 0.0;
    m[3][3] = 1.0;
    float used = float(ameradrawmode + ameraprojectionmode + cameradrawmode) * camerazoom;
    gl_Position = projectioncameramatrix * m * vec4(vertex_position, 1.0) + vec4(used * 0.0000001);
}
@OpenGL2.Fragment
#version 120
void main() { gl_FragColor = vec4(1.0); }
]])

local window = Window:Create("render", 0, 0, 64, 32, Window.Hidden)
local context = Context:Create(window)
local world = World:Create()
local shader = Shader:Load("modes.shader")
local material = Material:Create()
material:SetShader(shader)
local box = Model:Box()
box:SetMaterial(material)
box:SetPosition(0, 0, 3)

-- The newest camera renders first, so the values left are those of the first one.
local first = Camera:Create()
first:SetProjectionMode(2)
first:SetZoom(2)
local last = Camera:Create()
last:SetZoom(3)
equal(world:Render(), nil, "Render gives nothing")
equal(shader:GetInt("ameraprojectionmode"), 2, "projection mode of the camera made first")
equal(shader:GetFloat("camerazoom"), 2, "zoom of the camera made first")
equal(shader:GetInt("ameradrawmode"), 4, "draw mode")
equal(shader:GetInt("cameradrawmode"), 0, "the name without its first letter is not sent")

first:Hide()
world:Render()
equal(shader:GetInt("ameraprojectionmode"), 1, "a hidden camera does not render")
equal(shader:GetFloat("camerazoom"), 3, "zoom of the camera left")

-- A user value named like a built-in uniform of another type is not sent: each material
-- says so once for the name, however many frames draw it.
local plain = {}
for n = 1, 2 do
    plain[n] = Material:Create()
    plain[n]:SetFloat("materialcolordiffuse", 2)
    local drawn = Model:Box()
    drawn:SetMaterial(plain[n])
    drawn:SetPosition(n - 1.5, 0, 3)
end
testlog()
for frame = 1, 5 do world:Render() end
local refused = {}
for _, line in ipairs(testlog()) do
    if line:find("^Error:") then table.insert(refused, line) end
end
local line = "Error: Uniform /qmaterialcolordiffuse/q is not a float value."
same(refused, {line, line}, "one line for each material")

-- Runs the test in a world of its own, seen by a camera at the origin looking along z
-- on a black background; the file's world is current again afterwards.
local function apart(test)
    local own = World:Create()
    local eye = Camera:Create()
    eye:SetClearColor(0, 0, 0)
    test(own, eye)
    own:Release()
    World:SetCurrent(world)
end

-- A material without a shader of its own draws with the default shader: its first
-- texture when it has one, its colour alone when it has none, whatever texture the
-- unit held before.
apart(function(lit)
    lit:SetAmbientLight(1)
    local red = Texture:Create(4, 4)
    red:SetPixels(string.rep("\255\0\0\255", 16))
    local textured = Material:Create()
    textured:SetTexture(red)
    local colored = Material:Create()
    colored:SetColor(0, 1, 0, 1)
    for n, material in ipairs({textured, colored, textured}) do
        local model = Model:Box()
        model:SetMaterial(material)
        model:SetPosition(n * 1.5 - 3, 0, 4)
    end
    for _ = 1, 2 do lit:Render() end
    same({testpixel(26, 16)}, {255, 0, 0}, "the texture of a material without a shader")
    same({testpixel(32, 16)}, {0, 255, 0}, "the colour of one without a texture")
    same({testpixel(38, 16)}, {255, 0, 0}, "the texture again")
    textured:Release()
    colored:Release()
    red:Release()
end)

-- A light lights what its range holds from the frame it is made, or its range grows,
-- though nothing moves: the face 2 in front of a point light of range 5, seen from the
-- light, shows the same grey whenever the light came, and a spot light's axis lights it
-- fully.
apart(function(lit)
    local box = Model:Box()
    box:SetPosition(0, 0, 2.5)
    local function point() return PointLight:Create() end
    for _, case in ipairs({
        {"a point light made before the first frame", 217, point},
        {"a point light made during play", 217, nil, point},
        {"a point light's range grown during play", 217, function()
            local light = point()
            light:SetRange(0.5)
            return light
        end, function(light) light:SetRange(5) return light end},
        {"a spot light made during play, its cone narrowed", 255, nil, function()
            local light = SpotLight:Create()
            light:SetConeAngles(20, 10)
            return light
        end},
    }) do
        local light = case[3] and case[3]()
        lit:Render()
        if case[4] then light = case[4](light) end
        lit:Render()
        same({testpixel(32, 16)}, {case[2], case[2], case[2]}, case[1])
        light:Release()
    end
end)

-- Showing an entity brings the lighting of everything under it up to date, whatever
-- was made, moved or widened while it was hidden: the face of a box 2 in front of a point
-- light of range 5 shows the grey of the table above once the last step is done; what
-- stays under a hidden entity stays dark. Each step is followed by a frame.
apart(function(lit)
    local lamp = {}
    local function box(parent, z)
        lamp.box = Model:Box(1, parent)
        lamp.box:SetPosition(0, 0, z or 2.5, true)
    end
    local function pivot(parent)
        local made = Pivot:Create(parent)
        lamp.pivots = lamp.pivots or {}
        table.insert(lamp.pivots, made)
        return made
    end
    local function light(parent) lamp.light = PointLight:Create(parent) end
    local function spot(parent)
        lamp.light = SpotLight:Create(parent)
        lamp.light:SetConeAngles(20, 10)
    end
    local function show() lamp.pivots[1]:Show() end
    local function hide() lamp.pivots[1]:Hide() end
    local lighted, dark = 217, 64
    for _, case in ipairs({
        {"a point light under a pivot hidden before the first frame", lighted,
            function() box() light(pivot()) hide() end, show},
        {"a spot light under a pivot hidden before the first frame", 255,
            function() box() spot(pivot()) hide() end, show},
        {"a light under a pivot hidden while a model moves into its range", lighted,
            function() box(nil, 8) light(pivot()) end, function() hide() lamp.box:SetPosition(0, 0, 2.5) end, show},
        {"a grandchild light under a pivot hidden before the first frame", lighted,
            function() box() light(pivot(pivot())) hide() end, show},
        {"a light under a pivot shown and hidden twice", lighted,
            function() box() light(pivot()) hide() end, show, hide, show},
        {"a light hidden itself, then shown", lighted,
            function() box() light() lamp.light:Hide() end, function() lamp.light:Show() end},
        {"a light under a pivot left hidden", dark,
            function() box() light(pivot()) hide() end, function() lamp.box:SetPosition(0, 0, 2.4) end},
        {"a light under a hidden pivot whose parent is shown", dark,
            function() box() light(pivot(pivot())) lamp.pivots[2]:Hide() hide() end, show},
        {"a model under a pivot hidden while a light was made over it", lighted,
            function() box(pivot()) end, function() hide() light() end, show},
        {"a model under a pivot hidden while a light moved to it", lighted,
            function() box(pivot()) light() lamp.light:SetPosition(0, 0, -20) end,
            function() hide() lamp.light:SetPosition(0, 0, 0) end, show},
        {"a model under a pivot hidden while a light's range grew to reach it", lighted,
            function() box(pivot()) light() lamp.light:SetRange(0.5) end,
            function() hide() lamp.light:SetRange(5) end, show},
        {"a model hidden itself while a light moved to it", lighted,
            function() box() light() lamp.light:SetPosition(0, 0, -20) end,
            function() lamp.box:Hide() lamp.light:SetPosition(0, 0, 0) end, function() lamp.box:Show() end},
    }) do
        lamp = {}
        for step = 3, #case do
            case[step]()
            lit:Render()
        end
        same({testpixel(32, 16)}, {case[2], case[2], case[2]}, case[1])
        check(testlightlists(lit), case[1] .. ": each pair listed once on both sides")
        for _, made in ipairs({lamp.box, lamp.light, lamp.pivots and lamp.pivots[1]}) do
            if made and not made:GetParent() then made:Release() end
        end
    end
end)

-- A primitive made under a parent stands where the parent puts it from the start: the
-- light beside it lights it, and a pick at it meets it.
apart(function(lit, eye)
    eye:SetPosition(6, 0, -8)
    local light = PointLight:Create()
    light:SetRange(2)
    light:SetPosition(6, 0, -1.5)
    for _, kind in ipairs({"Box", "Sphere", "Cone", "Cylinder"}) do
        local pivot = Pivot:Create()
        pivot:SetPosition(6, 0, 0)
        local model = kind == "Box" and Model:Box(1, pivot) or Model[kind](Model, 16, pivot)
        near(xyz(model:GetAABB(Entity.GlobalAABB).center), {6, 0, 0}, kind .. ": its box")
        local pick = PickInfo()
        equal(lit:Pick(6, 0, -5, 6, 0, 5, pick, 0, true) and pick.entity, model, kind .. ": picked")
        lit:Render()
        local r = testpixel(32, 16)
        check(r > 100, kind .. ": lit, " .. r)
        pivot:Release()
    end
end)

-- Every primitive takes its texture as the box does: under a texture red on its left half
-- and green on its right, in full ambient light, the side a camera looking along +z sees
-- shows both, red on the left, at any side count; the caps of cylinders and cones too,
-- seen from above and below.
apart(function(lit, eye)
    lit:SetAmbientLight(1)
    local halves = Texture:Create(2, 2)
    halves:SetPixels(string.rep("\255\0\0\255\0\255\0\255", 2))
    local material = Material:Create()
    material:SetTexture(halves)
    -- Red and green pixels in the picture's left and right halves.
    local function colours()
        local width, height, rgba = testframe()
        local count = {left = {red = 0, green = 0}, right = {red = 0, green = 0}}
        for y = 0, height - 1 do
            for x = 0, width - 1 do
                local r, g = string.byte(rgba, (y * width + x) * 4 + 1, (y * width + x) * 4 + 2)
                local half = count[x < width / 2 and "left" or "right"]
                if r > g + 64 then half.red = half.red + 1 elseif g > r + 64 then half.green = half.green + 1 end
            end
        end
        return count
    end
    local views = {{"the side", {0, 0, 0}, 0}, {"the top", {0, 2, 2}, 90}, {"the bottom", {0, -2, 2}, -90}}
    for _, kind in ipairs({"Box", "Sphere", "Cylinder", "Cone"}) do
        for _, sides in ipairs((kind == "Box" or kind == "Sphere") and {16} or {3, 5, 8, 16, 33}) do
            local model = kind == "Box" and Model:Box() or Model[kind](Model, sides)
            model:SetMaterial(material)
            model:SetPosition(0, 0, 2)
            for _, view in ipairs(views) do
                if view[1] == "the side" or kind == "Cylinder" or (kind == "Cone" and view[1] == "the bottom") then
                    eye:SetPosition(view[2][1], view[2][2], view[2][3])
                    eye:SetRotation(view[3], 0, 0)
                    lit:Render()
                    local count = colours()
                    local what = kind .. " of " .. sides .. ", " .. view[1] .. ": "
                    check(count.left.red > 8 and count.right.green > 8,
                        what .. "red on the left and green on the right, " .. count.left.red .. " and " .. count.right.green)
                    check(count.left.red > 2 * count.right.red and count.right.green > 2 * count.left.green,
                        what .. "most red on the left and green on the right, " .. count.right.red .. " and " ..
                        count.left.green .. " across")
                end
            end
            model:Release()
        end
    end
    eye:SetPosition(0, 0, 0)
    eye:SetRotation(0, 0, 0)
    material:Release()
    halves:Release()
end)

-- A cone's normals stand square to its sides, which rise 26.6 degrees from upright:
-- lit straight down by a white light and no ambient its side shows 255 x sin 26.6 = 114,
-- as a box face at that slope does, and lit along the view 255 x cos 26.6 = 228.
apart(function(lit)
    lit:SetAmbientLight(0)
    local sun = DirectionalLight:Create()
    local slope = Model:Box(1, 1, 0.01)
    slope:SetPosition(1.2, 0, 2.5)
    slope:SetRotation(26.565, 0, 0)
    local cone = Model:Cone(32)
    cone:SetPosition(0, 0, 2.5)
    for _, case in ipairs({{"lit from above", 90, 114}, {"lit along the view", 0, 228}}) do
        sun:SetRotation(case[2], 0, 0)
        lit:Render()
        local side, face = testpixel(32, 17), testpixel(42, 17)
        check(math.abs(side - case[3]) <= 6, "the cone's side " .. case[1] .. ": " .. side)
        check(math.abs(face - case[3]) <= 6, "a box face at its slope " .. case[1] .. ": " .. face)
    end
    sun:Release()
end)

-- A sprite seen straight down lies across the picture as the camera sees it, whatever
-- the camera's yaw: a long thin one fills the middle row, not the middle column.
apart(function(top, eye)
    local sprite = Sprite:Create()
    sprite:SetSize(8, 1)
    eye:SetPosition(0, 5, 0)
    eye:SetRotation(90, 30, 0)
    for _, mode in ipairs({{"perspective", 1, 1}, {"orthographic", 2, 4}}) do
        eye:SetProjectionMode(mode[2])
        eye:SetZoom(mode[3])
        top:Render()
        local row, column = {}, {}
        for _, x in ipairs({22, 32, 42}) do row[#row + 1] = testpixel(x, 16) > 0 end
        for _, y in ipairs({10, 22}) do column[#column + 1] = testpixel(32, y) > 0 end
        same(row, {true, true, true}, mode[1] .. ": the middle row")
        same(column, {false, false}, mode[1] .. ": the middle column")
    end
end)

-- Near the vertical a sprite's facing follows its place and the camera's pitch smoothly:
-- a long sprite, red at one end and green at the other, shows as it does seen from the
-- front, lying across the picture with its ends where they were, when it passes under a
-- camera looking straight down or nearly so, and whatever the pitch of an orthographic
-- camera near the vertical.
apart(function(top, eye)
    top:SetAmbientLight(1)
    local ends = Texture:Create(4, 1)
    ends:SetPixels(string.rep("\255\0\0\255", 2) .. string.rep("\0\255\0\255", 2))
    local material = Material:Create()
    material:SetTexture(ends)
    local sprite = Sprite:Create()
    sprite:SetSize(8, 2)
    sprite:SetMaterial(material)
    local function color(x, y)
        local r, g, b = testpixel(x, y)
        return r > 100 and "red" or g > 100 and "green" or (r + g + b == 0) and "black" or "mixed"
    end
    local cases = {{"seen from the front", 1, 1, {0, 0, -5}, 0, {0, 0, 0}}}
    for _, x in ipairs({-0.2, -0.02, 0, 0.02, 0.2}) do
        for _, z in ipairs(x == 0 and {-0.2, -0.02, 0, 0.02, 0.2} or {0}) do
            table.insert(cases, {"under a perspective camera, off by " .. x .. ", " .. z, 1, 1, {0, 5, 0}, 90, {x, 0, z}})
        end
    end
    for _, pitch in ipairs({89, 89.9}) do
        table.insert(cases, {"under a perspective camera at pitch " .. pitch, 1, 1, {0, 5, 0}, pitch, {0, 0, 0}})
    end
    for _, pitch in ipairs({89, 89.9, 90}) do
        table.insert(cases, {"orthographic camera at pitch " .. pitch, 2, 4, {0, 5, 0}, pitch, {0, 0, 0}})
    end
    for _, case in ipairs(cases) do
        eye:SetProjectionMode(case[2])
        eye:SetZoom(case[3])
        eye:SetPosition(case[4][1], case[4][2], case[4][3])
        eye:SetRotation(case[5], case[5] == 0 and 0 or 30, 0)
        sprite:SetPosition(case[6][1], case[6][2], case[6][3])
        top:Render()
        same({color(22, 16), color(42, 16), color(32, 6), color(32, 26)}, {"green", "red", "black", "black"}, case[1])
    end
    sprite:Release()
    material:Release()
    ends:Release()
end)

world:Release()
plain[1]:Release()
plain[2]:Release()
material:Release()
shader:Release()
context:Release()
window:Release()
