dofile("testlib.lua")

-- Each entry works in its own call frame: the class table at 1, the arguments above it.
equal(Interpreter:GetStackSize(), 1, "frame of GetStackSize")
equal(Interpreter:IsTable(), true, "index -1 is the class table")
equal(Interpreter:IsString(), false, "the class table is no string")
equal(Interpreter:ToString(-1), "-1", "ToString reads its own argument")
equal(Interpreter:IsBool(-1), false, "a number is no boolean")
equal(Interpreter:ToBool(-1), true, "a number is true")
equal(Interpreter:IsObject(-1), false, "a number is no object")
equal(Interpreter:ToObject(-1), nil, "a number holds no object")
equal(Interpreter:IsFunction(), false, "the class table is no function")
equal(Interpreter:IsBool(50), false, "above the top Lua answers nil")
Interpreter:SetStackSize(2)

-- Effects outside the frame persist; what an entry leaves inside it is dropped.
equal(Interpreter:SetGlobal("answer"), "answer", "SetGlobal returns its name")
equal(answer, "answer", "the global holds the top of the frame: the argument")
equal(Interpreter:GetGlobal("answer"), "answer", "GetGlobal returns only the name")
equal(Interpreter:GetField("x", 1), "x", "GetField returns its name")
equal(Interpreter:PushString("text"), "text", "PushString returns its text")
Interpreter:PushVec3(Vec3(1, 2, 3))
Interpreter:PushObject(nil)
Interpreter:Pop()
testlog()

-- Running and checking source.
local ok, source = Interpreter:ExecuteString("y = 2")
equal(ok, true, "ExecuteString result")
equal(source, "y = 2", "ExecuteString returns its source")
equal(y, 2, "the chunk ran")
ok = Interpreter:ExecuteString("error('boom')")
equal(ok, false, "a failing chunk")
equal(log(), 'Lua Error: [string ""]:1: boom', "its error line")
equal(Interpreter:EvaluateString("x = 1"), true, "compiles")
equal(x, nil, "but does not run")
equal(Interpreter:EvaluateString("x ="), false, "a syntax error")
check(log():sub(1, 4) == "Lua:", "reported as Lua:")
write("Scripts/Set.lua", "z = 3\n")
ok, source = Interpreter:EvaluateFile("Scripts/Set.lua")
equal(ok, true, "EvaluateFile")
equal(source, "Scripts/Set.lua", "EvaluateFile returns its path")
equal(z, nil, "EvaluateFile runs nothing")
ok, source = Interpreter:ExecuteFile("Scripts/Set.lua")
equal(ok, true, "ExecuteFile")
equal(z, 3, "ExecuteFile runs the file")
-- The frame's top is the last argument, a number, which cannot be called.
equal(Interpreter:Invoke(0, 0, 0), false, "Invoke of a number")
equal(log():match("Lua Error: .*attempt to call a number value") ~= nil, true, "Invoke's error line")

-- The debugger link while no debugger runs.
equal(Interpreter:IsConnected(), false, "not connected")
equal(Interpreter:Disconnect(), true, "Disconnect without a link")
local connected, host = Interpreter:Connect("127.0.0.1", testsilentport(), 100)
equal(connected, false, "nobody listens")
equal(host, "127.0.0.1", "Connect returns its host")
equal(Interpreter:IsConnected(), false, "still not connected")

-- Argument errors name the entry; Connect's names its first form.
local argumenterrors = {
    {function() Interpreter:Connect("x", "y") end, argerror("Connect", 2, "string", "[no object]")},
    {function() Interpreter:Pop("a") end, argerror("Pop", 2, "string", "number")},
    {function() Interpreter:PushVec3(5) end, argerror("PushVec3", 2, "number", "const Vec3")},
    {function() Interpreter:PushObject(5) end, argerror("PushObject", 2, "number", "Object")},
    {function() Interpreter.GetStackSize() end, argerror("GetStackSize", 1, "[no object]", "Interpreter")},
}
for _, case in ipairs(argumenterrors) do raises(case[1], case[2]) end

-- Fatal errors end the process.
local fatals = {
    {"Interpreter:ToString()", "Error: Lua index -1 is not a string.\n"},
    {"Interpreter:CheckError()", "Error: Assert failed.\n"},
    {"Interpreter:SetStackSize(3)", "Error: Stack size error.\n"},
    {"Interpreter:SetStackSize(-1)", "Error: Stack size error.\n"},
    {"Interpreter:Invoke(0, 0, 2)", "Error: Assert failed.\n"},
}
-- Indexes and counts that reach outside the frame never touch the stack: from a script
-- they are its own mistake, raised as a Lua error with the engine's text.
local long = string.rep("n", 100)
local stackerrors = {
    {function() Interpreter:Pop(5) end, "Stack size error."},
    {function() Interpreter:Pop(-1) end, "Stack size error."},
    {function() Interpreter:Invoke(5, 0, 0) end, "Stack size error."},
    {function() Interpreter:Invoke(0, 100000, 0) end, "Stack size error."},
    {function() Interpreter:Invoke(-1, 0, 0) end, "Stack size error."},
    {function() Interpreter:Invoke(0, 0, -10002) end, "Lua index -10002 is out of range."},
    {function() Interpreter:Remove(5) end, "Lua index 5 is out of range."},
    {function() Interpreter:PushValue(-5) end, "Lua index -5 is out of range."},
    {function() Interpreter:GetTable() end, "Lua index -2 is out of range."},
    {function() Interpreter:SetTable() end, "Lua index -3 is out of range."},
    {function() Interpreter:GetField(long, -4) end, "Lua index -4 is out of range."},
    {function() Interpreter:SetField(long, 0) end, "Lua index 0 is out of range."},
    {function() Interpreter:ToString(-5) end, "Lua index -5 is out of range."},
    {function() Interpreter:ToObject(-5) end, "Lua index -5 is out of range."},
}
for _, name in ipairs({"IsTable", "IsFunction", "IsBool", "IsString", "IsObject", "ToBool"}) do
    table.insert(stackerrors, {function() Interpreter[name](Interpreter, -5) end, "Lua index -5 is out of range."})
end
for _, case in ipairs(stackerrors) do raises(case[1], case[2]) end
equal(Interpreter:GetStackSize(), 1, "a refused entry leaves the frame as it was")

for _, case in ipairs(fatals) do
    local status, output = testchild(case[1])
    equal(status, 1, case[1] .. " exit status")
    equal(output, case[2], case[1] .. " output")
end

-- A reset asked for by a script waits until no script runs: this one goes on in its state.
Interpreter:Reset()
after = true
equal(after, true, "the script runs on after Reset")
equal(log(), "", "nothing was rebuilt yet")
