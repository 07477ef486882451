#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Entities/Camera.h"
#include "Geometry/Surface.h"
#include "Graphics/OpenGL2/OpenGL2Camera.h"
#include "Graphics/OpenGL2/RenderFixture.h"

using namespace Veltrane;

namespace
{
    // Grid colours in bytes: fine lines, major lines and the border, the axes.
    const int Fine = 77;
    const int Major = 102;
    const int Axis = 255;

    class EditorGrid : public VeltraneTest::RenderFixture
    {
    protected:
        void Orthographic(const float zoom, const Vec3& place)
        {
            camera->SetProjectionMode(Camera::Orthographic);
            camera->SetZoom(zoom);
            camera->SetPosition(place, true);
            camera->SetGridMode(true);
        }

        // The red byte of every pixel, top row first.
        std::vector<int> Grey()
        {
            const std::vector<unsigned char> pixels = Pixels();
            std::vector<int> red(Width * Height);
            for (int i = 0; i < Width * Height; ++i) red[i] = pixels[4 * i];
            return red;
        }

        // A line on a pixel border lights the pixel on either side of it.
        static int Column(const std::vector<int>& grey, const int border, const int y)
        {
            const int right = grey[y * Width + border];
            return right ? right : (border > 0 ? grey[y * Width + border - 1] : 0);
        }

        static int Row(const std::vector<int>& grey, const int border, const int x)
        {
            const int below = grey[border * Width + x];
            return below ? below : (border > 0 ? grey[(border - 1) * Width + x] : 0);
        }

        static bool Near(const int actual, const int expected) { return actual >= expected - 2 && actual <= expected + 2; }
    };
}

// At zoom 8 a fine cell is 8 pixels: world x = k falls on column 8k - 24 with the camera
// at x = 7, so x = 10 is the tile's first, major line; y = 0 is the axis on row 16.
TEST_F(EditorGrid, FineLinesAtZoomEight)
{
    Orthographic(8, Vec3(7, 0, -10));
    world->Render();
    Save("GridZoom8");
    const std::vector<int> grey = Grey();
    for (int k = 4; k <= 10; ++k)
    {
        const int column = 8 * k - 24;
        EXPECT_TRUE(Near(Column(grey, column, 4), k == 10 ? Major : Fine)) << "x = " << k << ": "
                                                                            << Column(grey, column, 4);
        EXPECT_EQ(grey[4 * Width + column + 3], 0) << "between the lines right of x = " << k;
    }
    EXPECT_TRUE(Near(Row(grey, 16, 3), Axis)) << Row(grey, 16, 3);
    EXPECT_TRUE(Near(Row(grey, 8, 3), Fine)) << Row(grey, 8, 3);
    EXPECT_TRUE(Near(Row(grey, 24, 3), Fine)) << Row(grey, 24, 3);
}

// At zoom 1 fine cells would be a pixel: only the major lines show, every 10 pixels.
TEST_F(EditorGrid, MajorLinesOnlyAtZoomOne)
{
    Orthographic(1, Vec3(0, 0, -10));
    world->Render();
    Save("GridZoom1");
    const std::vector<int> grey = Grey();
    for (int column = 2; column < Width; column += 10)
        EXPECT_TRUE(Near(Column(grey, column, 3), column == 32 ? Axis : Major)) << column;
    for (int column = 5; column < Width; column += 10) EXPECT_EQ(grey[3 * Width + column], 0) << column;
    EXPECT_TRUE(Near(Row(grey, 6, 5), Major));
    EXPECT_TRUE(Near(Row(grey, 16, 5), Axis));
    EXPECT_TRUE(Near(Row(grey, 26, 5), Major));
}

// Looking straight down (or up from below the ground) the grid fills the view: fine
// tiles show fine lines, major-only tiles none, and too fine a spacing draws nothing.
TEST_F(EditorGrid, PerspectiveSpacingThresholds)
{
    enum Drawn
    {
        Nothing,
        MajorOnly,
        FineLines
    };
    const struct
    {
        float height;
        float size;
        Drawn drawn;
    } cases[] = {{50, 0.2f, Nothing},   {50, 0.25f, MajorOnly}, {50, 0.9f, MajorOnly}, {50, 1, FineLines},
                 {-5, 0.02f, Nothing}, {-5, 0.05f, MajorOnly}, {-5, 0.1f, FineLines}};
    camera->SetGridMode(true);
    for (const auto& c : cases)
    {
        // A view a couple of units across, so that lines stand pixels apart.
        camera->SetZoom(std::fabs(c.height));
        camera->SetPosition(0.05f, c.height, 0.05f, true);
        camera->SetRotation(c.height > 0 ? 90.0f : -90.0f, 0, 0, true);
        camera->SetGridSize(c.size, 10);
        world->Render();
        Save("GridPerspective" + std::to_string(static_cast<int>(c.height)) + "_" +
             std::to_string(static_cast<int>(c.size * 100)));
        int fine = 0, major = 0, other = 0;
        for (const int value : Grey())
        {
            if (Near(value, Fine)) ++fine;
            else if (Near(value, Major)) ++major;
            else if (value) ++other;
        }
        const std::string what = std::to_string(c.height) + " " + std::to_string(c.size);
        EXPECT_EQ(other, 0) << what;
        EXPECT_EQ(fine > 0, c.drawn == FineLines) << what << ": " << fine;
        EXPECT_EQ(major > 0, c.drawn != Nothing) << what << ": " << major;
    }
}

TEST_F(EditorGrid, TheLineCountRebuildsTheTiles)
{
    Orthographic(8, Vec3(0, 0, -10));
    OpenGL2Camera* const grid = static_cast<OpenGL2Camera*>(camera);
    camera->SetGridMode(false);
    world->Render();
    EXPECT_EQ(grid->finegridsurface, nullptr) << "built only for a grid that is shown";
    camera->SetGridMode(true);
    world->Render();
    Surface* const tile = grid->finegridsurface;
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->CountVertices(), 40);
    camera->SetGridSize(2, 10);
    EXPECT_EQ(grid->finegridsurface, tile);
    EXPECT_EQ(camera->gridsize, 2);
    camera->SetGridSize(2, 5);
    EXPECT_EQ(grid->finegridsurface, nullptr);
    world->Render();
    ASSERT_NE(grid->finegridsurface, nullptr);
    EXPECT_EQ(grid->finegridsurface->CountVertices(), 20);
    EXPECT_EQ(grid->majorgridsurface->CountVertices(), 20);
}

TEST_F(EditorGrid, WithoutItsShaderNoLineIsDrawn)
{
    std::filesystem::remove(folder / "Shaders/grid.shader");
    Orthographic(8, Vec3(0, 0, -10));
    world->Render();
    for (const int value : Grey()) ASSERT_EQ(value, 0);
}

// The pass draws the overlay over the picture in orthographic views alone.
TEST_F(EditorGrid, TheOverlayFollowsAnOrthographicPass)
{
    camera->editoroverlaymode = true;
    for (const int mode : {Camera::Perspective, Camera::Orthographic})
    {
        camera->SetProjectionMode(mode);
        camera->overlaycenters[0].push_back(Vec2(10.4f, 20.6f));
        world->Render();
        EXPECT_EQ(camera->overlaycenters[0].empty(), mode == Camera::Orthographic);
        EXPECT_EQ(Grey()[19 * Width + 8] == 255, mode == Camera::Orthographic) << mode;
        camera->overlaycenters[0].clear();
    }
    Save("OverlayAfterPass");
}
