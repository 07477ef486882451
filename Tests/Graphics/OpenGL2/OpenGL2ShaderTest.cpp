/*
 * Tests how .shader files become OpenGL 2 programs. A file is split at its @ headers into stages,
 * which are compiled, linked and cached. The tests also check how failures are logged, the fixed
 * attribute and sampler bindings, the type and size checks of the uniform setters, recompiling,
 * source rewriting, built-in uniforms and the sample shader files. ShaderLoading writes files into
 * a folder, empties the log before each load and releases every shader it loaded in TearDown.
 * UniformSetters and BuiltInUniforms build on it, the first with one program declaring every
 * uniform kind the setters check.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Graphics/Context.h"
#include "Graphics/Material.h"
#include "Graphics/GraphicsSupport.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2Shader.h"
#include "Graphics/OpenGL2/OpenGL2Uniform.h"
#include "Graphics/OpenGL2/ShaderFolder.h"
#include "Support/LogCapture.h"

using namespace Veltrane;

namespace
{
    const std::string VertexSection = "@OpenGL2.Vertex\n#version 120\nattribute vec3 vertex_position;\n";
    const std::string FragmentSection = "@OpenGL2.Fragment\n#version 120\n";

    // A file of a vertex stage that writes the position and whatever body the test
    // gives, and a fragment stage with its own declarations and body.
    std::string ShaderFile(const std::string& vertexdeclarations, const std::string& vertexbody,
        const std::string& fragmentdeclarations = "", const std::string& fragmentbody = "gl_FragColor = vec4(1.0);")
    {
        return VertexSection + vertexdeclarations + "\nvoid main()\n{\n    gl_Position = vec4(vertex_position, 1.0);\n    " +
            vertexbody + "\n}\n" + FragmentSection + fragmentdeclarations + "\nvoid main()\n{\n    " + fragmentbody + "\n}\n";
    }

    // The uniforms the setter tests read and write: every kind the setters check.
    const std::string SetterDeclarations =
        "uniform float f;\nuniform int i;\nuniform vec2 v2;\nuniform vec3 v3;\nuniform vec4 v4;\nuniform mat3 m3;\n"
        "uniform mat4 m4;\nuniform float lightrange[4];\nuniform vec4 lightcolor[4];\nuniform sampler2D texture3;\n"
        "uniform sampler2D texture40;\n";
    // Every declared uniform is used, because the GLSL linker drops unused uniforms and they would
    // not be found as active.
    const std::string SetterBody =
        "gl_Position.x += f + float(i) + v2.x + v3.x + v4.x + m3[0][0] + m4[0][0] + lightrange[0] + lightrange[1]"
        " + lightrange[2] + lightrange[3] + lightcolor[3].x + texture2D(texture3, v2).x + texture2D(texture40, v2).x;";
}

class ShaderLoading : public ::testing::Test
{
protected:
    // Built with false, the folder lacks the sample shaders; the DefaultShader test copies them in
    // by hand.
    VeltraneTest::ShaderFolder folder{false};
    VeltraneTest::LogCapture log;
    // Each entry is one reference released in TearDown. A test that loads again by hand pushes
    // that extra reference here too.
    std::vector<Shader*> loaded;

    void SetUp() override { ASSERT_NE(VeltraneTest::StartDriver(), nullptr); }

    void TearDown() override
    {
        for (Shader* shader : loaded) shader->Release();
    }

    OpenGL2Shader* Load(const std::string& name, const std::string& text)
    {
        folder.Write(name, text);
        log.Take();
        // The log was just emptied, so the next Take sees only the lines from this load.
        Shader* const shader = Shader::Load(name);
        if (shader) loaded.push_back(shader);
        return static_cast<OpenGL2Shader*>(shader);
    }

    static GLint ActiveProgram()
    {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program;
    }
};

// Headers are found after trimming, a later section of a stage replaces an earlier
// one, an unknown header closes the section, and code lines keep their indentation.
TEST_F(ShaderLoading, SectionsSplitTheFileIntoStages)
{
    // Text before the first header is ignored and the first vertex section is replaced by the
    // later one. Headers with spaces, a tab or CR are still recognised. "@Other" ends the fragment
    // section and "@End" the final vertex one.
    const std::string text = "ignored before any header\n"
                             "@OpenGL2.Vertex\nfirst vertex section\n"
                             "  @OpenGL2.Fragment  \r\n#version 120\n  void main() { gl_FragColor = vec4(1.0); }\n"
                             "@Other\nignored after an unknown header\n"
                             "\t@OpenGL2.Vertex\n#version 120\nvoid main() { gl_Position = vec4(0.0); }\n"
                             "@End\n";
    OpenGL2Shader* const shader = Load("sections.shader", text);
    ASSERT_NE(shader, nullptr);
    // Stored sources lose their final newline but keep each line's leading spaces.
    EXPECT_EQ(shader->GetSource(Shader::Vertex), "#version 120\nvoid main() { gl_Position = vec4(0.0); }");
    EXPECT_EQ(shader->GetSource(Shader::Pixel), "#version 120\n  void main() { gl_FragColor = vec4(1.0); }");
    for (const int stage : {Shader::Geometry, Shader::Evaluation, Shader::Control})
        EXPECT_EQ(shader->GetSource(stage), "");
    EXPECT_NE(shader->program, 0u);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Loading shader \"" + folder / "sections.shader" + "\"..."});
}

TEST_F(ShaderLoading, TheCacheAndMissingFiles)
{
    Shader* const first = Load("same.shader", ShaderFile("", ""));
    // The "./" form finds the cached shader, so both pointers match and the count is 2.
    Shader* const second = Shader::Load("./same.shader");
    loaded.push_back(second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetRefCount(), 2);
    log.Take();
    // A missing file logs only the loading line, with no error line.
    EXPECT_EQ(Shader::Load("missing.shader"), nullptr);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Loading shader \"" + folder / "missing.shader" + "\"..."});
}

// A stage that does not compile leaves a shader without a program that still loads:
// scripts read its log, its setters refuse and enabling still makes it current.
TEST_F(ShaderLoading, AShaderThatDoesNotCompileStillLoads)
{
    const struct
    {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {ShaderFile("uniform float f;", "gl_Position.x += f;", "", "gl_FragColor = undeclared;"),
            {"Failed to compile fragment shader.", "Error: Failed to compile pixel shader."}},
        {VertexSection + "void main() { gl_Position = nonsense; }\n" + FragmentSection + "void main() { gl_FragColor = vec4(1.0); }\n",
            {"Failed to compile vertex shader.", "Error: Failed to compile vertex shader."}},
        {VertexSection + "void helper();\nvoid main() { helper(); gl_Position = vec4(0.0); }\n" + FragmentSection +
                "void main() { gl_FragColor = vec4(1.0); }\n",
            {"Failed to link shader."}},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        OpenGL2Shader* const shader = Load("bad" + std::to_string(n++) + ".shader", c.text);
        ASSERT_NE(shader, nullptr);
        std::vector<std::string> lines = log.Take();
        // At least one line of the compiler's or linker's own log must come before the expected
        // lines.
        ASSERT_GE(lines.size(), c.lines.size() + 1);
        // The compiler's or linker's own log comes first, trimmed; the last lines are ours.
        EXPECT_EQ(std::vector<std::string>(lines.end() - c.lines.size(), lines.end()), c.lines);
        EXPECT_NE(shader->GetLog(), "");
        EXPECT_EQ(shader->program, 0u);
        // Without a program there are no uniforms, so setters return false and getters 0, while
        // Enable still makes the shader current.
        EXPECT_TRUE(shader->uniforms.empty());
        EXPECT_FALSE(shader->SetFloat("f", 1.0f));
        EXPECT_EQ(shader->GetFloat("f"), 0.0f);
        shader->Enable();
        EXPECT_EQ(Shader::GetCurrent(), shader);
    }
}

// A file with one stage has no program; enabling it leaves the program in use.
TEST_F(ShaderLoading, OneStageGivesNoProgram)
{
    OpenGL2Shader* const good = Load("good.shader", ShaderFile("", ""));
    // The file has only a vertex section, so no program is linked and nothing beyond the loading
    // line is logged.
    OpenGL2Shader* const half = Load("half.shader", VertexSection + "void main() { gl_Position = vec4(0.0); }\n");
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->program, 0u);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Loading shader \"" + folder / "half.shader" + "\"..."});
    good->Enable();
    half->Enable();
    // Enabling the shader with no program leaves the previous program active in GL, while
    // Shader::GetCurrent reports the new shader.
    EXPECT_EQ(ActiveProgram(), static_cast<GLint>(good->program));
    EXPECT_EQ(Shader::GetCurrent(), half);
}

TEST_F(ShaderLoading, AttributesAndTextureUnitsAreFixed)
{
    OpenGL2Shader* const shader = Load("attributes.shader",
        ShaderFile("attribute vec3 vertex_normal;\nattribute vec2 vertex_texcoords0;\nattribute vec2 vertex_texcoords1;\n"
                   "attribute vec4 vertex_color;\nattribute vec3 vertex_binormal;\nattribute vec3 vertex_tangent;\n"
                   "attribute vec4 attribute4;\n" + SetterDeclarations,
            "gl_Position.xy += vertex_normal.xy + vertex_texcoords0 + vertex_texcoords1 + vertex_color.xy + "
            "vertex_binormal.xy + vertex_tangent.xy + attribute4.xy;\n" + SetterBody));
    ASSERT_NE(shader->program, 0u);
    // Attribute locations are fixed by name whatever their order of declaration; attribute4 takes
    // 4 and vertex_color 5.
    const std::pair<const char*, GLint> attributes[] = {{"vertex_position", 0}, {"vertex_normal", 1},
        {"vertex_texcoords0", 2}, {"vertex_texcoords1", 3}, {"attribute4", 4}, {"vertex_color", 5},
        {"vertex_binormal", 6}, {"vertex_tangent", 7}};
    for (const auto& attribute : attributes)
        EXPECT_EQ(glGetAttribLocation(shader->program, attribute.first), attribute.second) << attribute.first;
    GLint unit = -1;
    // A sampler named texture3 is bound to unit 3 at link time, while texture40 is left at unit 0.
    glGetUniformiv(shader->program, shader->GetUniform("texture3")->location, &unit);
    EXPECT_EQ(unit, 3);
    glGetUniformiv(shader->program, shader->GetUniform("texture40")->location, &unit);
    EXPECT_EQ(unit, 0);
}

class UniformSetters : public ShaderLoading
{
protected:
    OpenGL2Shader* shader = nullptr;

    void SetUp() override
    {
        ShaderLoading::SetUp();
        shader = Load("setters.shader", ShaderFile(SetterDeclarations, SetterBody));
        // The log is emptied so each setter case sees only its own lines.
        ASSERT_NE(shader->program, 0u);
        log.Take();
    }
};

TEST_F(UniformSetters, EachSetterChecksTypeAndSize)
{
    // Sixteen floats are enough for the four-element float array and the four-element vec4 array.
    const float four[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const struct
    {
        const char* what;
        std::function<bool()> set;
        bool accepted;
        std::string line;
    } cases[] = {
        {"float", [&] { return shader->SetFloat("f", 2.5f); }, true, ""},
        {"int", [&] { return shader->SetInt("i", -3); }, true, ""},
        {"sampler", [&] { return shader->SetInt("texture3", 5); }, true, ""},
        {"last sampler unit", [&] { return shader->SetInt("texture3", glTextureUnits() - 1); }, true, ""},
        {"sampler unit past the GPU's", [&] { return shader->SetInt("texture3", glTextureUnits()); }, false, ""},
        {"int past the units", [&] { return shader->SetInt("i", glTextureUnits()); }, true, ""},
        {"vec2", [&] { return shader->SetVec2("v2", Vec2(1, 2)); }, true, ""},
        {"vec3", [&] { return shader->SetVec3("v3", Vec3(1, 2, 3)); }, true, ""},
        {"vec4", [&] { return shader->SetVec4("v4", Vec4(1, 2, 3, 4)); }, true, ""},
        {"mat3", [&] { return shader->SetMat3("m3", Mat3()); }, true, ""},
        {"mat4", [&] { return shader->SetMat4("m4", Mat4()); }, true, ""},
        {"float array", [&] { return shader->SetFloat("lightrange", four, 4); }, true, ""},
        {"vec4 array", [&] { return shader->SetVec4("lightcolor", four, 4); }, true, ""},
        {"vec4 by first element", [&] { return shader->SetVec4("lightcolor", Vec4(1)); }, false,
            "Error: Uniform /qlightcolor[0]/q does not have a size of 1."},
        {"float by exact name", [&] { return shader->SetFloat("lightrange", 1.0f); }, false, ""},
        {"array of 3", [&] { return shader->SetFloat("lightrange", four, 3); }, false,
            "Error: Uniform /qlightrange[0]/q does not have a size of 3."},
        {"array of 0", [&] { return shader->SetFloat("lightrange", four, 0); }, false, ""},
        {"int on a float", [&] { return shader->SetInt("f", 1); }, false, "Error: Uniform \"f\" is not an integer value."},
        {"int on an array", [&] { return shader->SetInt("lightrange", 1); }, false,
            "Error: Uniform \"lightrange[0]\" is not an integer value."},
        {"float on an int", [&] { return shader->SetFloat("i", 1.0f); }, false, "Error: Uniform /qi/q is not a float value."},
        {"vec2 on a vec3", [&] { return shader->SetVec2("v3", Vec2(1, 2)); }, false,
            "Error: Uniform /qv3/q is not a vec2 value."},
        {"vec3 on a vec4", [&] { return shader->SetVec3("v4", Vec3(1, 2, 3)); }, false,
            "Error: Uniform /qv4/q is not a vec3 value."},
        {"vec3 array on a vec4 array", [&] { return shader->SetVec3("lightcolor", four, 4); }, false,
            "Error: Uniform /qlightcolor[0]/q is not a vec3 value."},
        {"vec4 on a float", [&] { return shader->SetVec4("f", Vec4(1)); }, false,
            "Error: Uniform /qf/q is not a vec4 value."},
        {"mat3 on a mat4", [&] { return shader->SetMat3("m4", Mat3()); }, false,
            "Error: Uniform /qm4/q is not a mat3 value."},
        {"mat4 on a mat3", [&] { return shader->SetMat4("m3", Mat4()); }, false,
            "Error: Uniform /qm3/q is not a mat4 value."},
        {"unknown name", [&] { return shader->SetFloat("none", 1.0f); }, false, ""},
    };
    // Both the return value and the exact log lines are checked, since some refusals log one line
    // and others log nothing.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.set(), c.accepted) << c.what;
        const std::vector<std::string> lines = log.Take();
        EXPECT_EQ(lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line}) << c.what;
    }
}

TEST_F(UniformSetters, ValuesReadBack)
{
    shader->SetFloat("f", 2.5f);
    shader->SetInt("i", -3);
    shader->SetVec3("v3", Vec3(1, 2, 3));
    const float ranges[4] = {7, 8, 9, 10};
    shader->SetFloat("lightrange", ranges, 4);
    EXPECT_EQ(shader->GetFloat("f"), 2.5f);
    EXPECT_EQ(shader->GetInt("i"), -3);
    // Vector and matrix getters take float arrays of their length only.
    EXPECT_EQ(shader->GetVec3("v3"), Vec3(0, 0, 0));
    // Asked of a float array, GetVec4 returns the first element in x and zeros elsewhere.
    EXPECT_EQ(shader->GetVec4("lightrange"), Vec4(7, 0, 0, 0));
    EXPECT_EQ(shader->GetMat4("m4"), Mat4());
    // The test expects 0 both for the sampler and for a name the program lacks.
    EXPECT_EQ(shader->GetInt("texture3"), 0);
    EXPECT_EQ(shader->GetInt("none"), 0);
}

// An unchanged float is not sent again: a value written behind the setter's back stays.
TEST_F(UniformSetters, AnUnchangedFloatIsNotSentAgain)
{
    EXPECT_TRUE(shader->SetFloat("f", 2.5f));
    // This writes straight to GL without going through the setter.
    glUniform1f(shader->GetUniform("f")->location, 9.0f);
    // Given the value it last sent, the setter does not send again, so the 9 written directly
    // remains; a different value goes through.
    EXPECT_TRUE(shader->SetFloat("f", 2.5f));
    EXPECT_EQ(shader->GetFloat("f"), 9.0f);
    EXPECT_TRUE(shader->SetFloat("f", 3.5f));
    EXPECT_EQ(shader->GetFloat("f"), 3.5f);
}

// Stages outside those OpenGL 2 builds are refused without touching the program.
TEST_F(UniformSetters, CompileRefusesStagesItCannotBuild)
{
    // Stage 5, stage -1 and the Geometry stage are refused without dropping the program or its
    // uniforms.
    EXPECT_FALSE(shader->Compile(5));
    EXPECT_FALSE(shader->Compile(-1));
    shader->SetSource("void main() {}", Shader::Geometry);
    EXPECT_FALSE(shader->Compile(Shader::Geometry));
    EXPECT_NE(shader->program, 0u);
    EXPECT_NE(shader->uniforms.size(), 0u);
    // An empty stage compiles to nothing, after the program is given up as for any stage.
    EXPECT_TRUE(shader->Compile(Shader::Control));
    EXPECT_EQ(shader->program, 0u);
    // Source for stage 7 is not stored; reading that stage gives an empty string.
    shader->SetSource("ignored", 7);
    EXPECT_EQ(shader->GetSource(7), "");
}

// Compiling and linking again and again releases every uniform and program it
// replaces; the built-in handles never point at a released uniform. Worth running in a
// build with the address sanitizer (the fuzz build's flags), where a handle left on a
// released uniform is a use after free.
TEST_F(UniformSetters, RecompilingReleasesWhatItReplaces)
{
    OpenGL2Shader* const lit = Load("recompile.shader", ShaderFile("uniform mat4 entitymatrix;\nuniform float lightrange[4];",
        "gl_Position = entitymatrix * gl_Position + vec4(lightrange[0] + lightrange[3]);"));
    // An array's handle is named after its first element, "lightrange[0]".
    ASSERT_NE(lit->entitymatrix, nullptr);
    ASSERT_NE(lit->lightrange, nullptr);
    EXPECT_EQ(lit->lightrange->name, "lightrange[0]");
    for (int round = 0; round < 3; ++round)
    {
        // Compiling any stage discards the program, its uniforms and the built-in handles that
        // pointed into them.
        EXPECT_TRUE(lit->Compile(Shader::Vertex));
        EXPECT_EQ(lit->entitymatrix, nullptr);
        EXPECT_TRUE(lit->uniforms.empty());
        EXPECT_EQ(lit->program, 0u);
        EXPECT_TRUE(lit->Compile(Shader::Pixel));
        EXPECT_TRUE(lit->Link());
        const GLuint first = lit->program;
        EXPECT_TRUE(lit->Link());
        // After a second link, the first program name either no longer names a program or was
        // reused for the new one.
        EXPECT_FALSE(glIsProgram(first) && first != lit->program);
        ASSERT_NE(lit->entitymatrix, nullptr);
        EXPECT_TRUE(lit->entitymatrix->SetMat4(Mat4()));
    }
    lit->SetSource("#version 120\nvoid main() { gl_Position = broken; }", Shader::Vertex);
    log.Take();
    // A failed compile clears the handles and leaves no object for that stage.
    EXPECT_FALSE(lit->Compile(Shader::Vertex));
    EXPECT_EQ(lit->entitymatrix, nullptr);
    EXPECT_EQ(lit->objects[Shader::Vertex], 0u);
}

TEST_F(UniformSetters, ParseSourceNumbersStatements)
{
    EXPECT_EQ(shader->ParseSource("#define X\nfloat a; float b; // note\n// gone\nVertexPosition = p;\n  {", 0),
        "#version 120\nfloat a;//line:2\nfloat b;//line:2\n;//line:2\n\ngl_Position = p;//line:4\n{");
}

class BuiltInUniforms : public ShaderLoading
{
};

// The camera modes are looked up under their own spellings, arrays under their first
// element, and a program without any built-in gets nothing.
TEST_F(BuiltInUniforms, HandlesAreFoundByTheirSpellings)
{
    // The shader declares ameradrawmode and cameraprojectionmode.
    OpenGL2Shader* const spelled = Load("spelled.shader",
        ShaderFile("uniform int ameradrawmode;\nuniform int cameraprojectionmode;\nuniform float lightrange[4];",
            "gl_Position.x += float(ameradrawmode + cameraprojectionmode) + lightrange[3];"));
    // The cameradrawmode handle is found under the uniform spelled ameradrawmode, while
    // cameraprojectionmode gets no handle.
    EXPECT_NE(spelled->cameradrawmode, nullptr);
    EXPECT_EQ(spelled->cameraprojectionmode, nullptr);
    // The lightrange handle is the same uniform that GetUniform returns for the base name.
    EXPECT_EQ(spelled->lightrange, spelled->GetUniform("lightrange"));
    EXPECT_NE(spelled->lightrange, nullptr);
    OpenGL2Shader* const bare = Load("bare.shader", ShaderFile("", ""));
    EXPECT_EQ(bare->currenttime, nullptr);
    EXPECT_EQ(bare->entitymatrix, nullptr);
    bare->Enable();
    EXPECT_EQ(Shader::GetCurrent(), bare);
}

// Outside a camera pass only time, buffer size, drawing matrix and colour and the two
// projection matrices are sent.
TEST_F(BuiltInUniforms, EnableSendsTheDriverState)
{
    GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
    OpenGL2Shader* const shader = Load("builtins.shader",
        ShaderFile("uniform float currenttime;\nuniform vec2 buffersize;\nuniform mat4 drawmatrix;\nuniform vec4 drawcolor;\n"
                   "uniform mat4 projectionmatrix;\nuniform mat4 projectioncameramatrix;\nuniform mat4 cameramatrix;",
            "gl_Position += vec4(currenttime, buffersize, drawcolor.x) + drawmatrix[0] + projectionmatrix[0] + "
            "projectioncameramatrix[0] + cameramatrix[0];"));
    // The translation shows up in entry 12 of the column-major drawing matrix (100). The
    // projection matrix is scaled by 2 on its diagonal.
    driver->SetTranslation(100, 50);
    driver->projectionmatrix = Mat4(Vec4(2, 0, 0, 0), Vec4(0, 2, 0, 0), Vec4(0, 0, 2, 0), Vec4(0, 0, 0, 1));
    Context* const context = Context::GetCurrent();
    ASSERT_NE(context, nullptr);
    context->SetColor(Vec4(0.25f, 0.5f, 0.75f, 1));
    shader->Enable();
    const auto read = [&](const char* name, const int count) {
        std::vector<float> values(16, -1.0f);
        glGetUniformfv(shader->program, shader->GetUniform(name)->location, values.data());
        values.resize(count);
        return values;
    };
    EXPECT_EQ(Shader::GetCurrent(), shader);
    EXPECT_EQ(ActiveProgram(), static_cast<GLint>(shader->program));
    EXPECT_EQ(read("currenttime", 1)[0], static_cast<float>(Time::GetCurrent()));
    EXPECT_EQ(read("buffersize", 2), (std::vector<float>{static_cast<float>(context->GetWidth()),
                                          static_cast<float>(context->GetHeight())}));
    EXPECT_EQ(read("drawmatrix", 16)[12], 100.0f);
    EXPECT_EQ(read("drawcolor", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(read("projectionmatrix", 16)[0], 2.0f);
    // The projection-camera matrix reads 1 in its first entry, and cameramatrix reads 0 because it
    // is not sent outside a camera pass.
    EXPECT_EQ(read("projectioncameramatrix", 16)[0], 1.0f);
    EXPECT_EQ(read("cameramatrix", 16)[0], 0.0f);
    shader->Disable();
    // Disable clears the GL program but leaves the shader recorded as current.
    EXPECT_EQ(ActiveProgram(), 0);
    EXPECT_EQ(Shader::GetCurrent(), shader);
}

TEST_F(BuiltInUniforms, DeletingTheCurrentShaderForgetsIt)
{
    Shader* const shader = Shader::Create();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetPath(), "");
    shader->Enable();
    EXPECT_EQ(Shader::GetCurrent(), shader);
    // Releasing the current shader's last reference clears Shader::GetCurrent.
    shader->Release();
    EXPECT_EQ(Shader::GetCurrent(), nullptr);
}

// Every built-in file loads into a program that has every uniform of the contract,
// of the type and size the engine sends.
TEST(BuiltInShaderFiles, EachFileLinksWithItsContract)
{
    // This folder is built without false, so the sample shader files are present.
    ASSERT_NE(VeltraneTest::StartDriver(), nullptr);
    VeltraneTest::ShaderFolder folder;
    struct Expected
    {
        const char* name;
        GLenum type;
        int size;
    };
    // The contracts build on each other: instanced is the base, lit adds the four-light arrays and
    // camera state, and the rest add a sampler or a colour.
    const std::vector<Expected> instanced = {
        {"projectioncameramatrix", GL_FLOAT_MAT4, 1}, {"entitymatrix", GL_FLOAT_MAT4, 1},
        {"materialcolordiffuse", GL_FLOAT_VEC4, 1}};
    std::vector<Expected> lit = instanced;
    lit.insert(lit.end(), {{"lightrange", GL_FLOAT, 4}, {"lightingconeanglescos", GL_FLOAT_VEC2, 4},
                              {"lightdirection", GL_FLOAT_VEC3, 4}, {"lightposition", GL_FLOAT_VEC4, 4},
                              {"lightcolor", GL_FLOAT_VEC4, 4}, {"lightspecular", GL_FLOAT_VEC4, 4},
                              {"lighting_ambient", GL_FLOAT_VEC4, 1}, {"camerainversematrix", GL_FLOAT_MAT4, 1},
                              {"materialcolorspecular", GL_FLOAT_VEC4, 1}});
    std::vector<Expected> defaults = lit;
    defaults.push_back({"texture0", GL_SAMPLER_2D, 1});
    std::vector<Expected> lightmapped = lit;
    lightmapped.push_back({"texture3", GL_SAMPLER_2D, 1});
    std::vector<Expected> textured = instanced;
    textured.push_back({"texture0", GL_SAMPLER_2D, 1});
    std::vector<Expected> grid = instanced;
    grid.push_back({"Color", GL_FLOAT_VEC4, 1});
    const struct
    {
        const char* path;
        std::vector<Expected> uniforms;
    } files[] = {
        {"Shaders/Dynamic/default.shader", defaults},
        {"Shaders/Dynamic/lightmapped.shader", lightmapped},
        {"Shaders/solid.shader", instanced},
        {"Shaders/wireframe.shader", instanced},
        {"Shaders/textured.shader", textured},
        {"Shaders/grid.shader", grid},
        {"./Shaders/OcclusionQuery.shader", {{"projectioncameramatrix", GL_FLOAT_MAT4, 1}, {"entitymatrix", GL_FLOAT_MAT4, 1}}},
    };
    for (const auto& file : files)
    {
        VeltraneTest::LogCapture log;
        OpenGL2Shader* const shader = static_cast<OpenGL2Shader*>(Shader::Load(file.path));
        ASSERT_NE(shader, nullptr) << file.path;
        EXPECT_NE(shader->program, 0u) << file.path << ": " << shader->GetLog();
        // Exactly one log line, the loading line, means each file compiled and linked with no
        // messages.
        EXPECT_EQ(log.Take().size(), 1u) << file.path;
        for (const int stage : {Shader::Vertex, Shader::Pixel})
            EXPECT_EQ(shader->GetSource(stage).rfind("#version 120\n", 0), 0u) << file.path;
        // Besides the contract, only the built-in state of OpenGL ("gl_" names) is active.
        size_t own = 0;
        // Counting the non-"gl_" names shows that the program has no active uniforms beyond its
        // contract.
        for (const auto& entry : shader->uniforms) own += entry.first.rfind("gl_", 0) != 0;
        EXPECT_EQ(own, file.uniforms.size()) << file.path;
        for (const Expected& expected : file.uniforms)
        {
            Uniform* const uniform = shader->GetUniform(expected.name);
            ASSERT_NE(uniform, nullptr) << file.path << ": " << expected.name;
            EXPECT_EQ(uniform->type, static_cast<int>(expected.type)) << file.path << ": " << expected.name;
            EXPECT_EQ(uniform->size, expected.size) << file.path << ": " << expected.name;
        }
        shader->Release();
    }
}

// The default shader is loaded on first request and tried again while it is missing;
// the default material carries it with a grey diffuse colour.
TEST(DefaultShader, IsRetriedWhileMissing)
{
    GraphicsDriver* const driver = VeltraneTest::StartDriver();
    ASSERT_NE(driver, nullptr);
    VeltraneTest::ShaderFolder folder(false);
    VeltraneTest::LogCapture log;
    const std::string line = "Loading shader \"" + folder / "Shaders/Dynamic/default.shader" + "\"...";
    // Each request while the file is absent tries again and logs a loading line, as the two
    // identical lines show.
    EXPECT_EQ(driver->GetDefaultShader(), nullptr);
    EXPECT_EQ(driver->GetDefaultShader(), nullptr);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{line, line}));
    // Once the sample shaders are copied in, the next request loads the shader and later ones
    // return it without logging.
    std::filesystem::copy(VELTRANE_SAMPLE_SHADERS, folder / "Shaders", std::filesystem::copy_options::recursive);
    Shader* const shader = driver->GetDefaultShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(driver->GetDefaultShader(), shader);
    EXPECT_EQ(log.Take(), std::vector<std::string>{line});
    // The default material is created once, with a grey diffuse colour and the default shader in
    // its default slot.
    Material* const material = driver->GetDefaultMaterial();
    EXPECT_EQ(driver->GetDefaultMaterial(), material);
    EXPECT_EQ(material->GetColor(Material::COLOR_DIFFUSE), Vec4(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(material->GetShader(Material::SHADER_DEFAULT), shader);
}
