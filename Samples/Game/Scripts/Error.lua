-- The engine calls this with the message of every script error; what it returns is
-- what gets reported.
function LuaErrorHandler(message)
    return tostring(message)
end
