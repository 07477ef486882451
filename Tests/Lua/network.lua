dofile("testlib.lua")

-- One current driver, made on the first request and kept until replaced.
local driver = NetworkDriver:GetCurrent()
check(driver ~= nil, "a driver is made on first request")
equal(getmetatable(driver), NetworkDriver, "pushed under the declared class")
equal(NetworkDriver:GetCurrent(), driver, "the same driver again")

-- Clearing the current driver makes the next request build a new one; the old one lives on.
NetworkDriver:SetCurrent(nil)
local fresh = NetworkDriver:GetCurrent()
check(fresh ~= nil and fresh ~= driver, "a new driver after SetCurrent(nil)")
NetworkDriver:SetCurrent(driver)
equal(NetworkDriver:GetCurrent(), driver, "SetCurrent puts a driver back")

raises(function() NetworkDriver.GetCurrent() end, argerror("GetCurrent", 1, "[no object]", "NetworkDriver"))
raises(function() NetworkDriver:SetCurrent(5) end, argerror("SetCurrent", 2, "number", "NetworkDriver"))
raises(function() NetworkDriver:SetCurrent(teststream("x.bin", "w")) end,
    argerror("SetCurrent", 2, "Stream", "NetworkDriver"))
