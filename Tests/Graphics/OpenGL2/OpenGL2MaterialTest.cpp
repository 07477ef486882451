/*
 * Tests how materials are read from text files and how they set OpenGL state when enabled. The
 * MaterialFile fixture starts the driver, empties the log and writes files into a ShaderFolder,
 * and names are resolved against that folder. Its tests load .mat files and check the parsed keys,
 * reloading, caching and reference counts, best-guess lookup and user values. MaterialState adds
 * readers of live GL state. Its tests check that Enable sets blending, depth, culling, alpha test,
 * the shader, textures and uniforms, that Disable returns to ExpectDefaults, and that a drawn
 * surface shows the diffuse colour.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "App/Window.h"
#include "Foundation/System.h"
#include "Geometry/Surface.h"
#include "Graphics/Blend.h"
#include "Graphics/Context.h"
#include "Graphics/GraphicsSupport.h"
#include "Graphics/Material.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2Shader.h"
#include "Graphics/OpenGL2/ShaderFolder.h"
#include "Graphics/Shader.h"
#include "Graphics/Texture.h"
#include "Graphics/Uniform.h"
#include "Support/LogCapture.h"
#include "Fixtures/TextureFixture.h"

using namespace Veltrane;

class MaterialFile : public ::testing::Test
{
protected:
    // Paths the code under test reports are compared as folder / name, so relative names given to
    // Load resolve inside this folder.
    VeltraneTest::ShaderFolder folder;
    VeltraneTest::LogCapture log;

    void SetUp() override
    {
        ASSERT_NE(VeltraneTest::StartDriver(), nullptr);
        log.Take();
    }

    // Puts valid texture bytes under the name, so a material that names this file gets a real
    // texture in its slot.
    void WriteTexture(const std::string& name) const { folder.Write(name, VeltraneFixtures::TextureFixture().Bytes()); }
};

// The example file: a texture path with back slashes and a dds name, a colour with a
// missing component, and a user value.
TEST_F(MaterialFile, TheExampleIsReadExactly)
{
    WriteTexture("Materials/Brick/brick.tex");
    // This covers a capitalised key, surrounding spaces, a CR LF ending, a blank line, three
    // diffuse components and one user entry with two numbers.
    folder.Write("Materials/Brick/brick.mat",
        "texture0 = \"Materials\\Brick\\brick.dds\"\n\n  Diffuse = 1,0.5,0.5  \r\nuser:tint = 0.2, 0.4\n");
    Material* const material = Material::Load("Materials/Brick/brick.mat");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->GetTexture(0), nullptr);
    EXPECT_EQ(material->GetTexture(0)->GetPath(), folder / "Materials/Brick/brick.tex");
    // Given 1,0.5,0.5 the expected colour is (1,0.5,0.5,0.5), so the missing fourth component
    // repeats the last one given.
    EXPECT_EQ(material->GetColor(), Vec4(1, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(material->GetVec2("tint").x, 0.2f);
    EXPECT_EQ(material->GetVec2("tint").y, 0.4f);
    // Two numbers after user: make the value a Vector2 record.
    EXPECT_EQ(material->values.at("tint").type, MaterialValue::Vector2);
    EXPECT_EQ(material->GetPath(), folder / "Materials/Brick/brick.mat");
    EXPECT_EQ(log.Take().front(), "Loading material \"" + folder / "Materials/Brick/brick.mat" + "...\"");
    // The "./" form reaches the cached material rather than a new one, which is why the count is 2
    // and both references are released.
    EXPECT_EQ(Material::Load("./Materials/Brick/brick.mat"), material);
    EXPECT_EQ(material->GetRefCount(), 2);
    material->Release();
    material->Release();
}

TEST_F(MaterialFile, KeysSwitchesAndIgnoredLines)
{
    WriteTexture("Materials/detail.tex");
    // Lines that should be ignored are mixed with lines that should take effect: texture32,
    // texture-1 and textureA name no valid slot, user:a has five numbers, USER: is upper case, and
    // "nonsense" and "unknown" have no known key. blendmode appears twice.
    folder.Write("Materials/rock.mat",
        "texture1=./detail.tex\ntexture2=abstract::detail.tex\ntexture32=x.tex\ntexture-1=x.tex\ntextureA=x.tex\n"
        "user:a=1,2,3,4,5\nuser: b =3\nUSER:c=1\nshader=\"Shaders/solid.shader\"\ndrawmode=2\nalwaysuseshader=1\n"
        "texturemode=5\nalphamask=1\ndepthmask=0\nblendmode=3\ncastshadows=0\nzsort=1\nlightingmode=2\ndepthtest=0\n"
        "cullbackfaces=0\nspecular=0.1,0.2,0.3,0.4\ncaulk=1\nnonsense\nunknown=1\nblendmode=4\n");
    Material* const material = Material::Load("Materials/rock.mat");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->GetTexture(1), nullptr);
    // "./detail.tex" resolves against the material's own folder, and "abstract::detail.tex"
    // reaches the same texture object, so slots 1 and 2 hold one texture.
    EXPECT_EQ(material->GetTexture(1)->GetPath(), folder / "Materials/detail.tex");
    EXPECT_EQ(material->GetTexture(2), material->GetTexture(1));
    // Slot 31 is the highest slot the material accepts (32 is fatal below); none of the rejected
    // texture lines filled it.
    for (int slot : {0, 3, 31}) EXPECT_EQ(material->GetTexture(slot), nullptr) << slot;
    EXPECT_FALSE(material->ContainsValue("a"));
    EXPECT_FALSE(material->ContainsValue("c"));
    // "user: b =3" is trimmed on both sides of the key before it is stored.
    EXPECT_EQ(material->GetFloat("b"), 3.0f);
    ASSERT_NE(material->GetShader(), nullptr);
    EXPECT_EQ(material->GetShader()->GetPath(), folder / "Shaders/solid.shader");
    EXPECT_EQ(material->drawmode, 2);
    EXPECT_TRUE(material->alwaysuseshader);
    // texturemode=5 is expected to read back as 1.
    EXPECT_EQ(material->texturemode, 1);
    EXPECT_TRUE(material->alphamask);
    EXPECT_FALSE(material->GetDepthMaskMode());
    // The later blendmode=4 overrides the earlier 3.
    EXPECT_EQ(material->GetBlendMode(), 4);
    EXPECT_FALSE(material->GetShadowMode());
    EXPECT_TRUE(material->GetSortMode());
    EXPECT_EQ(material->GetLightingMode(), 2);
    EXPECT_FALSE(material->GetDepthTestMode());
    EXPECT_FALSE(material->GetBackFaceCullMode());
    EXPECT_EQ(material->GetColor(Material::COLOR_SPECULAR), Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(material->caulk);

    // A reload starts over, yet keeps the switches the new file does not set.
    folder.Write("Materials/rock.mat", "diffuse=0,1,0,1\n");
    // After the reload, textures, shader, user values and blend mode start over and castshadows
    // returns to true, but zsort and depthtest keep the values from the first file.
    EXPECT_TRUE(material->Reload(0));
    EXPECT_EQ(material->GetTexture(1), nullptr);
    EXPECT_EQ(material->GetShader(), nullptr);
    EXPECT_FALSE(material->ContainsValue("b"));
    EXPECT_EQ(material->GetBlendMode(), 0);
    EXPECT_TRUE(material->GetShadowMode());
    EXPECT_EQ(material->GetLayer(), 0);
    EXPECT_TRUE(material->GetSortMode());
    EXPECT_FALSE(material->GetDepthTestMode());
    EXPECT_EQ(material->GetColor(), Vec4(0, 1, 0, 1));
    material->Release();
}

TEST_F(MaterialFile, MissingFilesAndImages)
{
    // A missing file gives null and logs two lines: the loading line, then the error.
    EXPECT_EQ(Material::Load("none.mat"), nullptr);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Loading material \"" + folder / "none.mat" + "...\"",
                              "Error: Failed to load material \"" + folder / "none.mat" + "\""}));
    WriteTexture("Textures/wall.tex");
    // A texture path loaded as a material gives a new unnamed material each time (not cached), but
    // the texture inside is shared. That is why its count is 2, one per material.
    Material* const first = Material::Load("Textures/wall.tex");
    Material* const second = Material::Load("Textures/wall.tex");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetPath(), "");
    EXPECT_EQ(first->GetTexture(0), second->GetTexture(0));
    EXPECT_EQ(first->GetTexture(0)->GetRefCount(), 2);
    first->Release();
    second->Release();
}

TEST_F(MaterialFile, BestGuesses)
{
    const std::string texture = "Models/crate/crate_diffuse.tex";
    // No candidate .mat file exists yet, so no guess succeeds.
    EXPECT_EQ(Material::LoadBestGuess(texture, 0), nullptr);
    const struct
    {
        std::string file;
    } guesses[] = {{"Models/crate/crate.mat"}, {"crate_diffuse.mat"}, {"Models/crate/crate_diffuse.mat"}};
    // Each file written takes precedence over the ones before it.
    for (const auto& guess : guesses)
    {
        folder.Write(guess.file, "diffuse=1,0,0,1\n");
        Material* const material = Material::LoadBestGuess(texture, 0);
        ASSERT_NE(material, nullptr) << guess.file;
        EXPECT_EQ(material->GetPath(), folder / guess.file);
        material->Release();
    }
    // The callback's answer comes first, loaded with the caller's flags.
    folder.Write("chosen.mat", "");
    // The callback is handed the texture path. A static buffer keeps the returned pointer valid
    // after the lambda returns, and null means no answer.
    System::callback_materialloadbestguess = [](char* path) -> char* {
        static char answer[] = "chosen.mat";
        return std::string(path) == "Models/crate/crate_diffuse.tex" ? answer : nullptr;
    };
    Material* const chosen = Material::LoadBestGuess(texture, Asset::Unmanaged);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetPath(), folder / "chosen.mat");
    // Loaded with Asset::Unmanaged, the material is not entered in the driver's asset table.
    EXPECT_EQ(GraphicsDriver::GetCurrent()->FindAsset(folder / "chosen.mat"), nullptr);
    chosen->Release();
    // The callback is a global, so it is cleared before other tests run.
    System::callback_materialloadbestguess = nullptr;
}

TEST_F(MaterialFile, SlotsHoldOneReferenceEach)
{
    Material* const material = Material::Create();
    Shader* const shader = Shader::Create();
    WriteTexture("t.tex");
    Texture* const texture = Texture::Load("t.tex");
    // Setting the same shader and texture twice leaves each at count 2 (the caller plus the
    // material), so a slot never holds more than one reference.
    for (int round = 0; round < 2; ++round)
    {
        material->SetShader(shader, Material::SHADER_SHADOW);
        material->SetTexture(texture, 31);
        EXPECT_EQ(shader->GetRefCount(), 2);
        EXPECT_EQ(texture->GetRefCount(), 2);
    }
    // The only reference, set again: it must survive.
    shader->Release();
    texture->Release();
    material->SetShader(material->GetShader(Material::SHADER_SHADOW), Material::SHADER_SHADOW);
    material->SetTexture(material->GetTexture(31), 31);
    EXPECT_EQ(material->GetShader(Material::SHADER_SHADOW)->GetRefCount(), 1);
    EXPECT_EQ(material->GetTexture(31)->GetRefCount(), 1);
    // Colour and shader slots outside their range are ignored.
    material->SetColor(Vec4(1), 3);
    material->SetShader(shader, -1);
    EXPECT_EQ(material->GetColor(3), Vec4(0, 0, 0, 0));
    EXPECT_EQ(material->GetShader(3), nullptr);
    material->Release();
}

TEST_F(MaterialFile, UserValuesByTypeAndName)
{
    Material* const material = Material::Create();
    // Asking for an absent float gives 0 and, as the next line shows, leaves an entry under that
    // name.
    EXPECT_EQ(material->GetFloat("none"), 0.0f);
    EXPECT_TRUE(material->ContainsValue("none"));
    material->SetVec4("a", 1, 2, 3, 4);
    // A getter whose type differs from the stored record returns zero, or an identity Mat4,
    // instead of converting.
    EXPECT_EQ(material->GetVec3("a"), Vec3(0, 0, 0));
    EXPECT_EQ(material->GetVec4("a"), Vec4(1, 2, 3, 4));
    EXPECT_EQ(material->GetMat4("a"), Mat4());
    // SetFloat replaces the Vector4 record. The value is held in a Mat4 whose i column becomes
    // (5,0,0,0), while j keeps the identity's (0,1,0,0).
    material->SetFloat("a", 5);
    EXPECT_EQ(material->GetVec4("a"), Vec4(0, 0, 0, 0));
    EXPECT_EQ(material->values.at("a").value.i, Vec4(5, 0, 0, 0));
    EXPECT_EQ(material->values.at("a").value.j, Vec4(0, 1, 0, 0));
    // The three-component SetColor fills alpha with 1.
    material->SetColor(1, 0, 0);
    EXPECT_EQ(material->GetColor(), Vec4(1, 0, 0, 1));
    material->Release();
}

TEST_F(MaterialFile, TextureSlotsOutOfRangeAreFatal)
{
    Material* const material = Material::Create();
    // Each body runs in a child process because an out-of-range texture slot (32 or -1) ends the
    // process with status 1 and this message.
    for (const auto& body : std::vector<std::function<void()>>{
             [&] { material->SetTexture(nullptr, 32); }, [&] { material->GetTexture(-1); }})
    {
        const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild(body);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, "Error: Texture index out of range.\n");
    }
    material->Release();
}

class MaterialState : public MaterialFile
{
protected:
    // These helpers read live GL state, so checks see what Enable and Disable actually did to the
    // context.
    static bool On(const GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

    static GLint Integer(const GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    static bool DepthMask()
    {
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        return mask == GL_TRUE;
    }

    // What the camera pass expects, and what Disable leaves whatever was enabled.
    static void ExpectDefaults()
    {
        EXPECT_TRUE(On(GL_DEPTH_TEST));
        EXPECT_TRUE(DepthMask());
        EXPECT_TRUE(On(GL_CULL_FACE));
        EXPECT_FALSE(On(GL_BLEND));
        EXPECT_FALSE(On(GL_ALPHA_TEST));
    }
};

TEST_F(MaterialState, BlendModesAndSwitchesReadBack)
{
    const struct
    {
        int mode;
        bool blending;
        GLenum source;
        GLenum destination;
    } blends[] = {{Blend::Solid, false, 0, 0}, {Blend::Alpha, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {Blend::Shade, true, GL_ZERO, GL_SRC_COLOR}, {Blend::Light, true, GL_ONE, GL_ONE},
        {Blend::Mod2X, true, GL_DST_COLOR, GL_SRC_COLOR}, {5, false, 0, 0}, {7, false, 0, 0}};
    Material* const material = Material::Create();
    for (const auto& blend : blends)
    {
        material->SetBlendMode(blend.mode);
        material->Enable(0, Material::SHADER_DEFAULT);
        EXPECT_EQ(On(GL_BLEND), blend.blending) << blend.mode;
        if (blend.blending)
        {
            EXPECT_EQ(Integer(GL_BLEND_SRC), static_cast<GLint>(blend.source)) << blend.mode;
            EXPECT_EQ(Integer(GL_BLEND_DST), static_cast<GLint>(blend.destination)) << blend.mode;
        }
        // Enable must leave texture unit 0 active after binding any slots.
        EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        material->Disable();
        ExpectDefaults();
    }
    material->SetDepthTestMode(false);
    material->SetDepthMaskMode(false);
    material->SetBackFaceCullMode(false);
    // alphamask is set as a field. Enable then turns on the alpha test with GL_GREATER against
    // 0.5, as read back below.
    material->alphamask = true;
    material->Enable(0, Material::SHADER_DEFAULT);
    EXPECT_FALSE(On(GL_DEPTH_TEST));
    EXPECT_FALSE(DepthMask());
    EXPECT_FALSE(On(GL_CULL_FACE));
    EXPECT_TRUE(On(GL_ALPHA_TEST));
    GLint function = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &function);
    EXPECT_EQ(function, GL_GREATER);
    GLfloat reference = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &reference);
    EXPECT_EQ(reference, 0.5f);
    material->Disable();
    ExpectDefaults();

    // A copy keeps colours, slots, blend mode, layer and shadow mode only.
    material->SetLayer(4);
    material->SetShadowMode(false);
    material->SetColor(0, 1, 0, 1, Material::COLOR_SPECULAR);
    Material* const copy = static_cast<Material*>(material->Copy());
    EXPECT_EQ(copy->GetLayer(), 4);
    EXPECT_FALSE(copy->GetShadowMode());
    EXPECT_EQ(copy->GetBlendMode(), 7);
    EXPECT_EQ(copy->GetColor(Material::COLOR_SPECULAR), Vec4(0, 1, 0, 1));
    EXPECT_TRUE(copy->GetDepthTestMode());
    EXPECT_FALSE(copy->alphamask);
    copy->Enable(0, Material::SHADER_DEFAULT);
    EXPECT_TRUE(On(GL_DEPTH_TEST));
    EXPECT_TRUE(DepthMask());
    copy->Disable();
    copy->Release();
    material->Release();
}

// Without a shader of its own the default shader draws; textures go to the units their
// slots name, and each enabling sends the colours and the user values by name.
TEST_F(MaterialState, ShaderTexturesAndValues)
{
    GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
    Material* const material = Material::Create();
    // A material with no shader of its own makes the driver's default shader current when enabled.
    material->Enable(0, Material::SHADER_DEFAULT);
    ASSERT_NE(driver->GetDefaultShader(), nullptr);
    EXPECT_EQ(Shader::GetCurrent(), driver->GetDefaultShader());
    material->Disable();

    folder.Write("valued.shader",
        "@OpenGL2.Vertex\n#version 120\nattribute vec3 vertex_position;\nuniform vec4 materialcolordiffuse;\n"
        "uniform vec4 materialcolorspecular;\nuniform float gloss;\nuniform vec3 tint;\nuniform mat4 warp;\n"
        "void main() { gl_Position = warp * vec4(vertex_position * tint * gloss, 1.0) + materialcolordiffuse"
        " + materialcolorspecular; }\n@OpenGL2.Fragment\n#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    OpenGL2Shader* const shader = static_cast<OpenGL2Shader*>(Shader::Load("valued.shader"));
    ASSERT_NE(shader->program, 0u);
    WriteTexture("a.tex");
    Texture* const texture = Texture::Load("a.tex");
    material->SetShader(shader);
    material->SetTexture(texture, 3);
    material->SetColor(0.5f, 0.25f, 1, 1);
    material->SetColor(0.1f, 0.2f, 0.3f, 0.4f, Material::COLOR_SPECULAR);
    material->SetFloat("gloss", 2);
    material->SetVec3("tint", 1, 2, 3);
    material->SetVec2("missing", 1, 2);
    // Matrix entries are never stored by a setter; their updates are tested through
    // the record itself.
    material->values["warp"] = MaterialValue{"warp", Mat4(Vec4(2, 0, 0, 0), Vec4(0, 2, 0, 0), Vec4(0, 0, 2, 0),
        Vec4(0, 0, 0, 1)), MaterialValue::Matrix4};
    log.Take();
    material->Enable(0, Material::SHADER_DEFAULT);
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
    EXPECT_EQ(Shader::GetCurrent(), shader);
    // The shader's GetVec4 reads zero here even though the uniform was sent, so the real values
    // are read straight from GL below.
    EXPECT_EQ(shader->GetVec4("materialcolordiffuse"), Vec4(0, 0, 0, 0));
    // The buffer has 16 floats, room for a mat4, filled with -1 so unwritten entries stand out,
    // then cut to the uniform's size.
    const auto read = [&](const char* name, const int count) {
        std::vector<float> values(16, -1.0f);
        glGetUniformfv(shader->program, shader->GetUniform(name)->location, values.data());
        values.resize(count);
        return values;
    };
    EXPECT_EQ(read("materialcolordiffuse", 4), (std::vector<float>{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(read("materialcolorspecular", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(read("gloss", 1), std::vector<float>{2});
    EXPECT_EQ(read("tint", 3), (std::vector<float>{1, 2, 3}));
    // The first entry of warp is 2, the record's scale, so Matrix4 user values are sent too.
    EXPECT_EQ(read("warp", 1), std::vector<float>{2});
    // Texture slot 3 must be bound on unit 3. Unit 0 is made active again so later code finds the
    // state Enable left.
    glActiveTexture(GL_TEXTURE3);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_NE(bound, 0);
    // The driver's BoundTexture__ table records which texture object sits on unit 3.
    EXPECT_EQ(BoundTexture__[3], texture);
    material->Disable();
    material->Release();
    shader->Release();
    texture->Release();
    glCheckError();
}

// A surface drawn with a material shows its diffuse colour, times the white instance
// colour set by hand in the w components of the entity matrix.
TEST_F(MaterialState, ASurfaceDrawsInTheDiffuseColour)
{
    const int size = 32;
    Window* const window = Window::Create("", 0, 0, size, size, Window::Hidden | Window::ClientSize);
    Context* const context = Context::Create(window, 0);
    context->SetColor(0, 0, 0, 1);
    context->Clear(2);
    Surface* const surface = Surface::Create();
    // With an identity projection these corners, in device coordinates, cover the lower-left half
    // of the 32x32 buffer.
    const float corners[3][2] = {{-1, -1}, {-1, 1}, {1, -1}};
    for (const auto& corner : corners) surface->AddVertex(corner[0], corner[1], 0);
    Material* const material = Material::Create();
    material->SetColor(1, 0.5f, 0, 1);
    Shader* const shader = Shader::Load("Shaders/solid.shader");
    material->SetShader(shader);
    surface->SetMaterial(material);
    GraphicsDriver::GetCurrent()->projectioncameramatrix = Mat4();
    surface->Enable(0);
    Mat4 entity;
    // Only the w components of the entity matrix are set to 1, which the shader reads as a white
    // instance colour.
    entity.i.w = entity.j.w = entity.k.w = entity.t.w = 1;
    EXPECT_TRUE(Shader::GetCurrent()->SetMat4("entitymatrix", entity));
    surface->Draw();
    surface->Disable();
    std::vector<unsigned char> pixels(size * size * 4);
    context->GetPixels(reinterpret_cast<char*>(pixels.data()), 2);
    const auto at = [&](const int x, const int y) {
        const unsigned char* const p = &pixels[4 * (y * size + x)];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Pixel (2,29) lies in the triangle and must show (1,0.5,0) as bytes 255, about 128
    // (0.5*255=127.5, hence ±1) and 0. Pixel (29,2) lies outside the triangle and must stay the
    // cleared black.
    const std::vector<int> drawn = at(2, size - 3);
    EXPECT_EQ(drawn[0], 255);
    EXPECT_NEAR(drawn[1], 128, 1);
    EXPECT_EQ(drawn[2], 0);
    EXPECT_EQ(at(size - 3, 2), (std::vector<int>{0, 0, 0}));
    surface->Release();
    material->Release();
    shader->Release();
    window->Release();
}
