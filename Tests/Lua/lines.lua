dofile("testlib.lua")
testgamecontent()

-- Lines, joined lines and outlines wherever they lie: on whole pixels and a quarter, a half
-- and three quarters between. A pixel's centre lies at its whole position, and a line
-- covers the pixels whose diamond (the points less than half a pixel from the centre,
-- across plus down) it passes through, but for the one it ends in; a point on the very
-- edge of a diamond counts as in the pixel that Plot draws it in. Everything is drawn in
-- half-transparent red on black, so that a pixel drawn twice shows brighter than the rest.
local W, H = 640, 480
local window = Window:Create("lines", 0, 0, W, H, Window.Hidden)
local context = Context:Create(window)
-- Moving a line's ends off the rasteriser's ties takes up to 3/256 of a pixel across and
-- 2/256 down, which moves the line by up to 5/256.
local slack = 6 / 256

-- The red of every pixel drawn, indexed by y * W + x.
local function frame(draw)
    context:SetBlendMode(Blend.Solid)
    context:SetColor(0, 0, 0, 1)
    context:DrawRect(0, 0, W, H)
    context:SetBlendMode(Blend.Alpha)
    context:SetColor(1, 0, 0, 0.5)
    draw()
    local width, height, rgba = testframe()
    local reds, byte = {}, string.byte
    for i = 0, width * height - 1 do
        local red = byte(rgba, i * 4 + 1)
        if red > 0 then reds[i] = red end
    end
    return reds
end
local once = frame(function() context:Plot(3, 3) end)[3 * W + 3]

-- The pixels of a part of the picture, keyed by position, with their count.
local function Pixels() return {count = 0, at = {}} end
local function key(x, y) return (x + 1000) * 4000 + y + 1000 end
local function add(pixels, x, y, red)
    pixels.count = pixels.count + 1
    pixels.at[key(x, y)] = {x, y, red}
end
local function has(pixels, x, y) return pixels.at[key(x, y)] ~= nil end

