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

-- An outline covers every pixel of its border once, and a line its start and, when asked,
-- its end, in every direction and wherever they lie; a filled rectangle exactly its area. Drawn in
-- half-transparent red on black, a pixel drawn twice would show darker than the rest.
do
    local wide = Window:Create("lines", 0, 0, 320, 200, Window.Hidden)
    local drawn = Context:Create(wide)
    drawn:SetBlendMode(Blend.Alpha)
    -- Every pixel drawn, as "x,y" keys with their red, from one reading of the picture.
    local function picture()
        local width, height, rgba = testframe()
        local reds = {}
        for y = 0, height - 1 do
            for x = 0, width - 1 do
                local red = string.byte(rgba, (y * width + x) * 4 + 1)
                if red > 0 then reds[x .. "," .. y] = red end
            end
        end
        return reds
    end
    local function draw(case)
        drawn:SetColor(0, 0, 0, 1)
        drawn:SetBlendMode(Blend.Solid)
        drawn:DrawRect(0, 0, 320, 200)
        drawn:SetBlendMode(Blend.Alpha)
        drawn:SetColor(1, 0, 0, 0.5)
        case.draw()
        local reds, count, shades = picture(), 0, {}
        for _, red in pairs(reds) do
            count = count + 1
            shades[red] = true
        end
        equal(next(shades, next(shades)), nil, case.what .. ": every pixel drawn once")
        return reds, count
    end
    local function rect(x, y, w, h, style) return function() drawn:DrawRect(x, y, w, h, style) end end
    -- Rectangles: every pixel of the border or the area and no other.
    for _, r in ipairs({{10, 10, 50, 30}, {140, 10, 10, 10}, {100, 100, 2, 2}, {200, 60, 100, 100},
        {7, 150, 3, 3}, {250, 5, 3, 40}, {60, 190, 40, 2}, {0, 0, 320, 200}, {301, 171, 19, 29}}) do
        for style = 0, 1 do
            local x, y, w, h = r[1], r[2], r[3], r[4]
            local what = (style == 1 and "outline " or "filled ") .. table.concat(r, " ")
            local reds, count = draw({what = what, draw = rect(x, y, w, h, style)})
            local want = style == 0 and w * h or 2 * w + 2 * h - 4
            equal(count, want, what .. ": pixels")
            for _, corner in ipairs({{x, y}, {x + w - 1, y}, {x, y + h - 1}, {x + w - 1, y + h - 1}}) do
                check(reds[corner[1] .. "," .. corner[2]], what .. ": corner " .. table.concat(corner, ","))
            end
            if style == 1 and w > 2 and h > 2 then
                equal(reds[(x + 1) .. "," .. (y + 1)], nil, what .. ": inside")
            end
        end
    end
    -- Lines: the start pixel, and the end pixel only with the end flag, in every direction;
    -- one pixel for each step along the longer axis, each within half a pixel of the line.
    local lines = {}
    for _, from in ipairs({{10, 10}, {160, 100}, {100, 170}, {300, 30}}) do
        for _, to in ipairs({{50, 0}, {-50, 0}, {0, 50}, {0, -50}, {30, 30}, {-30, 30}, {30, -30}, {-30, -30},
            {40, 13}, {13, 40}, {-13, 40}, {-40, 13}, {-40, -27}, {-13, -40}, {13, -40}, {40, -13},
            {1, 0}, {0, -1}, {-1, 1}, {0, 0}}) do
            local x1, y1 = from[1], from[2]
            local x2, y2 = math.min(math.max(x1 + to[1], 0), 319), math.min(math.max(y1 + to[2], 0), 199)
            table.insert(lines, {x1, y1, x2, y2})
        end
    end
    for _, l in ipairs(lines) do
        for _, flag in ipairs({false, true}) do
            local x1, y1, x2, y2 = l[1], l[2], l[3], l[4]
            local what = "line " .. table.concat(l, " ") .. (flag and " with its end flag" or "")
            local reds, count = draw({what = what, draw = function() drawn:DrawLine(x1, y1, x2, y2, flag) end})
            local dx, dy = x2 - x1, y2 - y1
            local steps = math.max(math.abs(dx), math.abs(dy))
            -- A line of no length is its one pixel.
            local ends = (flag or steps == 0) and 1 or 0
            equal(count, steps + ends, what .. ": pixels")
            check(reds[x1 .. "," .. y1], what .. ": its start")
            equal(reds[x2 .. "," .. y2] ~= nil, ends == 1, what .. ": its end")
            for key in pairs(reds) do
                local x, y = key:match("(%d+),(%d+)")
                local t = steps == 0 and 0 or (math.abs(dx) >= math.abs(dy) and (x - x1) / dx or (y - y1) / dy)
                local off = math.max(math.abs(x1 + t * dx - x), math.abs(y1 + t * dy - y))
                check(t >= 0 and t <= 1 and off <= 0.5, what .. ": " .. key .. " is off the line")
            end
        end
    end
    -- Joined lines with the default flag, each starting where the last ended, in translucent
    -- red: a 24-sided circle and a zig-zag graph blend each of their pixels once, none missing.
    local circle, graph = {}, {}
    for i = 0, 24 do
        local angle = 2 * math.pi * i / 24
        table.insert(circle, {math.floor(160 + 80 * math.cos(angle) + 0.5), math.floor(100 + 80 * math.sin(angle) + 0.5)})
    end
    for i = 0, 39 do table.insert(graph, {5 + 8 * i, 100 + (i % 2 == 0 and -4 or 4) + (i * 5) % 9 - 4}) end
    for _, polyline in ipairs({{"circle", circle}, {"graph", graph}}) do
        local points, steps = polyline[2], 0
        local reds, count = draw({what = polyline[1], draw = function()
            for i = 2, #points do
                drawn:DrawLine(points[i - 1][1], points[i - 1][2], points[i][1], points[i][2])
            end
        end})
        for i = 2, #points do
            steps = steps + math.max(math.abs(points[i][1] - points[i - 1][1]), math.abs(points[i][2] - points[i - 1][2]))
        end
        equal(count, steps, polyline[1] .. ": pixels")
    end
    drawn:Release()
    wide:Release()
    Context:SetCurrent(context)
end

window:Release()
