dofile("testlib.lua")
testgamecontent()

-- Lines, joined lines and outlines wherever they lie: on whole pixels and a quarter, a half
-- and three quarters between, turned and scaled. A pixel's centre lies at its whole position,
-- and a line covers the pixels whose diamond (the points less than half a pixel from the
-- centre, across plus down) it passes through, but for the one it ends in; a point on the
-- very edge of a diamond counts as in the pixel that Plot draws it in. An end near a pixel's
-- corner, in no diamond, covers of the four pixels round the corner only those whose centre
-- lies within 60 degrees of the line's way seen from the corner: a line that would take
-- another, running along its diamond, is drawn to or from the corner itself instead.
-- Everything is drawn in half-transparent red on black, so that a pixel drawn twice shows
-- brighter than the rest.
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

-- Cases drawn side by side, each about the middle of a cell (size across, tall down), in as
-- few frames as they fill; each is handed the pixels of its cell, relative to the middle.
local function cells(size, cases, check, tall)
    tall = tall or size
    local across, down = math.floor(W / size), math.floor(H / tall)
    for first = 1, #cases, across * down do
        local last = math.min(#cases, first + across * down - 1)
        local function middle(n)
            local k = n - first
            return (k % across) * size + size / 2, math.floor(k / across) * tall + tall / 2
        end
        local reds = frame(function()
            for n = first, last do cases[n]:draw(middle(n)) end
        end)
        for n = first, last do
            local mx, my = middle(n)
            local pixels = Pixels()
            for y = my - tall / 2, my + tall / 2 - 1 do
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
-- Whether a point lies in a pixel's diamond or on its edge, and whether it does so clear of
-- the ties: a point off the 256ths of a pixel is first moved by up to 5/256 to one of them.
local function inside(x, y, px, py) return apart(x, y, px, py) <= 0.5 end
local function clearly(x, y, px, py)
    local function grid(v) return math.abs(v * 256 - math.floor(v * 256 + 0.5)) < 1e-6 end
    local d = math.floor(apart(x, y, px, py) * 1e9 + 0.5) / 1e9
    return (grid(x) and grid(y) and d == 0.5) or d < 0.5 - slack
end
-- The pixel corner whose gap between the diamonds holds a point further than the margin
-- from every diamond, or nil.
local function nearcorner(x, y, margin)
    local px, py = plotted(x, y)
    if apart(x, y, px, py) <= 0.5 + margin then return nil end
    return math.floor(x) + 0.5, math.floor(y) + 0.5
end
-- A line as given and as it may be drawn, each end near a corner on the corner.
local function courses(l)
    local starts, ends = {{l[1], l[2]}}, {{l[3], l[4]}}
    local sx, sy = nearcorner(l[1], l[2], -slack)
    if sx then table.insert(starts, {sx, sy}) end
    local ex, ey = nearcorner(l[3], l[4], -slack)
    if ex then table.insert(ends, {ex, ey}) end
    local all = {}
    for _, s in ipairs(starts) do
        for _, e in ipairs(ends) do table.insert(all, {s[1], s[2], e[1], e[2]}) end
    end
    return all
end
local function fromcourses(l, px, py)
    local best = math.huge
    for _, c in ipairs(courses(l)) do best = math.min(best, fromline(c, px, py)) end
    return best
end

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
            nearest = math.min(nearest, fromcourses(l, p[1], p[2]))
        end
        if nearest >= 0.5 + slack then table.insert(failures, what .. ": " .. p[1] .. "," .. p[2] .. " is off the line") end
    end
end
local function crossed(l, pixels, what, failures)
    local dx, dy = l[3] - l[1], l[4] - l[2]
    local steep = math.abs(dy) > math.abs(dx)
    local a, da = l[1], dx
    if steep then a, da = l[2], dy end
    local ways = courses(l)
    for i = math.ceil(math.min(a, a + da) + slack), math.floor(math.max(a, a + da) - slack) do
        local found = false
        for _, c in ipairs(ways) do
            local ca, cb, cda, cdb = c[1], c[2], c[3] - c[1], c[4] - c[2]
            if steep then ca, cb, cda, cdb = c[2], c[1], cdb, cda end
            if cda ~= 0 and (i - ca) / cda >= 0 and (i - ca) / cda <= 1 then
                local at = cb + (i - ca) * cdb / cda
                for j = math.floor(at - 0.5 - slack), math.ceil(at + 0.5 + slack) do
                    local x, y = i, j
                    if steep then x, y = j, i end
                    if math.abs(at - j) < 0.5 + slack and (has(pixels, x, y) or apart(l[3], l[4], x, y) <= 0.5 + slack) then found = true end
                end
            end
        end
        if not found then table.insert(failures, what .. ": nothing at " .. (steep and "row " or "column ") .. i) end
    end
end
-- The pixel whose diamond holds a line's start.
local function started(l, pixels, what, failures)
    local sx, sy = plotted(l[1], l[2])
    if clearly(l[1], l[2], sx, sy) and not inside(l[3], l[4], sx, sy) and not has(pixels, sx, sy) then
        table.insert(failures, what .. ": nothing at the start " .. l[1] .. "," .. l[2])
    end
end
-- Of the four pixels round the corner an end lies near, a line two pixels long or more
-- covers only those whose centre lies within 60 degrees of its way from there.
local function towards(l, pixels, what, failures)
    local dx, dy = l[3] - l[1], l[4] - l[2]
    local length = math.sqrt(dx * dx + dy * dy)
    if length < 2 then return end
    for _, e in ipairs({{l[1], l[2], dx, dy}, {l[3], l[4], -dx, -dy}}) do
        local cx, cy = nearcorner(e[1], e[2], slack)
        for _, off in ipairs(cx and {{-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}} or {}) do
            local px, py = cx + off[1], cy + off[2]
            if has(pixels, px, py) and (off[1] * e[3] + off[2] * e[4]) / (math.sqrt(0.5) * length) < 0.5 - 1e-9 then
                table.insert(failures, what .. ": " .. px .. "," .. py .. " is more than 60 degrees off its way from " .. cx .. "," .. cy)
            end
        end
    end
end

-- Every pixel of a box of the picture drawn once, and none beside it.
local function filling(reds, left, right, top, bottom, what)
    local count, outside = 0, nil
    for i, red in pairs(reds) do
        local x, y = i % W, math.floor(i / W)
        count = count + 1
        if x < left or x > right or y < top or y > bottom or red ~= once then outside = x .. "," .. y end
    end
    equal(outside, nil, what .. ": a pixel beside it or drawn twice")
    equal(count, (right - left + 1) * (bottom - top + 1), what .. ": its pixels")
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
-- flag and without, unturned and in planes turned, scaled and mirrored: each turns and
-- scales about the corner of its first pixel (its first point less half a pixel), and
-- covers the pixel whose diamond holds its turned start always, the one that holds its
-- turned end only with the flag (an end near a pixel's corner has none), one pixel a step,
-- and nothing where it would end unturned.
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
    -- Turn in degrees, scale across and down.
    local planes = {{0, 1, 1}, {90, 1, 1}, {180, 1, 1}, {270, 1, 1}, {360, 1, 1}, {30, 1, 1}, {45, 1, 1},
        {-60, 1.5, 1.5}, {30, 1.5, 0.75}, {0, 0.75, 1.25}, {0, -1, 1}}
    -- Where a line's ends fall once turned and scaled, about the corner of its first pixel.
    local function turned(l, plane)
        local c, s = math.cos(math.rad(plane[1])), math.sin(math.rad(plane[1]))
        -- Rounded as the engine counts a hair off a 256th of a pixel as on it.
        local function hair(v) return math.floor(v * 1e9 + 0.5) / 1e9 end
        local function at(u, v)
            u, v = u * plane[2], v * plane[3]
            return hair(l[1] + u * c - v * s - 0.5), hair(l[2] + u * s + v * c - 0.5)
        end
        local x1, y1 = at(0.5, 0.5)
        local x2, y2 = at(l[3] - l[1] + 0.5, l[4] - l[2] + 0.5)
        return {x1, y1, x2, y2}
    end
    local cases = {}
    for n, plane in ipairs(planes) do
        -- Turned, every place across and down that the fractions make, on the diagonal.
        for _, fx in ipairs(fractions) do
            for m, fy in ipairs(fractions) do
                if n == 1 or fractions[(m + n) % 4 + 1] == fx then
                    for _, d in ipairs(directions) do
                        for _, flag in ipairs({false, true}) do
                            local given = {fx, fy, fx + d[1], fy + d[2]}
                            table.insert(cases, {given = given, line = turned(given, plane), plane = plane, flag = flag,
                                draw = function(self, mx, my)
                                    context:SetRotation(plane[1])
                                    context:SetScale(plane[2], plane[3])
                                    context:DrawLine(mx + given[1], my + given[2], mx + given[3], my + given[4], flag)
                                    context:SetRotation(0)
                                    context:SetScale(1, 1)
                                end})
                        end
                    end
                end
            end
        end
    end
    local failures = {}
    cells(48, cases, function(case, pixels)
        local l = case.line
        local what = "line " .. table.concat(case.given, " ") .. (case.flag and " with its end" or "") ..
            " turned " .. case.plane[1] .. " scaled " .. case.plane[2] .. " " .. case.plane[3]
        shades(pixels, what, failures)
        onpath({l}, pixels, what, failures)
        crossed(l, pixels, what, failures)
        started(l, pixels, what, failures)
        towards(l, pixels, what, failures)
        local ex, ey = plotted(l[3], l[4])
        if clearly(l[3], l[4], ex, ey) and case.flag ~= has(pixels, ex, ey) then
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
        if (dx >= dy + slack and twice.column) or (dy >= dx + slack and twice.row) or (twice.column and twice.row) then
            table.insert(failures, what .. ": two pixels in a step")
        end
    end)
    report(failures)
    -- Two lines by hand: turned 90 degrees, a line 50 long from (100, 30) runs down column
    -- 99, its end flag adding row 80; turned 180, along row 29 back to column 49.
    for _, row in ipairs({{90, 99, 99, 30, 80}, {180, 49, 99, 29, 29}}) do
        local reds = frame(function()
            context:SetRotation(row[1])
            context:DrawLine(100, 30, 150, 30, true)
            context:SetRotation(0)
        end)
        filling(reds, row[2], row[3], row[4], row[5], "a line turned " .. row[1])
    end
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

-- The turn in degrees at the joint of two lines, the second starting where the first ends.
local function turn(a, b)
    local ux, uy, vx, vy = a[3] - a[1], a[4] - a[2], b[3] - b[1], b[4] - b[2]
    local cosine = (ux * vx + uy * vy) / math.sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy))
    return math.deg(math.acos(math.max(-1, math.min(1, cosine))))
