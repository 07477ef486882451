#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "Entities/Camera.h"
#include "Entities/DirectionalLight.h"
#include "Entities/Light.h"
#include "Entities/PointLight.h"
#include "Entities/SpotLight.h"
#include "Entities/Sprite.h"
#include "Entities/Model.h"
#include "Geometry/Surface.h"
#include "Graphics/ActiveCamera.h"
#include "Graphics/Buffer.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Batch.h"
#include "Graphics/Blend.h"
#include "Graphics/OpenGL2/RenderFixture.h"
#include "Graphics/Texture.h"
#include "Math/Math.h"

using namespace Veltrane;

namespace
{
    class CameraPass : public VeltraneTest::RenderFixture
    {
    };
}

// Copies of one box share its surfaces: one batch draws them all, each in its own
// colour at its own place, and the world counts what its camera drew.
TEST_F(CameraPass, InstancedCopiesDrawInOneBatch)
{
    Material* const flat = ShaderMaterial("flat.shader", FlatShader);
    Model* const first = Box(Vec3(-2, 0, 3), Vec4(1, 0, 0, 1), flat);
    struct Copy
    {
        Vec3 place;
        Vec4 color;
        Vec4 bytes;
    };
    const std::vector<Copy> copies = {{Vec3(-2, 0, 3), Vec4(1, 0, 0, 1), Vec4(255, 0, 0, 0)},
                                      {Vec3(0, 0, 3), Vec4(0, 1, 0, 1), Vec4(0, 255, 0, 0)},
                                      {Vec3(2, 0, 3), Vec4(0, 0, 0.5f, 1), Vec4(0, 0, 128, 0)}};
    for (size_t n = 1; n < copies.size(); ++n)
    {
        Entity* const copy = first->Instance();
        copy->SetPosition(copies[n].place, true);
        copy->SetColor(copies[n].color);
    }
    world->Render();
    Save("InstancedCopies");
    for (const Copy& copy : copies) ExpectPixelAt(copy.place, copy.bytes, "copy");
    ExpectPixel(1, 1, Vec4(0, 0, 0, 0), "cleared background");
    EXPECT_EQ(camera->batchesdrawn, 1);
    EXPECT_EQ(camera->instancesdrawn, 3);
    EXPECT_EQ(camera->polygonsdrawn, 36);
    EXPECT_EQ(world->batchcount, 1);
    EXPECT_EQ(world->polygoncount, 36);
    EXPECT_TRUE(camera->batches.Empty());
    EXPECT_EQ(first->GetSurface(0)->batch->instancecount, 0);
    flat->Release();
}

namespace
{
    struct LitCase
    {
        const char* what;
        bool directional;
        Vec3 place;
        Vec3 rotation;
        Vec4 color;
        float intensity;
        Vec4 bytes;
    };
}

// Directional colours reach the shader as they are, point colours times their
// intensity; directions and positions arrive in camera space, so the turned camera
// sees the same light on the face in front of it.
TEST_F(CameraPass, LightsReachTheShaderAsTheTableSays)
{
    Material* const lambert = ShaderMaterial("lambert.shader", LambertShader);
    camera->SetRotation(0, 90, 0, true);
    Model* const box = Box(Vec3(3, 0, 0), Vec4(1, 1, 1, 1), lambert);
    const std::vector<LitCase> cases = {
        {"head-on", true, Vec3(), Vec3(0, 90, 0), Vec4(1, 0.5f, 0.25f, 1), 1, Vec4(255, 128, 64, 0)},
        {"turned 60 degrees", true, Vec3(), Vec3(0, 150, 0), Vec4(1, 0.5f, 0.25f, 1), 1, Vec4(128, 64, 32, 0)},
        {"directional intensity ignored", true, Vec3(), Vec3(0, 90, 0), Vec4(0.5f, 0.5f, 0.5f, 1), 2,
         Vec4(128, 128, 128, 0)},
        {"point intensity applied", false, Vec3(0, 0, 0), Vec3(), Vec4(0.5f, 0.25f, 0.25f, 1), 2,
         Vec4(255, 128, 128, 0)},
        {"point light behind the face", false, Vec3(4, 0, 0), Vec3(), Vec4(1, 1, 1, 1), 1, Vec4(0, 0, 0, 0)},
    };
    for (const LitCase& c : cases)
    {
        Light* light = nullptr;
        if (c.directional)
            light = DirectionalLight::Create();
        else
        {
            light = PointLight::Create();
            light->SetRange(10);
            light->SetPosition(c.place, true);
        }
        light->SetRotation(c.rotation, true);
        light->SetColor(c.color);
        light->SetIntensity(c.intensity);
        world->Render();
        Save(std::string("Lit ") + c.what);
        ExpectPixel(Width / 2, Height / 2, c.bytes, c.what);
        light->Release();
    }
    box->Release();
    lambert->Release();
}

