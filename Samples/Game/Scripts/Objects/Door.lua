-- A door that swings a quarter turn about its edge once its "Open" input is called.
Script.step = 3 --float

function Script:Open()
    self.opening = true
end

function Script:UpdateWorld()
    if not self.opening then return end
    self.turned = (self.turned or 0) + self.step
    self.entity:Turn(0, -self.step, 0)
    if self.turned >= 90 then
        self.opening = false
        System:Print(self.entity:GetKeyValue("name") .. " opened.")
    end
end
