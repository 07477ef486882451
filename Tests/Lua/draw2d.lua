dofile("testlib.lua")
testgamecontent()

local window = Window:Create("draw", 0, 0, 64, 32, Window.Hidden)
local context = Context:Create(window)
log()

-- Drawing calls with their defaults; none leaves a shader behind.
context:DrawRect(0, 0, 10, 10)
context:DrawRect(0, 0, 10, 10, 1)
context:DrawLine(0, 0, 10, 10)
context:DrawLine(0, 0, 10, 10, true)
context:Plot(3, 4)
equal(context:GetShader(), nil, "no shader after drawing")
raises(function() context:DrawRect(0, 0, 10) end, argerror("DrawRect", 5, "[no object]", "number"), "DrawRect")
raises(function() Context.Plot(window, 1, 2) end, argerror("Plot", 1, "Window", "Context"), "Plot on a window")

local texture = Texture:Create(4, 4)
context:DrawImage(texture, 1, 2)
context:DrawImage(texture, 1, 2, 8, 8)
-- Sizes that no int holds become ints as every script number does: NaN counts as 0.
context:DrawImage(texture, 1, 2, 0/0, 4)
context:DrawImage(texture, 1, 2, 3e9, -1e300)
texture:Draw(10, 20)
texture:Draw(10, 20, 64)
raises(function() context:DrawImage(texture, 1) end, argerror("DrawImage", 4, "[no object]", "number"), "DrawImage")
texture:Release()

-- A script's shader stays current until it is taken back, and draws in the colour set
-- last before each drawing call.
local shader = Shader:Load("Shaders/Drawing/DrawPrimitive.shader")
context:SetColor(0, 0, 1)
context:SetShader(shader)
equal(context:GetShader(), shader, "script shader")
context:SetColor(1, 0, 0)
context:DrawRect(0, 0, 4, 4)
equal(context:GetShader(), shader, "script shader after drawing")
context:SetColor(0, 1, 0)
context:DrawRect(8, 0, 4, 4)
same({testpixel(1, 1)}, {255, 0, 0}, "the script shader's first colour")
same({testpixel(9, 1)}, {0, 255, 0}, "the script shader's second colour")
context:SetShader(nil)
equal(context:GetShader(), nil, "built-in shaders again")
context:SetColor(1, 1, 1)
shader:Release()

-- Text: the default font, the text back as the result.
log()
equal(context:DrawText("abc", 10, 10), "abc", "DrawText returns the text")
local font = context:GetFont()
check(font ~= nil, "default font")
equal(font:GetClassName(), "Font", "class")
check(log():find('^Loading font ".-/Fonts/Arial.ttf" %(12, 1, 0%)%.%.%.'), "default font loading line")
equal(context:GetFont(), font, "the same font")

-- Font tables: constants, Load with the path back, width with the text back.
equal(Font.Pixel, 0, "Pixel")
equal(Font.Smooth, 1, "Smooth")
equal(Font.LCD, 2, "LCD")
equal(Font.English, 0, "English")
local loaded, path = Font:Load("Fonts/Arial.ttf", 12)
equal(loaded, font, "cached with the default font")
equal(path, "Fonts/Arial.ttf", "path back")
equal(font:GetRefCount(), 2, "one more reference")
loaded:Release()
local width, text = font:GetTextWidth("abc")
check(width > 0, "width")
equal(text, "abc", "text back")
equal(font:DrawText("abc", 0, 0), "abc", "font DrawText returns the text")
check(font:GetHeight() > 0, "height")
raises(function() font:GetTextWidth() end, argerror("GetTextWidth", 2, "[no object]", "string"), "GetTextWidth")

local missing, missingpath = Font:Load("Fonts/None.ttf", 12)
equal(missing, nil, "missing font")
equal(missingpath, "Fonts/None.ttf", "path back after a failure")
equal(Font:Load(nil, 12), nil, "no stream")
local stream = teststream("Fonts/Arial.ttf")
local streamed = Font:Load(stream, 20, Font.Pixel)
check(streamed ~= nil and streamed ~= font, "font from a stream")
equal(streamed:GetPath(), "", "a streamed font has no path")
streamed:Release()
stream:Release()

-- SetFont keeps the count of the current font and takes one of a new one.
context:SetFont(font)
equal(font:GetRefCount(), 1, "same font")
local large = Font:Load("Fonts/Arial.ttf", 20)
context:SetFont(large)
equal(context:GetFont(), large, "font set")
equal(large:GetRefCount(), 2, "the driver's reference")
large:Release()