// The default shader lights the material's colour with the ambient light and the
// lights: half a white directional light head-on and the quarter of ambient.
TEST_F(CameraPass, TheDefaultShaderLightsTheBox)
{
    Box(Vec3(0, 0, 3), Vec4(1, 1, 1, 1), nullptr);
    DirectionalLight* const light = DirectionalLight::Create();
    light->SetColor(0.5f, 0.5f, 0.5f);
    world->Render();
    Save("DefaultShader");
    ExpectPixel(Width / 2, Height / 2, Vec4(191, 191, 191, 0), "default shader");
    light->Release();
}

namespace
{
    struct ConeCase
    {
        const char* what;
        Vec2 angles;
        // The light's turn about y: 0 faces the box, 180 turns it away.
        float turn;
        // The angle from the light's axis at which the pixel lies on the lit face.
        float off;
        Vec4 bytes;
    };
}

// A spot light lights what lies inside the cone of its first angle and nothing behind it,
// however its two angles compare: equal ones and a wider second one give a hard edge.
// The face lies half a unit in front of the light; lit it is white, dark it shows the
// quarter of ambient. The lightmapped form with a white lightmap lights the same.
TEST_F(CameraPass, SpotLightsLightOnlyInsideTheirCones)
{
    const Vec4 lit(255, 255, 255, 0);
    const Vec4 dark(64, 64, 64, 0);
    const std::vector<ConeCase> cases = {
        {"soft edge, turned away", Vec2(45, 35), 180, 0, dark},
        {"hard edge, turned away", Vec2(30, 30), 180, 0, dark},
        {"wider second angle, turned away", Vec2(20, 30), 180, 0, dark},
        {"soft edge, inside", Vec2(45, 35), 0, 10, lit},
        {"hard edge, inside", Vec2(30, 30), 0, 10, lit},
        {"hard edge, outside", Vec2(30, 30), 0, 40, dark},
        {"wider second angle, inside the first", Vec2(20, 30), 0, 10, lit},
        {"wider second angle, outside the first", Vec2(20, 30), 0, 30, dark},
    };
    Texture* const white = Texture::Create(1, 1);
    white->SetPixels("\xff\xff\xff\xff");
    Material* const lightmapped = Material::Create();
    Shader* const shader = Shader::Load("Shaders/Dynamic/lightmapped.shader");
    ASSERT_NE(shader, nullptr);
    lightmapped->SetShader(shader);
    lightmapped->SetTexture(white, 3);
    SpotLight* const light = SpotLight::Create();
    light->SetPosition(0, 0, 0.5f, true);
    for (Material* const material : {static_cast<Material*>(nullptr), lightmapped})
    {
        Model* const box = Box(Vec3(0, 0, 1.5f), Vec4(1, 1, 1, 1), material);
        for (const ConeCase& c : cases)
        {
            const std::string what = std::string(material ? "lightmapped: " : "default: ") + c.what;
            light->SetConeAngles(c.angles.x, c.angles.y);
            light->SetRotation(0, c.turn, 0, true);
            world->Render();
            Save("Spot " + what);
            ExpectPixelAt(Vec3(0.5f * Math::Tan(c.off), 0, 1), c.bytes, what);
        }
        box->Release();
    }
    light->Release();
    lightmapped->Release();
    shader->Release();
    white->Release();
}

