-- A trigger that watches one entity and fires its "Entered" output the first time that
-- entity comes within its radius, measured over the floor.
Script.target = nil --entity
Script.radius = 1 --float

function Script:UpdateWorld()
    if self.fired or not self.target then return end
    local here, there = self.entity:GetPosition(true), self.target:GetPosition(true)
    local dx, dz = there.x - here.x, there.z - here.z
    if dx * dx + dz * dz <= self.radius * self.radius then
        self.fired = true
        System:Print(self.entity:GetKeyValue("name") .. " entered by " .. self.target:GetKeyValue("name") .. ".")
        self.component:CallOutputs("Entered")
    end
end
