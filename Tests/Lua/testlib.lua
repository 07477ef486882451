-- Shared helpers of the Lua test scripts, loaded with dofile from beside them.

-- Lua's position prefix, "file:line: " or '[string "..."]:line: ', is not part of a text.
function strip(message)
    message = tostring(message)
    message = message:gsub('^%[string ".-"%]:%d+: ', '', 1)
    message = message:gsub('^[^:\n]+:%d+: ', '', 1)
    return message
end

function equal(actual, expected, what)
    if actual ~= expected then
        error((what or "value") .. ": expected [" .. tostring(expected) .. "] got [" .. tostring(actual) .. "]", 2)
    end
end

function check(condition, what)
    if not condition then error(what or "check failed", 2) end
end

function raises(f, expected, what)
    local ok, message = pcall(f)
    if ok then error((what or "call") .. ": no error, expected [" .. expected .. "]", 2) end
    equal(strip(message), expected, what or "error")
end

-- The runtime's argument error of a binding.
function argerror(name, index, found, wanted)
    return "error in function '" .. name .. "'.\n     argument #" .. index .. " is '" .. found .. "'; '" .. wanted .. "' expected.\n"
end

function write(path, text)
    local file = assert(io.open(path, "wb"))
    file:write(text)
    file:close()
end

function read(path)
    local file = assert(io.open(path, "rb"))
    local text = file:read("*a")
    file:close()
    return text
end

-- A number as the four bytes of a little-endian 32-bit integer, as files hold them;
-- a negative one in two's complement.
function int32(value)
    if value < 0 then value = value + 4294967296 end
    local bytes = {}
    for i = 1, 4 do
        bytes[i] = string.char(value % 256)
        value = math.floor(value / 256)
    end
    return table.concat(bytes)
end

-- The log since the last call, as one text of lines.
function log()
    return table.concat(testlog(), "\n")
end

function lowered(text) return string.lower(text) end

-- Lists of numbers compared item by item, exactly or within a small tolerance.
function same(actual, expected, what)
    equal(#actual, #expected, what .. " count")
    for i = 1, #expected do equal(actual[i], expected[i], what .. " [" .. i .. "]") end
end

function near(actual, expected, what)
    equal(#actual, #expected, what .. " count")
    for i = 1, #expected do
        check(math.abs(actual[i] - expected[i]) < 1e-5, what .. " [" .. i .. "]: expected " .. expected[i] .. " got " .. actual[i])
    end
end

-- The components of a vector as a list.
function xyz(v) return {v.x, v.y, v.z} end

-- A new world in place of the one given (released, if any) with a static floor, size by
-- size, whose top is at height 0.
function floorworld(previous, size)
    if previous then previous:Release() end
    local world = World:Create()
    local floor = Pivot:Create()
    local slab = Shape:Box(0, 0, 0, 0, 0, 0, size, 1, size)
    floor:SetShape(slab)
    slab:Release()
    floor:SetPosition(0, -0.5, 0)
    return world
end

-- A character of 1 kg with its feet at the point.
function character(x, y, z)
    local entity = Pivot:Create()
    entity:SetPosition(x, y, z)
    entity:SetMass(1)
    entity:SetPhysicsMode(Entity.CharacterPhysics)
    return entity
end

-- A pivot of the shape (whose reference it takes) and mass, at a place.
function physicsbody(shape, mass, x, y, z)
    local entity = Pivot:Create()
    entity:SetShape(shape)
    shape:Release()
    entity:SetMass(mass)
    entity:SetPosition(x, y, z)
    return entity
end

-- A box body of the size and mass, its middle at the point.
function boxbody(width, height, depth, mass, x, y, z)
    return physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, width, height, depth), mass, x, y, z)
end

-- A character of 80 kg with its feet at the point, or, for `crate`, the 80 kg crate of its
-- size in its place, held by friction: 0.8 wide and as high as given (1.8 standing).
function characterorcrate(crate, x, y, z, height)
    local entity
    if crate then
        entity = boxbody(0.8, height or 1.8, 0.8, 80, x, y + (height or 1.8) / 2, z)
        entity:SetFriction(1, 1)
    else
        entity = character(x, y, z)
        entity:SetMass(80)
    end
    return entity
end

-- The floors characters are played on, 40 m across, their top at y = 0: a box, and a
-- grid of triangles 2 m apart.
function characterfloors()
    return {
        {"a box", function() return boxbody(40, 1, 40, 0, 0, -0.5, 0) end},
        {"triangles", function() return trianglefloor(0, 0, 40, 40, 2, 2) end},
    }
end

