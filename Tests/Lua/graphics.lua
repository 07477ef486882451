dofile("testlib.lua")
log()

-- The game's window stays the current window while the driver's hidden windows come
-- and go during start-up.
local window = Window:Create("game", 0, 0, 64, 48, Window.Titlebar)
equal(Window:GetCurrent(), window, "current window")
local driver = GraphicsDriver:GetCurrent()
check(driver ~= nil, "driver")
check(log():find("^Initializing OpenGL2 graphics driver...\nInitializing OpenGL...\nOpenGL version %d+\nGLSL version %d+$"),
      "start-up lines")
equal(driver:GetName(), "OpenGL2", "driver name")
equal(GraphicsDriver:GetCurrent(), driver, "the same driver")
equal(log(), "", "a started driver prints nothing")
equal(Window:GetCurrent(), window, "current window after start-up")

local context = Context:Create(window)
equal(Context:GetCurrent(), context, "current context")
equal(context:GetWindow(), window, "window")
equal(context:GetClassName(), "Context", "class name")
equal(context:GetWidth(), window:GetClientWidth(), "width")
equal(context:GetHeight(), window:GetClientHeight(), "height")
-- Nil is no context to enable.
Context:SetCurrent(nil)
equal(Context:GetCurrent(), context, "current context after SetCurrent(nil)")

-- The colour takes four numbers, three (alpha kept) or a vector.
context:SetColor(1, 1, 1, 0.5)
context:SetColor(0, 0, 1)
local color = context:GetColor()
equal(color.x, 0, "red")
equal(color.z, 1, "blue")
equal(color.w, 0.5, "alpha kept")
color.x = 0.25
equal(context:GetColor().x, 0, "GetColor gives a copy")
context:SetColor(color)
equal(context:GetColor().x, 0.25, "vector overload")
raises(function() context:SetColor(nil) end, argerror("SetColor", 2, "nil", "value"), "SetColor(nil)")
raises(function() context:SetColor(1, 2) end, argerror("SetColor", 2, "number", "const Vec4"), "SetColor(1, 2)")

-- The blend mode is the context's; the driver's SetBlendMode leaves it alone.
equal(context:GetBlendMode(), 0, "solid at first")
context:SetBlendMode(1)
equal(context:GetBlendMode(), 1, "alpha")
driver:SetBlendMode(0)
equal(context:GetBlendMode(), 1, "driver call keeps the context's mode")

context:SetTranslation(100, 50)
context:SetRotation(30)
context:SetScale(2, 2)
raises(function() context:SetRotation("left") end, argerror("SetRotation", 2, "string", "number"), "SetRotation")
context:Clear()
context:Clear(2)
context:Sync()
context:Sync(false)
raises(function() Buffer.Clear(window) end, argerror("Clear", 1, "Window", "Buffer"), "Clear on a window")
raises(function() context:Clear("x") end, argerror("Clear", 2, "string", "[no object]"), "Clear falls back to its form without a mode")

-- A second context for one window and a context without a window end the process.
local status, output = testchild("Context:Create(Window:GetCurrent())")
equal(status, 1, "second context status")
equal(output, "Error: Window already has a context.\n", "second context")
status, output = testchild("Context:Create(nil, 4)")
equal(status, 1, "no window status")
equal(output, "Error: Assert failed.\n", "no window")

-- The script owns the one reference of the context it made; releasing it frees the
-- window for another.
equal(context:GetRefCount(), 1, "reference count")
context:Release()
equal(Context:GetCurrent(), nil, "a released context is not current")
context = Context:Create(window)
equal(Context:GetCurrent(), context, "a new context for the window")

-- Without a current driver the next request starts a new one.
GraphicsDriver:SetCurrent(nil)
local second = GraphicsDriver:GetCurrent()
check(second ~= nil and second ~= driver, "a second driver")
check(log():find("^Initializing OpenGL2 graphics driver..."), "start-up lines again")
GraphicsDriver:SetCurrent(driver)
equal(GraphicsDriver:GetCurrent(), driver, "driver restored")
