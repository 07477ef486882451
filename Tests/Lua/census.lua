dofile("testlib.lua")

-- The class tables of the programming interface built so far, in registration order:
-- name, Lua base, functions, fields, constants (name = value). Every class bound later
-- adds its row here.
local classes = {
    {"Object", nil,
        {"GetClass", "GetClassName", "SetUserData", "GetUserData", "Debug", "ToString", "Release", "AddRef",
         "GetRefCount", "GetAddress"},
        {},
        {PivotClass = 1, ModelClass = 2, CameraClass = 3, DirectionalLightClass = 4, SpotLightClass = 5,
         PointLightClass = 6, ListenerClass = 7, Vec2Class = 8, Vec3Class = 9, Vec4Class = 10, Mat4Class = 11,
         SurfaceClass = 12, BrushClass = 13, EmitterClass = 14, AttractorClass = 15, JointClass = 17,
         LensFlareClass = 18, BoneClass = 19}},
    {"Asset", "Object", {"GetPath", "Copy"}, {"path"}, {Unmanaged = 1, CreateNew = 2, LoadQuiet = 4}},
    {"Color", nil, {}, {}, {Diffuse = 0, Specular = 1}},
    {"Component", "Object", {"CallOutputs"}, {}, {}},
    {"Buffer", "Object", {"Clear", "GetWidth", "GetHeight"}, {}, {}},
    {"Context", "Buffer",
        {"GetWindow", "Sync", "Create", "GetCurrent", "SetCurrent", "DrawRect", "DrawLine", "Plot", "DrawImage",
         "SetColor", "GetColor", "SetTranslation", "SetRotation", "SetScale", "SetFont", "GetFont", "DrawText",
         "SetShader", "GetShader", "SetBlendMode", "GetBlendMode"},
        {}, {}},
    {"Collision", nil, {}, {}, {None = 0, Collide = 1, Prop = 1, Scene = 2, Character = 3, Trigger = 4, Debris = 5}},
    {"Device", nil, {"SetOrientation", "GetOrientation", "GetAcceleration"}, {}, {Landscape = 0, Portrait = 1}},
    {"Driver", "Object", {"GetName"}, {}, {}},
    {"GraphicsDriver", "Driver", {"SetBlendMode", "GetCurrent", "SetCurrent"}, {}, {}},
    {"OpenGL2GraphicsDriver", "GraphicsDriver", {}, {}, {}},
    {"OpenGLES2GraphicsDriver", "GraphicsDriver", {}, {}, {}},
    {"NetworkDriver", "Driver", {"GetCurrent", "SetCurrent"}, {}, {}},
    {"PhysicsDriver", "Driver", {"GetCurrent", "SetCurrent"}, {}, {}},
    {"BulletPhysicsDriver", "PhysicsDriver", {}, {}, {}},
    {"SoundDriver", "Driver", {"GetCurrent", "SetCurrent"}, {}, {}},
    {"OpenALSoundDriver", "SoundDriver", {"Create"}, {}, {}},
    {"Event", "Object", {"new", "new_local"}, {"id", "source", "data"},
        {TouchDown = 1, TouchMove = 2, TouchUp = 3, WindowClose = 4, WindowSize = 5, WindowMove = 13,
         WindowActivate = 6, WindowDeactivate = 7, KeyDown = 8, KeyUp = 9, MouseDown = 10, MouseUp = 11,
         MouseMove = 12},
        {".call"}},
    {"Font", "Asset", {"DrawText", "GetTextWidth", "GetHeight", "Load"}, {}, {Pixel = 0, Smooth = 1, LCD = 2, English = 0}},
    {"Interpreter", nil,
        {"Reset", "Pop", "PushValue", "Remove", "GetStackSize", "PushFloat", "PushInt", "SetStackSize",
         "ExecuteString", "Invoke", "GetField", "SetField", "SetTable", "GetTable", "GetGlobal", "PushString",
         "IsString", "ToString", "PushObject", "PushCObject", "IsObject", "ToObject", "SetGlobal", "IsFunction",
         "IsTable", "IsBool", "ToBool", "NewTable", "CollectGarbage", "PushVec2", "PushVec3", "PushVec4",
         "PushMat3", "PushMat4", "PushAABB", "PushBool", "ExecuteFile", "EvaluateFile", "EvaluateString",
         "PushNull", "Connect", "Disconnect", "IsConnected", "CheckError"},
        {}, {}},
    {"Key", nil, {}, {},
        {Alt = 1, BackSpace = 8, CapsLock = 20, ControlKey = 17, Delete = 46, Down = 40, End = 35, Enter = 13,
         Escape = 27, Home = 36, Insert = 45, Left = 37, NumLock = 144, PageDown = 34, PageUp = 33,
         RControlKey = 17, Right = 39, Shift = 16, Space = 32, Subtract = 189, Tab = 9, Up = 38, Tilde = 192,
         Equals = 187, OpenBracket = 219, CloseBracket = 221, Backslash = 220, Semicolon = 186, Quotes = 222,
         Comma = 188, Period = 190, Slash = 191, WindowsKey = 91, LButton = 1, MButton = 4, RButton = 2,
         XButton1 = 5, XButton2 = 6, F1 = 112, F2 = 113, F3 = 114, F4 = 115, F5 = 116, F6 = 117, F7 = 118,
         F8 = 119, F9 = 120, F10 = 121, F11 = 122, F12 = 123, A = 65, B = 66, C = 67, D = 68, E = 69, F = 70,
         G = 71, H = 72, I = 73, J = 74, K = 75, L = 76, M = 77, N = 78, O = 79, P = 80, Q = 81, R = 82,
         S = 83, T = 84, U = 85, V = 86, W = 87, X = 88, Y = 89, Z = 90, D0 = 48, D1 = 49, D2 = 50, D3 = 51,
         D4 = 52, D5 = 53, D6 = 54, D7 = 55, D8 = 56, D9 = 57, NumPad0 = 96, NumPad1 = 97, NumPad2 = 98,
         NumPad3 = 99, NumPad4 = 100, NumPad5 = 101, NumPad6 = 102, NumPad7 = 103, NumPad8 = 104,
         NumPad9 = 105, NumPadPeriod = 110, NumPadDivide = 111, NumPadMultiply = 106, NumPadSubtract = 109,
         NumPadAddition = 107}},
    -- The math value types also list their operator keys (the sixth column).
    {"Map", nil, {"Load"}, {}, {LoadScripts = 16}},
    {"AABB", "Object",
        {"new", "new_local", "Update", "IntersectsPoint", "IntersectsAABB", "IntersectsPlane", "IntersectsLine",
         "DistanceToPoint"},
        {"min", "max", "center", "size", "radius"}, {}, {".call"}},
    {"dVec3", "Object",
        {"new", "new_local", "Length", "Normalize", "Inverse", "DistanceToPoint", "Cross", "Dot"},
        {"x", "y", "z", "r", "g", "b"}, {}, {".call", ".eq", ".seti", ".geti", ".sub", ".add", ".mul", ".div"}},
    {"Mat3", "Object", {"new", "new_local", "Transpose", "Inverse"}, {}, {}, {".call", ".mul", ".seti", ".geti"}},
    {"Mat4", "Object",
        {"new", "new_local", "Transpose", "Inverse", "GetTranslation", "GetRotation", "GetScale", "GetQuaternion",
         "Normalize"},
        {"i", "j", "k", "t"}, {}, {".call", ".mul", ".eq", ".seti", ".geti"}},
    {"Math", nil,
        {"Hex", "Sin", "Cos", "Tan", "ASin", "ACos", "ATan", "ATan2", "Degrees", "Radians", "IncAngle", "Pow2",
         "Round", "Sgn", "Rnd", "Clamp", "Inc", "Curve", "CurveAngle", "Mod", "Min", "Max", "Abs"},
        {}, {}, {}},
    {"Plane", "Object",
        {"new", "new_local", "Inverse", "DistanceToPoint", "Invert", "Normalize", "IntersectsLine", "IntersectsPlanes"},
        {}, {}, {".call"}},
    {"Quat", "Object", {"new", "new_local", "ToString", "Inverse", "Multiply", "Normalize", "Slerp"}, {}, {}, {".call"}},
    {"Vec2", "Object", {"new", "new_local", "Normalize", "ToString", "Length", "DistanceToPoint"}, {"x", "y", "r", "g"}, {},
        {".call"}},
    {"Vec3", "Object",
        {"new", "new_local", "xy", "zy", "xz", "Length", "Normalize", "Inverse", "DistanceToPoint", "Cross", "Dot"},
        {"x", "y", "z", "r", "g", "b"}, {}, {".call", ".eq", ".seti", ".geti", ".sub", ".add", ".mul", ".div"}},
    {"Vec4", "Object", {"xy", "xyz"}, {"x", "y", "z", "w", "r", "g", "b", "a"}, {},
        {".add", ".eq", ".mul", ".seti", ".geti"}},
    {"Sound", "Asset", {"GetLength", "Play", "Load"}, {},
        {Mono8 = 1, Stereo8 = 2, Mono16 = 3, Stereo16 = 4, Mono32 = 5, Stereo32 = 6}},
    {"Source", "Object",
        {"SetTime", "GetTime", "Play", "Cue", "Pause", "Resume", "Stop", "SetSound", "GetState", "SetVolume",
         "SetPitch", "SetVelocity", "SetRange", "SetLoopMode", "SetPosition", "GetPitch", "Create"},
        {}, {}},
    {"Stream", "Object",
        {"GetPos", "Seek", "GetSize", "EOF", "ReadUChar", "ReadInt", "ReadShort", "ReadUShort", "ReadUInt",
         "ReadFloat", "ReadString", "ReadLine", "Read", "Write", "WriteUChar", "WriteInt", "WriteFloat",
         "WriteString", "WriteLine", "WriteUShort"},
        {}, {}},
    {"Surface", "Object",
        {"GetAABB", "GetMaterial", "Add", "GetVertexBinormal", "GetVertexTangent", "Pick", "FlipNormals",
         "SetMaterial", "CountVertices", "CountTriangles", "UpdateNormals", "AddTriangle", "AddIndice", "AddVertex",
         "SetVertexPosition", "SetVertexNormal", "SetVertexTexCoords", "SetVertexColor", "SetVertexTangent",
         "SetVertexBinormal", "GetVertexPosition", "GetVertexNormal", "GetVertexTexCoords", "GetVertexColor",
         "UpdateTangentsAndBinormals", "GetTriangleNormal", "Create"},
        {}, {}},
    {"Window", "Object",
        {"Show", "Hide", "GetWidth", "GetHeight", "GetClientWidth", "GetClientHeight", "SetLayout", "Minimize",
         "Maximize", "Restore", "Minimized", "Maximized", "Closed", "KeyDown", "KeyHit", "FlushKeys", "HideMouse",
         "ShowMouse", "SetMousePosition", "GetMousePosition", "MouseDown", "MouseHit", "MouseX", "MouseY", "MouseZ",
         "FlushMouse", "GetTouchPosition", "TouchDown", "TouchHit", "GetCurrent", "Create"},
        {},
        {Titlebar = 1, Resizable = 2, Center = 16, Hidden = 32, FullScreen = 64}},
    {"Debug", nil, {"Assert", "Error", "Stop"}, {}, {}},
    {"System", nil, {"GetMemoryUsage", "CollectGarbage", "GetProperty", "Print", "GetPlatformName"}, {}, {}},
    {"Time", nil, {"Update", "GetCurrent", "UPS", "Millisecs", "Resume", "Pause", "GetSpeed", "Delay", "Step"}, {}, {}},
    {"Texture", "Asset",
        {"GetPixels", "SetPixels", "CountMipmaps", "GetMipmapSize", "GetWidth", "GetHeight", "GetDepth", "SetFilter",
         "Bind", "GetFormat", "SetClampMode", "GetClampMode", "GetFilter", "Draw", "Create", "Load"},
        {},
        {Texture2D = 2, Cubemap = 4, RGBA8 = 1, RGBA = 1, RGB = 7, Depth = 12, Alpha = 18, Intensity = 19, Pixel = 0,
         Smooth = 1, Diffuse = 0, Normal = 1, Specular = 2, Displacement = 6, Reflection = 4, Emission = 5,
         Lightmap = 3, Ambient = 7, Refraction = 8}},
    {"Shader", "Asset",
        {"GetLog", "Compile", "Link", "SetInt", "SetFloat", "SetVec2", "SetVec3", "SetVec4", "SetMat3", "SetMat4",
         "GetInt", "GetFloat", "GetVec2", "GetVec3", "GetVec4", "GetMat3", "GetMat4", "Create", "Load"},
        {}, {}},
    {"Material", "Asset",
        {"SetFloat", "SetVec2", "SetVec3", "SetVec4", "SetBlendMode", "GetBlendMode", "SetColor", "GetColor",
         "SetShader", "SetTexture", "GetTexture", "GetShader", "SetBackFaceCullMode", "GetBackFaceCullMode",
         "SetSortMode", "SetLightingMode", "GetLightingMode", "GetSortMode", "SetDepthTestMode", "GetDepthTestMode",
         "SetDepthMaskMode", "GetDepthMaskMode", "SetShadowMode", "GetShadowMode", "GetFloat", "GetVec2", "GetVec3",
         "GetVec4", "GetMat3", "GetMat4", "Create", "Load"},
        {}, {}},
    {"Shape", "Asset", {"Box", "Cylinder", "Cone", "Sphere", "ConvexHull", "PolyMesh", "ConvexDecomposition", "Load"}, {}, {}},
    {"Entity", "Object",
        {"SetPosition", "GetPosition", "Translate", "Move", "SetRotation", "GetRotation", "Turn", "SetQuaternion",
         "GetQuaternion", "SetScale", "GetScale", "SetMatrix", "GetMatrix", "AlignToVector", "Point", "LockMatrix",
         "UnlockMatrix", "GetDistanceToEntity", "GetParent", "SetParent", "CountChildren", "GetChild", "FindChild",
         "GetAABB", "UpdateAABB", "GetViewRange", "SetViewRange", "Hide", "Show", "Hidden", "SetPickMode",
         "GetPickMode", "SetPickRadius", "GetPickRadius", "Pick", "CountKeys", "GetKeyName", "GetKeyValue",
         "SetKeyValue", "ClearKeys", "Debug", "CallFunction", "Copy", "Instance", "CopyTo", "CopyKids", "SetColor",
         "SetIntensity", "GetIntensity", "SetMaterial", "GetMaterial", "EmitSound", "OnCollision", "GetComponent",
         "SetString", "SetObject", "SetFloat", "BuildShape", "SetMass", "GetMass", "SetFriction", "SetGravityMode",
         "GetGravityMode", "SetSweptCollisionMode", "GetSweptCollisionMode", "SetCollisionType", "GetCollisionType",
         "SetPhysicsMode", "GetPhysicsMode", "AddForce", "AddTorque", "AddPointForce", "GetVelocity",
         "GetPointVelocity", "GetOmega", "PhysicsSetPosition", "PhysicsSetRotation", "SetShape", "GetShape",
         "CalcAverageOmega", "LoadAnimation", "CopyAnimations", "CountAnimations", "GetAnimationLength",
         "GetAnimationFrame", "SetAnimationFrame", "ExtractAnimationSequence", "RemoveAnimationSequence",
         "GetCulled", "SetOcclusionCullingMode", "GetOcclusionCullingMode"},
        {"world", "position", "rotation", "scale", "mat", "parent"},
        {NearViewRange = 0, MediumViewRange = 1, FarViewRange = 2, MaxViewRange = 3, LocalAABB = 1, GlobalAABB = 2,
         RecursiveAABB = 4, RigidBodyPhysics = 1, CharacterPhysics = 2, SpherePick = 1, PolygonPick = 2}},
    {"Attractor", "Entity", {"GetAlphaMode", "SetAlphaMode", "GetForce", "SetForce", "GetRange", "SetRange", "Create"},
        {"range", "force", "fadeOut"}, {}},
    {"Bone", "Entity", {}, {}, {}},
    {"Brush", "Entity", {}, {}, {}},
    {"Camera", "Entity",
        {"Create", "GetZoom", "SetDebugEntityBoxesMode", "SetDebugPhysicsMode", "SetDebugNavigationMode", "Pick",
         "Project", "UnProject", "GetRange", "SetRange", "SetProjectionMode", "GetProjectionMode", "SetClearColor",
         "GetClearColor", "SetZoom", "SetFOV", "GetFOV"},
        {}, {}},
    {"Emitter", "Entity",
        {"SetEmissionShape", "GetEmissionShape", "SetEmissionVolume", "GetEmissionVolume", "SetVelocity",
         "GetVelocity", "SetAcceleration", "GetAcceleration", "SetRotationSpeed", "GetRotationSpeed",
         "SetRotationByVelocityMode", "GetRotationByVelocityMode", "SetReleaseQuantity", "GetReleaseQuantity",
         "SetInterval", "GetInterval", "SetLoopMode", "GetLoopMode", "SetParticleCount", "GetParticleCount",
         "SetDuration", "GetDuration", "Pause", "Play", "GetPaused", "SetMaxScale", "GetMaxScale",
         "CountAlphaControlPoints", "CountScaleControlPoints", "ClearAlphaControlPoints", "ClearScaleControlPoints",
         "AddAlphaControlPoint", "GetAlphaAtTime", "AddScaleControlPoint", "GetScaleAtTime", "SetFacingDirection",
         "GetFacingDirection", "SetAnimationRows", "GetAnimationRows", "SetAnimationColumns", "GetAnimationColumns",
         "SetAnimationCycles", "GetAnimationCycles", "Reset", "Update", "SetParticleColor", "GetParticleColor",
         "SetViewMode", "GetViewMode", "Create"},
        {}, {}},
    {"Light", "Entity", {"SetRange", "GetRange"}, {}, {}},
    {"DirectionalLight", "Light", {"Create"}, {}, {}},
    {"PointLight", "Light", {"Create"}, {}, {}},
    {"SpotLight", "Light", {"SetConeAngles", "GetConeAngles", "Create"}, {}, {}},
    {"Listener", "Entity", {"Create"}, {}, {}},
    {"Model", "Entity",
        {"AddSurface", "CountSurfaces", "GetSurface", "FindSurface", "Box", "Sphere", "Cone", "Cylinder", "Create", "Load"},
        {}, {}},
    {"Pivot", "Entity", {"Create"}, {}, {}},
    {"Sprite", "Entity", {"SetSize", "GetSize", "SetAngle", "Create"}, {}, {}},
    {"PickInfo", "Object", {"new", "new_local"}, {"position", "normal", "entity", "surface", "face", "triangle"}, {},
        {".call"}},
    {"Prefab", "Map", {"Load"}, {}, {}},
    {"Transform", nil, {"Point", "Vector", "Normal", "Rotation", "Plane"}, {}, {}},
    {"World", "Object",
        {"Pick", "Update", "Render", "SetAmbientLight", "ForEachVisibleEntityDo", "ForEachEntityInAABBDo", "Create",
         "SetCurrent", "GetCurrent"},
        {}, {}},
}
local globals = {"dofile", "require"}

