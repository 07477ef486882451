-- A small game: a room loaded from a map, whose crates fall onto its floor and knock as
-- they land, a fire of particles that hums, a sign swinging on a hinge, and a walker that
-- goes where the player clicks on the floor; on its way it passes a trigger wired to a
-- door, which swings open. The player's camera moves through it; text and a frame counter
-- are drawn over the picture. It reports what the keyboard and the mouse do and ends on
-- Escape or when the window is closed. With +frames N on the command line it also ends by
-- itself after N frames, and clicks on its own where a player would send the walker.
--
-- Arrows or W A S D move the camera, Q and E turn it, Space pushes the crates away from
-- it, a left click sends the walker.

-- Keys worth a line of their own, besides letters and digits.
local namedkeys = {
    {Key.Space, "Space"}, {Key.Enter, "Enter"}, {Key.Tab, "Tab"}, {Key.BackSpace, "BackSpace"},
    {Key.Left, "Left"}, {Key.Right, "Right"}, {Key.Up, "Up"}, {Key.Down, "Down"},
    {Key.F1, "F1"}, {Key.F12, "F12"},
}

-- Every key the game reports, in the order it reports them, with its name.
local reportedkeys = {}
for code = Key.A, Key.Z do reportedkeys[#reportedkeys + 1] = {code, string.char(code)} end
for code = Key.D0, Key.D9 do reportedkeys[#reportedkeys + 1] = {code, string.char(code)} end
for _, key in ipairs(namedkeys) do reportedkeys[#reportedkeys + 1] = key end

-- Blend modes of the context.
local Solid, Alpha = 0, 1

-- How far the camera goes and turns in one frame, and how hard Space pushes.
local Stride, TurnRate, Push = 0.1, 1.5, 400

local function say(text)
    System:Print(text)
end

-- What the keyboard and the mouse were hit with since the last frame, and where the
-- pointer was. Reading a hit takes it from the window, so each is read once, here, and
-- handed to the report and to the controls alike.
local function readhits(window)
    local hits = {keys = {}, x = window:MouseX(), y = window:MouseY()}
    for _, key in ipairs(reportedkeys) do hits.keys[key[1]] = window:KeyHit(key[1]) end
    hits.left, hits.right = window:MouseHit(1), window:MouseHit(2)
    return hits
end

local function reportkeys(hits)
    for _, key in ipairs(reportedkeys) do
        if hits.keys[key[1]] then say("Key " .. key[2]) end
    end
end

local function reportmouse(game, hits)
    local x, y = hits.x, hits.y
    if hits.left then say("Left button at " .. x .. ", " .. y) end
    if hits.right then say("Right button at " .. x .. ", " .. y) end
    if x ~= game.mousex or y ~= game.mousey then
        game.mousex, game.mousey = x, y
        if game.frame > 0 then say("Mouse at " .. x .. ", " .. y) end
    end
end

-- What the map hands over besides its merged brushes: the crates of the prefab, which get
-- names and colours of their own, and the walker.
local cratecolors = {{0.9, 0.3, 0.2}, {0.95, 0.6, 0.15}, {0.3, 0.45, 0.9}}

function SampleLoaded(entity)
    local self = App
    if entity.crate then
        local n = #self.crates + 1
        local name = "Box " .. n
        entity:SetKeyValue("name", name)
        entity:SetColor(unpack(cratecolors[(n - 1) % #cratecolors + 1]))
        self.crates[n] = {entity = entity, start = entity:GetPosition(true).y, name = name}
    elseif entity:GetKeyValue("name") == "Walker" then
        self.walker = entity
    end
end

-- A sign hanging from a hinge on the left wall, set swinging.
local function sign()
    local bracket = Pivot:Create()
    local shape = Shape:Box(0, 0, 0, 0, 0, 0, 0.2, 0.2, 0.2)
    bracket:SetShape(shape)
    shape:Release()
    bracket:SetPosition(-8, 2.6, 6)
    local board = Model:Box(1.2, 0.6, 0.1)
    shape = Shape:Box(0, 0, 0, 0, 0, 0, 1.2, 0.6, 0.1)
    board:SetShape(shape)
    shape:Release()
    board:SetPosition(-8, 2.2, 6)
    board:SetColor(0.85, 0.8, 0.3)
    board:SetMass(1)
    Joint:Hinge(-8, 2.6, 6, 0, 0, 1, board, bracket)
    board:AddForce(150, 0, 0)
    return board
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
    -- Fire gives light rather than taking it: unlit, added to what lies behind it.
    local glow = Material:Load("Materials/Sample/fire.mat")
    if glow then
        emitter:SetMaterial(glow)
        glow:Release()
    end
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

-- Where the walker goes on its own in a run of a set number of frames: in front of the
-- door, past the trigger.
local ScriptedClickFrame, ScriptedGoal = 10, {4, 0, 7}
-- How fast the walker goes, in metres a second, and how near its goal it has arrived.
local WalkSpeed, Arrived = 4, 0.3

function App:Start()
    self.framelimit = self.framelimit or tonumber((System:GetProperty("frames", "0"))) or 0
    self.window = Window:Create("Veltrane Sample", 0, 0, 800, 600, Window.Titlebar + Window.Center)
    self.context = Context:Create(self.window)
    self.world = World:Create()
    self.world:SetAmbientLight(0.3)
    self.camera = Camera:Create()
    self.camera:SetClearColor(0.45, 0.65, 0.9)
    self.camera:SetPosition(0, 5, -5)
    self.camera:SetRotation(30, 0, 0)
    -- A listener keeps its world place when made under the camera: put it at the camera.
    Listener:Create(self.camera):SetPosition(0, 0, 0)
    -- Networking reaches scripts through its driver, which the remote debugger link
    -- (+debuggerhostname) shares.
    if NetworkDriver:GetCurrent() then say("Network driver ready.") end
    self.crates = {}
    if not Map:Load("Maps/start.map", "SampleLoaded") then return false end
    self.sign = sign()
    self.fire = fire()
    self.frame = 0
    say("Window of " .. self.window:GetClientWidth() .. " x " .. self.window:GetClientHeight() ..
        ": arrows or WASD move, Q and E turn, Space pushes the crates, a click sends the walker; Escape ends.")
    return true
end

-- A click on the floor sends the walker there. The floor's navigation is built in the
-- background after the map loads: a goal that it cannot take yet is kept and tried again.
function App:Click(x, y)
    local pick = PickInfo()
    if not self.camera:Pick(x, y, pick, 0, true) then return end
    local p = pick.position
    self.goal = Vec3(p.x, p.y, p.z)
    self.reached = false
    say(string.format("Walker sent to %.1f, %.1f.", p.x, p.z))
end

function App:Walk()
    local walker, goal = self.walker, self.goal
    if not walker or not goal then return end
    if not self.walking then self.walking = walker:GoToPoint(goal, WalkSpeed, 4) end
    if self.walking and not self.reached then
        local there = walker:GetPosition(true)
        if math.abs(there.x - goal.x) < Arrived and math.abs(there.z - goal.z) < Arrived then
            self.reached = true
            self.walking = false
            self.goal = nil
            say(string.format("Walker reached its goal at %.1f, %.1f.", goal.x, goal.z))
        end
    end
end

-- The player's controls, in the camera's own frame, with this frame's hits.
function App:Steer(hits)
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
    if hits.keys[Key.Space] then self:Shove() end
    if hits.left then self:Click(hits.x, hits.y) end
    if self.framelimit > 0 and self.frame == ScriptedClickFrame then
        local screen = self.camera:Project(Vec3(unpack(ScriptedGoal)))
        self:Click(screen.x, screen.y)
    end
end

-- Space pushes every crate along the camera's view, level with the floor.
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
    local hits = readhits(window)
    reportkeys(hits)
    reportmouse(self, hits)
    self:Steer(hits)

    -- The clock goes a whole frame at a time, so that the boxes fall the same way on any
    -- machine.
    Time:Step()
    self.world:Update()
    self:Walk()
    for _, crate in ipairs(self.crates) do watchlanding(crate) end
    self:Draw()
    self.context:Sync()

    self.frame = self.frame + 1
    if self.framelimit > 0 and self.frame >= self.framelimit then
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
    context:DrawText("Arrows or WASD move, Q and E turn, Space pushes the crates, a click sends the walker; Escape ends.", 40,
        context:GetHeight() - 40)
    context:SetBlendMode(Solid)
end