-- Two triangles for each cell of a grid of vertices added to the surface from `first` on,
-- rows of along + 1 of them, across + 1 rows; wound the other way where `inward`.
function gridtriangles(surface, first, across, along, inward)
    for i = 0, across - 1 do
        for j = 0, along - 1 do
            local a = first + i * (along + 1) + j
            local b = a + along + 1
            if inward then
                surface:AddTriangle(a, b + 1, a + 1)
                surface:AddTriangle(a, b, b + 1)
            else
                surface:AddTriangle(a, a + 1, b + 1)
                surface:AddTriangle(a, b + 1, b)
            end
        end
    end
end

-- A capsule of the radius whose straight middle is `length` long, along y, as a hull of
-- rings of points.
function capsule(radius, length)
    local surface = Surface:Create()
    for i = 0, 8 do
        local a = i / 8 * math.pi
        local y = radius * math.cos(a)
        y = y + (y >= 0 and length / 2 or -length / 2)
        for j = 0, 7 do
            local b = j / 8 * 2 * math.pi
            surface:AddVertex(radius * math.sin(a) * math.cos(b), y, radius * math.sin(a) * math.sin(b))
        end
    end
    local shape = Shape:ConvexHull(surface)
    surface:Release()
    return shape
end

-- A floor of triangles in cells, as a map's merged brushes give, centred on x, z; its
-- top at y = 0 in its own space, or sloped down towards -x by `angle` degrees about its
-- z axis, the slope in its corners as a level editor exports it.
function trianglefloor(x, z, width, depth, cellwidth, celldepth, angle)
    local floor = Model:Create()
    local surface = floor:AddSurface()
    local across, along = math.floor(width / cellwidth), math.floor(depth / celldepth)
    local r = math.rad(angle or 0)
    for i = 0, across do
        for j = 0, along do
            local u = x - width / 2 + i * cellwidth
            surface:AddVertex(u * math.cos(r), u * math.sin(r), z - depth / 2 + j * celldepth, 0, 1, 0)
        end
    end
    gridtriangles(surface, 0, across, along)
    floor:SetShape(Shape:PolyMesh(surface))
    return floor
end

-- A closed box of triangles w x h x d with its middle at (x, y, z), as a model exported
-- whole gives it: each face in cells x cells squares of two triangles, wound to face
-- outwards, or inwards where `inward`; turned by `angle` degrees about the z axis through
-- (0, 0, 0) in its corners.
function meshbox(w, h, d, x, y, z, cells, inward, angle)
    -- Turned, the box lies in its corners about the origin, its entity at the origin.
    local r, dx, dy = math.rad(angle or 0), angle and x or 0, angle and y or 0
    -- A corner of each face and its two sides, the second crossed with the first
    -- pointing out.
    local faces = {
        {{-w, h, -d}, {w, 0, 0}, {0, 0, d}}, {{-w, -h, -d}, {0, 0, d}, {w, 0, 0}},
        {{-w, -h, -d}, {0, h, 0}, {0, 0, d}}, {{w, -h, -d}, {0, 0, d}, {0, h, 0}},
        {{-w, -h, -d}, {w, 0, 0}, {0, h, 0}}, {{-w, -h, d}, {0, h, 0}, {w, 0, 0}},
    }
    local surface = Surface:Create()
    for _, face in ipairs(faces) do
        local corner, u, v = face[1], face[2], face[3]
        local first = surface:CountVertices()
        for i = 0, cells do
            for j = 0, cells do
                local p = {}
                for axis = 1, 3 do p[axis] = corner[axis] / 2 + (u[axis] * i + v[axis] * j) / cells end
                p[1], p[2] = p[1] + dx, p[2] + dy
                surface:AddVertex(p[1] * math.cos(r) - p[2] * math.sin(r), p[1] * math.sin(r) + p[2] * math.cos(r), p[3])
            end
        end
        gridtriangles(surface, first, cells, cells, inward)
    end
    local entity = Pivot:Create()
    entity:SetShape(Shape:PolyMesh(surface))
    surface:Release()
    entity:SetPosition(x - dx, y - dy, z)
    return entity
end

-- A grid of count x count squares of two triangles added to the surface, from the corner
-- along u and v, facing along v x u.
function cellgrid(surface, corner, u, v, count)
    local first = surface:CountVertices()
    for i = 0, count do
        for j = 0, count do
            surface:AddVertex(corner[1] + (u[1] * i + v[1] * j) / count, corner[2] + (u[2] * i + v[2] * j) / count,
                              corner[3] + (u[3] * i + v[3] * j) / count)
        end
    end
    gridtriangles(surface, first, count, count)
