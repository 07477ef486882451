/*
 * Renders single-particle emitters through the OpenGL 2 render fixture and reads back pixels to
 * check the particle's square, its colour over life, rotation, fixed facing, sprite-sheet cells,
 * blending by the default material, and that waiting and dead particles draw nothing. One builds
 * an emitter whose lone particle stays at the emitter's place with constant scale and alpha, so
 * the pixel at the view's centre shows it. Each draw advances particles by one step of about 16.67
 * ms, so the tests count renders rather than updates or clock time to reach a given age.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Entities/Camera.h"
#include "Entities/Model.h"
#include "Foundation/Time.h"
#include "Geometry/Surface.h"
#include "Graphics/Material.h"
#include "Graphics/OpenGL2/RenderFixture.h"
#include "Graphics/Texture.h"
#include "Particles/Emitter.h"

using namespace Veltrane;

namespace
{
    // The particle's own colour, unlit; the sheet's times the first texture.
    const std::string ParticleVertex =
        "@OpenGL2.Vertex\n#version 120\nuniform mat4 projectioncameramatrix;\nuniform mat4 entitymatrix;\n"
        "attribute vec3 vertex_position;\nattribute vec4 vertex_color;\nattribute vec2 vertex_texcoords0;\n"
        "varying vec4 color;\nvarying vec2 uv;\n"
        "void main()\n{\n    mat4 m = entitymatrix;\n    m[0][3] = 0.0;\n    m[1][3] = 0.0;\n    m[2][3] = 0.0;\n"
        "    m[3][3] = 1.0;\n    gl_Position = projectioncameramatrix * m * vec4(vertex_position, 1.0);\n"
        "    color = vec4(1.0 - vertex_color.rgb, vertex_color.a);\n    uv = vertex_texcoords0;\n}\n"
        "@OpenGL2.Fragment\n#version 120\nuniform sampler2D texture0;\nvarying vec4 color;\nvarying vec2 uv;\n";
    // Both shaders share the vertex stage and differ only in the fragment's main.
    const std::string ParticleShader = ParticleVertex + "void main() { gl_FragColor = color; }\n";
    const std::string SheetShader = ParticleVertex + "void main() { gl_FragColor = color * texture2D(texture0, uv); }\n";

    // Expected pixel colours use a 0..255 scale, while emitter colours are given on 0..1.
    const Vec4 Black(0, 0, 0, 255), Scarlet(255, 0, 0, 255), Green(0, 255, 0, 255), Blue(0, 0, 255, 255),
        White(255, 255, 255, 255), Yellow(255, 255, 0, 255);

    class EmitterDrawing : public VeltraneTest::RenderFixture
    {
    protected:
        Material* material = nullptr;

        void SetUp() override
        {
            RenderFixture::SetUp();
            // A fixed seed for the C library generator keeps any random spawn or drawing order the
            // same on every run.
            std::srand(5);
            material = ShaderMaterial("Shaders/particle.shader", ParticleShader);
        }

        void TearDown() override
        {
            // SetUp can stop before the material exists, so the release is guarded.
            if (material) material->Release();
            RenderFixture::TearDown();
        }

        // One particle of size 1 that stays where the emitter is, opaque all its life.
        Emitter* One(const Vec3& place, const Vec4& color, const int duration = 3000)
        {
            Emitter* const emitter = Emitter::Create(1);
            // The colours first: the settings after them release the particle anew.
            for (const int slot : {0, 1}) emitter->SetParticleColor(color.x, color.y, color.z, color.w, slot);
            emitter->SetDuration(duration);
            emitter->SetVelocity(0, 0, 0);
            emitter->SetEmissionVolume(0, 0, 0);
            // The scale and alpha curves are cleared first so the emitter's default points do not
            // mix with the single ones added.
            emitter->ClearScaleControlPoints();
            emitter->AddScaleControlPoint(0, 10);
            emitter->ClearAlphaControlPoints();
            emitter->AddAlphaControlPoint(0, 1);
            emitter->SetPosition(place);
            emitter->SetMaterial(material);
            return emitter;
        }

        int Lit()
        {
            // Counts pixels with any nonzero red, green or blue byte in the RGBA readback,
            // ignoring alpha, so the black background never counts.
            int lit = 0;
            const std::vector<unsigned char> pixels = Pixels();
            for (int i = 0; i < Width * Height; ++i) lit += pixels[4 * i] || pixels[4 * i + 1] || pixels[4 * i + 2];
            return lit;
        }
    };
}

// At depth 5 a quad of half-size 1 spans a tenth of the view's height either side.
TEST_F(EmitterDrawing, OneParticleIsASquareAtItsPlace)
{
    One(Vec3(0, 0, 5), Vec4(1, 0, 0, 1));
    world->Render();
    Save("EmitterSquare");
    // The centre row and column, the last lit pixels each side and the first dark ones beyond: x
    // 29..34 and y 13..18 make a 6 by 6 square, hence 36 lit pixels.
    const struct
    {
        int x, y;
        Vec4 color;
    } pixels[] = {{32, 16, Scarlet}, {29, 16, Scarlet}, {34, 16, Scarlet}, {28, 16, Black}, {35, 16, Black},
                  {32, 13, Scarlet}, {32, 18, Scarlet}, {32, 12, Black}, {32, 19, Black}};
    for (const auto& p : pixels) ExpectPixel(p.x, p.y, p.color, "square");
    EXPECT_EQ(Lit(), 36);
}

TEST_F(EmitterDrawing, ColourChangesOverLife)
{
    Emitter* const emitter = One(Vec3(0, 0, 5), Vec4(1, 0, 0, 1), 1000);
    // Slot 1 is the end-of-life colour; slot 0 stays red from One.
    emitter->SetParticleColor(0, 1, 0, 1, 1);
    world->Render();
    ExpectPixel(32, 16, Scarlet, "at birth");
    // Half way from red to green round the hue circle is yellow.
    for (int n = 0; n < 29; ++n) emitter->Update();
    world->Render();
    Save("EmitterColourHalfWay");
    ExpectPixel(32, 16, Yellow, "half way");
}

TEST_F(EmitterDrawing, AScaledQuadTurnsAtItsRotationSpeed)
{
    Emitter* const emitter = One(Vec3(0, 0, 5), Vec4(1, 0, 0, 1), 1000);
    // Stretched to twice the width, the quad lights x 37, past the square's right edge at 34, but
    // still not y 11 below.
    emitter->SetScale(2, 1, 1);
    world->Render();
    Save("EmitterRectangle");
    ExpectPixel(37, 16, Scarlet, "wide");
    ExpectPixel(32, 11, Black, "low");
    emitter->SetRotationSpeed(180);
    // Reset restarts the particle so the turn is measured from zero; 30 steps are about 500 ms,
    // and at 180 degrees a second that is a quarter turn, swapping width and height.
    emitter->Reset();
    for (int n = 0; n < 30; ++n) emitter->Update();
    world->Render();
    Save("EmitterRectangleTurned");
    ExpectPixel(37, 16, Black, "turned: narrow");
    ExpectPixel(32, 11, Scarlet, "turned: tall");
}

TEST_F(EmitterDrawing, AFixedFacingIsSeenFromAboveAndNotEdgeOn)
{
    Emitter* const emitter = One(Vec3(0, 0, 5), Vec4(1, 0, 0, 1));
    // View mode 2 keeps the quad in a fixed facing, so the camera at its starting place sees it
    // edge on.
    emitter->SetViewMode(2);
    world->Render();
    EXPECT_EQ(Lit(), 0) << "edge-on";
    // Raised 5 and pitched 90 degrees, the camera looks down onto the particle at depth 5.
    camera->SetPosition(0, 5, 5);
    camera->SetRotation(90, 0, 0);
    world->Render();
    Save("EmitterFromAbove");
    ExpectPixelAt(Vec3(0, 0, 5), Scarlet, "from above");
    EXPECT_GT(Lit(), 20);
}

// A generated sheet of four cells, one texel each, shown one after the other.
TEST_F(EmitterDrawing, ASheetShowsItsCellsInOrder)
{
    Material* const sheet = ShaderMaterial("Shaders/sheet.shader", SheetShader);
    // A 2 by 2 texture gives one texel to each cell of the 2 by 2 sheet set below.
    Texture* const texture = Texture::Create(2, 2);
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    texture->SetPixels(reinterpret_cast<const char*>(texels));
    texture->SetFilter(Texture::Pixel);
    sheet->SetTexture(texture);
    // Released here; the test goes on to draw with it through the material.
    texture->Release();
    // A white particle leaves each texel's colour unchanged under the sheet shader's multiply, and
    // 400 ms over four cells gives 100 ms each.
    Emitter* const emitter = One(Vec3(0, 0, 5), Vec4(1, 1, 1, 1), 400);
    emitter->SetMaterial(sheet);
    sheet->Release();
    emitter->SetAnimationRows(2);
    emitter->SetAnimationColumns(2);
    const Vec4 cells[4] = {Scarlet, Green, Blue, White};
    // Three renders reach about 50 ms into the first cell, then six more add about 100 ms, landing
    // each later cell near its middle too.
    for (int cell = 0; cell < 4; ++cell)
    {
        // Half way through each cell's 100 ms.
        for (int n = 0; n < (cell == 0 ? 3 : 6); ++n) world->Render();
        Save("EmitterSheetCell" + std::to_string(cell));
        ExpectPixel(32, 16, cells[cell], "cell " + std::to_string(cell));
    }
}

// The default material sorts and blends: drawn after the model behind it, over it.
TEST_F(EmitterDrawing, TheDefaultMaterialBlendsOverAModelBehind)
{
    // Copies the sample game's materials into the fixture's folder so the emitter finds its
    // default material there.
    std::filesystem::copy(VELTRANE_SAMPLE_GAME "/Materials", folder / "Materials", std::filesystem::copy_options::recursive);
    world->SetAmbientLight(1);
    Material* const flat = ShaderMaterial("Shaders/flat.shader", FlatShader);
    Model* const box = Box(Vec3(0, 0, 8), Vec4(0, 1, 0, 1), flat);
    flat->Release();
    // A wide flat box at depth 8, behind the particle at 5, fills the middle of the view so both
    // the blended centre and the box beside can be read.
    box->SetScale(20, 4, 1);
    Emitter* const emitter = Emitter::Create(1);
    // Stops the test if there is no default material or it does not sort, since the blend check
    // depends on both.
    ASSERT_TRUE(emitter->GetMaterial() && emitter->GetMaterial()->GetSortMode());
    // Alpha 0.5 in both colour slots and in the single-point alpha curve; half red over the green
    // box gives the 128, 128, 0 expected.
    emitter->SetParticleColor(1, 0, 0, 0.5f, 0);
    emitter->SetParticleColor(1, 0, 0, 0.5f, 1);
    emitter->SetVelocity(0, 0, 0);
    emitter->SetEmissionVolume(0, 0, 0);
    emitter->AddScaleControlPoint(0, 10);
    emitter->ClearAlphaControlPoints();
    emitter->AddAlphaControlPoint(0, 0.5f);
    emitter->SetPosition(0, 0, 5);
    world->Render();
    Save("EmitterDefaultMaterial");
    ExpectPixel(32, 16, Vec4(128, 128, 0, 255), "half red over green");
    ExpectPixel(16, 16, Green, "the box beside");
}

TEST_F(EmitterDrawing, WaitingAndDeadParticlesCoverNothing)
{
    // The paused emitter's particle never turns alive, so only the short-lived one can light
    // anything.
    Emitter* const waiting = One(Vec3(-1, 0, 5), Vec4(1, 0, 0, 1));
    waiting->Pause();
    Emitter* const dying = One(Vec3(1, 0, 5), Vec4(1, 0, 0, 1), 50);
    dying->SetLoopMode(false);
    world->Render();
    EXPECT_GT(Lit(), 0) << "the short one is alive at first";
    // A 50 ms life dies on the fourth step, at about 66.7 ms; five renders in all take it past
    // that, and without loop it is not released again.
    for (int n = 0; n < 4; ++n) world->Render();
    Save("EmitterNothing");
    EXPECT_EQ(Lit(), 0);
}

// An emitter whose material sorts is queued by the camera's main pass and drawn by its
// sorted pass: two steps for one render.
TEST_F(EmitterDrawing, DrawingStepsOncePerDrawAndQueuesWhenTheMaterialSorts)
{
    Emitter* const emitter = One(Vec3(0, 0, 4), Vec4(1, 0, 0, 1));
    Material* const sorted = ShaderMaterial("Shaders/particle.shader", ParticleShader);
    sorted->SetSortMode(true);
    emitter->SetMaterial(sorted);
    EXPECT_EQ(emitter->surface->GetMaterial(), sorted);
    // Each Draw call steps the particle once, whichever pass it serves: 16.67 ms after the first,
    // 33.33 ms after the second.
    emitter->Draw(camera, true, false);
    EXPECT_EQ(emitter->particles[0].age, 16.666666f);
    ASSERT_EQ(camera->sortedobjects.size(), 1u);
    EXPECT_EQ(camera->sortedobjects.front().entity, emitter);
    EXPECT_EQ(camera->sortedobjects.front().surface, emitter->surface);
    // The queued distance is the emitter's depth of 4.
    EXPECT_EQ(camera->sortedobjects.front().distance, 4);
    // Queued, the quads are not written yet.
    EXPECT_EQ(emitter->surface->GetVertexPosition(0), Vec3(0, 0, 0));
    emitter->Draw(camera, false, true);
    EXPECT_EQ(emitter->particles[0].age, 33.333332f);
    EXPECT_EQ(camera->sortedobjects.size(), 1u);
    EXPECT_NE(emitter->surface->GetVertexPosition(0), Vec3(0, 0, 0));

    // With the non-sorting material the main pass draws at once, queues nothing and still takes
    // its step, to 50 ms.
    camera->sortedobjects.clear();
    emitter->SetMaterial(material);
    sorted->Release();
    emitter->Draw(camera, true, false);
    EXPECT_EQ(emitter->particles[0].age, 50);
    EXPECT_TRUE(camera->sortedobjects.empty());
}

namespace
{
    // Each read of this clock jumps 5 s ahead, so any particle timed by the clock would age by
    // whole seconds.
    int fakeclock = 0;
    int JumpingClock() { return fakeclock += 5000; }
}

// The engine clock never moves a particle: world updates leave them, every draw steps.
TEST_F(EmitterDrawing, RendersStepAndTheClockDoesNot)
{
    Time::MillisecsSource = JumpingClock;
    Emitter* const emitter = One(Vec3(0, 0, 5), Vec4(1, 0, 0, 1));
    const Particle& particle = emitter->particles[0];
    for (int n = 0; n < 3; ++n) world->Update();
    EXPECT_EQ(particle.age, 0);
    world->Render();
    EXPECT_EQ(particle.age, 16.666666f) << "one step for one camera";
    Material* const sorted = ShaderMaterial("Shaders/particle.shader", ParticleShader);
    sorted->SetSortMode(true);
    emitter->SetMaterial(sorted);
    sorted->Release();
    world->Render();
    // The sorting material's two passes add two steps, 16.67 to 50 ms.
    EXPECT_EQ(particle.age, 50) << "two for a sorting material";
    emitter->SetMaterial(material);
    Camera* const second = Camera::Create();
    world->Render();
    // With a second camera each render draws twice: 50 plus two steps is 83.33 ms.
    EXPECT_EQ(particle.age, 83.33333f) << "one for each camera";
    second->Release();
    // Clears the fake clock source so it does not outlast this test.
    Time::MillisecsSource = nullptr;
}
