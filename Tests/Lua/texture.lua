dofile("testlib.lua")

-- The same constant values under several names.
equal(Texture.RGBA8, Texture.RGBA, "RGBA8 is RGBA")
equal(Texture.Ambient, Texture.RGB, "Ambient is RGB")
equal(Texture.Pixel, Texture.Diffuse, "Pixel is Diffuse")

-- A plain texture and one with mipmaps.
local plain = Texture:Create(256, 128)
equal(plain:GetFormat(), 1, "format")
equal(plain:CountMipmaps(), 1, "one level")
equal(plain:GetWidth(), 256, "width")
equal(plain:GetHeight(), 128, "height")
equal(plain:GetDepth(), 1, "depth")
equal(plain:GetMipmapSize(0), 131072, "level size")
equal(plain:GetFilter(), 0, "filter")
equal(plain:GetClampMode(), false, "clamp")
equal(plain:GetPath(), "", "no path")
plain:Release()

local chain = Texture:Create(256, 128, 1, 2)
equal(chain:CountMipmaps(), 9, "levels")
equal(chain:GetWidth(3), 32, "level 3 width")
equal(chain:GetHeight(3), 16, "level 3 height")
equal(chain:GetMipmapSize(8), 4, "last level size")
chain:Release()

-- What Create refuses.
equal(Texture:Create(0, 16), nil, "no width")
equal(Texture:Create(16, 16, 1, 0, 0), nil, "no frames")
equal(Texture:Create(64, 64, 7, 0, 1, 4), nil, "RGB with samples")
equal(Texture:Create(64, 64, 1, 2, 1, 4), nil, "mipmaps with samples")
local truncated = Texture:Create(64.9, 64)
equal(truncated:GetWidth(), 64, "width truncated")
truncated:Release()

-- Pixels travel through the script's own strings, written in place. Lua compares
-- strings by identity, so a changed string is compared through a fresh copy of its bytes.
local function bytes(text) return text:sub(1) end
local small = Texture:Create(2, 2)
local s = "abcdefghijklmnop"
local t = string.rep("-", 16)
local alias = t
small:SetPixels(s)
equal(small:GetPixels(t), nil, "GetPixels result")
equal(bytes(t), s, "pixels read into the string")
check(rawequal(alias, t), "one string object")
equal(bytes(alias), s, "every holder of the string sees them")
equal(#t, 16, "length kept")
small:SetPixels(nil)
small:SetPixels(nil, 1)

-- Buffers that cannot hold the level, and levels or faces the GPU has not.
local short = string.rep("x", 15)
raises(function() small:GetPixels(short) end, argerror("GetPixels", 2, "string", "string"), "short string")
raises(function() small:SetPixels(short) end, argerror("SetPixels", 2, "string", "string"), "short source")
raises(function() small:GetPixels(nil) end, argerror("GetPixels", 2, "nil", "string"), "nil buffer")
raises(function() small:GetPixels(1234567890123456) end, argerror("GetPixels", 2, "number", "string"), "number buffer")
raises(function() small:GetPixels(s, -1) end, argerror("GetPixels", 3, "number", "number"), "level below 0")
raises(function() small:SetPixels(nil, 40) end, argerror("SetPixels", 3, "number", "number"), "level beyond the GPU")
raises(function() small:SetPixels(s, 0, 0, 6) end, argerror("SetPixels", 5, "number", "number"), "face 6")
raises(function() small:GetPixels(s, 0, 0, -1) end, argerror("GetPixels", 5, "number", "number"), "face -1")
raises(function() small:GetPixels() end, argerror("GetPixels", 2, "[no object]", "string"), "no buffer")
raises(function() small:SetPixels(s, 0, 0, 0, 0) end, argerror("SetPixels", 6, "number", "[no object]"), "extra argument")
raises(function() small:GetMipmapSize() end, argerror("GetMipmapSize", 2, "[no object]", "number"), "no level")
equal(s, "abcdefghijklmnop", "refused calls wrote nothing")
-- A level the texture does not have yet can still be read from and written to.
local level1 = "...."
small:SetPixels("1234", 1)
small:GetPixels(level1, 1)
equal(bytes(level1), "1234", "level 1")

-- Settings.
small:SetClampMode(true)
equal(small:GetClampMode(0), true, "u clamped")
equal(small:GetClampMode(1), false, "v")
equal(small:GetClampMode(2), false, "w")
equal(small:GetClampMode(3), false, "no fourth axis")
equal(small:GetClampMode(-1), false, "no axis -1")
small:SetClampMode(nil, true)
equal(small:GetClampMode(0), false, "nil is false")
raises(function() small:SetClampMode(true, 1) end, argerror("SetClampMode", 3, "number", "boolean"), "number flag")
small:SetFilter(Texture.Smooth)
equal(small:GetFilter(), 1, "filter")
for _, unit in ipairs({0, 31, 32, -1, 1000}) do small:Bind(unit) end
-- Draw has nothing to draw with until the driver draws 2D images.
small:Draw(10, 20)
small:Draw(10, 20, 64)
small:Release()

-- Files through the asset cache.
local int = int32
local header = "TEX\0" .. int(1) .. int(1) .. int(2) .. int(2) .. int(2) .. int(1) .. int(1) .. int(0) .. int(0) .. int(0) .. int(1) .. int(1)
write("Rock.tex", header .. int(2) .. int(2) .. int(16) .. "0123456789abcdef")
testlog()
local rock, path = Texture:Load("Rock.tex")
equal(path, "Rock.tex", "path given back")
check(rock ~= nil, "loaded")
local real = testlog()[1]:match('^Loading texture "(.*/Rock.tex)..."$')
check(real ~= nil, "loading line")
local again = Texture:Load("./rock.TEX")
check(rawequal(again, rock), "the cached texture")
equal(#testlog(), 0, "a cached texture is not read again")
equal(rock:GetRefCount(), 2, "one reference each")
equal(rock:GetPath(), real, "the real path")
local pixels = string.rep(" ", 16)
rock:GetPixels(pixels)
equal(bytes(pixels), "0123456789abcdef", "file pixels")
equal(rock:GetFilter(), 1, "file filter")
local unmanaged = Texture:Load("Rock.tex", Asset.Unmanaged)
check(not rawequal(unmanaged, rock), "an unmanaged load is a new texture")
unmanaged:Release()
again:Release()
testlog()
rock:Release()
same(testlog(), {'Deleting texture "' .. real .. '"'}, "deleting line")

-- A failed load prints its loading and failure lines, and no deleting line.
local missing, missingpath = Texture:Load("Missing.tex")
equal(missing, nil, "missing file")
equal(missingpath, "Missing.tex", "path given back for a missing file")
local folder = real:match("^(.*)/Rock.tex$")
same(testlog(), {'Loading texture "' .. folder .. '/Missing.tex..."', 'Error: Failed to load texture "' .. folder .. '/Missing.tex"'},
    "failure lines")
write("Bad.tex", "TEXT")
equal(Texture:Load("Bad.tex"), nil, "bad header")
same(testlog(), {'Loading texture "' .. folder .. '/Bad.tex..."', "Error: Texture file header not found.",
    'Error: Failed to load texture "' .. folder .. '/Bad.tex"'}, "refused file lines")