end

-- A floor `size` across with its top at 0 and a square pit `width` across and `depth` deep
-- in its middle at (x, 0), whose own floor is 1 m thick: of boxes, the walls reaching as
-- deep as the pit's floor, or given `count`, of one mesh of `count` x `count` cells a face,
-- closed by a face 1 m under the pit. Gives its entities.
function pitfloor(x, size, width, depth, count)
    local a, h = width / 2, size / 2
    if not count then
        local side, thick = h - a, depth + 1
        local list = {}
        for _, b in ipairs({{-a - side / 2, 0, side, size}, {a + side / 2, 0, side, size}, {0, -a - side / 2, width, side},
                            {0, a + side / 2, width, side}}) do
            list[#list + 1] = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, b[3], thick, b[4]), 0, x + b[1], -thick / 2, b[2])
        end
        list[#list + 1] = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, width, 1, width), 0, x, -depth - 0.5, 0)
        return list
    end
    local surface = Surface:Create()
    local edges = {-h, -a, a, h}
    for i = 1, 3 do
        for j = 1, 3 do
            if i ~= 2 or j ~= 2 then
                local x0, x1, z0, z1 = edges[i], edges[i + 1], edges[j], edges[j + 1]
                cellgrid(surface, {x0, 0, z0}, {x1 - x0, 0, 0}, {0, 0, z1 - z0}, count)
            end
        end
    end
    cellgrid(surface, {-a, -depth, -a}, {width, 0, 0}, {0, 0, width}, count)
    cellgrid(surface, {-a, -depth, -a}, {0, 0, width}, {0, depth, 0}, count)
    cellgrid(surface, {a, -depth, -a}, {0, depth, 0}, {0, 0, width}, count)
    cellgrid(surface, {-a, -depth, -a}, {0, depth, 0}, {width, 0, 0}, count)
    cellgrid(surface, {-a, -depth, a}, {width, 0, 0}, {0, depth, 0}, count)
    cellgrid(surface, {-h, -depth - 1, -h}, {0, 0, size}, {size, 0, 0}, count)
    local floor = Pivot:Create()
    floor:SetShape(Shape:PolyMesh(surface))
    surface:Release()
    floor:SetPosition(x, 0, 0)
    return {floor}
end

-- A pivot of the navigation mesh whose shape is a box sx x sy x sz, as a box or as its
-- twelve triangles, with its middle at the point, turned by `turn` degrees about y.
function navigationbox(triangles, x, y, z, sx, sy, sz, turn)
    local shape
    if triangles then
        local surface = Surface:Create()
        for _, corner in ipairs({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1},
                                {-1, 1, 1}}) do
            surface:AddVertex(corner[1] * sx / 2, corner[2] * sy / 2, corner[3] * sz / 2)
        end
        for _, face in ipairs({{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4}, {3, 6, 2}, {3, 7, 6},
                              {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}}) do
            surface:AddTriangle(face[1], face[2], face[3])
        end
        shape = Shape:PolyMesh(surface)
        surface:Release()
    else
        shape = Shape:Box(0, 0, 0, 0, 0, 0, sx, sy, sz)
    end
    local entity = Pivot:Create()
    entity:SetShape(shape)
    shape:Release()
    entity:SetRotation(0, turn or 0, 0)
    entity:SetPosition(x, y, z)
    entity:SetNavigationMode(true)
    return entity
end

-- Stairs of 0.3 treads up to a landing 2 up or more on the navigation mesh, each step a box
-- or triangles from the floor, `width` across: they rise along the direction `turn` degrees
-- about y off x, from the first riser `first` along it from (x, z), to a landing 3 long and
-- 1 wider than the steps. Gives a function that places a point given along the stairs and
-- across them from (x, z), where the landing begins, and the landing's height.
function navigationstairs(triangles, x, z, riser, first, width, turn)
    local a = math.rad(turn or 0)
    local function place(u, v) return x + u * math.cos(a) + v * math.sin(a), z - u * math.sin(a) + v * math.cos(a) end
    local count = math.ceil(2 / riser)
    local landing = first + count * 0.3
    for i = 1, count do
        local from = first + (i - 1) * 0.3
        local px, pz = place((from + landing) / 2, 0)
        navigationbox(triangles, px, i * riser / 2, pz, landing - from, i * riser, width, turn)
    end
    local px, pz = place(landing + 1.5, 0)
    navigationbox(false, px, count * riser / 2, pz, 3, count * riser, width + 1, turn)
    return place, landing, count * riser
end

-- Runs frames until every navigation tile a scene of up to eleven tiles queued is built:
-- each frame takes in the tile built before it and starts the next.
function buildtiles(world)
    for _ = 1, 12 do
        check(testawaittiles(world), "the navigation tiles never finished building")
        runframes(world, 1)
    end
end

-- A world of a floor 28 square about (x, z) and a wall 0.6 thick and 3 high through (x, z)
-- along the direction `turn` degrees off z, reaching `reach` from (x, z) either way, of
-- boxes or triangles, with a doorway of the width given whose middle is `shift` along the
-- wall from (x, z). A walker sent from 3 before the doorway to 3 past it once the tiles are
-- built: gives where it ends across the wall from the doorway's middle (negative: before
-- it), once it is through or has stood still for a second where the mesh ends.
function throughdoorway(triangles, x, z, turn, width, shift, reach)
    local world = World:Create()
    navigationbox(false, x, -0.5, z, 28, 1, 28)
    local a = math.rad(turn)
    local function along(d) return x + d * math.sin(a), z + d * math.cos(a) end
    local low, high = shift - width / 2, shift + width / 2
    local wx, wz = along((low - reach) / 2)
    navigationbox(triangles, wx, 1.5, wz, 0.6, 3, low + reach, turn)
    wx, wz = along((high + reach) / 2)
    navigationbox(triangles, wx, 1.5, wz, 0.6, 3, reach - high, turn)
    local dx, dz = along(shift)
    local nx, nz = math.cos(a), -math.sin(a)
    local walker = character(dx - 3 * nx, 0, dz - 3 * nz)
    buildtiles(world)
    check(walker:GoToPoint(dx + 3 * nx, 0, dz + 3 * nz), "the far side is not walkable")
    local function across()
        local p = walker:GetPosition(true)
        return (p.x - dx) * nx + (p.z - dz) * nz
    end
    local last = across()
    for _ = 1, 8 do
        runframes(world, 60)
        local now = across()
        if now > 2.9 or math.abs(now - last) < 0.001 then break end
        last = now
    end
    local ended = across()
    world:Release()
    return ended
