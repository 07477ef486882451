/*
 * Checks how a Surface is drawn through the OpenGL 2 driver by rendering it into a hidden Size x
 * Size window and reading the pixels back. SetUp makes a window, a context and an empty surface
 * for each test, and TearDown releases the surface and the window. DrawAndRead links a small
 * program whose attribute locations match Surface::Position and Surface::Color, then enables,
 * draws and disables the surface between clearing and reading back. The tests cover winding and
 * culling, index width, colour normalization, empty data, re-upload of grown arrays, fatal errors
 * run in a child process, and copies.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "App/Window.h"
#include "Foundation/Bank.h"
#include "Geometry/Surface.h"
#include "Graphics/Batch.h"
#include "Graphics/Context.h"
#include "Graphics/GraphicsSupport.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2IndiceArray.h"
#include "Graphics/OpenGL2/OpenGL2VertexArray.h"

using namespace Veltrane;

namespace
{
    // Positions straight through, the vertex colour handed on.
    const char* const VertexSource = "#version 120\nattribute vec3 position;\nattribute vec4 color;\n"
                                     "varying vec4 tint;\n"
                                     "void main() { tint = color; gl_Position = vec4(position, 1.0); }\n";
    const char* const GreenSource = "#version 120\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    // Red, green and blue arrive inverted, as the surface stores them.
    const char* const TintSource =
        "#version 120\nvarying vec4 tint;\nvoid main() { gl_FragColor = vec4(1.0 - tint.rgb, tint.a); }\n";

    // Compile failure is only recorded as a failed expectation, so the shader is returned anyway
    // and the test carries on to the link check.
    GLuint Compile(const GLenum kind, const char* source)
    {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        EXPECT_TRUE(compiled);
        return shader;
    }

    GLuint MakeProgram(const char* fragment)
    {
        const GLuint program = glCreateProgram();
        glAttachShader(program, Compile(GL_VERTEX_SHADER, VertexSource));
        glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fragment));
        // Attribute locations take effect only if bound before glLinkProgram; they tie the shader
        // inputs to the surface's array slots.
        glBindAttribLocation(program, Surface::Position, "position");
        glBindAttribLocation(program, Surface::Color, "color");
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked);
        return program;
    }

    enum class Indexing { None, Short, Int };
}

class SurfaceDrawing : public ::testing::Test
{
protected:
    // Window width and height in pixels; a read-back buffer holds Size * Size * 4 bytes.
    static constexpr int Size = 32;

    Window* window = nullptr;
    Context* context = nullptr;
    Surface* surface = nullptr;

    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before any window or surface exists when no driver
        // starts.
        ASSERT_NE(VeltraneTest::StartDriver(), nullptr);
        window = Window::Create("", 0, 0, Size, Size, Window::Hidden | Window::ClientSize);
        context = Context::Create(window, 0);
        surface = Surface::Create();
    }

    void TearDown() override
    {
        // Tests may swap in a new surface, so TearDown releases whichever one the fixture holds at
        // the end.
        surface->Release();
        window->Release();
    }

    // The window's pixels, top row first, after drawing the surface on black.
    std::vector<unsigned char> DrawAndRead(const char* fragment = GreenSource)
    {
        // Black clear, so any pixel the surface leaves uncovered reads 0, 0, 0.
        context->SetColor(0, 0, 0, 1);
        context->Clear(2);
        const GLuint program = MakeProgram(fragment);
        glUseProgram(program);
        // Enable must come before Draw and Disable after it, with the program already in use.
        surface->Enable(0);
        surface->Draw();
        surface->Disable();
        glUseProgram(0);
        glDeleteProgram(program);
        // Any GL error raised by the draw sequence is caught here, before the pixels are read.
        glCheckError();
        std::vector<unsigned char> pixels(Size * Size * 4);
        context->GetPixels(reinterpret_cast<char*>(pixels.data()), 2);
        return pixels;
    }

    // The pixel (x, y), counted from the top-left corner, is of that colour.
    static bool Is(const std::vector<unsigned char>& pixels, const int x, const int y, const unsigned char r,
                   const unsigned char g, const unsigned char b)
    {
        // Four bytes per pixel, row-major; for example (2, 29) starts at 4 * (29 * 32 + 2) = 3720.
        // Alpha is not compared.
        const unsigned char* const pixel = &pixels[4 * (y * Size + x)];
        return pixel[0] == r && pixel[1] == g && pixel[2] == b;
    }

    static bool At(const std::vector<unsigned char>& pixels, const int x, const int y)
    {
        // Pure green, the only colour GreenSource writes.
        return Is(pixels, x, y, 0, 255, 0);
    }
};

// The lower-left half of the window, wound clockwise on screen: front faces are
// clockwise and back faces are culled, so the opposite winding draws nothing.
TEST_F(SurfaceDrawing, ClockwiseTrianglesAreDrawnWithAndWithoutIndices)
{
    // Int indexing is tried only with clockwise winding.
    const struct
    {
        Indexing indexing;
        bool clockwise;
    } cases[] = {{Indexing::None, true},  {Indexing::Short, true}, {Indexing::Int, true},
                 {Indexing::None, false}, {Indexing::Short, false}};
    for (const auto& c : cases)
    {
        // Clearing keeps the index width, so every case takes a new surface.
        surface->Release();
        surface = Surface::Create();
        int first = 0;
        // Vertices past the 16-bit range make the surface widen its indices.
        if (c.indexing == Indexing::Int)
            for (first = 0; first < 65534; ++first) surface->AddVertex(0, 0, 0);
        const float corners[3][2] = {{-1, -1}, {-1, 1}, {1, -1}};
        for (int k = 0; k < 3; ++k)
        {
            // Clockwise takes corners 0, 1, 2; otherwise (3 - k) % 3 gives 0, 2, 1, which reverses
            // the winding.
            const int corner = c.clockwise ? k : (3 - k) % 3;
            surface->AddVertex(corners[corner][0], corners[corner][1], 0);
        }
        // Without AddTriangle the surface draws its vertices unindexed, yet the index width still
        // reads 2.
        if (c.indexing != Indexing::None) surface->AddTriangle(first, first + 1, first + 2);
        EXPECT_EQ(surface->bytesperindice, c.indexing == Indexing::Int ? 4 : 2);
        const std::vector<unsigned char> green = DrawAndRead();
        const int indexing = static_cast<int>(c.indexing);
        // (2, 29) lies near the bottom-left corner and (8, 16) just left of and below the centre,
        // both inside the triangle; (29, 2) near the top-right corner is always outside.
        EXPECT_EQ(At(green, 2, Size - 3), c.clockwise) << indexing;
        EXPECT_EQ(At(green, Size / 4, Size / 2), c.clockwise) << indexing;
        EXPECT_FALSE(At(green, Size - 3, 2)) << indexing;
    }
}

TEST_F(SurfaceDrawing, ColorsReachTheShaderNormalized)
{
    // Without a colour array the attribute reads zero, which the inverted form makes
    // white; a half green byte (127) reads about 0.5 only when bytes are normalized.
    for (const bool colored : {false, true})
    {
        surface->Release();
        surface = Surface::Create();
        const float corners[3][2] = {{-1, -1}, {-1, 1}, {1, -1}};
        for (const auto& corner : corners)
            surface->AddVertex(corner[0], corner[1], 0, 0, 0, 0, 0, 0, 0, 0, 1, colored ? 0.5f : 1, 1, 1);
        EXPECT_EQ(surface->arrays[Surface::Color] != nullptr, colored);
        const std::vector<unsigned char> pixels = DrawAndRead(TintSource);
        // Green byte of pixel (2, Size - 3), at offset 1 within its RGBA quad.
        const int green = pixels[4 * ((Size - 3) * Size + 2) + 1];
        // Uncoloured: 1 - 0 gives 255. Coloured: 127 / 255 ≈ 0.498, 1 - 0.498 ≈ 0.502, and 0.502 *
        // 255 ≈ 128.
        EXPECT_NEAR(green, colored ? 128 : 255, 1) << colored;
        // Red and blue come out at 255 in both passes.
        EXPECT_TRUE(Is(pixels, 2, Size - 3, 255, static_cast<unsigned char>(green), 255)) << colored;
        EXPECT_TRUE(Is(pixels, Size - 3, 2, 0, 0, 0)) << colored;
    }
}

TEST_F(SurfaceDrawing, EmptySurfacesAndEmptyIndexListsDrawNothing)
{
    // A surface with no vertices draws nothing, and DrawAndRead's GL error check still passes.
    EXPECT_FALSE(At(DrawAndRead(), 2, Size - 3));
    surface->AddVertex(-1, -1, 0);
    surface->AddVertex(-1, 1, 0);
    surface->AddVertex(1, -1, 0);
    // An index list read empty from an entity file.
    surface->indices = GraphicsDriver::GetCurrent()->CreateIndiceArray(0, 0);
    EXPECT_FALSE(At(DrawAndRead(), 2, Size - 3));
}

TEST_F(SurfaceDrawing, ChangedArraysAreUploadedAgain)
{
    surface->AddVertex(-1, -1, 0);
    surface->AddVertex(-1, 1, 0);
    surface->AddVertex(1, -1, 0);
    DrawAndRead();
    // After the first draw the position array owns a GL buffer holding 3 vertices * 3 floats * 4
    // bytes = 36 bytes.
    OpenGL2VertexArray* const positions = static_cast<OpenGL2VertexArray*>(surface->arrays[Surface::Position]);
    EXPECT_NE(positions->buffer, 0u);
    EXPECT_EQ(positions->uploadedsize, 36);
    EXPECT_FALSE(positions->changed);
    // A fourth vertex grows the bank to 48 bytes.
    surface->AddVertex(1, 1, 0);
    // Grown without Unlock: the size alone asks for the upload.
    positions->changed = false;
    // Enable alone triggers the upload; no Draw is needed.
    surface->Enable(0);
    surface->Disable();
    EXPECT_EQ(positions->uploadedsize, 48);
    glCheckError();
}

TEST_F(SurfaceDrawing, UndrawableDataIsFatal)
{
    GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
    const struct
    {
        std::function<void()> body;
        const char* output;
    } cases[] = {
        {[&] { driver->CreateVertexArray(0, 5, 3); }, "Error: \n"},
        {[&] {
             // The placeholder type of the surface reader is accepted until it is used.
             VertexArray* const array = driver->CreateVertexArray(0, 0, 3);
             // Twelve bytes give the array data, so Lock gets as far as the type check.
             array->bank->Resize(12);
             array->Lock();
         },
         "Error: Unknown vertex array variable type.\n"},
        {[&] {
             VertexArray* const array = driver->CreateVertexArray(0, 0, 3);
             array->bank->Resize(12);
             array->Enable();
         },
         "Error: Unknown vertex array variable type.\n"},
        {[&] {
             surface->AddVertex(0, 0, 0);
             // Quads is refused only at draw time.
             surface->primitivetype = Surface::Quads;
             surface->Draw();
         },
         "Error: Invalid draw mode.\n"},
    };
    for (const auto& c : cases)
    {
        // Each body runs in a child process, so a fatal error ends only the child; exit status 1
        // and the exact output are expected.
        const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild(c.body);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, c.output);
    }
}

TEST_F(SurfaceDrawing, CopiesCarryBankAndDynamicFlagButNoBuffer)
{
    surface->AddVertex(1, 2, 3);
    // One triangle of three 16-bit indices, which is why the copied index bank is 6 bytes.
    surface->AddTriangle(0, 0, 0);
    surface->Lock();
    VertexArray* const positions = surface->arrays[Surface::Position];
    // Set by hand so the copy can be seen to carry the flag.
    positions->dynamic = true;
    OpenGL2VertexArray* const copy = static_cast<OpenGL2VertexArray*>(positions->Copy());
    EXPECT_EQ(copy->type, Surface::Position);
    EXPECT_EQ(copy->datatype, VertexArray::Float);
    EXPECT_EQ(copy->elements, 3);
    EXPECT_TRUE(copy->dynamic);
    EXPECT_EQ(copy->buffer, 0u);
    // Byte offset 8 is the third float, z = 3.
    EXPECT_EQ(copy->bank->PeekFloat(8), 3);
    EXPECT_NE(copy->bank, positions->bank);
    delete copy;
    OpenGL2IndiceArray* const indices = static_cast<OpenGL2IndiceArray*>(surface->indices->Copy());
    EXPECT_EQ(indices->bank->GetSize(), 6);
    EXPECT_EQ(indices->buffer, 0u);
    delete indices;
    Surface* const whole = surface->Copy();
    EXPECT_EQ(whole->CountVertices(), 1);
    EXPECT_EQ(whole->CountTriangles(), 1);
    // The whole-surface copy gets its own batch, which points back to the copy.
    EXPECT_NE(whole->batch, nullptr);
    EXPECT_EQ(whole->batch->surface, whole);
    whole->Release();
}
