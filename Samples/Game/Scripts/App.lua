-- A small game: a lit room with boxes that fall onto its floor, a fire of particles
-- that hums, and the player's camera moving through it; text and a frame counter are
-- drawn over the picture. It reports what the keyboard and the mouse do and ends on
-- Escape or when the window is closed. With +frames N on the command line it also ends
-- by itself after N frames.
--
-- Arrows or W A S D move the camera, Q and E turn it, Space pushes the boxes away from it.

local framelimit = tonumber((System:GetProperty("frames", "0"))) or 0

-- Keys worth a line of their own, besides letters and digits.
local namedkeys = {
    {Key.Space, "Space"}, {Key.Enter, "Enter"}, {Key.Tab, "Tab"}, {Key.BackSpace, "BackSpace"},
    {Key.Left, "Left"}, {Key.Right, "Right"}, {Key.Up, "Up"}, {Key.Down, "Down"},
    {Key.F1, "F1"}, {Key.F12, "F12"},
}

-- Blend modes of the context.
local Solid, Alpha = 0, 1

-- How far the camera goes and turns in one frame, and how hard Space pushes.
local Stride, TurnRate, Push = 0.1, 1.5, 400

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

-- A solid box of the room: a model to see and a shape of the same size that stays put.
local function block(width, height, depth, x, y, z, r, g, b)
    local model = Model:Box(width, height, depth)
    local shape = Shape:Box(0, 0, 0, 0, 0, 0, width, height, depth)
    model:SetShape(shape)
    shape:Release()
    model:SetPosition(x, y, z)
    model:SetColor(r, g, b)
    return model
end

local function room()
    block(20, 1, 20, 0, -0.5, 0, 0.45, 0.5, 0.4)
    block(20, 3, 0.5, 0, 1.5, 10, 0.7, 0.65, 0.6)
    block(0.5, 3, 20, -10, 1.5, 0, 0.7, 0.65, 0.6)
    block(0.5, 3, 20, 10, 1.5, 0, 0.7, 0.65, 0.6)
end

-- Boxes held up in the air when the game starts; physics drops them onto the floor.
local function crates()
    local list = {}
    local layout = {
        {1, 1, 1, -2, 3, 2, 0.9, 0.3, 0.2},
        {1, 2, 1, 0, 5, 3, 0.95, 0.6, 0.15},
        {1, 1, 1, 2, 7, 2, 0.3, 0.45, 0.9},
    }
    for i, row in ipairs(layout) do
        local crate = block(unpack(row))
        crate:SetMass(1)
        list[i] = {entity = crate, start = row[5], name = "Box " .. i}
    end
    return list
end

-- A small fire: warm particles rising and fading, and a hum that loops where it burns.
local function fire()
    local emitter = Emitter:Create(60)
    emitter:SetPosition(-4, 0.1, 4)
    emitter:SetLoopMode(true)
    emitter:SetInterval(40)
    emitter:SetDuration(1500)
    emitter:SetEmissionVolume(0.6, 0.1, 0.6)
    emitter:SetVelocity(0, 1.5, 0)
    emitter:SetVelocity(0.3, 0.5, 0.3, 1)
    emitter:SetParticleColor(1, 0.9, 0.4, 1, 0)
    emitter:SetParticleColor(1, 0.4, 0.1, 0, 1)
    local hum = Sound:Load("Sounds/hum.wav")
    if hum then emitter:EmitSound(hum, 20, 0.6, 1, true) end
    return emitter
end

-- A box has landed once it has fallen a little and then not gone up or down for a
-- moment: a box that only touches the floor may still bounce.
local Settling = 10

local function watchlanding(crate)
    if crate.landed then return end
    local entity = crate.entity
    local y = entity:GetPosition(true).y
    local resting = y < crate.start - 0.5 and math.abs(entity:GetVelocity().y) < 0.01
    crate.still = resting and (crate.still or 0) + 1 or 0
    if crate.still >= Settling then
        crate.landed = true
        say(string.format("%s landed at height %.2f.", crate.name, y))
    end
end

function App:Start()
    self.window = Window:Create("Veltrane Sample", 0, 0, 800, 600, Window.Titlebar + Window.Center)
    self.context = Context:Create(self.window)
    self.world = World:Create()
    self.world:SetAmbientLight(0.3)
    self.camera = Camera:Create()
    self.camera:SetClearColor(0.45, 0.65, 0.9)
    self.camera:SetPosition(0, 3, -5)
    self.camera:SetRotation(18, 0, 0)
    Listener:Create(self.camera)
    local sun = DirectionalLight:Create()
    sun:SetRotation(50, 30, 0)
    room()
    self.crates = crates()
    self.fire = fire()
    self.frame = 0
    say("Window of " .. self.window:GetClientWidth() .. " x " .. self.window:GetClientHeight() ..
        ": arrows or WASD move, Q and E turn, Space pushes the boxes; Escape ends.")
    return true
end

-- The player's controls, in the camera's own frame.
function App:Steer()
    local window, camera = self.window, self.camera
    local function axis(plus, altplus, minus, altminus)
        local value = 0
        if window:KeyDown(plus) or window:KeyDown(altplus) then value = value + 1 end
        if window:KeyDown(minus) or window:KeyDown(altminus) then value = value - 1 end
        return value
    end
    local ahead = axis(Key.Up, Key.W, Key.Down, Key.S)
    local aside = axis(Key.Right, Key.D, Key.Left, Key.A)
    camera:Move(aside * Stride, 0, ahead * Stride)
    if window:KeyDown(Key.Q) then camera:Turn(0, -TurnRate, 0, true) end
    if window:KeyDown(Key.E) then camera:Turn(0, TurnRate, 0, true) end
    if window:KeyHit(Key.Space) then self:Shove() end
end

-- Space pushes every box along the camera's view, level with the floor.
function App:Shove()
    local yaw = math.rad(self.camera:GetRotation(true).y)
    for _, crate in ipairs(self.crates) do
        crate.entity:AddForce(math.sin(yaw) * Push, 0, math.cos(yaw) * Push)
    end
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
    self:Steer()

    -- The clock goes a whole frame at a time, so that the boxes fall the same way on any
    -- machine.
    Time:Step()
    self.world:Update()
    for _, crate in ipairs(self.crates) do watchlanding(crate) end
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
    self.world:Render()

    -- Text is blended over the picture below it.
    context:SetBlendMode(Alpha)
    context:SetColor(1, 1, 1, 1)
    context:DrawText("Veltrane Sample", 40, 40, 1)
    context:SetColor(0.1, 0.15, 0.3, 1)
    context:DrawText("Frame " .. self.frame .. "    Mouse " .. self.window:MouseX() .. ", " .. self.window:MouseY(),
        40, 70)
    context:SetColor(1, 1, 1, 0.8)
    context:DrawText("Arrows or WASD move, Q and E turn, Space pushes the boxes; Escape ends.", 40,
        context:GetHeight() - 40)
    context:SetBlendMode(Solid)
end