end

-- The orders a game makes bodies in beside the floor they rest on, each of which Bullet
-- meets differently, as the two reached its world: with the floor in one frame, either
-- first; after the floor has stepped, or the bodies have; made with it at half their mass
-- and given their own after a step, which puts them into Bullet's world anew; or made
-- with it and, after a step, lifted by SetPosition and let fall.
Orders = {"floor first", "bodies first", "floor stepped", "bodies stepped", "new mass", "moved"}

-- Makes the floor and bodies of every order in the world: `floor()` makes the floor, and
-- `bodies(order, n)` the bodies of the nth order in their places, which must be their
-- own, and gives them as a list of entities. Gives each order's list under its name,
-- after two steps. Moved bodies are lifted 0.2 m from where the first step left them, or
-- moved there by `move(entity, x, y, z)`.
function inorders(world, floor, bodies, move)
    local made = {}
    local function make(order)
        for n, each in ipairs(Orders) do
            if each == order then made[order] = bodies(order, n) end
        end
        return made[order]
    end
    make("bodies stepped")
    runframes(world, 1)
    make("bodies first")
    floor()
    make("floor first")
    local masses = {}
    for i, entity in ipairs(make("new mass")) do
        masses[i] = entity:GetMass()
        entity:SetMass(masses[i] / 2)
    end
    make("moved")
    runframes(world, 1)
    make("floor stepped")
    for i, entity in ipairs(made["new mass"]) do entity:SetMass(masses[i]) end
    for _, entity in ipairs(made["moved"]) do
        local p = entity:GetPosition(true)
        if move then
            move(entity, p.x, p.y, p.z)
        else
            entity:SetPosition(p.x, p.y + 0.2, p.z, true)
        end
    end
    return made
end

-- Whether the next row of a table is played, where the environment variable named plays only
-- every so many rows (the sanitizer build plays fewer): a function that tells, row by row.
function rowsplayed(variable)
    local every = tonumber(os.getenv(variable) or "") or 1
    local row = 0
    return function()
        row = row + 1
        return (row - 1) % every == 0
    end
end

-- Moves the clock on by one step and updates the world, count times.
function runframes(world, count)
    for i = 1, count do
        Time:Step()
        world:Update()
    end
end

