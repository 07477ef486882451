-- A small game: opens a window, draws shapes, an image and text into it every frame,
-- reports what the keyboard and the mouse do, and ends on Escape or when the window is
-- closed. With +frames N on the command line it also ends by itself after N frames.

local framelimit = tonumber((System:GetProperty("frames", "0"))) or 0

-- Keys worth a line of their own, besides letters and digits.
local namedkeys = {
    {Key.Space, "Space"}, {Key.Enter, "Enter"}, {Key.Tab, "Tab"}, {Key.BackSpace, "BackSpace"},
    {Key.Left, "Left"}, {Key.Right, "Right"}, {Key.Up, "Up"}, {Key.Down, "Down"},
    {Key.F1, "F1"}, {Key.F12, "F12"},
}

-- Blend modes of the context.
local Solid, Alpha = 0, 1

local function say(text)
    System:Print(text)
end

local function reportkeys(window)
    for code = Key.A, Key.Z do
        if window:KeyHit(code) then say("Key " .. string.char(code)) end
    end
    for code = Key.D0, Key.D9 do
        if window:KeyHit(code) then say("Key " .. string.char(code)) end
    end
    for _, key in ipairs(namedkeys) do
        if window:KeyHit(key[1]) then say("Key " .. key[2]) end
    end
end

local function reportmouse(game, window)
    local x, y = window:MouseX(), window:MouseY()
    if window:MouseHit(1) then say("Left button at " .. x .. ", " .. y) end
    if window:MouseHit(2) then say("Right button at " .. x .. ", " .. y) end
    if x ~= game.mousex or y ~= game.mousey then
        game.mousex, game.mousey = x, y
        if game.frame > 0 then say("Mouse at " .. x .. ", " .. y) end
    end
end

-- An 8 x 8 checker board of two colours, as a texture to draw.
local function checker()
    local texture = Texture:Create(8, 8)
    local texels = {}
    for y = 0, 7 do
        for x = 0, 7 do
            local light = (x + y) % 2 == 0
            texels[#texels + 1] = light and string.char(240, 200, 80, 255) or string.char(60, 90, 160, 255)
        end
    end
    texture:SetPixels(table.concat(texels))
    return texture
end

function App:Start()
    self.window = Window:Create("Veltrane Sample", 0, 0, 800, 600, Window.Titlebar + Window.Center)
    self.context = Context:Create(self.window)
    self.checker = checker()
    self.frame = 0
    say("Window of " .. self.window:GetClientWidth() .. " x " .. self.window:GetClientHeight() ..
        ": press keys, click, move the mouse; Escape ends.")
    return true
end

function App:Loop()
    local window = self.window
    if window:Closed() then
        say("Window closed.")
        return false
    end
    if window:KeyHit(Key.Escape) then
        say("Escape pressed.")
        return false
    end
    reportkeys(window)
    reportmouse(self, window)
    self:Draw()
    self.context:Sync()

    self.frame = self.frame + 1
    if framelimit > 0 and self.frame >= framelimit then
        say("Ran " .. self.frame .. " frames.")
        return false
    end
    return true
end

-- One frame's picture, drawn into the window's back buffer; Loop shows it.
function App:Draw()
    local context = self.context
    local width, height = context:GetWidth(), context:GetHeight()
    context:SetBlendMode(Solid)
    context:SetColor(0.08, 0.1, 0.16, 1)
    context:Clear()

    -- A band of filled rectangles in shades of one hue, and their outlines.
    for i = 0, 7 do
        context:SetColor(0.2 + i * 0.1, 0.3 + i * 0.05, 0.9 - i * 0.08, 1)
        context:DrawRect(40 + i * 90, 120, 80, 60)
        context:SetColor(1, 1, 1, 1)
        context:DrawRect(36 + i * 90, 116, 88, 68, 1)
    end

    -- A fan of lines that turns a little every frame, and a dotted horizon.
    local turn = self.frame * 0.02
    context:SetColor(0.4, 0.9, 0.5, 1)
    for i = 0, 23 do
        local angle = turn + i * math.pi / 12
        context:DrawLine(200, 380, 200 + math.cos(angle) * 120, 380 + math.sin(angle) * 120, true)
    end
    context:SetColor(1, 0.85, 0.3, 1)
    for x = 360, 760, 8 do
        context:Plot(x, 380)
    end

    -- A square turned about its own corner through the 2D transform.
    context:SetColor(0.95, 0.35, 0.35, 1)
    context:SetTranslation(560, 300)
    context:SetRotation(self.frame)
    context:DrawRect(0, 0, 60, 60)
    context:SetRotation(0)
    context:SetTranslation(0, 0)

    -- The checker board at its own size and stretched.
    context:SetColor(1, 1, 1, 1)
    context:DrawImage(self.checker, 380, 440)
    context:DrawImage(self.checker, 420, 440, 120, 120)

    -- Text is blended over what lies below; an image turns blending off, so it is set
    -- again here.
    context:SetBlendMode(Alpha)
    context:SetColor(1, 1, 1, 1)
    context:DrawText("Veltrane Sample", 40, 40, 1)
    context:SetColor(0.7, 0.8, 1, 1)
    context:DrawText("Frame " .. self.frame .. "    Mouse " .. self.window:MouseX() .. ", " .. self.window:MouseY(),
        40, 70)
    context:SetColor(1, 1, 1, 0.6)
    context:DrawText("Press keys, click, move the mouse; Escape ends.", 40, height - 40)
    context:SetBlendMode(Solid)
end
