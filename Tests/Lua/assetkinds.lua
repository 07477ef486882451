dofile("testlib.lua")
testgamecontent()

-- The graphics driver caches every kind of asset by path alone. A file cached as one
-- kind and asked for as another is refused as a file of the wrong format is: the
-- second loader's failure lines, nil, and the cached asset stays as it was.
local world = World:Create()
local holder = Pivot:Create()

local int = int32
local header = "TEX\0" .. int(1) .. int(1) .. int(2) .. int(2) .. int(2) .. int(1) .. int(1) .. int(0) .. int(0) .. int(0) .. int(1) .. int(1)
local image = header .. int(2) .. int(2) .. int(16) .. "0123456789abcdef"
write("rock.tex", image)
-- Where a font of the default style at size 12 is cached for "rock.tex".
write("rock.tex|12|1|0", image)

testlog()
local probe = Texture:Load("rock.tex")
local folder = probe:GetPath():match("^(.*)/rock.tex$")
probe:Release()
testlog()

local loaders = {
    texture = function(path) return Texture:Load(path) end,
    material = function(path) return Material:Load(path) end,
    shader = function(path) return Shader:Load(path) end,
    model = function(path) return Model:Load(path) end,
    prefab = function(path) return Prefab:Load(path) end,
    component = function(path) return testaddcomponent(holder, path) end,
    font = function(path) return Font:Load(path, 12) end,
}

-- The lines of a refused load of the file at the real path.
local refusals = {
    texture = {'Error: Failed to load texture "%s"'},
    -- A path that is not a ".mat" is tried as a texture first.
    material = {'Error: Failed to load texture "%s"', 'Error: Failed to load material "%s"'},
    shader = {},
    model = {'Error: Failed to load model "%s".'},
    prefab = {'Error: Failed to load prefab "%s".'},
    component = {'Error: Failed to load component "%s"'},
    font = {'Error: Failed to load font "%s"'},
}

-- The first kind caches the file, the second asks for it, then the first again.
local cases = {
    {"prefab", "Prefabs/crate.pfb", "texture"},
    {"material", "Materials/Sample/door.mat", "texture"},
    {"model", "Models/crate.mdl", "material"},
    {"shader", "Shaders/solid.shader", "material"},
    {"component", "Scripts/Objects/Crate.lua", "texture"},
    {"texture", "rock.tex", "model"},
    {"texture", "rock.tex", "prefab"},
    {"texture", "rock.tex", "component"},
    {"texture", "rock.tex", "shader"},
    {"texture", "rock.tex|12|1|0", "font", "rock.tex"},
    {"font", "Fonts/Arial.ttf", "texture", "Fonts/Arial.ttf|12|1|0"},
}
for _, case in ipairs(cases) do
    local first, path, second, secondpath = case[1], case[2], case[3], case[4] or case[2]
    local what = first .. " then " .. second .. " of " .. path
    local cached = loaders[first](path)
    check(cached ~= nil, what .. ": first load")
    testlog()
    equal(loaders[second](secondpath), nil, what .. ": refused")
    local lines = {}
    for i, line in ipairs(refusals[second]) do lines[i] = line:format(folder .. "/" .. secondpath) end
    same(testlog(), lines, what .. ": lines")
    local again = loaders[first](path)
    equal(#testlog(), 0, what .. ": the first kind is still cached")
    if first ~= "model" and first ~= "prefab" and first ~= "component" then
        check(rawequal(again, cached), what .. ": the same asset")
        again:Release()
    end
    -- Entities and components give their instances back; the class goes with the last one.
    if first == "component" then holder:Release() holder = Pivot:Create()
    elseif first == "model" or first == "prefab" then again:Release() cached:Release()
    else cached:Release() end
    testlog()
end

-- A texture cached under a path still lets a material load the path as an image.
local rock = Texture:Load("rock.tex")
testlog()
local material = Material:Load("rock.tex")
check(rawequal(material:GetTexture(), rock), "the cached texture in the image's material")
equal(#testlog(), 0, "nothing read again")
material:Release()
rock:Release()

-- A script may write an asset's path: the asset still leaves the cache under the path it
-- was cached by when it ends, and the next load of that path reads the file anew instead
-- of finding what ended there.
for _, case in ipairs({{"texture", "rock.tex"}, {"material", "Materials/Sample/door.mat"},
    {"font", "Fonts/Arial.ttf"}}) do
    local kind, path = case[1], case[2]
    local asset = loaders[kind](path)
    asset.path = "renamed"
    asset:Release()
    testlog()
    local again = loaders[kind](path)
    check(again ~= nil, kind .. ": loaded again")
    check((testlog()[1] or ""):match("^Loading ") ~= nil, kind .. ": read anew")
    again:Release()
end

holder:Release()
world:Release()
