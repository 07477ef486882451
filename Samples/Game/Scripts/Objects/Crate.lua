-- A crate of the prefab: a box that physics drops, knocking whenever it comes down on
-- something hard enough to be heard; pushed along the floor it is quiet.
local knock = Sound:Load("Sounds/knock.wav")

-- A crate that falls slower than this, in metres a second, makes no sound.
local Audible = 2

function Script:Start()
    local shape = Shape:Box(0, 0, 0, 0, 0, 0, 1, 1, 1)
    self.entity:SetShape(shape)
    shape:Release()
end

function Script:UpdatePhysics()
    -- The fall before the step, which the contact takes away.
    self.speed = -self.entity:GetVelocity().y
end

function Script:Collision(entity, position, normal, speed)
    if knock and (self.speed or 0) >= Audible then
        self.entity:EmitSound(knock, 20)
        self.speed = 0
        System:Print(self.entity:GetKeyValue("name") .. " knocked.")
    end
end
