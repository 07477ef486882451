-- The whole programming interface that scripts see, as the registration makes it.
-- `types` are the registered type names. `classes` are the class tables in the order
-- they are registered, each with its Lua base, its collector, its function names (a
-- name followed by *n has n overloads; `new` stands for each constructor, which is also
-- registered as `new_local` and `.call`), its fields and its constants with their values.
-- `globals` are the global functions registered after the last class table.
interface = {
    types = [[Emitter Mat4 Face Quat Component BulletPhysicsDriver OpenALSoundDriver Math Prefab Light
     Listener Mat3 Surface Color OpenGL2GraphicsDriver GraphicsDriver Key Material Collision Map Event
     Driver Model Source Vec2 Asset OpenGLES2GraphicsDriver Time Bone Entity PhysicsDriver Context
     Texture Buffer Veltrane::Plane Blend Sprite Camera Object Vec3 DirectionalLight Pivot Window Shader
     PointLight Interpreter World SpotLight Sound Brush Stream Joint Debug Attractor Device Transform
     PickInfo System NetworkDriver AABB Vec4 Plane SoundDriver dVec3 Shape Font]],
    classes = {
        {"Object",
            functions = [[GetClass GetClassName SetUserData GetUserData Debug ToString Release AddRef
             GetRefCount GetAddress]],
            constants = {PivotClass = 1, ModelClass = 2, CameraClass = 3, DirectionalLightClass = 4,
             SpotLightClass = 5, PointLightClass = 6, ListenerClass = 7, Vec2Class = 8, Vec3Class = 9,
             Vec4Class = 10, Mat4Class = 11, SurfaceClass = 12, BrushClass = 13, EmitterClass = 14,
             AttractorClass = 15, JointClass = 17, LensFlareClass = 18, BoneClass = 19}},
        {"Asset", base = "Object",
            functions = [[GetPath Copy]],
            fields = [[path]],
            constants = {Unmanaged = 1, CreateNew = 2, LoadQuiet = 4}},
        {"Blend",
            constants = {Solid = 0, Alpha = 1, Shade = 2, Light = 3, Mod2X = 4}},
        {"Buffer", base = "Object",
            functions = [[Clear*2 GetWidth GetHeight]]},
        {"Collision",
            constants = {None = 0, Collide = 1, Prop = 1, Scene = 2, Character = 3, Trigger = 4, Debris = 5}},
        {"Color",
            constants = {Diffuse = 0, Specular = 1}},
        {"Component", base = "Object",
            functions = [[CallOutputs]]},
        {"Context", base = "Buffer",
            functions = [[GetWindow Sync Create GetCurrent SetCurrent DrawRect DrawLine Plot DrawImage*2
             SetColor*3 GetColor SetTranslation SetRotation SetScale SetFont GetFont DrawText SetShader
             GetShader SetBlendMode GetBlendMode]]},
        {"Device",
            functions = [[SetOrientation GetOrientation GetAcceleration]],
            constants = {Landscape = 0, Portrait = 1}},
        {"Driver", base = "Object",
            functions = [[GetName]]},
        {"GraphicsDriver", base = "Driver",
            functions = [[SetBlendMode GetCurrent SetCurrent]]},
        {"OpenGL2GraphicsDriver", base = "GraphicsDriver"},
        {"OpenGLES2GraphicsDriver", base = "GraphicsDriver"},
        {"NetworkDriver", base = "Driver",
            functions = [[GetCurrent SetCurrent]]},
        {"PhysicsDriver", base = "Driver",
            functions = [[GetCurrent SetCurrent]]},
        {"BulletPhysicsDriver", base = "PhysicsDriver"},
        {"SoundDriver", base = "Driver",
            functions = [[GetCurrent SetCurrent]]},
        {"OpenALSoundDriver", base = "SoundDriver",
            functions = [[Create]]},
        {"Entity", base = "Object",
            functions = [[SetPosition*4 GetPosition Translate Move*2 SetRotation*3 GetRotation Turn*2
             SetQuaternion GetQuaternion SetScale*3 GetScale SetMatrix GetMatrix AlignToVector*2 Point
             LockMatrix UnlockMatrix GetDistanceToEntity GetParent SetParent CountChildren GetChild
             FindChild Copy Instance CopyTo CopyKids GetAABB UpdateAABB GetViewRange SetViewRange Hide
             Show Hidden GetCulled SetOcclusionCullingMode GetOcclusionCullingMode SetPickMode
             GetPickMode SetPickRadius GetPickRadius Pick SetColor*3 SetIntensity GetIntensity
             SetMaterial GetMaterial CountKeys GetKeyName GetKeyValue*2 SetKeyValue ClearKeys Debug
             SetMass GetMass SetFriction SetGravityMode GetGravityMode SetSweptCollisionMode
             GetSweptCollisionMode SetCollisionType GetCollisionType SetPhysicsMode GetPhysicsMode
             AddForce*2 AddTorque*2 AddPointForce*2 GetVelocity GetPointVelocity*2 GetOmega
             PhysicsSetPosition PhysicsSetRotation SetShape*2 GetShape BuildShape OnCollision
             CalcAverageOmega SetCharacterControllerAngle GetCharacterControllerAngle SetInput
             GoToPoint*2 Follow Stop GetAirborne GetCrouched SetNavigationMode GetNavigationMode
             LoadAnimation CopyAnimations CountAnimations GetAnimationLength GetAnimationFrame
             SetAnimationFrame ExtractAnimationSequence RemoveAnimationSequence EmitSound GetComponent
             CallFunction*3 SetString SetObject SetFloat]],
            fields = [[world position rotation scale mat parent]],
            constants = {NearViewRange = 0, MediumViewRange = 1, FarViewRange = 2, MaxViewRange = 3,
             LocalAABB = 1, GlobalAABB = 2, RecursiveAABB = 4, RigidBodyPhysics = 1, CharacterPhysics = 2,
             SpherePick = 1, PolygonPick = 2}},
        {"Attractor", base = "Entity",
            functions = [[GetAlphaMode SetAlphaMode GetForce SetForce GetRange SetRange Create]],
            fields = [[range force fadeOut]]},
        {"Bone", base = "Entity"},
        {"Brush", base = "Entity"},
        {"Camera", base = "Entity",
            functions = [[Create GetZoom SetDebugEntityBoxesMode SetDebugPhysicsMode
             SetDebugNavigationMode Pick Project UnProject GetRange SetRange SetProjectionMode
             GetProjectionMode SetClearColor*2 GetClearColor SetZoom SetFOV GetFOV]]},
        {"Emitter", base = "Entity",
            functions = [[SetEmissionShape GetEmissionShape SetEmissionVolume*2 GetEmissionVolume
             SetVelocity GetVelocity SetAcceleration GetAcceleration SetRotationSpeed GetRotationSpeed
             SetRotationByVelocityMode GetRotationByVelocityMode SetReleaseQuantity GetReleaseQuantity
             SetInterval GetInterval SetLoopMode GetLoopMode SetParticleCount GetParticleCount
             SetDuration GetDuration Pause Play GetPaused SetMaxScale GetMaxScale
             CountAlphaControlPoints CountScaleControlPoints ClearAlphaControlPoints
             ClearScaleControlPoints AddAlphaControlPoint GetAlphaAtTime AddScaleControlPoint
             GetScaleAtTime SetFacingDirection GetFacingDirection SetAnimationRows GetAnimationRows
             SetAnimationColumns GetAnimationColumns SetAnimationCycles GetAnimationCycles Reset Update
             SetParticleColor GetParticleColor SetViewMode GetViewMode Create]]},
        {"Joint", base = "Entity",
            functions = [[SetLimits GetLimits Hinge*2 Ball*3 Slider*2 Fixed]]},
        {"Light", base = "Entity",
            functions = [[SetRange GetRange]]},
        {"DirectionalLight", base = "Light",
            functions = [[Create]]},
        {"PointLight", base = "Light",
            functions = [[Create]]},
        {"SpotLight", base = "Light",
            functions = [[SetConeAngles GetConeAngles Create]]},
        {"Listener", base = "Entity",
            functions = [[Create]]},
        {"Model", base = "Entity",
            functions = [[AddSurface CountSurfaces GetSurface FindSurface Box*3 Sphere Cone Cylinder
             Create Load]]},
        {"Pivot", base = "Entity",
            functions = [[Create]]},
        {"Sprite", base = "Entity",
            functions = [[SetSize GetSize SetAngle Create]]},
        {"Event", base = "Object", collector = "tolua_collect_Event",
            functions = [[new]],
            fields = [[id source data]],
            constants = {TouchDown = 1, TouchMove = 2, TouchUp = 3, WindowClose = 4, WindowSize = 5,
             WindowMove = 13, WindowActivate = 6, WindowDeactivate = 7, KeyDown = 8, KeyUp = 9, MouseDown = 10,
             MouseUp = 11, MouseMove = 12}},
        {"Font", base = "Asset",
            functions = [[DrawText GetTextWidth GetHeight Load*2]],
            constants = {Pixel = 0, Smooth = 1, LCD = 2, English = 0}},
        {"Interpreter",
            functions = [[Reset Pop PushValue Remove GetStackSize PushFloat PushInt SetStackSize
             ExecuteString Invoke GetField SetField SetTable GetTable GetGlobal PushString IsString
             ToString PushObject PushCObject IsObject ToObject SetGlobal IsFunction IsTable IsBool
             ToBool NewTable CollectGarbage PushVec2 PushVec3 PushVec4 PushMat3 PushMat4 PushAABB
             PushBool ExecuteFile EvaluateFile EvaluateString PushNull Connect*2 Disconnect IsConnected
             CheckError]]},
        {"Key",
            constants = {Alt = 1, BackSpace = 8, CapsLock = 20, ControlKey = 17, Delete = 46, Down = 40, End = 35,
             Enter = 13, Escape = 27, Home = 36, Insert = 45, Left = 37, NumLock = 144, PageDown = 34, PageUp = 33,
             RControlKey = 17, Right = 39, Shift = 16, Space = 32, Subtract = 189, Tab = 9, Up = 38, Tilde = 192,
             Equals = 187, OpenBracket = 219, CloseBracket = 221, Backslash = 220, Semicolon = 186, Quotes = 222,
             Comma = 188, Period = 190, Slash = 191, WindowsKey = 91, LButton = 1, MButton = 4, RButton = 2,
             XButton1 = 5, XButton2 = 6, F1 = 112, F2 = 113, F3 = 114, F4 = 115, F5 = 116, F6 = 117, F7 = 118, F8 = 119,
             F9 = 120, F10 = 121, F11 = 122, F12 = 123, A = 65, B = 66, C = 67, D = 68, E = 69, F = 70, G = 71, H = 72, I = 73,
             J = 74, K = 75, L = 76, M = 77, N = 78, O = 79, P = 80, Q = 81, R = 82, S = 83, T = 84, U = 85, V = 86, W = 87, X = 88,
             Y = 89, Z = 90, D0 = 48, D1 = 49, D2 = 50, D3 = 51, D4 = 52, D5 = 53, D6 = 54, D7 = 55, D8 = 56, D9 = 57,
             NumPad0 = 96, NumPad1 = 97, NumPad2 = 98, NumPad3 = 99, NumPad4 = 100, NumPad5 = 101, NumPad6 = 102,
             NumPad7 = 103, NumPad8 = 104, NumPad9 = 105, NumPadPeriod = 110, NumPadDivide = 111,
             NumPadMultiply = 106, NumPadSubtract = 109, NumPadAddition = 107}},
        {"Map",
            functions = [[Load*2]],
            constants = {LoadScripts = 16}},
        {"Material", base = "Asset",
            functions = [[SetFloat SetVec2*2 SetVec3*2 SetVec4*2 SetBlendMode GetBlendMode SetColor*3
             GetColor SetShader SetTexture GetTexture GetShader SetBackFaceCullMode GetBackFaceCullMode
             SetSortMode SetLightingMode GetLightingMode GetSortMode SetDepthTestMode GetDepthTestMode
             SetDepthMaskMode GetDepthMaskMode SetShadowMode GetShadowMode GetFloat GetVec2 GetVec3
             GetVec4 GetMat3 GetMat4 Create Load]]},
        {"AABB", base = "Object", collector = "tolua_collect_AABB",
            functions = [[new*3 Update IntersectsPoint IntersectsAABB IntersectsPlane IntersectsLine
             DistanceToPoint]],
            fields = [[min max center size radius]]},
        {"dVec3", base = "Object", collector = "tolua_collect_dVec3",
            functions = [[new*6 .eq .seti .geti .sub*2 .add*2 .mul*2 .div*2 Length Normalize Inverse
             DistanceToPoint*2 Cross Dot]],
            fields = [[x y z r g b]]},
        {"Mat3", base = "Object", collector = "tolua_collect_Mat3",
            functions = [[new*3 .mul .seti .geti Transpose Inverse]]},
        {"Mat4", base = "Object", collector = "tolua_collect_Mat4",
            functions = [[new*5 .mul*2 .eq .seti .geti Transpose Inverse GetTranslation GetRotation
             GetScale GetQuaternion Normalize]],
            fields = [[i j k t]]},
        {"Math",
            functions = [[Hex Sin Cos Tan ASin ACos ATan ATan2 Degrees Radians IncAngle Pow2 Round Sgn
             Rnd Clamp Inc Curve CurveAngle Mod Min Max Abs]]},
        {"Plane", base = "Object", collector = "tolua_collect_Plane",
            functions = [[new*3 Inverse DistanceToPoint*2 Invert Normalize IntersectsLine
             IntersectsPlanes]]},
        {"Quat", base = "Object", collector = "tolua_collect_Quat",
            functions = [[new*5 ToString Inverse Multiply Normalize Slerp]]},
        {"Vec2", base = "Object", collector = "tolua_collect_Vec2",
            functions = [[new*4 Normalize ToString Length DistanceToPoint]],
            fields = [[x y r g]]},
        {"Vec3", base = "Object", collector = "tolua_collect_Vec3",
            functions = [[new*6 .eq .seti .geti .sub .add*2 .mul*2 .div*2 xy zy xz Length Normalize
             Inverse DistanceToPoint Cross Dot]],
            fields = [[x y z r g b]]},
        {"Vec4", base = "Object", collector = "tolua_collect_Vec4",
            functions = [[xy xyz .add .eq .mul .seti .geti]],
            fields = [[x y z w r g b a]]},
        {"PickInfo", base = "Object", collector = "tolua_collect_PickInfo",
            functions = [[new]],
            fields = [[position normal entity surface face triangle]]},
        {"Prefab", base = "Map",
            functions = [[Load]]},
        {"Shader", base = "Asset",
            functions = [[GetLog Compile Link SetInt SetFloat*2 SetVec2*2 SetVec3*2 SetVec4*2 SetMat3
             SetMat4 GetInt GetFloat GetVec2 GetVec3 GetVec4 GetMat3 GetMat4 Create Load]]},
        {"Shape", base = "Asset",
            functions = [[Box Cylinder Cone Sphere ConvexHull PolyMesh ConvexDecomposition Load]]},
        {"Sound", base = "Asset",
            functions = [[GetLength Play Load]],
            constants = {Mono8 = 1, Stereo8 = 2, Mono16 = 3, Stereo16 = 4, Mono32 = 5, Stereo32 = 6}},
        {"Source", base = "Object",
            functions = [[SetTime GetTime Play Cue Pause Resume Stop SetSound GetState SetVolume
             SetPitch SetVelocity SetRange SetLoopMode SetPosition GetPitch Create]]},
        {"Stream", base = "Object",
            functions = [[GetPos Seek GetSize EOF ReadUChar ReadInt ReadShort ReadUShort ReadUInt
             ReadFloat ReadString ReadLine Read Write WriteUChar WriteInt WriteFloat WriteString
             WriteLine WriteUShort]]},
        {"Surface", base = "Object",
            functions = [[GetAABB GetMaterial Add GetVertexBinormal GetVertexTangent Pick*2 FlipNormals
             SetMaterial CountVertices CountTriangles UpdateNormals AddTriangle AddIndice AddVertex*6
             SetVertexPosition*2 SetVertexNormal*2 SetVertexTexCoords*2 SetVertexColor*2
             SetVertexTangent SetVertexBinormal GetVertexPosition GetVertexNormal GetVertexTexCoords
             GetVertexColor UpdateTangentsAndBinormals GetTriangleNormal Create]]},
        {"Texture", base = "Asset",
            functions = [[GetPixels SetPixels CountMipmaps GetMipmapSize GetWidth GetHeight GetDepth
             SetFilter Bind GetFormat SetClampMode GetClampMode GetFilter Draw Create Load]],
            constants = {Texture2D = 2, Cubemap = 4, RGBA8 = 1, RGBA = 1, RGB = 7, Depth = 12, Alpha = 18,
             Intensity = 19, Pixel = 0, Smooth = 1, Diffuse = 0, Normal = 1, Specular = 2, Displacement = 6,
             Reflection = 4, Emission = 5, Lightmap = 3, Ambient = 7, Refraction = 8}},
        {"Transform",
            functions = [[Point*4 Vector*4 Normal*4 Rotation*6 Plane*2]]},
        {"Window", base = "Object",
            functions = [[Show Hide GetWidth GetHeight GetClientWidth GetClientHeight SetLayout Minimize
             Maximize Restore Minimized Maximized Closed KeyDown KeyHit FlushKeys HideMouse ShowMouse
             SetMousePosition*2 GetMousePosition MouseDown MouseHit MouseX MouseY MouseZ FlushMouse
             GetTouchPosition TouchDown TouchHit GetCurrent Create*2]],
            constants = {Titlebar = 1, Resizable = 2, Center = 16, Hidden = 32, FullScreen = 64}},
        {"World", base = "Object",
            functions = [[Pick*2 Update Render SetAmbientLight*3 ForEachVisibleEntityDo
             ForEachEntityInAABBDo Create SetCurrent GetCurrent]]},
        {"Debug",
            functions = [[Assert*2 Error Stop*2]]},
        {"System",
            functions = [[GetMemoryUsage CollectGarbage GetProperty Print*4 GetPlatformName]]},
        {"Time",
            functions = [[Update GetCurrent UPS Millisecs Resume Pause GetSpeed Delay Step]]},
    },
    globals = {"dofile", "require"},
}