namespace
{
    // The colour of one light entry, chosen by the material's value "entry"; the
    // positions are read so that the batch counts the shader as lit.
    const char* const EntryShader =
        "@OpenGL2.Vertex\n#version 120\nuniform mat4 projectioncameramatrix;\nuniform mat4 entitymatrix;\n"
        "attribute vec3 vertex_position;\nvoid main()\n{\n    mat4 m = entitymatrix;\n    m[0][3] = 0.0;\n"
        "    m[1][3] = 0.0;\n    m[2][3] = 0.0;\n    m[3][3] = 1.0;\n"
        "    gl_Position = projectioncameramatrix * m * vec4(vertex_position, 1.0);\n}\n"
        "@OpenGL2.Fragment\n#version 120\nuniform vec4 lightcolor[4];\nuniform vec4 lightposition[4];\n"
        "uniform float entry;\nvoid main()\n{\n    vec4 c = lightcolor[0];\n    if (entry > 0.5) c = lightcolor[1];\n"
        "    if (entry > 1.5) c = lightcolor[2];\n    if (entry > 2.5) c = lightcolor[3];\n"
        "    gl_FragColor = vec4(min(c.rgb, vec3(1.0) + abs(lightposition[0].xyz)), 1.0);\n}\n";

    class LightEntries : public CameraPass
    {
    protected:
        Material* material = nullptr;

        void SetUp() override
        {
            CameraPass::SetUp();
            material = ShaderMaterial("entry.shader", EntryShader);
            camera->SetClearColor(0, 0, 1, 1);
        }

        void TearDown() override
        {
            if (material) material->Release();
            CameraPass::TearDown();
        }

        // The entries the pixel at the point shows, one render each.
        void ExpectEntries(const Vec3& point, const std::vector<Vec4>& bytes, const std::string& what)
        {
            for (size_t n = 0; n < bytes.size(); ++n)
            {
                material->SetFloat("entry", static_cast<float>(n));
                world->Render();
                ExpectPixelAt(point, bytes[n], what + " entry " + std::to_string(n));
            }
        }

        static Light* Colored(Light* light, const Vec4& color)
        {
            light->SetColor(color);
            return light;
        }

        Light* PointAt(const Vec3& place, const Vec4& color)
        {
            Light* const light = Colored(PointLight::Create(), color);
            light->SetRange(10);
            light->SetPosition(place, true);
            return light;
        }
    };
}

// The world's first four visible directional lights, newest first, fill the entries;
// then no linked light fits.
TEST_F(LightEntries, FiveDirectionalLightsOneHidden)
{
    Box(Vec3(0, 0, 3), Vec4(1, 1, 1, 1), material);
    for (int n = 1; n <= 5; ++n)
    {
        Light* const light = Colored(DirectionalLight::Create(), Vec4(0.1f * n, 0, 0, 1));
        if (n == 4) light->Hide();
    }
    PointAt(Vec3(0, 0, 2), Vec4(0, 1, 0, 1));
    ExpectEntries(Vec3(0, 0, 3), {Vec4(128, 0, 0, 0), Vec4(77, 0, 0, 0), Vec4(51, 0, 0, 0), Vec4(26, 0, 0, 0)},
                  "five directional");
}

// After two directional lights come the two nearest of the model's three point
// lights, their colours times their intensity.
TEST_F(LightEntries, TwoDirectionalThenTheNearestPointLights)
{
    Box(Vec3(0, 0, 3), Vec4(1, 1, 1, 1), material);
    Colored(DirectionalLight::Create(), Vec4(0, 0.1f, 0, 1));
    Colored(DirectionalLight::Create(), Vec4(0, 0.2f, 0, 1));
    PointAt(Vec3(0, 0, 0.5f), Vec4(0, 0, 0.3f, 1));
    PointAt(Vec3(0, 0, 1.5f), Vec4(0, 0, 0.1f, 1))->SetIntensity(2);
    PointAt(Vec3(0, 0, 1), Vec4(0, 0, 0.4f, 1));
    ExpectEntries(Vec3(0, 0, 3), {Vec4(0, 51, 0, 0), Vec4(0, 26, 0, 0), Vec4(0, 0, 51, 0), Vec4(0, 0, 102, 0)},
                  "two directional, three point");
}