end

-- Lines joined end to start with the default flag: graphs, rings and single joints, on
-- whole pixels, at quarters between and anywhere, blend each pixel of their path once and
-- leave no hole, the pixel of every joint that lies in a diamond with the line that leaves
-- it, wherever each joint turns by less than 60 degrees. A sharper turn may cross one pixel
-- twice, going and coming, as OpenGL's rule has it: there a pixel drawn twice lies on two
-- lines. Joints less than a pixel apart are left fractional: on whole pixels they would fold
-- back.
do
    local function quarter(v) return math.floor(v * 4 + 0.5) / 4 end
    local function whole(v) return math.floor(v + 0.5) end
    local function exact(v) return v end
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
    local function ring(count, cx, cy, radius, spin)
        return function(round)
            local points = {}
            for i = 0, count do
                local angle = 2 * math.pi * (i % count) / count + spin
                table.insert(points, {round(cx + radius * math.cos(angle)), round(cy + radius * math.sin(angle))})
            end
            return points
        end
    end
    -- A graph of noise, each step between the shortest and the longest and turning by up to
    -- 50 degrees and a steer towards the middle, going on across from the left edge.
    local function jittery(count, left, shortest, longest, seed)
        return function(round)
            math.randomseed(seed)
            local points, x, y, heading = {}, left, 0.37, 0
            for _ = 1, count do
                table.insert(points, {round(x), round(y)})
                local steer = math.max(-0.1, math.min(0.1, -y / 200))
                heading = math.max(-1.2, math.min(1.2, heading + math.rad(math.random(-50, 50)) + steer))
                local step = shortest + math.random() * (longest - shortest)
                x, y = x + step * math.cos(heading), y + step * math.sin(heading)
            end
            return points
        end
    end
    local shapes = {
        {"60-sample graph", graph(60, -110.3, 105.1, function(x) return 50 * math.sin(x / 17) + 0.37 end)},
        {"300-sample graph over 148 pixels", graph(300, -74.1, 73.9, function(x) return 40 * math.sin(x / 15) * math.cos(x / 37) end),
            rounds = {quarter}},
        {"8-sample graph", graph(8, -100.6, 90.2, function(x) return 0.4 * x + 30 * math.sin(x / 20) end)},
        {"3-sample graph", graph(3, -100.3, 100.6, function(x) return 0.3 * math.abs(x) - 20.1 end)},
        {"60-sample graph of noise moved by 0.35 0.6", jittery(60, -110.3, 3.3, 3.9, 6), rounds = {exact}, moved = {0.35, 0.6}},
        {"ring of 300", ring(300, 0.3, -0.6, 90.4, 0.1)},
        {"ring of 300, small", ring(300, 0.55, 0.2, 40.3, 0.7), rounds = {quarter}},
        {"ring of 100", ring(100, -0.2, 0.45, 100.6, 0.3)},
        {"ring of 36", ring(36, 0.3, 0.6, 70.4, 0.1)},
        {"ring of 36 moved by 0.6 0.15", ring(36, 0.3, 0.6, 70.4, 0.1), rounds = {quarter, exact}, moved = {0.6, 0.15}},
        {"ring of 24", ring(24, -0.35, 0.15, 105.1, 0.25)},
        {"ring of 12", ring(12, 0.1, 0.7, 50.2, 0.2)},
        {"ring of 7", ring(7, 0.3, -0.3, 100.3, 0.3)},
        {"ring of 6", ring(6, -0.45, 0.35, 108.8, 0.05)},
        {"ring of 5", ring(5, 0.3, 0.6, 105.4, 0.1)},
        {"ring of 4", ring(4, 0.45, 0.1, 100.7, 0.35)},
        {"ring of 3", ring(3, -0.3, 0.2, 110.2, 0.6)},
    }
    local function joined(what, points, moved)
        local lines, sharp = {}, false
        for i = 2, #points do
            local l = {points[i - 1][1], points[i - 1][2], points[i][1], points[i][2]}
            if moved then l = {l[1] + moved[1], l[2] + moved[2], l[3] + moved[1], l[4] + moved[2]} end
            if #lines > 0 and turn(lines[#lines], l) >= 60 then sharp = true end
            table.insert(lines, l)
        end
        return {what = what, lines = lines, sharp = sharp, moved = moved}
    end
    local cases = {}
    for _, shape in ipairs(shapes) do
        for _, round in ipairs(shape.rounds or {whole, quarter}) do
            local names = {[whole] = " on whole pixels", [quarter] = "", [exact] = " anywhere"}
            table.insert(cases, joined(shape[1] .. names[round], shape[2](round), shape.moved))
        end
    end
    -- The noise of 300 samples steps 2 to 2.5 pixels, across the whole picture.
    local wide = {joined("300-sample graph of noise", jittery(300, -312.3, 2, 2.5, 300)(exact))}
    -- Two lines 4 to 13 pixels long meeting at a joint at a quarter and anywhere, turning by
    -- less than 60 degrees.
    local joints = {}
    math.randomseed(81)
    for n = 1, 300 do
        local round = n <= 150 and quarter or function(v) return math.floor(v * 1000 + 0.5) / 1000 end
        local x, y = round(math.random() - 0.5), round(math.random() - 0.5)
        local heading = math.random() * 2 * math.pi
        local into, out = 4 + math.random() * 9, 4 + math.random() * 9
        local bend = math.rad(math.random(-5900, 5900) / 100)
        local from = {round(x - into * math.cos(heading)), round(y - into * math.sin(heading))}
        local to = {round(x + out * math.cos(heading + bend)), round(y + out * math.sin(heading + bend))}
        table.insert(joints, joined("joint " .. n, {from, {x, y}, to}))
    end
    -- Joints by a pixel's corner, 0.005 to 0.045 pixels off the diamond of the pixel given,
    -- both lines 59.55 to 59.9 degrees off the way to its centre: turning by just over 60
    -- degrees they cover it twice; the second line turned 0.8 degrees back, past 60 degrees
    -- off, they turn by just under 60 and cover it once.
    for n, row in ipairs({
        {-8.7029, 1.4359, -0.8418, -0.6119, 1.4321, -9.2742, 1.5529, -9.2416, twice = {-1, -1}},
        {-2.3456, 7.2667, -0.3989, -0.1309, 8.0447, -2.3394, 8.0131, -2.4570, twice = {0, 0}},
        {7.4777, -2.3788, -0.2102, -0.3474, -2.9382, 10.1578, -3.0846, 10.1187, twice = {0, 0}},
        {-1.8827, -6.9199, -0.2288, -0.6843, 9.9826, 2.0202, 9.9438, 2.1625, twice = {0, -1}},
        {1.9607, 10.1755, -0.7883, -0.3206, -8.4265, -2.3288, -8.3977, -2.4353, twice = {-1, 0}},
        {-3.0228, -11.1974, -0.2656, -0.7118, 7.3958, 1.2839, 7.3672, 1.3906, twice = {0, -1}},
    }) do
        local over = joined("joint " .. n .. " turning just over 60 degrees", {{row[1], row[2]}, {row[3], row[4]}, {row[5], row[6]}})
        local under = joined("joint " .. n .. " turning just under 60 degrees", {{row[1], row[2]}, {row[3], row[4]}, {row[7], row[8]}})
        check(over.sharp and not under.sharp and turn(over.lines[1], over.lines[2]) < 61 and turn(under.lines[1], under.lines[2]) > 59,
            over.what .. ": the turns")
        over.twice = row.twice
        table.insert(joints, over)
        table.insert(joints, under)
    end
    local function draw(case, mx, my)
        if case.moved then context:SetTranslation(case.moved[1], case.moved[2]) end
        for _, l in ipairs(case.lines) do
            local m = case.moved or {0, 0}
            context:DrawLine(mx + l[1] - m[1], my + l[2] - m[2], mx + l[3] - m[1], my + l[4] - m[2])
        end
        context:SetTranslation(0, 0)
    end
    local failures = {}
    local function check(case, pixels)
        if case.twice then
            local p = pixels.at[key(case.twice[1], case.twice[2])]
            if not (p and p[3] > once) then table.insert(failures, case.what .. ": " .. table.concat(case.twice, ",") .. " not drawn twice") end
        elseif not case.sharp then
            shades(pixels, case.what, failures)
        else
            for _, p in pairs(pixels.at) do
                local on = 0
                for _, l in ipairs(case.lines) do
                    if fromcourses(l, p[1], p[2]) < 0.5 + slack then on = on + 1 end
                end
                if p[3] ~= once and on < 2 then table.insert(failures, case.what .. ": " .. p[1] .. "," .. p[2] .. " drawn twice on one line") end
            end
        end
        onpath(case.lines, pixels, case.what, failures)
        for _, l in ipairs(case.lines) do
            crossed(l, pixels, case.what, failures)
            started(l, pixels, case.what, failures)
        end
        local count = pieces(pixels)
        if count ~= 1 then table.insert(failures, case.what .. ": " .. count .. " pieces") end
    end
    for _, group in ipairs({cases, wide, joints}) do
        for _, case in ipairs(group) do case.draw = draw end
    end
    cells(240, cases, check)
    cells(W, wide, check, H)
    cells(32, joints, check)
    report(failures)