-- Null textures and fonts end the process.
local status, output = testchild("Context:GetCurrent():SetFont(nil)")
equal(status, 1, "SetFont(nil) status")
equal(output, "Error: Assert failed.\n", "SetFont(nil)")
status, output = testchild("Context:GetCurrent():DrawImage(nil, 0, 0)")
equal(status, 1, "DrawImage(nil) status")
equal(output, "Error: Assert failed.\n", "DrawImage(nil)")

-- Every 2D draw blends as the context's blend mode says, whatever the draws before it
-- did (an image, a camera pass): on black, with alpha blending, half-transparent white
-- images, green rectangles and lines, and text.
local white = Texture:Create(4, 4)
white:SetPixels(string.rep("\255", 64))
local pass = World:Create()
Camera:Create()
Model:Box():SetPosition(0, 0, 3)
local draws = {
    image = function(x) context:SetColor(1, 1, 1, 0.5) context:DrawImage(white, x, 0, 8, 8) end,
    rect = function(x) context:SetColor(0, 1, 0, 0.5) context:DrawRect(x, 0, 8, 8) end,
    line = function(x) context:SetColor(0, 1, 0, 0.5) context:DrawLine(x, 2, x + 8, 2) end,
    text = function(x) context:SetColor(1, 1, 1, 1) context:DrawText("W", x, 4) end,
    pass = function() pass:Render() end,
}
-- The red, green and blue summed over every eighth row of a part of the picture.
local function sum(x0, y0, x1, y1)
    local total = 0
    for y = y0, y1, 8 do
        for x = x0, x1 do
            local r, g, b = testpixel(x, y)
            total = total + r + g + b
        end
    end
    return total
end
local function near3(actual, expected, what)
    for i = 1, 3 do check(math.abs(actual[i] - expected[i]) <= 2, what .. ": " .. table.concat(actual, ", ")) end
end
local function start()
    context:SetBlendMode(Blend.Alpha)
    context:SetColor(0, 0, 0, 1)
    context:Clear()
end
for _, case in ipairs({
    {{"image", "image"}, {191, 191, 191}},
    {{"image", "rect"}, {64, 191, 64}},
    {{"line", "image", "line"}, {64, 223, 64}},
    {{"pass", "rect"}, {0, 128, 0}},
}) do
    start()
    for _, name in ipairs(case[1]) do draws[name](4) end
    near3({testpixel(6, 2)}, case[2], table.concat(case[1], " then "))
    equal(context:GetBlendMode(), Blend.Alpha, "the blend mode stays")
end
-- Text after an image, or after a pass, shows as text alone does: glyphs, not blocks.
local alone
for _, before in ipairs({"text", "image", "pass"}) do
    start()
    if before ~= "text" then draws[before](56) end
    draws.text(2)
    alone = alone or sum(2, 10, 25, 18)
    equal(sum(2, 10, 25, 18), alone, "text after " .. before)
end
pass:Release()
white:Release()

-- A window's 2D drawing and camera passes fill it as it is in the frame after its size
-- changed: a red square at the top left and a green one at the bottom right of a window
-- grown from 60 x 40 to 100 x 80, then a box in the middle of a pass.
do
    local grown = Window:Create("grown", 0, 0, 60, 40, Window.Hidden)
    local drawn = Context:Create(grown)
    drawn:SetColor(0, 0, 0, 1)
    drawn:Clear()
    drawn:Sync()
    grown:SetLayout(0, 0, 100, 80)
    same({drawn:GetWidth(), drawn:GetHeight()}, {100, 80}, "the context's new size")
    drawn:Clear()
    drawn:SetColor(1, 0, 0, 1)
    drawn:DrawRect(0, 0, 4, 4)
    drawn:SetColor(0, 1, 0, 1)
    drawn:DrawRect(96, 76, 4, 4)
    same({testpixel(0, 0)}, {255, 0, 0}, "the red square's top left")
    same({testpixel(3, 3)}, {255, 0, 0}, "the red square's bottom right")
    same({testpixel(96, 76)}, {0, 255, 0}, "the green square's top left")
    same({testpixel(99, 79)}, {0, 255, 0}, "the green square's bottom right")
    same({testpixel(50, 40)}, {0, 0, 0}, "the middle")
    local world = World:Create()
    local camera = Camera:Create()
    camera:SetClearColor(0, 0, 1)
    local box = Model:Box()
    box:SetPosition(0, 0, 2)
    world:SetAmbientLight(1)
    world:Render()
    same({testpixel(50, 40)}, {255, 255, 255}, "the box in the middle of the pass")
    same({testpixel(50, 4)}, {0, 0, 255}, "the pass's background above it")
    same({testpixel(4, 40)}, {0, 0, 255}, "and beside it")
    world:Release()
    drawn:Release()
    grown:Release()
    Context:SetCurrent(context)
end

window:Release()