// A camera that does not light sends no light entries: the program keeps the zeros
// it was linked with, and the box is still placed by its matrix.
TEST_F(LightEntries, TexturedViewsSendOnlyTheMatrix)
{
    material->alwaysuseshader = true;
    Box(Vec3(0, 0, 3), Vec4(1, 1, 1, 1), material);
    Colored(DirectionalLight::Create(), Vec4(1, 1, 1, 1));
    camera->SetRenderMode(Camera::Textured);
    ExpectEntries(Vec3(0, 0, 3), {Vec4(0, 0, 0, 0)}, "textured");
    ExpectPixel(1, 1, Vec4(0, 0, 255, 0), "background");
}

namespace
{
    Model* litbox = nullptr;
    Model* darkbox = nullptr;

    // The lit instance first, then the dark one, in one draw of their batch.
    void DrawLitThenDark(Object* object)
    {
        Batch* const batch = litbox->GetSurface(0)->batch;
        batch->AddInstance(nullptr, litbox->mat, Vec4(1, 1, 1, 1), litbox);
        batch->AddInstance(nullptr, darkbox->mat, Vec4(1, 1, 1, 1), darkbox);
        batch->Draw(static_cast<Camera*>(object));
        batch->Clear();
    }
}

// An instance without lights of its own shows none, even after one that had them in
// the same batch. The walk's order is the octree's, so the render hook draws the two
// again in the order that shows it.
TEST_F(LightEntries, EachInstanceStartsFromNoLinkedLights)
{
    litbox = Box(Vec3(-2, 0, 3), Vec4(1, 1, 1, 1), material);
    darkbox = static_cast<Model*>(litbox->Instance());
    darkbox->SetPosition(2, 0, 3, true);
    PointAt(Vec3(-2, 0, 2), Vec4(1, 1, 0, 1))->SetRange(1.5f);
    camera->AddHook(Camera::RenderHook, DrawLitThenDark);
    ExpectEntries(Vec3(-2, 0, 3), {Vec4(255, 255, 0, 0)}, "lit");
    ExpectPixelAt(Vec3(2, 0, 3), Vec4(0, 0, 0, 0), "unlit after lit");
    Save("EachInstanceStartsFromNoLinkedLights");
    EXPECT_EQ(litbox->lights.size(), 1u);
    EXPECT_TRUE(darkbox->lights.empty());
}

namespace
{
    std::vector<std::string> events;
    std::vector<Vec4> instancecolors;

    // The colours the batches hold when the walk is over, before they are drawn.
    void ReadInstanceColors(Object* object)
    {
        events.push_back(std::string("cull ") + (ActiveCamera == object ? "active" : "inactive"));
        const Batch::Queue& batches = static_cast<Camera*>(object)->batches;
        for (size_t i = 0; i < batches.Size(); ++i)
        {
            const Mat4& m = batches[i]->instancematrices[0];
            instancecolors.push_back(Vec4(m.i.w, m.j.w, m.k.w, m.t.w));
        }
    }

    void NoteRender(Object* object)
    {
        events.push_back(std::string("render ") + (ActiveCamera == object ? "active" : "inactive"));
    }

    Model* TwoSurfaces(Material* material)
    {
        Model* const model = Model::Create();
        for (int n = 0; n < 2; ++n)
        {
            Surface* const surface = model->AddSurface();
            surface->AddVertex(-1, -1, 0);
            surface->AddVertex(0, 1, 0);
            surface->AddVertex(1, -1, 0);
            surface->AddTriangle(0, 1, 2);
        }
        model->SetMaterial(material);
        model->UpdateAABB(Entity::LocalAABB | Entity::GlobalAABB);
        return model;
    }
}

