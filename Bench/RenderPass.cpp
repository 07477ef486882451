// A camera pass over 10,000 visible copies of one box against a hand-written loop over
// the same program and buffers: one matrix upload and one indexed draw per box. The
// measure is the main thread's processor time per visible box, the median of many
// frames; llvmpipe rasterises on threads of its own, so a frame's time (the pass and
// glFinish) is printed beside it. A third row lights the boxes with one directional
// light, which adds the light entries to every box.
#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Rounds.h"
#include "Support/TempFolder.h"

#include "App/Window.h"
#include "Entities/Camera.h"
#include "Entities/DirectionalLight.h"
#include "Entities/Model.h"
#include "Geometry/Surface.h"
#include "Graphics/Context.h"
#include "Graphics/Material.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Graphics/OpenGL2/OpenGL2Shader.h"
#include "Graphics/Shader.h"
#include "Platform/SDL/SDLWindow.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    // The boxes stand on a 100 by 100 grid, so Count is 10,000 and every per-box figure divides a
    // frame's time by that.
    const int Side = 100;
    const int Count = Side * Side;
    // An odd count, so Median, which takes the element at size / 2, picks the true middle frame:
    // index 20 of the 41 sorted times.
    const int Frames = 41;

    const char* const Minimal =
        "@OpenGL2.Vertex\n#version 120\nuniform mat4 projectioncameramatrix;\nuniform mat4 entitymatrix;\n"
        "attribute vec3 vertex_position;\nvarying vec4 color;\nvoid main()\n{\n    mat4 m = entitymatrix;\n"
        "    color = vec4(m[0][3], m[1][3], m[2][3], m[3][3]);\n    m[0][3] = 0.0;\n    m[1][3] = 0.0;\n"
        "    m[2][3] = 0.0;\n    m[3][3] = 1.0;\n"
        "    gl_Position = projectioncameramatrix * m * vec4(vertex_position, 1.0);\n}\n"
        "@OpenGL2.Fragment\n#version 120\nvarying vec4 color;\nvoid main() { gl_FragColor = color; }\n";

    // The minimal shader with every light entry read, so that the pass sends them.
    const char* const Lit =
        "@OpenGL2.Vertex\n#version 120\nuniform mat4 projectioncameramatrix;\nuniform mat4 entitymatrix;\n"
        "uniform vec4 lightcolor[4];\nuniform vec4 lightposition[4];\nuniform vec3 lightdirection[4];\n"
        "uniform float lightrange[4];\nuniform vec2 lightingconeanglescos[4];\nuniform vec4 lightspecular[4];\n"
        "attribute vec3 vertex_position;\nvarying vec4 color;\nvoid main()\n{\n    mat4 m = entitymatrix;\n"
        "    color = vec4(0.0);\n    for (int n = 0; n < 4; ++n)\n"
        "        color += lightcolor[n] + lightposition[n] + vec4(lightdirection[n], lightrange[n]) +\n"
        "            vec4(lightingconeanglescos[n], 0.0, 0.0) + lightspecular[n];\n    m[0][3] = 0.0;\n"
        "    m[1][3] = 0.0;\n    m[2][3] = 0.0;\n    m[3][3] = 1.0;\n"
        "    gl_Position = projectioncameramatrix * m * vec4(vertex_position, 1.0);\n}\n"
        "@OpenGL2.Fragment\n#version 120\nvarying vec4 color;\nvoid main() { gl_FragColor = color; }\n";

    // cpu is this thread's processor seconds for the draw calls alone; wall is elapsed seconds up
    // to the end of glFinish, so it includes rasterising done on other threads.
    struct Frame
    {
        double cpu;
        double wall;
    };

    // The processor time is read before glFinish, so waiting on the rasteriser never counts as
    // main-thread work.
    Frame Time(const std::function<void()>& draw)
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = VeltraneBench::ThreadSeconds();
        draw();
        const double used = VeltraneBench::ThreadSeconds() - cpu;
        glFinish();
        return {used, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
    }

    // The same boxes drawn by hand: the surface's arrays and the material enabled once,
    // then a matrix and a draw per box.
    void DrawByHand(Surface* surface, const std::vector<float>& matrices, const int location, const int w,
                    const int h)
    {
        // The hand loop sets its own viewport, depth and culling state and clears, so its frame
        // matches what the pass does before drawing.
        glViewport(0, 0, w, h);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        surface->Enable(0);
        // The count is read once; each glDrawElements then takes 16-bit indices from offset zero
        // of the bound element buffer.
        const int indices = surface->CountIndices();
        for (int n = 0; n < Count; ++n)
        {
            // Box n's 16 floats start at 16 * n, for example at 32 for box 2. No program is bound
            // here, so the uniform goes to whichever program is current.
            glUniformMatrix4fv(location, 1, GL_FALSE, &matrices[16 * n]);
            glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, nullptr);
        }
        surface->Disable();
        // Depth test and depth writes are turned off again after the loop.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }

    // perbox is the median processor time spread over Count boxes in microseconds; for example, a
    // 20 ms median gives 0.02 / 10000 * 1e6 = 2 us. The last column divides that by the hand
    // loop's figure, or prints 1.0 if the reference is zero.
    void Print(const char* what, const std::vector<Frame>& frames, const double reference)
    {
        std::vector<double> cpu, wall;
        for (const Frame& f : frames)
        {
            cpu.push_back(f.cpu);
            wall.push_back(f.wall);
        }
        const double perbox = VeltraneBench::Median(cpu) / Count * 1e6;
        std::printf("| %s | %.2f us | %.1f ms | %.2f |\n", what, perbox, VeltraneBench::Median(wall) * 1e3,
                    reference > 0 ? perbox / reference : 1.0);
    }
}