-- Cases drawn side by side, each about the middle of a square cell, in as few frames as
-- they fill; each is handed the pixels of its cell, relative to the cell's middle.
local function cells(size, cases, check)
    local across, down = math.floor(W / size), math.floor(H / size)
    for first = 1, #cases, across * down do
        local last = math.min(#cases, first + across * down - 1)
        local function middle(n)
            local k = n - first
            return (k % across) * size + size / 2, math.floor(k / across) * size + size / 2
        end
        local reds = frame(function()
            for n = first, last do cases[n]:draw(middle(n)) end
        end)
        for n = first, last do
            local mx, my = middle(n)
            local pixels = Pixels()
            for y = my - size / 2, my + size / 2 - 1 do
                for x = mx - size / 2, mx + size / 2 - 1 do
                    local red = reds[y * W + x]
                    if red then add(pixels, x - mx, y - my, red) end
                end
            end
            check(cases[n], pixels)
        end
    end
end

-- The pixel Plot draws a point in, and how far (across plus down) a point lies from a
-- pixel's centre and from the nearest point of a line.
local function plotted(x, y) return math.floor(x + 0.5), math.ceil(y + 0.5) - 1 end
local function apart(x, y, px, py) return math.abs(x - px) + math.abs(y - py) end
local function fromline(l, px, py)
    local dx, dy = l[3] - l[1], l[4] - l[2]
    local best = math.min(apart(l[1], l[2], px, py), apart(l[3], l[4], px, py))
    for _, t in ipairs({dx ~= 0 and (px - l[1]) / dx or -1, dy ~= 0 and (py - l[2]) / dy or -1}) do
        if t > 0 and t < 1 then best = math.min(best, apart(l[1] + t * dx, l[2] + t * dy, px, py)) end
    end
    return best
end
-- Whether a point lies in a pixel's diamond or on its edge.
local function inside(x, y, px, py) return apart(x, y, px, py) <= 0.5 end

-- What lines cover, as failures of what: no pixel half a pixel or more from all of
-- them, and in each column a line crosses (each row, when steep) the pixel it passes
-- within half a pixel of, unless that is the pixel its end lies in.
local function onpath(lines, pixels, what, failures)
    -- The lines that pass near each square of 8 pixels.
    local squares = {}
    for _, l in ipairs(lines) do
        for sx = math.floor((math.min(l[1], l[3]) - 1) / 8), math.floor((math.max(l[1], l[3]) + 1) / 8) do
            for sy = math.floor((math.min(l[2], l[4]) - 1) / 8), math.floor((math.max(l[2], l[4]) + 1) / 8) do
                local square = key(sx, sy)
                squares[square] = squares[square] or {}
                table.insert(squares[square], l)
            end
        end
    end
    for _, p in pairs(pixels.at) do
        local nearest = math.huge
        for _, l in ipairs(squares[key(math.floor(p[1] / 8), math.floor(p[2] / 8))] or {}) do
            nearest = math.min(nearest, fromline(l, p[1], p[2]))
        end
        if nearest >= 0.5 + slack then table.insert(failures, what .. ": " .. p[1] .. "," .. p[2] .. " is off the line") end
    end
end
local function crossed(l, pixels, what, failures)
    local dx, dy = l[3] - l[1], l[4] - l[2]
    local steep = math.abs(dy) > math.abs(dx)
    local a, b, da, db = l[1], l[2], dx, dy
    if steep then a, b, da, db = l[2], l[1], dy, dx end
    for i = math.ceil(math.min(a, a + da) + slack), math.floor(math.max(a, a + da) - slack) do
        local at = b + (i - a) * db / da
        local found = false
        for j = math.floor(at - 0.5 - slack), math.ceil(at + 0.5 + slack) do
            local x, y = i, j
            if steep then x, y = j, i end
            if math.abs(at - j) < 0.5 + slack and (has(pixels, x, y) or apart(l[3], l[4], x, y) <= 0.5 + slack) then found = true end
        end
        if not found then table.insert(failures, what .. ": nothing at " .. (steep and "row " or "column ") .. i) end
    end
end
-- The pixel whose diamond holds a line's start.
local function started(l, pixels, what, failures)
    local sx, sy = plotted(l[1], l[2])
    if inside(l[1], l[2], sx, sy) and not inside(l[3], l[4], sx, sy) and not has(pixels, sx, sy) then
        table.insert(failures, what .. ": nothing at the start " .. l[1] .. "," .. l[2])
    end
end

local function report(failures)
    check(#failures == 0, table.concat(failures, "\n", 1, math.min(#failures, 12)))
end
local function shades(pixels, what, failures)
    for _, p in pairs(pixels.at) do
        if p[3] ~= once then table.insert(failures, what .. ": " .. p[1] .. "," .. p[2] .. " drawn more than once") end
    end
end

-- Single lines from every place within a pixel, in each of sixteen directions (the eight
-- octants, the axes and the diagonals) with whole and fractional lengths, with the end
-- flag and without: the pixel whose diamond holds the start always, the one that holds the
-- end only with the flag (an end near a pixel's corner has none), one pixel a column.
do
    local fractions = {0, 0.25, 0.5, 0.75}
    local directions = {}
    for _, d in ipairs({{12, 0}, {12.25, 4.5}, {9.75, 9.75}, {4.75, 12.5}, {0, 11.5}, {10, 1}, {7, 7}}) do
        for _, sx in ipairs({1, -1}) do
            for _, sy in ipairs({1, -1}) do
                if (sx == 1 or d[1] ~= 0) and (sy == 1 or d[2] ~= 0) then table.insert(directions, {sx * d[1], sy * d[2]}) end
            end
        end
    end
    local cases = {}
    for _, fx in ipairs(fractions) do
        for _, fy in ipairs(fractions) do
            for _, d in ipairs(directions) do
                for _, flag in ipairs({false, true}) do
                    table.insert(cases, {line = {fx, fy, fx + d[1], fy + d[2]}, flag = flag, draw = function(self, mx, my)
                        local l = self.line
                        context:DrawLine(mx + l[1], my + l[2], mx + l[3], my + l[4], flag)
                    end})
                end
            end
        end
    end
    local failures = {}
    cells(32, cases, function(case, pixels)
        local l = case.line
        local what = "line " .. table.concat(l, " ") .. (case.flag and " with its end" or "")
        shades(pixels, what, failures)
        onpath({l}, pixels, what, failures)
        crossed(l, pixels, what, failures)
        started(l, pixels, what, failures)
        local ex, ey = plotted(l[3], l[4])
        if inside(l[3], l[4], ex, ey) and case.flag ~= has(pixels, ex, ey) then
            table.insert(failures, what .. (case.flag and ": no end" or ": its end"))
        end
        -- A diagonal may step by rows or by columns.
        local columns, rows, twice = {}, {}, {}
        for _, p in pairs(pixels.at) do
            if columns[p[1]] then twice.column = p[1] end
            if rows[p[2]] then twice.row = p[2] end
            columns[p[1]], rows[p[2]] = true, true
        end
        local dx, dy = math.abs(l[3] - l[1]), math.abs(l[4] - l[2])
        if (dx >= dy and twice.column and (dx ~= dy or twice.row)) or (dy > dx and twice.row) then
            table.insert(failures, what .. ": two pixels in a step")
        end
    end)
    report(failures)
end

-- The number of pieces the pixels fall into, pixels touching at a corner in one piece.
local function pieces(pixels)
    local seen, count = {}, 0
    for k, p in pairs(pixels.at) do
        if not seen[k] then
            count = count + 1
            seen[k] = true
            local stack = {p}
            while #stack > 0 do
                local q = table.remove(stack)
                for dx = -1, 1 do
                    for dy = -1, 1 do
                        local n = key(q[1] + dx, q[2] + dy)
                        if pixels.at[n] and not seen[n] then
                            seen[n] = true
                            table.insert(stack, pixels.at[n])
                        end
                    end
                end
            end
        end
    end
    return count
end

-- Lines joined end to start with the default flag: graphs, rings and single joints, on
-- whole pixels and at quarters between, blend each pixel of their path once and leave no
-- hole, the pixel of every joint that lies in a diamond with the line that leaves it.
-- A turn sharper than 60 degrees at a joint between pixels may cross one pixel twice,
-- going and coming, as OpenGL's rule has it: there only the holes are looked for. Joints
-- less than a pixel apart are left fractional: on whole pixels they would fold back.
do
    local function quarter(v) return math.floor(v * 4 + 0.5) / 4 end
    local function whole(v) return math.floor(v + 0.5) end
    local function graph(count, from, to, wave)
        return function(round)
            local points = {}
            for i = 0, count - 1 do
                local x = from + (to - from) * i / (count - 1)
                table.insert(points, {round(x), round(wave(x))})
            end
            return points
        end
    end
    local function ring(count, cx, cy, radius, turn)
        return function(round)
            local points = {}
            for i = 0, count do
                local angle = 2 * math.pi * (i % count) / count + turn
                table.insert(points, {round(cx + radius * math.cos(angle)), round(cy + radius * math.sin(angle))})
            end
            return points
        end
    end
    local shapes = {
        {"60-sample graph", graph(60, -110.3, 105.1, function(x) return 50 * math.sin(x / 17) + 0.37 end)},
        {"300-sample graph over 148 pixels", graph(300, -74.1, 73.9, function(x) return 40 * math.sin(x / 15) * math.cos(x / 37) end),
            fractional = true},
        {"8-sample graph", graph(8, -100.6, 90.2, function(x) return 0.4 * x + 30 * math.sin(x / 20) end)},
        {"3-sample graph", graph(3, -100.3, 100.6, function(x) return 0.3 * math.abs(x) - 20.1 end)},
        {"ring of 300", ring(300, 0.3, -0.6, 90.4, 0.1)},
        {"ring of 300, small", ring(300, 0.55, 0.2, 40.3, 0.7), fractional = true},
        {"ring of 100", ring(100, -0.2, 0.45, 100.6, 0.3)},
        {"ring of 36", ring(36, 0.3, 0.6, 70.4, 0.1)},
        {"ring of 24", ring(24, -0.35, 0.15, 105.1, 0.25)},
        {"ring of 12", ring(12, 0.1, 0.7, 50.2, 0.2)},
        {"ring of 7", ring(7, 0.3, -0.3, 100.3, 0.3)},
        {"ring of 6", ring(6, -0.45, 0.35, 108.8, 0.05)},
        {"ring of 5", ring(5, 0.3, 0.6, 105.4, 0.1), sharp = true},
        {"ring of 4", ring(4, 0.45, 0.1, 100.7, 0.35), sharp = true},
        {"ring of 3", ring(3, -0.3, 0.2, 110.2, 0.6), sharp = true},
    }
    local cases = {}
    for _, shape in ipairs(shapes) do
        for _, round in ipairs(shape.fractional and {quarter} or {whole, quarter}) do
            local points = shape[2](round)
            local lines = {}
            for i = 2, #points do
                table.insert(lines, {points[i - 1][1], points[i - 1][2], points[i][1], points[i][2]})
            end
            table.insert(cases, {what = shape[1] .. (round == whole and " on whole pixels" or ""), lines = lines,
                sharp = shape.sharp and round == quarter})
        end
    end
    -- Two lines meeting at a joint anywhere, turning by up to 60 degrees.
    local joints = {}
    math.randomseed(81)
    for n = 1, 150 do
        local x, y = quarter(math.random() - 0.5), quarter(math.random() - 0.5)
        local heading = math.random() * 2 * math.pi
        local turn = heading + math.rad(math.random(-60, 60))
        local into, out = 4 + math.random() * 9, 4 + math.random() * 9
        local from = {quarter(x - into * math.cos(heading)), quarter(y - into * math.sin(heading))}
        local to = {quarter(x + out * math.cos(turn)), quarter(y + out * math.sin(turn))}
        table.insert(joints, {what = "joint " .. n, lines = {{from[1], from[2], x, y}, {x, y, to[1], to[2]}}})
    end
    local function draw(case, mx, my)
        for _, l in ipairs(case.lines) do context:DrawLine(mx + l[1], my + l[2], mx + l[3], my + l[4]) end
    end
    local failures = {}
    local function check(case, pixels)
        if not case.sharp then shades(pixels, case.what, failures) end
        onpath(case.lines, pixels, case.what, failures)
        for _, l in ipairs(case.lines) do
            crossed(l, pixels, case.what, failures)
            started(l, pixels, case.what, failures)
        end
        local count = pieces(pixels)
        if count ~= 1 then table.insert(failures, case.what .. ": " .. count .. " pieces") end
    end
    for _, case in ipairs(cases) do case.draw = draw end
    for _, case in ipairs(joints) do case.draw = draw end
    cells(240, cases, check)
    cells(32, joints, check)
    report(failures)
end

-- An outline covers, each once, the border of the pixels that the filled rectangle of the
-- same numbers covers, its corners closed: at whole and fractional places and sizes, and
-- moved by a fractional translation.
do
    local fractions = {0, 0.25, 0.5, 0.75}
    local sizes = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 3}, {1.5, 2.5}, {2.25, 2.75}, {0.5, 7}, {7.75, 0.75},
        {17.3, 9.7}, {60, 40}, {60.4, 40.6}}
    local rectangles = {}
    local cases = {}
    for _, shift in ipairs({{0, 0}, {0.25, 0.5}}) do
        for _, fx in ipairs(fractions) do
            for _, fy in ipairs(fractions) do
                for _, size in ipairs(sizes) do
                    local x, y = fx - math.floor(size[1] / 2), fy - math.floor(size[2] / 2)
                    local pair = {what = "rectangle " .. table.concat({x, y, size[1], size[2]}, " ") ..
                        (shift[1] ~= 0 and " moved by " .. table.concat(shift, " ") or "")}
                    for style = 0, 1 do
                        local case = {draw = function(self, mx, my)
                            context:SetTranslation(shift[1], shift[2])
                            context:DrawRect(mx + x, my + y, size[1], size[2], style)
                            context:SetTranslation(0, 0)
                        end}
                        pair[style] = case
                        table.insert(cases, case)
                    end
                    table.insert(rectangles, pair)
                end
            end
        end
    end
    cells(64, cases, function(case, pixels) case.pixels = pixels end)
    local failures = {}
    for _, pair in ipairs(rectangles) do
        local filled, outline = pair[0].pixels, pair[1].pixels
        shades(filled, pair.what .. " filled", failures)
        shades(outline, pair.what .. " outlined", failures)
        local left, right, top, bottom = math.huge, -math.huge, math.huge, -math.huge
        for _, p in pairs(filled.at) do
            left, right = math.min(left, p[1]), math.max(right, p[1])
            top, bottom = math.min(top, p[2]), math.max(bottom, p[2])
        end
        local border = 0
        for _, p in pairs(filled.at) do
            if p[1] == left or p[1] == right or p[2] == top or p[2] == bottom then
                border = border + 1
                if not has(outline, p[1], p[2]) then table.insert(failures, pair.what .. ": no " .. p[1] .. "," .. p[2]) end
            end
        end
        if outline.count ~= border then
            table.insert(failures, pair.what .. ": " .. outline.count .. " pixels outlined, " .. border .. " on the border")
        end
    end
    report(failures)
end

-- Numbers no pixel holds, in a plane turned, scaled, mirrored or flattened, draw lines and
-- outlines without ending the game, and a line drawn after them is whole.
do
    local odd = {0 / 0, 1 / 0, -1 / 0, 1e30, -3e38, 0.5}
    for _, plane in ipairs({{0, 1, 1}, {30, 1, 1}, {0, 0, 0}, {0, 1e-30, 1e-30}, {0, 1e30, 2}, {0, -1, 1}}) do
        context:SetRotation(plane[1])
        context:SetScale(plane[2], plane[3])
        for _, v in ipairs(odd) do
            for _, flag in ipairs({false, true}) do
                context:DrawLine(v, 1, 5, 5, flag)
                context:DrawLine(1, 1, v, v, flag)
            end
            context:DrawRect(v, 1, 5, 5, 1)
            context:DrawRect(1, 1, v, 5.5, 1)
            context:DrawRect(1, 1, 5.5, v, 1)
        end
    end
    context:SetRotation(0)
    context:SetScale(1, 1)
    local failures = {}
    cells(32, {{draw = function(self, mx, my) context:DrawLine(mx, my, mx + 10.25, my + 3.5, true) end}}, function(case, pixels)
        shades(pixels, "a line after them", failures)
        equal(pixels.count, 11, "a line after them")
    end)
    report(failures)
end