// The instance colour is the slot's colour times its intensity, alpha unchanged, and a
// selected model marks every surface with alpha lowered by 10 once. Cull hooks run
// before render hooks, both while the camera is the active one.
TEST_F(CameraPass, InstanceColoursAndHookOrder)
{
    Material* const flat = ShaderMaterial("flat.shader", FlatShader);
    Model* const model = TwoSurfaces(flat);
    model->SetPosition(0, 0, 3, true);
    model->SetColor(0.5f, 0.25f, 1, 1);
    model->SetIntensity(2);
    model->SetColor(0.1f, 0.2f, 0.3f, 0.5f, COLOR_EDIT);
    model->SetIntensity(3, COLOR_EDIT);
    model->SetSelected(true);
    camera->AddHook(Camera::RenderHook, NoteRender);
    camera->AddHook(Camera::CullHook, ReadInstanceColors);
    events.clear();
    instancecolors.clear();
    world->Render();
    EXPECT_EQ(events, (std::vector<std::string>{"cull active", "render active"}));
    EXPECT_EQ(ActiveCamera, nullptr);
    EXPECT_EQ(instancecolors, (std::vector<Vec4>{Vec4(1, 0.5f, 2, -9), Vec4(1, 0.5f, 2, -9)}));
    camera->SetColorMode(2);
    model->SetSelected(false);
    instancecolors.clear();
    world->Render();
    ASSERT_EQ(instancecolors.size(), 2u);
    const Vec4 edit = instancecolors[0];
    EXPECT_NEAR(edit.x, 0.3f, 1e-6f);
    EXPECT_NEAR(edit.y, 0.6f, 1e-6f);
    EXPECT_NEAR(edit.z, 0.9f, 1e-6f);
    EXPECT_EQ(edit.w, 0.5f);
    EXPECT_EQ(camera->batchesdrawn, 2);
    EXPECT_EQ(camera->polygonsdrawn, 2);
    flat->Release();
}

namespace
{
    void ExpectMatrix(const Mat4& actual, const Mat4& expected, const std::string& what)
    {
        const Vec4 a[4] = {actual.i, actual.j, actual.k, actual.t};
        const Vec4 e[4] = {expected.i, expected.j, expected.k, expected.t};
        for (int row = 0; row < 4; ++row)
        {
            EXPECT_NEAR(a[row].x, e[row].x, 1e-5f) << what << " row " << row;
            EXPECT_NEAR(a[row].y, e[row].y, 1e-5f) << what << " row " << row;
            EXPECT_NEAR(a[row].z, e[row].z, 1e-5f) << what << " row " << row;
            EXPECT_NEAR(a[row].w, e[row].w, 1e-5f) << what << " row " << row;
        }
    }

    Mat4 projection;

    void ReadProjection(Object*) { projection = GraphicsDriver::GetCurrent()->projectionmatrix; }
}

// The projections of the pass for a window and for an offscreen buffer, whose y is
// the other way round; the camera keeps the previous pass's matrix.
TEST_F(CameraPass, ProjectionsOfWindowsAndBuffers)
{
    camera->AddHook(Camera::RenderHook, ReadProjection);
    camera->SetZoom(2);
    camera->SetRange(1, 11);
    const float n = 1, f = 11, a = static_cast<float>(Width) / Height;
    const Mat4 perspective(2 / a, 0, 0, 0, 0, 2, 0, 0, 0, 0, -(f + n) / (f - n), 1, 0, 0, 2 * f * n / (f - n), 0);
    const Mat4 orthographic(2 * 2.0f / Width, 0, 0, 0, 0, 2 * 2.0f / Height, 0, 0, 0, 0, 2 / (f - n), 0, 0, 0,
                            -(f + n) / (f - n), 1);
    world->Render();
    ExpectMatrix(projection, perspective, "perspective window");
    ExpectMatrix(camera->projectioncameramatrix, perspective, "camera at the origin");
    const Mat4 first = camera->projectioncameramatrix;
    camera->SetPosition(0, 0, -1, true);
    world->Render();
    ExpectMatrix(camera->prevprojectioncameramatrix, first, "previous pass");
    ExpectMatrix(camera->projectioncameramatrix, perspective * camera->mat.Inverse(), "moved camera");
    camera->SetProjectionMode(Camera::Orthographic);
    world->Render();
    ExpectMatrix(projection, orthographic, "orthographic window");

    Buffer* const buffer = Buffer::Create(Width, Height, 1, 1, 0);
    ASSERT_NE(buffer, nullptr);
    buffer->Enable();
    Mat4 flipped = orthographic;
    flipped.j.y = -flipped.j.y;
    world->Render();
    ExpectMatrix(projection, flipped, "orthographic buffer");
    camera->SetProjectionMode(Camera::Perspective);
    flipped = perspective;
    flipped.j.y = -flipped.j.y;
    world->Render();
    ExpectMatrix(projection, flipped, "perspective buffer");
    buffer->Release();
}