int main()
{
    // The window and graphics drivers are installed before any window, context or shader is
    // created.
    SDLWindow::Install();
    OpenGL2GraphicsDriver::Install();
    VeltraneTest::TempFolder folder("veltrane-bench");
    folder.Write("minimal.shader", Minimal);
    folder.Write("lit.shader", Lit);
    const int w = 320, h = 240;
    // The window is hidden, so all 10,000 boxes are drawn into a 320 by 240 client area without
    // showing on screen.
    Window* const window = Window::Create("bench", 0, 0, w, h, Window::Hidden | Window::ClientSize);
    Context* const context = Context::Create(window, 0);
    World* const world = World::Create();
    Camera* const camera = Camera::Create();
    Shader* const minimal = Shader::Load(folder / "minimal.shader");
    Shader* const lit = Shader::Load(folder / "lit.shader");
    Material* const material = Material::Create();
    material->SetShader(minimal);
    Model* const box = Model::Box(0.1f);
    box->SetMaterial(material);
    std::vector<float> matrices;
    for (int n = 0; n < Count; ++n)
    {
        // Box 0 is the original model and the others are instances of it, so all the copies share
        // one surface and material.
        Entity* const copy = n == 0 ? box : box->Instance();
        // x is 0.2 * (n % 100 - 50) and y is 0.2 * (n / 100 - 50); for example, n = 150 gives (0,
        // -9.8, 25), and the grid spans -10 to 9.8 on both axes.
        copy->SetPosition(0.2f * (n % Side - Side / 2), 0.2f * (n / Side - Side / 2), 25, true);
        copy->SetColor(1, 0.5f, 0.25f, 1);
        // The w entries of the matrix carry the box colour (1, 0.5, 0.25, 1). The minimal shader
        // reads them as colour and then resets them to 0, 0, 0, 1 before transforming.
        Mat4 m = copy->mat;
        m.i.w = 1;
        m.j.w = 0.5f;
        m.k.w = 0.25f;
        m.t.w = 1;
        // The four vectors are stored in order i, j, k, t, and the upload does not transpose, so
        // each becomes one column of the shader's matrix.
        const Vec4 rows[4] = {m.i, m.j, m.k, m.t};
        for (const Vec4& row : rows)
            for (const float value : {row.x, row.y, row.z, row.w}) matrices.push_back(value);
    }
    Surface* const surface = box->GetSurface(0);
    // The location comes from the minimal shader's program, so the hand loop must run while that
    // program is the one in use.
    const int location = glGetUniformLocation(static_cast<OpenGL2Shader*>(minimal)->program, "entitymatrix");

    // A first pass places every box in the octree and warms both paths up.
    world->Render();
    // The hand loop follows a pass, so it draws with the program the pass leaves current.
    DrawByHand(surface, matrices, location, w, h);
    std::printf("boxes drawn by the pass: %d instances in %d batch\n", camera->instancesdrawn, camera->batchesdrawn);

    std::vector<Frame> pass, byhand, lighted;
    for (int frame = 0; frame < Frames; ++frame)
    {
        // The pass and the hand loop alternate frame by frame, so a busy machine slows both of
        // them alike.
        pass.push_back(Time([&] { world->Render(); }));
        byhand.push_back(Time([&] { DrawByHand(surface, matrices, location, w, h); }));
    }
    // The shader is switched after the first two rows are timed, and the light is created only
    // then, so those rows draw with no light entries.
    material->SetShader(lit);
    DirectionalLight* const light = DirectionalLight::Create();
    for (int frame = 0; frame < Frames; ++frame) lighted.push_back(Time([&] { world->Render(); }));

    std::vector<double> reference;
    for (const Frame& f : byhand) reference.push_back(f.cpu);
    const double perbox = VeltraneBench::Median(reference) / Count * 1e6;
    std::printf("| %d visible boxes | processor time per box | frame (pass and glFinish) | ratio |\n|---|---|---|---|\n",
                Count);
    // The hand loop's ratio against itself is always 1.00.
    Print("loop by hand", byhand, perbox);
    Print("camera pass", pass, perbox);
    Print("camera pass, one directional light", lighted, perbox);

    light->Release();
    world->Release();
    material->Release();
    minimal->Release();
    lit->Release();
    context->Release();
    window->Release();
    return 0;
}
