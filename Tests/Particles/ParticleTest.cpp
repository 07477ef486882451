/*
 * Tests the particle emitter through one still particle that lives 4000 ms and a camera at z = -5,
 * both built in SetUp and released in reverse order in TearDown. Most tests set the particle's age
 * by hand and then call its Update, which fills colour and rotation, or its FaceCamera, which
 * writes the emitter surface's single quad. They then read back the four corner positions,
 * colours, normals and the two texture-coordinate sets. The areas covered are hue blending, HSV
 * conversion, view modes, turning by velocity, sprite-sheet cells and settings that are not
 * finite.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "Entities/Camera.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Material.h"
#include "Graphics/Shader.h"
#include "Particles/ParticleFixture.h"

using namespace Veltrane;
using VeltraneTest::ExpectNear;

namespace
{
    // A pair rather than Vec2, so whole vectors of coordinates compare with EXPECT_EQ and print on
    // failure.
    typedef std::pair<float, float> UV;

    class ParticleTest : public VeltraneTest::ParticleTest
    {
    protected:
        Camera* camera = nullptr;
        Emitter* emitter = nullptr;

        void SetUp() override
        {
            VeltraneTest::ParticleTest::SetUp();
            camera = Camera::Create();
            camera->SetPosition(0, 0, -5);
            // With a life of 4000, the ages 1000, 2000 and 3000 used below are its quarters.
            emitter = Single(4000);
        }

        void TearDown() override
        {
            // The emitter goes before the camera, and both go before the base teardown clears the
            // scene.
            emitter->Release();
            camera->Release();
            VeltraneTest::ParticleTest::TearDown();
        }

        // The emitter was made with one particle, so index 0 is the only one.
        Particle& Only() { return emitter->particles[0]; }

        // Draws the one particle at the age, without stepping.
        void FaceAt(const float age)
        {
            // Setting the age directly skips Update, so colour, rotation and position stay as the
            // test left them.
            Only().age = age;
            Only().FaceCamera(camera);
        }

        std::vector<Vec3> Corners()
        {
            std::vector<Vec3> corners;
            // The surface holds one quad, so vertices 0 to 3 are its corners.
            for (int k = 0; k < 4; ++k) corners.push_back(emitter->surface->GetVertexPosition(k));
            return corners;
        }

        std::vector<UV> TexCoords(const int set)
        {
            std::vector<UV> coords;
            for (int k = 0; k < 4; ++k)
            {
                const Vec2 uv = emitter->surface->GetVertexTexCoords(k, set);
                coords.emplace_back(uv.x, uv.y);
            }
            return coords;
        }
    };

    // The texture coordinates of cell (column, row) of a 4 x 4 sheet, corners k = 0..3.
    std::vector<UV> Cell(const float column, const float row)
    {
        // Cell(1, 2) gives u = 0.25 and v = 0.5, so the corners are (0.5, 0.5), (0.5, 0.75),
        // (0.25, 0.75) and (0.25, 0.5).
        const float u = column / 4, v = row / 4;
        return {UV(u + 0.25f, v), UV(u + 0.25f, v + 0.25f), UV(u, v + 0.25f), UV(u, v)};
    }
}

// The hue goes the shorter way round; exactly half way round it goes up from the first.
TEST_F(ParticleTest, HuesBlendTheShorterWayRound)
{
    // Each case gives the hues expected at one, two and three quarters of the life. For 350 to 10
    // the blend crosses 0, giving 355, 0, 5. Both half-way pairs pass through 270.
    const struct
    {
        float first, last;
        float quarters[3];
    } cases[] = {
        {350, 10, {355, 0, 5}},
        {10, 350, {5, 0, 355}},
        {0, 180, {315, 270, 225}},
        {180, 0, {225, 270, 315}},
        {20, 100, {40, 60, 80}},
    };
    for (const auto& c : cases)
    {
        emitter->hsvcolor[0] = Vec4(c.first, 1, 255, 1);
        // Saturation falls from 1 to 0 and value from 255 to 55, so at quarter q + 1 they are 1 -
        // 0.25(q + 1) and 255 - 50(q + 1). At q = 1 that is 0.5 and 155.
        emitter->hsvcolor[1] = Vec4(c.last, 0, 55, 1);
        for (int q = 0; q < 3; ++q)
        {
            Only().age = 1000.0f * (q + 1);
            Only().Update();
            EXPECT_FLOAT_EQ(Only().color.x, c.quarters[q]) << c.first << " to " << c.last << " at " << q + 1;
            EXPECT_FLOAT_EQ(Only().color.y, 1 - 0.25f * (q + 1));
            EXPECT_FLOAT_EQ(Only().color.z, 255 - 50.0f * (q + 1));
        }
    }
    // Alpha follows the curve at the particle's age, before it is stepped on.
    Only().age = 4000.0f / 12;
    Only().Update();
    EXPECT_NEAR(Only().color.w, 0.5f, 1e-6);
}

TEST_F(ParticleTest, HSVToRGB)
{
    const struct
    {
        float hue, saturation, value;
        Vec3 rgb;
    } cases[] = {
        {0, 1, 255, Vec3(1, 0, 0)},     {120, 1, 255, Vec3(0, 1, 0)},     {240, 1, 255, Vec3(0, 0, 1)},
        {60, 1, 255, Vec3(1, 1, 0)},    {300, 1, 255, Vec3(1, 0, 1)},     {180, 0.5f, 255, Vec3(0.5f, 1, 1)},
        {77, 0, 255, Vec3(1, 1, 1)},    {200, 0, 51, Vec3(0.2f, 0.2f, 0.2f)},
        {360, 1, 255, Vec3(0, 0, 0)},   {-30, 1, 255, Vec3(0, 0, 0)},
    };
    // Hue 360 and -30 lie outside the range and give black. Value is scaled from 255, so 51 gives
    // a grey of 0.2.
    for (const auto& c : cases) ExpectNear(Particle::HSVToRGB(c.hue, c.saturation, c.value), c.rgb, 1e-6f);
}

TEST_F(ParticleTest, CornersFaceTheCameraByViewMode)
{
    emitter->SetScale(2, 1, 1);
    emitter->SetMaxScale(3);
    // The half width is twice the half height, following the x scale of 2 against y's 1. Upright
    // corners lie in the z = 0 plane.
    const float w = 0.6f, h = 0.3f;
    const std::vector<Vec3> upright = {Vec3(w, h, 0), Vec3(w, -h, 0), Vec3(-w, -h, 0), Vec3(-w, h, 0)};
    FaceAt(100);
    for (int k = 0; k < 4; ++k) ExpectNear(Corners()[k], upright[k]);

    // Seen from above: flat in the horizontal plane.
    camera->SetPosition(0, 10, 0);
    FaceAt(100);
    for (const Vec3& corner : Corners()) EXPECT_NEAR(corner.y, 0, 1e-6);
    // Mode 1 turns about the vertical only.
    camera->SetPosition(0, 10, -5);
    // The camera is raised here, yet mode 1 keeps the quad upright.
    emitter->SetViewMode(1);
    FaceAt(100);
    for (int k = 0; k < 4; ++k) ExpectNear(Corners()[k], upright[k]);
    // Mode 2 keeps the fixed direction, by default facing down.
    emitter->SetViewMode(2);
    camera->SetPosition(0, 0, -5);
    FaceAt(100);
    for (const Vec3& corner : Corners()) EXPECT_NEAR(corner.y, 0, 1e-6);
    emitter->SetFacingDirection(0, 0, 0);
    EXPECT_EQ(emitter->GetFacingDirection(), Vec3(0, 0, 0));
    FaceAt(100);
    for (int k = 0; k < 4; ++k) ExpectNear(Corners()[k], upright[k]);
    // Any other mode takes the identity axes too.
    emitter->SetViewMode(7);
    camera->SetPosition(0, 10, 0);
    FaceAt(100);
    for (int k = 0; k < 4; ++k) ExpectNear(Corners()[k], upright[k]);
}

TEST_F(ParticleTest, QuadsTakeTheParticlesColourAndCollapseWhenNotAlive)
{
    emitter->SetParticleColor(0, 0, 1, 1, 0);
    emitter->SetParticleColor(0, 0, 1, 1, 1);
    Only().age = 2000;
    Only().Update();
    Only().FaceCamera(camera);
    for (int k = 0; k < 4; ++k)
    {
        const Vec4 color = emitter->surface->GetVertexColor(k);
        ExpectNear(Vec3(color.x, color.y, color.z), Vec3(0, 0, 1), 1e-6f);
        EXPECT_NEAR(color.w, 1, 1e-6);
    }
    // FaceAt(100) first fills the quad. Each collapse therefore has to write zeros, not just leave
    // old corners. The ages are at or before 0 and at or past the 4000 life.
    for (const float age : {0.0f, -300.0f, 4000.0f, 5000.0f})
    {
        FaceAt(100);
        FaceAt(age);
        for (const Vec3& corner : Corners()) EXPECT_EQ(corner, Vec3(0, 0, 0)) << age;
    }
    // A particle at no finite place draws nothing either.
    Only().position = Vec3(NAN, 0, 0);
    FaceAt(100);
    for (const Vec3& corner : Corners()) EXPECT_EQ(corner, Vec3(0, 0, 0));
}

TEST_F(ParticleTest, RotationFollowsTheVelocityInTheQuadsPlane)
{
    emitter->SetViewMode(2);
    emitter->SetFacingDirection(0, 0, 1);
    emitter->SetRotationByVelocityMode(true);
    const struct
    {
        Vec3 motion;
        float rotation;
    } cases[] = {{Vec3(1, 0, 0), 0}, {Vec3(0, 1, 0), 90}, {Vec3(-2, 0, 5), 180}, {Vec3(0, 0, 0), 0}};
    for (const auto& c : cases)
    {
        Only().previousposition = Vec3(0, 0, 0);
        Only().position = c.motion;
        FaceAt(100);
        EXPECT_NEAR(Only().rotation, c.rotation, 1e-4);
    }
    // Turned by 90 degrees, corner (+x, +y) lies at (-y, +x).
    Only().position = Vec3(0, 0, 0);
    // Moving from (0, -1, 0) to the origin is motion along +y, which gives 90 degrees. Corner 0 at
    // (0.1, 0.1) turns to (-0.1, 0.1).
    Only().previousposition = Vec3(0, -1, 0);
    FaceAt(100);
    ExpectNear(Corners()[0], Vec3(-0.1f, 0.1f, 0));
    ExpectNear(Corners()[1], Vec3(0.1f, 0.1f, 0));

    // Without it the quad spins at the rotation speed.
    emitter->SetRotationByVelocityMode(false);
    // At 90 a speed per 1000 of age, age 2000 turns 180.
    emitter->SetRotationSpeed(90);
    Only().age = 2000;
    Only().Update();
    EXPECT_FLOAT_EQ(Only().rotation, 180);
}

TEST_F(ParticleTest, SheetCellsFollowTheAge)
{
    // 16 cells over 1600 give each cell 100. Age 450 is cell 4, which is column 0, row 1. Age 1550
    // is the last cell, and its next cell stays the last.
    emitter->SetDuration(1600);
    emitter->SetAnimationRows(4);
    emitter->SetAnimationColumns(4);
    const struct
    {
        float age;
        int column, row, nextcolumn, nextrow;
    } cases[] = {{50, 0, 0, 1, 0}, {150, 1, 0, 2, 0}, {450, 0, 1, 1, 1}, {1450, 2, 3, 3, 3}, {1550, 3, 3, 3, 3}};
    for (const auto& c : cases)
    {
        FaceAt(c.age);
        const std::vector<UV> first = Cell(static_cast<float>(c.column), static_cast<float>(c.row));
        const std::vector<UV> second = Cell(static_cast<float>(c.nextcolumn), static_cast<float>(c.nextrow));
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(TexCoords(0)[k], first[k]) << c.age << " corner " << k;
            // Set 0 holds the cell shown and set 1 holds the cell that follows.
            EXPECT_EQ(TexCoords(1)[k], second[k]) << c.age << " corner " << k;
        }
        // No shader to blend the cells: the normals are not written.
        EXPECT_EQ(emitter->surface->GetVertexNormal(0), Vec3(0, 0, 0));
    }
    // Two cycles: the second pass wraps the column and goes on past the last row.
    emitter->SetAnimationCycles(2);
    // Two cycles make 32 cells of 50 each. Age 800 is cell 16: column 0, row 4, so v = 1. The next
    // cell is column 1 of that row.
    FaceAt(800);
    EXPECT_EQ(TexCoords(0)[3], UV(0, 1));
    EXPECT_EQ(TexCoords(1)[3], UV(0.25f, 1));

    // A shader that can blend them gets the fraction of the frame shown.
    Material* const material = GraphicsDriver::GetCurrent()->CreateMaterial();
    Shader* const shader = GraphicsDriver::GetCurrent()->CreateShader();
    material->SetShader(shader);
    emitter->SetMaterial(material);
    emitter->SetAnimationCycles(1);
    // Age 130 lies 30 into the 100-long cell 1, so the fraction is 0.3.
    FaceAt(130);
    for (int k = 0; k < 4; ++k) ExpectNear(emitter->surface->GetVertexNormal(k), Vec3(0.3f, 0, 0));
    shader->Release();
    material->Release();
}

// Rows, columns or cycles below one draw the whole texture, while the getters still return the
// stored values.
TEST_F(ParticleTest, SheetsBelowOneCellCountAsOne)
{
    const std::vector<UV> whole = {UV(1, 0), UV(1, 1), UV(0, 1), UV(0, 0)};
    const struct
    {
        int rows, columns, cycles;
    } cases[] = {{0, 0, 1}, {-3, 1, 5}, {1, -1, 0}, {1, 1, INT_MIN}};
    for (const auto& c : cases)
    {
        emitter->SetAnimationRows(c.rows);
        emitter->SetAnimationColumns(c.columns);
        emitter->SetAnimationCycles(c.cycles);
        EXPECT_EQ(emitter->GetAnimationRows(), c.rows);
        EXPECT_EQ(emitter->GetAnimationColumns(), c.columns);
        EXPECT_EQ(emitter->GetAnimationCycles(), c.cycles);
        FaceAt(100);
        EXPECT_EQ(TexCoords(0), whole);
        EXPECT_EQ(TexCoords(1), whole);
    }
    // Huge sheets saturate instead of overflowing.
    emitter->SetAnimationRows(INT_MAX);
    emitter->SetAnimationColumns(3);
    emitter->SetAnimationCycles(INT_MAX);
    FaceAt(3999);
    for (const UV& uv : TexCoords(1)) EXPECT_TRUE(std::isfinite(uv.first) && std::isfinite(uv.second));
}

// Settings that are not finite are kept and run without harm.
TEST_F(ParticleTest, NonFiniteSettingsAreKeptAndHarmless)
{
    emitter->SetInterval(NAN);
    EXPECT_TRUE(std::isnan(emitter->GetInterval()));
    Step(emitter, 3);
    emitter->SetInterval(INFINITY);
    Step(emitter, 3);
    emitter->SetInterval(300);
    emitter->SetMaxScale(INFINITY);
    emitter->SetRotationSpeed(NAN);
    emitter->AddScaleControlPoint(0, NAN);
    emitter->SetAnimationRows(2);
    Step(emitter, 3);
    // Drawn, the size takes the curve's value, which no box can hold.
    Only().FaceCamera(camera);
    EXPECT_TRUE(std::isnan(Only().size));
    emitter->Update();
    // The NaN size leaves the particle counted alive, while its box does not grow beyond a single
    // point.
    EXPECT_EQ(emitter->alivecount, 1);
    EXPECT_EQ(emitter->aabb.min, emitter->aabb.max);
}