// A box above the middle lies in the upper rows of a window and in the lower rows of
// a buffer: the window is read top row first, the buffer's texture in its own row
// order, and both show the box in the same rows. The buffer's front faces are
// counter-clockwise, so the box is drawn in both.
TEST_F(CameraPass, BuffersHoldThePictureTheOtherWayUp)
{
    Material* const flat = ShaderMaterial("flat.shader", FlatShader);
    Box(Vec3(0, 1, 3), Vec4(1, 1, 1, 1), flat);
    world->Render();
    ExpectPixel(Width / 2, Height / 2 - 8, Vec4(255, 255, 255, 0), "window, above");
    ExpectPixel(Width / 2, Height / 2 + 8, Vec4(0, 0, 0, 0), "window, below");
    Buffer* const buffer = Buffer::Create(Width, Height, 1, 1, 0);
    ASSERT_NE(buffer, nullptr);
    buffer->Enable();
    world->Render();
    std::vector<unsigned char> pixels(Width * Height * 4);
    buffer->GetPixels(reinterpret_cast<char*>(pixels.data()), 2);
    VeltraneTest::WritePng(std::string(VELTRANE_BUILD_FOLDER) + "/BufferPicture.png", pixels.data(), Width, Height);
    EXPECT_EQ(pixels[4 * ((Height / 2 - 8) * Width + Width / 2)], 255);
    EXPECT_EQ(pixels[4 * ((Height / 2 + 8) * Width + Width / 2)], 0);
    buffer->Release();
    flat->Release();
}

// With a near distance of 2 the nearer of two overlapping boxes is in front, whichever
// is drawn last.
TEST_F(CameraPass, TheNearerSurfaceWinsWithAFarNearPlane)
{
    Material* const flat = ShaderMaterial("flat.shader", FlatShader);
    camera->SetRange(2, 50);
    for (const bool nearfirst : {true, false})
    {
        Model* const a = Box(Vec3(0, 0, nearfirst ? 4 : 6), Vec4(1, 0, 0, 1), flat);
        Model* const b = Model::Box(2);
        b->SetMaterial(flat);
        b->SetPosition(0, 0, nearfirst ? 6 : 4, true);
        b->SetColor(0, 0, 1, 1);
        camera->SetProjectionMode(Camera::Perspective);
        world->Render();
        ExpectPixel(Width / 2, Height / 2, nearfirst ? Vec4(255, 0, 0, 0) : Vec4(0, 0, 255, 0), "perspective");
        camera->SetProjectionMode(Camera::Orthographic);
        camera->SetZoom(4);
        world->Render();
        ExpectPixel(Width / 2, Height / 2, nearfirst ? Vec4(255, 0, 0, 0) : Vec4(0, 0, 255, 0), "orthographic");
        camera->SetZoom(1);
        a->Release();
        b->Release();
    }
    flat->Release();
}

// Bit 1 of the clear mode clears the colour, bit 2 the depth; 0 clears nothing.
TEST_F(CameraPass, ClearModes)
{
    camera->SetClearColor(1, 0, 0, 1);
    struct Case
    {
        int mode;
        Vec4 color;
        float depth;
    };
    for (const Case& c : {Case{0, Vec4(0, 0, 255, 0), 0.25f}, Case{1, Vec4(255, 0, 0, 0), 0.25f},
                          Case{2, Vec4(0, 0, 255, 0), 1}, Case{3, Vec4(255, 0, 0, 0), 1}})
    {
        glClearColor(0, 0, 1, 1);
        glClearDepth(0.25);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearDepth(1);
        camera->clearmode = c.mode;
        world->Render();
        ExpectPixel(3, 3, c.color, "clear mode " + std::to_string(c.mode));
        std::vector<float> depth(Width * Height);
        context->GetPixels(reinterpret_cast<char*>(depth.data()), 1);
        EXPECT_FLOAT_EQ(depth[3 * Width + 3], c.depth) << "clear mode " << c.mode;
    }
}

