/*
 * Tests the OpenGL2 graphics driver: parsing version texts, naming OpenGL error codes, starting up
 * under different environments, and the state a started driver leaves behind. Start-up tests run
 * in a child process whose environment can be changed. They ask for the current driver twice and
 * compare the printed output with digit runs masked, so this machine's versions don't matter. The
 * StartedDriver fixture starts the driver in the test process and checks its background context,
 * fallback material, drawing surfaces, blend functions, draw matrix and clear colour. Tests that
 * swap the current driver or context set the original back before they end.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "App/Window.h"
#include "Geometry/Surface.h"
#include "Graphics/Blend.h"
#include "Graphics/Context.h"
#include "Graphics/Material.h"
#include "Graphics/GraphicsSupport.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2Context.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"

using namespace Veltrane;

namespace
{
    // These are the two lines printed each time a start is attempted.
    const std::string StartLines = "Initializing OpenGL2 graphics driver...\nInitializing OpenGL...\n";

    // Starts the driver twice in a fresh child with the given environment and reports
    // whether each start gave a driver.
    VeltraneTest::Outcome StartInChild(const std::vector<std::pair<std::string, std::string>>& environment,
                                       const std::vector<std::string>& unset = {})
    {
        // Each request prints driver or none, so the output shows whether a failed start is tried
        // again and whether a working one prints its start lines a second time.
        return VeltraneTest::RunInChild([&] {
            // The third setenv argument 1 overwrites any value already set; names in unset are
            // removed after the new values are set.
            for (const auto& entry : environment) setenv(entry.first.c_str(), entry.second.c_str(), 1);
            for (const std::string& name : unset) unsetenv(name.c_str());
            for (int attempt = 0; attempt < 2; ++attempt)
                std::printf("%s\n", GraphicsDriver::GetCurrent() ? "driver" : "none");
        });
    }

    // The text with every run of digits as one "#", so that the version numbers of this
    // machine's OpenGL compare.
    std::string Masked(const std::string& text)
    {
        std::string masked;
        // For example, "OpenGL version 450" becomes "OpenGL version #", and "2.1" becomes "#.#".
        for (size_t i = 0; i < text.size(); ++i)
        {
            const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
            if (!digit) masked += text[i];
            else if (i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1]))) masked += '#';
        }
        return masked;
    }

    bool EndsWith(const std::string& text, const std::string& end)
    {
        // The size is checked first so the compare offset cannot wrap around below zero.
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
}

TEST(OpenGL2GraphicsDriver, VersionTextsBecomeNumbers)
{
    const struct
    {
        const char* text;
        int version;
    } cases[] = {{"2.1 NVIDIA-1.6.18", 210}, {"1.20", 120}, {"3.3.0", 330}, {"2.1.2", 212}, {"1.5", 150},
                 {"2.1", 210},   {"2.0", 200}, {"1.10", 110}, {"4", 400}, {"  4.5 (Compatibility Profile) Mesa ", 450},
                 {"", 0},        {nullptr, 0}};
    // The expected numbers put the major version in the hundreds: "2.1" gives 210, "1.20" gives
    // 120, "2.1.2" gives 212 and "4" gives 400. Leading spaces and text after the numbers are
    // ignored, and empty or null text gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(OpenGL2GraphicsDriver::ParseVersion(c.text), c.version) << (c.text ? c.text : "null");
}

TEST(OpenGL2GraphicsDriver, ErrorNames)
{
    const struct
    {
        int code;
        const char* name;
    } cases[] = {{0, ""},
                 {0x500, "GL_INVALID_ENUM"},
                 {0x501, "GL_INVALID_VALUE"},
                 {0x502, "GL_INVALID_OPERATION"},
                 {0x503, "GL_STACK_OVERFLOW"},
                 {0x504, "GL_STACK_UNDERFLOW"},
                 {0x505, "GL_OUT_OF_MEMORY"},
                 {0x506, "GL_INVALID_FRAMEBUFFER_OPERATION_EXT"},
                 {1, "Unknown OpenGL Error: 1"},
                 {0x507, "Unknown OpenGL Error: 1287"}};
    // Known codes give their OpenGL names and 0 gives an empty string; any other code is printed
    // in decimal, so 0x507 = 5 * 256 + 7 = 1287.
    for (const auto& c : cases) EXPECT_EQ(glErrorName(c.code), c.name) << c.code;
}

TEST(OpenGL2GraphicsDriver, StartsOncePrintingItsVersions)
{
    if (VeltraneTest::RerunAlone()) return;
    const VeltraneTest::Outcome outcome = StartInChild({});
    EXPECT_EQ(outcome.status, 0);
    // The start lines appear once, yet both requests print driver, so the second request is served
    // without starting again; the real version lines mask to "OpenGL version #".
    EXPECT_EQ(Masked(outcome.output), Masked(StartLines + "OpenGL version 1\nGLSL version 1\ndriver\ndriver\n"));
}

TEST(OpenGL2GraphicsDriver, RefusesTooOldVersionsOnEveryRequest)
{
    if (VeltraneTest::RerunAlone()) return;
    // A refused start prints its lines and the warning every time, so refused appears twice when
    // neither request gets a driver.
    const std::string refused = Masked(StartLines + "OpenGL version 1\nGLSL version 1\n" +
                                       "Warning: OpenGL 210 or GLSL 120 are not supported.\nnone\n");
    const struct
    {
        std::vector<std::pair<std::string, std::string>> environment;
        const char* glversion;
    } cases[] = {{{{"MESA_GL_VERSION_OVERRIDE", "2.0"}}, "200"},
                 {{{"MESA_GL_VERSION_OVERRIDE", "2.1"}, {"MESA_GLSL_VERSION_OVERRIDE", "110"}}, "210"}};
    // Each case pushes one version below the 210 / 120 limit through Mesa's override variables:
    // OpenGL 2.0 in the first case, GLSL 1.10 with OpenGL 2.1 in the second. The unmasked output
    // must still show the parsed OpenGL number.
    for (const auto& c : cases)
    {
        const VeltraneTest::Outcome outcome = StartInChild(c.environment);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(Masked(outcome.output), refused + refused);
        EXPECT_NE(outcome.output.find(std::string("OpenGL version ") + c.glversion + "\n"), std::string::npos)
            << outcome.output;
        EXPECT_NE(outcome.output.find("Warning: OpenGL 210 or GLSL 120 are not supported.\n"), std::string::npos);
    }
}

TEST(OpenGL2GraphicsDriver, NoDisplayGivesNoDriver)
{
    if (VeltraneTest::RerunAlone()) return;
    // Forcing SDL's x11 video driver and removing DISPLAY leaves no display on which to open a
    // window.
    const VeltraneTest::Outcome outcome = StartInChild({{"SDL_VIDEODRIVER", "x11"}}, {"DISPLAY"});
    EXPECT_EQ(outcome.status, 0);
    // The window system's own reason follows the window's error line.
    const std::string failed = "Initializing OpenGL2 graphics driver...\nError: Failed to create window: ";
    std::string output = outcome.output;
    // Each of the two requests fails the same way: the start line, then the window error with a
    // reason of any length up to its newline, then none. substr(end + 6) skips "\nnone\n" to reach
    // the next attempt.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        ASSERT_EQ(output.compare(0, failed.size(), failed), 0) << outcome.output;
        const size_t end = output.find('\n', failed.size());
        ASSERT_NE(end, std::string::npos);
        ASSERT_EQ(output.compare(end, 6, "\nnone\n"), 0) << outcome.output;
        output = output.substr(end + 6);
    }
    // Nothing may follow the second attempt.
    EXPECT_EQ(output, "");
}

// The check's message carries its own "Error: ", which the program's hook prints as it
// stands; without that hook, Debug::Error puts its prefix before it once more.
TEST(OpenGL2GraphicsDriver, PendingOpenGLErrorIsFatal)
{
    if (VeltraneTest::RerunAlone()) return;
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([] {
        VeltraneTest::StartDriver();
        // The glEnable call leaves an OpenGL error pending, which glCheckError must turn into a
        // fatal error with status 1.
        glEnable(0x1234);
        glCheckError();
    });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(EndsWith(outcome.output, "\nError: Error: OpenGL error GL_INVALID_ENUM\n")) << outcome.output;
}

class StartedDriver : public ::testing::Test
{
protected:
    OpenGL2GraphicsDriver* driver = nullptr;

    void SetUp() override
    {
        // StartDriver's result is treated as the OpenGL2 driver so its members can be read.
        driver = static_cast<OpenGL2GraphicsDriver*>(VeltraneTest::StartDriver());
        ASSERT_NE(driver, nullptr);
    }
};

TEST_F(StartedDriver, LeavesItsBackgroundContextCurrentWithTheFallbackMaterial)
{
    EXPECT_EQ(driver->GetName(), "OpenGL2");
    EXPECT_TRUE(driver->Supported());
    ASSERT_NE(driver->backgroundcontext, nullptr);
    // SetContext(nullptr) is expected to fall back to the background context rather than leave
    // nothing current.
    driver->SetContext(nullptr);
    EXPECT_EQ(Context::GetCurrent(), driver->backgroundcontext);
    EXPECT_EQ(Buffer::GetCurrent(), driver->backgroundcontext);
    ASSERT_NE(driver->fallbackmaterial, nullptr);
    EXPECT_EQ(driver->fallbackmaterial->GetClassName(), "Material");
    EXPECT_TRUE(driver->fallbackmaterial->GetShadowMode());
    // The occlusion-query flag must agree with the extension lookup, and an unknown extension name
    // is reported as unsupported.
    EXPECT_EQ(driver->occlusionqueriessupported, driver->glExtensionSupported("GL_ARB_occlusion_query"));
    EXPECT_FALSE(driver->glExtensionSupported("GL_no_such_extension"));
    EXPECT_EQ(driver->GetMaxTextureUnits(), glGetInteger(GL_MAX_TEXTURE_IMAGE_UNITS));
}

TEST_F(StartedDriver, CreateStartsAnotherDriverThatBecomesCurrent)
{
    OpenGL2GraphicsDriver* const other = OpenGL2GraphicsDriver::Create();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, driver);
    EXPECT_EQ(GraphicsDriver::GetCurrent(), other);
    EXPECT_NE(other->backgroundcontext, driver->backgroundcontext);
    // Made but not started: it still counts as supported.
    GraphicsDriver* const unstarted = CreateOpenGL2GraphicsDriver();
    EXPECT_EQ(GraphicsDriver::GetCurrent(), unstarted);
    EXPECT_TRUE(unstarted->Supported());
    EXPECT_EQ(unstarted->GetName(), "");
    // Both extra drivers are deleted before the fixture's driver and its background context are
    // made current again, so later tests see the original state.
    delete unstarted;
    delete other;
    GraphicsDriver::SetCurrent(driver);
    driver->SetContext(nullptr);
    EXPECT_EQ(Context::GetCurrent(), driver->backgroundcontext);
}

TEST_F(StartedDriver, DrawingSurfacesCarryCornerNumbers)
{
    const struct
    {
        Surface* surface;
        int primitive;
        int vertices;
        int indices;
    } cases[] = {{driver->quadsurface, Surface::Triangles, 4, 6},
                 {driver->linesurface, Surface::Lines, 2, 2},
                 {driver->pointsurface, Surface::Points, 1, 0}};
    // Each vertex's x holds its corner index, 0 to 3 for the quad, and the quad's second triangle
    // ends on corner 3.
    for (const auto& c : cases)
    {
        ASSERT_NE(c.surface, nullptr);
        EXPECT_EQ(c.surface->primitivetype, c.primitive);
        ASSERT_EQ(c.surface->CountVertices(), c.vertices);
        EXPECT_EQ(c.surface->CountIndices(), c.indices);
        for (int corner = 0; corner < c.vertices; ++corner)
            EXPECT_EQ(c.surface->GetVertexPosition(corner).x, static_cast<float>(corner));
    }
    EXPECT_EQ(driver->quadsurface->GetTriangleVertex(1, 2), 3);
}

TEST_F(StartedDriver, OffscreenStepsReturnToTheContextThatWasCurrent)
{
    Window* const window = Window::Create("", 0, 0, 32, 32, Window::Hidden);
    Context* const context = Context::Create(window, 0);
    // The dummy step makes the background context current; EnableCurrentContext then returns to
    // the window's context that was current before it.
    driver->EnableDummyContext();
    EXPECT_EQ(Context::GetCurrent(), driver->backgroundcontext);
    driver->EnableCurrentContext();
    EXPECT_EQ(Context::GetCurrent(), context);
    window->Release();
    // The context died with its window: nothing current refers to it any more.
    EXPECT_EQ(Context::GetCurrent(), nullptr);
    EXPECT_EQ(Buffer::GetCurrent(), nullptr);
    // This makes the background context current again for the tests that follow.
    driver->SetContext(nullptr);
}

TEST_F(StartedDriver, BlendModesSetTheBlendFunction)
{
    const struct
    {
        int mode;
        bool enabled;
        GLint source;
        GLint destination;
    } cases[] = {{Blend::Alpha, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                 {Blend::Shade, true, GL_ZERO, GL_SRC_COLOR},
                 {Blend::Mod2X, true, GL_DST_COLOR, GL_SRC_COLOR},
                 {Blend::Light, true, GL_ONE, GL_ONE},
                 // An unknown mode blends with the function already set.
                 {7, true, GL_ONE, GL_ONE},
                 {Blend::Solid, false, GL_ONE, GL_ONE}};
    // The cases run in order and share state: unknown mode 7 keeps the Light function from the
    // case before it, and Solid only disables blending, so ONE, ONE stays set.
    for (const auto& c : cases)
    {
        driver->SetBlendMode(c.mode);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.enabled) << c.mode;
        EXPECT_EQ(glGetInteger(GL_BLEND_SRC_RGB), c.source) << c.mode;
        EXPECT_EQ(glGetInteger(GL_BLEND_DST_RGB), c.destination) << c.mode;
    }
    glCheckError();
}

TEST_F(StartedDriver, DrawMatrixRotatesScalesAndThenTranslates)
{
    // The translation stays 100, 50 in t, neither rotated nor doubled by the later calls.
    driver->SetTranslation(100, 50);
    driver->SetRotation(30);
    driver->SetScale(2, 2);
    const Mat4& m = driver->drawmatrix;
    EXPECT_FLOAT_EQ(m.t.x, 100);
    EXPECT_FLOAT_EQ(m.t.y, 50);
    EXPECT_FLOAT_EQ(m.t.z, 0);
    // The x axis turned by 30 degrees in the drawing plane and doubled.
    EXPECT_NEAR(m.i.x, 2 * std::cos(30 * M_PI / 180), 1e-5);
    EXPECT_NEAR(std::fabs(m.i.y), 2 * std::sin(30 * M_PI / 180), 1e-5);
    EXPECT_NEAR(m.i.z, 0, 1e-6);
    EXPECT_NEAR(m.k.z, 1, 1e-6);
    // Resetting all three transform parts gives back the identity axes.
    driver->SetTranslation(0, 0);
    driver->SetRotation(0);
    driver->SetScale(1, 1);
    EXPECT_NEAR(driver->drawmatrix.i.x, 1, 1e-6);
    EXPECT_NEAR(driver->drawmatrix.i.y, 0, 1e-6);
}

TEST_F(StartedDriver, ThreeComponentClearColorKeepsAlpha)
{
    // The alpha of 0.25 set first must survive the three-component call.
    driver->SetClearColor(0.5f, 0.5f, 0.5f, 0.25f);
    driver->SetClearColor(1, 0, 0);
    const Vec4 color = driver->GetClearColor();
    EXPECT_EQ(color.x, 1);
    EXPECT_EQ(color.y, 0);
    EXPECT_EQ(color.z, 0);
    EXPECT_EQ(color.w, 0.25f);
}
