dofile("testlib.lua")

-- Rigid bodies in motion as a game sees them, on a stepped clock; the test clock lets the
-- frames go by without waiting for them. Each table plays at 30, 60 and 144 frames a
-- second and under the stepped clocks of 600 and 6000, alike.
testclock()

local rates = {30, 60, 144, 600, 6000}

local function framesfor(rate, seconds) return math.floor(seconds / rate.seconds + 0.5) end

local body = physicsbody

local function ground()
    return body(Shape:Box(0, 0, 0, 0, 0, 0, 40, 1, 40), 0, 0, -0.5, 0)
end

local function distance(entity, x, y, z)
    return entity:GetPosition(true):DistanceToPoint(Vec3(x, y, z))
end

-- A wheel lying on its side spins about its own axis: the local spin is that axis, and a
-- teleport stops its travel but not its spin.
local spins = atrates(function(rate)
    local what = "the wheel " .. rate.what
    local world = World:Create()
    local wheel = body(Shape:Cylinder(), 1, 0, 5, 0)
    wheel:SetGravityMode(false)
    wheel:SetRotation(0, 0, 90)
    wheel:AddTorque(0, 1440, 0, false)
    wheel:AddForce(60, 0, 0)
    rate.run(world, 0.05)
    local omega = wheel:GetOmega(true)
    local spin = omega:Length()
    check(spin > 1, what .. " spins: " .. spin)
    local localspin = wheel:GetOmega(false)
    check(math.abs(localspin.y - spin) < 1e-4 and math.abs(localspin.x) < 1e-4 and math.abs(localspin.z) < 1e-4,
          what .. ": the spin about its own axis: " .. localspin.x .. " " .. localspin.y .. " " .. localspin.z)
    local travel = wheel:GetVelocity().x
    check(travel > 0.9, what .. " travels")
    wheel:SetPosition(-3, 5, 0)
    rate.run(world, 0.05)
    check(wheel:GetVelocity():Length() < 1e-4, what .. ": the teleport stops the travel")
    check(distance(wheel, -3, 5, 0) < 1e-4, what .. ": where it was put")
    check(wheel:GetOmega(true):DistanceToPoint(omega) < 1e-3, what .. " spins on: " .. wheel:GetOmega(true).x)
    world:Release()
    return {spin, travel}
end, rates)
alike(spins, 1e-3, "the wheel's spin and travel", rates)

-- PhysicsSetPosition called every frame toward a point draws a crate there and holds it,
-- at any strength, the default included.
for _, strength in ipairs({1, 0.5, 0.25, false}) do
    local what = "strength " .. tostring(strength)
    local results = atrates(function(rate)
        local what = what .. " " .. rate.what
        local world = World:Create()
        local crate = body(Shape:Box(), 1, 0, 2, 0)
        local farthest = 0
        for _ = 1, framesfor(rate, 3) do
            if strength then crate:PhysicsSetPosition(2, 2, 0, strength) else crate:PhysicsSetPosition(2, 2, 0) end
            rate.frames(world, 1)
            farthest = math.max(farthest, distance(crate, 0, 2, 0))
        end
        check(farthest < 3, what .. ": no farther than " .. farthest)
        -- Gravity holds it a little below the point, the more the weaker the pull.
        check(distance(crate, 2, 2, 0) < 0.05, what .. ": held at the point, " .. distance(crate, 2, 2, 0) .. " off")
        check(crate:GetVelocity():Length() < 0.01, what .. ": at rest")
        local p = crate:GetPosition(true)
        world:Release()
        return {p.x, p.y, p.z}
    end, rates)
    alike(results, 0.01, what .. ": where it is held", rates)
end