// After the pass, depth testing and writing are off and the window's 2D projection is
// back, so a rectangle drawn at once lands where 2D drawing puts it.
TEST_F(CameraPass, TwoDimensionalDrawingFollowsAtOnce)
{
    Material* const flat = ShaderMaterial("flat.shader", FlatShader);
    Box(Vec3(0, 0, 3), Vec4(0, 0, 1, 1), flat);
    world->Render();
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(mask);
    Mat4 window;
    window.Ortho(0, Width, 0, Height, -1, 1);
    ExpectMatrix(GraphicsDriver::GetCurrent()->projectionmatrix, window, "2D projection");
    context->SetColor(0, 1, 0, 1);
    context->DrawRect(30, 14, 4, 4);
    Save("TwoDimensionalAfterThePass");
    ExpectPixel(31, 15, Vec4(0, 255, 0, 0), "rectangle over the box");
    ExpectPixel(29, 15, Vec4(0, 0, 255, 0), "box beside the rectangle");
    flat->Release();
}

namespace
{
    // A material whose surfaces are blended and sorted.
    Material* Sorting(Material* material)
    {
        material->SetBlendMode(Blend::Alpha);
        material->zsort = true;
        return material;
    }

    size_t sortedcount = 0;

    void CountSorted(Object* object) { sortedcount = static_cast<Camera*>(object)->sortedobjects.size(); }

    // The lit pixels of the fixture's 64-pixel-wide window, whatever their colour, in
    // the columns from first to before last.
    int LitPixels(const std::vector<unsigned char>& pixels, const int first = 0, const int last = 1 << 20)
    {
        int lit = 0;
        for (size_t p = 0; p < pixels.size(); p += 4)
        {
            const int x = static_cast<int>(p / 4) % 64;
            if (x >= first && x < last) lit += pixels[p] || pixels[p + 1] || pixels[p + 2];
        }
        return lit;
    }
}

// Blended surfaces are drawn after the batches, farthest first, whatever the order in
// which their models were queued: far red, then near blue over it.
TEST_F(CameraPass, SortedSurfacesBlendFarthestFirst)
{
    Material* const material = Sorting(ShaderMaterial("flat.shader", FlatShader));
    Box(Vec3(0, 0, 4), Vec4(0, 0, 1, 0.5f), material);
    Box(Vec3(0, 0, 6), Vec4(1, 0, 0, 0.5f), material);
    world->Render();
    Save("SortedBlend");
    ExpectPixel(Width / 2, Height / 2, Vec4(64, 0, 128, 0), "near blue over far red");
    EXPECT_EQ(camera->batchesdrawn, 0);
    EXPECT_EQ(camera->polygonsdrawn, 24);
    EXPECT_TRUE(camera->sortedobjects.empty());
    material->Release();
}

// A model queues itself once for all its sorted surfaces, and the sorted pass draws
// each of them; surfaces of blend mode 5 are drawn in neither pass.
TEST_F(CameraPass, SortedModelsQueueOnceAndBlendModeFiveNeverDraws)
{
    Material* const material = Sorting(ShaderMaterial("flat.shader", FlatShader));
    Model* const model = TwoSurfaces(material);
    model->SetPosition(0, 0, 3, true);
    camera->AddHook(Camera::CullHook, CountSorted);
    world->Render();
    EXPECT_EQ(sortedcount, 1u);
    EXPECT_EQ(camera->polygonsdrawn, 2);
    material->SetBlendMode(5);
    world->Render();
    EXPECT_EQ(sortedcount, 0u);
    EXPECT_EQ(camera->polygonsdrawn, 0);
    material->zsort = false;
    world->Render();
    EXPECT_EQ(camera->polygonsdrawn, 0);
    EXPECT_EQ(camera->batchesdrawn, 0);
    EXPECT_EQ(LitPixels(Pixels()), 0);
    material->Release();
}

