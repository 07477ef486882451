-- A small game: opens a window, reports what the keyboard and the mouse do, and ends
-- on Escape or when the window is closed. With +frames N on the command line it also
-- ends by itself after N frames.

local framelimit = tonumber((System:GetProperty("frames", "0"))) or 0

-- Keys worth a line of their own, besides letters and digits.
local namedkeys = {
    {Key.Space, "Space"}, {Key.Enter, "Enter"}, {Key.Tab, "Tab"}, {Key.BackSpace, "BackSpace"},
    {Key.Left, "Left"}, {Key.Right, "Right"}, {Key.Up, "Up"}, {Key.Down, "Down"},
    {Key.F1, "F1"}, {Key.F12, "F12"},
}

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

function App:Start()
    self.window = Window:Create("Veltrane Sample", 0, 0, 800, 600, Window.Titlebar + Window.Center)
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

    self.frame = self.frame + 1
    if framelimit > 0 and self.frame >= framelimit then
        say("Ran " .. self.frame .. " frames.")
        return false
    end
    -- Nothing is drawn yet, so nothing paces the loop but this.
    Time:Delay(16)
    return true
end