-- A crate asleep on a ledge falls when the ledge goes, moves away, loses its shape,
-- shrinks under it or stops meeting it; it stays on a ledge still solid to it. The
-- crate of the last case is debris from the start.
local function retype(type) return function(ledge) ledge:SetCollisionType(type) end end
local ledgecases = {
    {"released", function(ledge) ledge:Release() end, 0.5},
    {"moved", function(ledge) ledge:SetPosition(10, 2, 0) end, 0.5},
    {"without a shape", function(ledge) ledge:SetShape(nil) end, 0.5},
    {"shrunk", function(ledge) ledge:SetScale(4, 0.2, 4) end, 2.6},
    {"made a trigger", retype(Collision.Trigger), 0.5},
    {"made of no type", retype(Collision.None), 0.5},
    {"made scenery", retype(Collision.Scene), 3},
    {"made debris under debris", retype(Collision.Debris), 0.5, Collision.Debris},
}
for _, case in ipairs(ledgecases) do
    atrates(function(rate)
        local what = "the ledge " .. case[1] .. " " .. rate.what
        local world = World:Create()
        local floor = ground()
        local ledge = body(Shape:Box(), 0, 0, 2, 0)
        ledge:SetScale(4, 1, 4)
        local crate = body(Shape:Box(), 1, 0, 3, 0)
        if case[4] then crate:SetCollisionType(case[4]) end
        rate.run(world, 4)
        check(math.abs(crate:GetPosition(true).y - 3) < 0.02, what .. ": the crate on the ledge")
        equal(crate:GetVelocity():Length(), 0, what .. ": the crate asleep")
        case[2](ledge)
        rate.run(world, 1.5)
        local y = crate:GetPosition(true).y
        check(math.abs(y - case[3]) < 0.05, what .. ": the crate fell to " .. case[3] .. ", at " .. y)
        world:Release()
    end)
end

-- A stack of eight crates asleep on a floor stays as it is when the floor, or a thin
-- post beside it that only its box touches, is set each frame where it already is.
local stillcases = {
    {"the floor set in place", function(floor) floor:SetPosition(0, -0.5, 0) end},
    {"the floor turned in place", function(floor) floor:SetRotation(0, 0, 0) end},
    {"the post set in place", function(_, post) post:SetPosition(0.58, 3, 0) end},
}
for _, case in ipairs(stillcases) do
    atrates(function(rate)
        local what = case[1] .. " " .. rate.what
        local world = World:Create()
        local floor = ground()
        local post = body(Shape:Box(0, 0, 0, 0, 0, 0, 0.1, 6, 0.1), 0, 0.58, 3, 0)
        local crates = {}
        for i = 1, 8 do crates[i] = body(Shape:Box(), 1, 0, i - 0.5, 0) end
        rate.run(world, 4)
        local settled = {}
        for i, crate in ipairs(crates) do settled[i] = crate:GetPosition(true) end
        for _ = 1, framesfor(rate, 2) do
            case[2](floor, post)
            rate.frames(world, 1)
        end
        for i, crate in ipairs(crates) do
            equal(crate:GetPosition(true):DistanceToPoint(settled[i]), 0, what .. ": crate " .. i .. " still")
            equal(crate:GetVelocity():Length(), 0, what .. ": crate " .. i .. " asleep")
        end
        world:Release()
    end, rates)
end

-- A ball dropped straight onto a level box stays where it lands, without a turn: from
-- high up or from just above, and a small one too.
-- Diameter, height of the drop.
for _, drop in ipairs({{1, 5}, {1, 0.05}, {0.2, 5}}) do
    atrates(function(rate)
        local what = drop[1] .. " m ball from " .. drop[2] .. " m " .. rate.what
        local world = World:Create()
        ground()
        local ball = body(Shape:Sphere(0, 0, 0, 0, 0, 0, drop[1], drop[1], drop[1]), 1, 1.3, drop[2] + drop[1] / 2, 2.7)
        local spin = 0
        for _ = 1, framesfor(rate, 2.5) do
            rate.frames(world, 1)
            spin = math.max(spin, ball:GetOmega(true):Length())
        end
        check(distance(ball, 1.3, drop[1] / 2, 2.7) < 0.005, what .. ": rests " .. distance(ball, 1.3, drop[1] / 2, 2.7) .. " off")
        check(spin < 0.01, what .. ": turned at up to " .. spin)
        world:Release()
    end)
end