namespace
{
    Model* linesbox = nullptr;
    Model* afterbox = nullptr;

    // A box whose material draws lines, then one whose material leaves the mode alone.
    void DrawLinesThenPlain(Object* object)
    {
        Camera* const camera = static_cast<Camera*>(object);
        linesbox->GetSurface(0)->batch->DrawInstance(camera, linesbox->mat, Vec4(1, 1, 1, 1), linesbox);
        afterbox->GetSurface(0)->batch->DrawInstance(camera, afterbox->mat, Vec4(1, 1, 1, 1), afterbox);
    }

    bool blendafter = true;
    bool depthafter = false;

    void ReadState(Object*)
    {
        blendafter = glIsEnabled(GL_BLEND);
        depthafter = glIsEnabled(GL_DEPTH_TEST);
    }
}

// The camera's lines mode draws the batches as lines but the sorted pass filled; a
// material's lines mode stays on for what its pass draws next.
TEST_F(CameraPass, DrawModesOfTheCameraAndTheMaterial)
{
    Material* const flat = ShaderMaterial("flat.shader", FlatShader);
    Model* const box = Model::Box(2);
    box->SetMaterial(flat);
    box->SetPosition(0, 0, 2.5f, true);
    world->Render();
    const int filled = LitPixels(Pixels());
    EXPECT_GT(filled, 300);
    camera->SetDrawMode(2);
    world->Render();
    Save("CameraLines");
    EXPECT_LT(LitPixels(Pixels()), filled / 2);
    Sorting(flat);
    world->Render();
    EXPECT_EQ(LitPixels(Pixels()), filled);
    camera->SetDrawMode(4);

    Material* const lines = ShaderMaterial("flat.shader", FlatShader);
    lines->drawmode = 2;
    Material* const plain = ShaderMaterial("flat.shader", FlatShader);
    box->Hide();
    linesbox = Box(Vec3(-6, 0, 4), Vec4(1, 1, 1, 1), lines);
    afterbox = static_cast<Model*>(box->Copy());
    afterbox->SetMaterial(plain);
    linesbox->Hide();
    afterbox->Hide();
    camera->AddHook(Camera::CullHook, DrawLinesThenPlain);
    world->Render();
    Save("MaterialLines");
    EXPECT_GT(LitPixels(Pixels(), 0, 16), 0);
    EXPECT_LT(LitPixels(Pixels(), 16, Width), filled / 2);
    lines->Release();
    plain->Release();
    flat->Release();
}

// A material that draws nothing still gives back the state it changed.
TEST_F(CameraPass, DrawModeZeroDrawsNothingAndRestoresTheState)
{
    Material* const material = ShaderMaterial("flat.shader", FlatShader);
    material->drawmode = 0;
    material->SetBlendMode(Blend::Alpha);
    material->depthtest = false;
    Box(Vec3(0, 0, 3), Vec4(1, 1, 1, 1), material);
    camera->AddHook(Camera::RenderHook, ReadState);
    world->Render();
    EXPECT_EQ(camera->polygonsdrawn, 0);
    EXPECT_EQ(camera->batchesdrawn, 1);
    EXPECT_EQ(LitPixels(Pixels()), 0);
    EXPECT_FALSE(blendafter);
    EXPECT_TRUE(depthafter);
    material->Release();
}

// A sprite draws its quad at once, facing the camera, in its colour.
TEST_F(CameraPass, SpritesDrawTheirQuadAtOnce)
{
    Material* const flat = ShaderMaterial("flat.shader", FlatShader);
    Sprite* const sprite = Sprite::Create();
    sprite->SetMaterial(flat);
    sprite->SetPosition(1, 0, 3, true);
    sprite->SetColor(0, 1, 0, 1);
    world->Render();
    ExpectPixelAt(Vec3(1, 0, 3), Vec4(0, 255, 0, 0), "sprite");
    EXPECT_EQ(camera->polygonsdrawn, 2);
    EXPECT_EQ(camera->batchesdrawn, 0);
    flat->Release();
}