local registry = debug.getregistry()

local function sorted(set)
    local list = {}
    for name in pairs(set) do list[#list + 1] = name end
    table.sort(list)
    return table.concat(list, ",")
end

local function listed(names)
    local set = {}
    for _, name in ipairs(names) do set[name] = true end
    return sorted(set)
end

-- Every class table is a global registered under its own name with the runtime.
local expected = {}
for _, row in ipairs(classes) do expected[row[1]] = true end
local found = {}
for name, value in pairs(_G) do
    if type(value) == "table" and registry[value] == name then found[name] = true end
end
equal(sorted(found), sorted(expected), "class tables")

for _, row in ipairs(classes) do
    local name, base, functions, fields, constants, operators = unpack(row)
    local class = _G[name]
    local base_found = getmetatable(class)
    equal(base and registry[base_found] or nil, base, name .. " base")
    if not base then check(not found[registry[base_found] or ""], name .. " has no class base") end

    local own = {}
    -- The runtime's metamethods (__index and the like) are not entries of the interface.
    for key, value in pairs(class) do
        if type(key) == "string" and type(value) == "function" and key:sub(1, 1) ~= "." and key:sub(1, 2) ~= "__" then own[key] = true end
    end
    equal(sorted(own), listed(functions), name .. " functions")
    if operators then
        local keys = {}
        for key, value in pairs(class) do
            if type(key) == "string" and type(value) == "function" and key:sub(1, 1) == "." and key ~= ".collector" then keys[key] = true end
        end
        equal(sorted(keys), listed(operators), name .. " operators")
    end

    local getters, setters = rawget(class, ".get") or {}, rawget(class, ".set") or {}
    equal(sorted(setters), listed(fields), name .. " fields")
    local constant_names = {}
    for key in pairs(getters) do
        if not setters[key] then constant_names[key] = true end
    end
    local expected_constants = {}
    for key, value in pairs(constants) do
        expected_constants[key] = true
        equal(class[key], value, name .. "." .. key)
    end
    equal(sorted(constant_names), sorted(expected_constants), name .. " constants")
end

-- The global functions replace Lua's own: they take a path and never raise for it.
for _, name in ipairs(globals) do
    local ok, path = _G[name]("no such file.lua")
    equal(ok, false, name .. " result")
    equal(path, "no such file.lua", name .. " path")
end