end

-- A filled rectangle covers the pixels whose centre lies inside it, a centre on its left or
-- bottom edge in and on its right or top edge out, one a pixel wide or high too; one pixel
-- square is the pixel Plot draws. Its outline covers, each once, the border of those pixels,
-- its corners closed: at whole and fractional places and sizes, and moved by a fractional
-- translation.
do
    local fractions = {0, 0.25, 0.5, 0.75}
    local sizes = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 3}, {1.5, 2.5}, {2.25, 2.75}, {0.5, 7}, {7.75, 0.75},
        {17.3, 9.7}, {60, 40}, {60.4, 40.6}}
    -- The pixels a rectangle covers, by where their centres lie; one pixel square is Plot's.
    local function covered(x, y, w, h)
        local pixels = Pixels()
        if w == 1 and h == 1 then
            local px, py = plotted(x, y)
            add(pixels, px, py, once)
            return pixels
        end
        for py = math.floor(y) - 1, math.ceil(y + h) + 1 do
            for px = math.floor(x) - 1, math.ceil(x + w) + 1 do
                if x <= px + 0.5 and px + 0.5 < x + w and y < py + 0.5 and py + 0.5 <= y + h then add(pixels, px, py, once) end
            end
        end
        return pixels
    end
    local rectangles = {}
    local cases = {}
    for _, shift in ipairs({{0, 0}, {0.25, 0.5}}) do
        for _, fx in ipairs(fractions) do
            for _, fy in ipairs(fractions) do
                for _, size in ipairs(sizes) do
                    local x, y = fx - math.floor(size[1] / 2), fy - math.floor(size[2] / 2)
                    local pair = {what = "rectangle " .. table.concat({x, y, size[1], size[2]}, " ") ..
                        (shift[1] ~= 0 and " moved by " .. table.concat(shift, " ") or ""),
                        want = covered(x + shift[1], y + shift[2], size[1], size[2])}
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
        local filled, outline, want = pair[0].pixels, pair[1].pixels, pair.want
        shades(filled, pair.what .. " filled", failures)
        shades(outline, pair.what .. " outlined", failures)
        if filled.count ~= want.count then table.insert(failures, pair.what .. ": " .. filled.count .. " pixels filled, " .. want.count .. " inside") end
        local left, right, top, bottom = math.huge, -math.huge, math.huge, -math.huge
        for _, p in pairs(want.at) do
            if not has(filled, p[1], p[2]) then table.insert(failures, pair.what .. ": " .. p[1] .. "," .. p[2] .. " not filled") end
            left, right = math.min(left, p[1]), math.max(right, p[1])
            top, bottom = math.min(top, p[2]), math.max(bottom, p[2])
        end
        local border = 0
        for _, p in pairs(want.at) do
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
    -- By hand: turned 90 degrees, clockwise on the screen, about its first point.
    local reds = frame(function()
        context:SetRotation(90)
        context:DrawRect(500.5, 60.5, 40, 10)
        context:SetRotation(0)
    end)
    filling(reds, 490, 499, 61, 100, "a rectangle turned 90 degrees")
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