-- The rates a game steps its clock at, Time:Step(ups): at 30 a frame holds two physics steps
-- of 1/60 s (but a world's first update, which takes one at any rate), at 60 and above one, while
-- Time:GetCurrent() moves on by 1000 / ups ms a frame. A scene plays alike at each: bodies,
-- characters and walkers go by the physics steps, whatever the frame. `Clocks` are the stepped
-- clocks of a game run faster than real time, one step a frame at each.
Rates = {30, 60, 144}
Clocks = {60, 600, 6000}

-- Plays `row(rate)` once at each rate of the list (`Rates` by default) and gives what each
-- returned, by its ups. A row runs its frames by `rate.frames(world, count)` or a span of game
-- time by `rate.run(world, seconds)`; `rate.seconds` is the game time a frame stands for (a
-- door moved at v m/s goes v * rate.seconds a frame), `rate.ups` the rate and `rate.what`
-- ("at 30 updates a second") names it in messages.
function atrates(row, rates)
    local results = {}
    for _, ups in ipairs(rates or Rates) do
        local rate = {ups = ups, seconds = 1 / math.min(ups, 60), what = "at " .. ups .. " updates a second"}
        function rate.frames(world, count)
            for _ = 1, count do
                Time:Step(ups)
                world:Update()
            end
        end
        function rate.run(world, seconds) rate.frames(world, math.floor(seconds / rate.seconds + 0.5)) end
        results[ups] = row(rate)
    end
    return results
end

-- Checks that what `atrates` gave at each rate, a number or a list of numbers, lies within
-- `tolerance` of what it gave at the first rate of the list (60 where it was played).
function alike(results, tolerance, what, rates)
    rates = rates or Rates
    local base = results[60] ~= nil and 60 or rates[1]
    local function each(value) return type(value) == "table" and value or {value} end
    for _, ups in ipairs(rates) do
        local a, b = each(results[ups]), each(results[base])
        equal(#a, #b, what .. ": the count of figures at " .. ups .. " updates a second")
        for i = 1, #b do
            check(math.abs(a[i] - b[i]) <= tolerance, string.format("%s: figure %d is %.4g at %d updates a second and %.4g at %d",
                  what, i, a[i], ups, b[i], base))
        end
    end
end

-- The same, rendering the world after each update.
function renderframes(world, count)
    for _ = 1, count do
        Time:Step()
        world:Update()
        world:Render()
    end
end

-- Work done on threads (navigation tiles, the sound mixer) takes whatever time a busy
-- machine gives it, and a stepped clock runs frames as fast as it can meanwhile: a wait
-- for it takes turns until what it waits for holds, for up to a minute by the wall clock,
-- however many turns that is.
Patience = 60

function await(condition, what, turn)
    local since = os.time()
    while not condition() do
        check(os.time() - since < Patience, what)
        turn()
    end
end

-- Runs frames of the world until the condition holds.
function framesuntil(world, condition, what)
    await(condition, what, function() runframes(world, 1) end)
end

-- Runs frames of the world until a character may be sent to each of the points {x, z} at
-- height 0: the navigation tiles under them build on threads, and the mesh takes in one
-- built tile an update. The probe that asks stands far off the mesh on a stand of its
-- own, out of the scene's way, and both go once every point is walkable.
function awaitwalkable(world, points, what)
    local stand = physicsbody(Shape:Box(0, 0, 0, 0, 0, 0, 2, 1, 2), 0, 400, -0.5, 400)
    local probe = character(400, 0, 400)
    for _, point in ipairs(points) do
        framesuntil(world, function() return probe:GoToPoint(point[1], 0, point[2]) end, what .. " never became walkable")
    end
    probe:Release()
    stand:Release()
end

-- The sample game started as its program starts it, on a copy of its content, with the
-- frame limit given. Its stepped frames are fixed frames of the engine's clock whatever
-- they take; the test clock only spares the run their waits.
function startsample(framelimit)
    testgamecontent()
    testclock()
    App = {framelimit = framelimit}
    assert(loadstring(read("Scripts/App.lua"), "App.lua"))()
    check(App:Start(), "Start")
end

-- One frame of the started sample. Its navigation tiles build on threads, and the tests
-- count its frames: the builds under way end before each frame, so that the mesh takes in
-- each tile at the frame after the one that began it, however busy the machine.
function sampleframe()
    check(testawaittiles(App.world), "the navigation tiles never finished building")
    return App:Loop()
end

-- A hidden window with its context, a new world and a camera on the z axis at the
-- distance given, looking at the origin: the world, the camera, the window, the context.
function viewedworld(title, distance)
    local window = Window:Create(title, 0, 0, 64, 48, Window.Hidden)
    local context = Context:Create(window)
    local world = World:Create()
    local camera = Camera:Create()
    camera:SetPosition(0, 0, -distance)
    return world, camera, window, context
end