-- Columns stacked exactly rest as they were stacked, on a box floor and on a floor of
-- triangles: each settles and sleeps without leaning, its top over the column. Ten
-- crates stand within a few centimetres; upright cylinders, whose round ends are met at
-- points found afresh about the rim, stand as Bullet stands them.
-- What is stacked, how many, frames, how far off the column the top may end.
for _, case in ipairs({{"crates", Shape.Box, 10, 2.5, 0.03}, {"cylinders", Shape.Cylinder, 6, 8, 0.25}}) do
    for _, mesh in ipairs({false, true}) do
        local tops = atrates(function(rate)
            local what = case[1] .. (mesh and " on triangles" or " on a box") .. " " .. rate.what
            local world = World:Create()
            if mesh then
                local floor = Model:Box(40, 1, 40)
                floor:SetShape(Shape:PolyMesh(floor:GetSurface(0)))
                floor:SetPosition(0, -0.5, 0)
            else
                ground()
            end
            local column = {}
            for i = 1, case[3] do column[i] = body(case[2](Shape), 1, 0, i - 0.5, 0) end
            rate.run(world, case[4])
            local top = column[case[3]]:GetPosition(true)
            local off = math.sqrt(top.x * top.x + top.z * top.z)
            check(off < case[5] and top.y > case[3] - 0.6, what .. ": the top one at " .. top.x .. " " .. top.y .. " " .. top.z)
            for i, each in ipairs(column) do equal(each:GetVelocity():Length(), 0, what .. ": " .. i .. " asleep") end
            world:Release()
            return top.y
        end)
        alike(tops, 0.02, case[1] .. (mesh and " on triangles" or " on a box") .. ": the top's height")
    end
end

-- A paused clock steps nothing, whichever way frames are counted: a falling crate hangs
-- where it is until the clock resumes.
atrates(function(rate)
    local world = World:Create()
    local crate = body(Shape:Box(), 1, 0, 50, 0)
    rate.run(world, 1 / 6)
    for _, frame in ipairs({"Step", "Update"}) do
        local what = "paused " .. frame .. " " .. rate.what
        Time:Pause()
        local before = crate:GetPosition(true)
        for i = 1, 40 do
            if frame == "Step" then Time:Step(rate.ups) else Time:Update() end
            world:Update()
        end
        equal(crate:GetPosition(true):DistanceToPoint(before), 0, what .. ": the crate hangs")
        Time:Resume()
        rate.run(world, 0.1)
        check(crate:GetPosition(true).y < before.y - 0.1, what .. ": resumed, the crate falls")
    end
    world:Release()
end, rates)

-- A craft held up by its weight, added as a force at every world update, hovers on
-- across a pause: the paused updates' forces do not all land on the first step after it.
-- A force lasts one physics step, so that at 30 frames a second, where a frame takes two,
-- a force added once a frame holds it up half the time: a steady push is added at every
-- step, from UpdatePhysics, to hold at any rate.
write("Scripts/Hover.lua", "function Script:UpdateWorld() self.entity:AddForce(0, 20 * self.entity:GetMass(), 0) end\n")
write("Scripts/Steady.lua", "function Script:UpdatePhysics() self.entity:AddForce(0, 20 * self.entity:GetMass(), 0) end\n")
for _, script in ipairs({"Scripts/Hover.lua", "Scripts/Steady.lua"}) do
    for _, frame in ipairs({"Step", "Update"}) do
        local steady = script == "Scripts/Steady.lua"
        atrates(function(rate)
            local world = World:Create()
            local craft = body(Shape:Box(), 2, 0, 3, 0)
            -- The first step's, before the component's first update.
            if not steady then craft:AddForce(0, 40, 0) end
            testaddcomponent(craft, script)
            rate.run(world, 1 / 6)
            Time:Pause()
            for _ = 1, 60 do
                if frame == "Step" then Time:Step(rate.ups) else Time:Update() end
                world:Update()
            end
            Time:Resume()
            rate.run(world, 0.5)
            local what = "paused " .. frame .. " frames " .. rate.what .. ", pushed " ..
                (steady and "at every step" or "at every update") .. ": the craft "
            check(math.abs(craft:GetPosition(true).y - 3) < 1e-4, what .. "hovers, at " .. craft:GetPosition(true).y)
            check(craft:GetVelocity():Length() < 1e-4, what .. "keeps still, at " .. craft:GetVelocity().y)
            world:Release()
        end, steady and rates or {60, 144, 600, 6000})
    end
end
