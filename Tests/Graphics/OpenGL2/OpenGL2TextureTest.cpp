/*
 * Tests OpenGL2Texture against a live GL context: pixel round trips for each format, mipmap level
 * and cube face; refusal of sizes, formats and sample counts the GPU cannot take; video-memory
 * accounting, including totals past the largest int; and the binding, filter and clamp state kept
 * per texture unit. The helpers query GL state on a given unit and always switch back to unit 0,
 * because several tests expect GL_ACTIVE_TEXTURE to be GL_TEXTURE0 afterwards. The fixture starts
 * the driver and enables its dummy context before each test. Further tests cover copies, loading
 * through the file cache and saving unchanged, lightmaps reloaded from an offset in a scene file,
 * and fatal unknown formats run in a child process.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Fixtures/TextureFixture.h"
#include "Foundation/System.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsSupport.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Graphics/OpenGL2/OpenGL2Texture.h"
#include "Support/TempFolder.h"

using namespace Veltrane;
using VeltraneFixtures::TextureFixture;

namespace
{
    // A null from Texture::Create passes through the cast unchanged, so callers can assert on it.
    OpenGL2Texture* Made(const int width, const int height, const int format, const int flags = 0)
    {
        return static_cast<OpenGL2Texture*>(Texture::Create(width, height, format, flags));
    }

    std::vector<char> Pattern(const size_t size, const int seed)
    {
        std::vector<char> bytes(size);
        // Byte i is i * 13 + seed, truncated to a char; seed 2 gives 2, 15, 28, and so on.
        // Different seeds per level or face make a mixed-up level visible.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + seed);
        return bytes;
    }

    std::vector<char> ReadBack(Texture& texture, const int level = 0, const int face = 0)
    {
        // The buffer is sized from the level's own byte count and zero-filled before the read.
        std::vector<char> bytes(static_cast<size_t>(texture.GetMipmapSize(level)), 0);
        texture.GetPixels(bytes.data(), level, 0, face);
        return bytes;
    }

    GLint Integer(const GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    GLint BoundOnUnit(const int unit, const GLenum binding = GL_TEXTURE_BINDING_2D)
    {
        // Binding state is queried on the given unit, and unit 0 is made active again so later
        // checks start from it.
        glActiveTexture(GL_TEXTURE0 + unit);
        const GLint name = Integer(binding);
        glActiveTexture(GL_TEXTURE0);
        return name;
    }

    GLint MinFilterOnUnit(const int unit)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint value = 0;
        // Reads the minimum filter of whatever 2D texture is bound on that unit.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        glActiveTexture(GL_TEXTURE0);
        return value;
    }

    class OpenGL2TextureTest : public ::testing::Test
    {
    protected:
        GraphicsDriver* driver = nullptr;

        void SetUp() override
        {
            driver = VeltraneTest::StartDriver();
            ASSERT_NE(driver, nullptr);
            // Earlier tests of this process may have released the context they drew in.
            static_cast<OpenGL2GraphicsDriver*>(driver)->EnableDummyContext();
        }
    };
}

TEST_F(OpenGL2TextureTest, MesaHasTheCompressedFormats)
{
    // The DXTC formats used below depend on this extension.
    EXPECT_TRUE(static_cast<OpenGL2GraphicsDriver*>(driver)->glExtensionSupported("GL_EXT_texture_compression_s3tc"));
}

TEST_F(OpenGL2TextureTest, UploadsReadBackTheSameBytes)
{
    const struct
    {
        int format;
        int width;
        int height;
    } cases[] = {
        {Texture::RGBA, 5, 3}, {Texture::BGRA, 5, 3}, {Texture::RGB, 5, 3}, {Texture::BGR, 3, 7},
        {Texture::Alpha, 5, 3}, {Texture::Intensity, 7, 2}, {Texture::RGBADXTC1, 8, 8}, {Texture::RGBDXTC1, 8, 4},
        {Texture::RGBADXTC3, 4, 8}, {Texture::RGBADXTC5, 8, 8}, {Texture::RGBADXT5n, 4, 4},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE("format " + std::to_string(entry.format));
        OpenGL2Texture* const texture = Made(entry.width, entry.height, entry.format, Texture::Mipmaps);
        ASSERT_NE(texture, nullptr);
        for (int level = 0; level < texture->CountMipmaps(); ++level)
        {
            // Each level gets its own pattern, seeded with the level number.
            const std::vector<char> pixels = Pattern(static_cast<size_t>(texture->GetMipmapSize(level)), level);
            texture->SetPixels(pixels.data(), level, 0, 0);
            EXPECT_EQ(ReadBack(*texture, level), pixels) << "level " << level;
        }
        // Transfers leave the row lengths to whoever reads or writes next.
        EXPECT_EQ(Integer(GL_PACK_ROW_LENGTH), 0);
        EXPECT_EQ(Integer(GL_UNPACK_ROW_LENGTH), 0);
        texture->Release();
    }
}

TEST_F(OpenGL2TextureTest, LevelsNeverDefinedReadAsNothing)
{
    for (const int format : {Texture::RGBA, Texture::RGBADXTC1})
    {
        OpenGL2Texture* const texture = Made(8, 8, format);
        // Prefilled with 'x' so any write by GetPixels would show; without the Mipmaps flag level
        // 1 is never defined.
        std::vector<char> bytes(static_cast<size_t>(texture->GetMipmapSize(1)), 'x');
        texture->GetPixels(bytes.data(), 1, 0, 0);
        EXPECT_EQ(bytes, std::vector<char>(bytes.size(), 'x')) << format;
        texture->Release();
    }
}

TEST_F(OpenGL2TextureTest, CubeMapFacesAreReadOneByOne)
{
    OpenGL2Texture* const cube = static_cast<OpenGL2Texture*>(driver->CreateTexture());
    // The target must be set before Initialize for the texture to be created as a cube map.
    cube->target = Texture::Cubemap;
    ASSERT_TRUE(cube->Initialize(4, 4, Texture::RGBA, 0, 1, 0));
    EXPECT_EQ(cube->GetGLTarget(), static_cast<unsigned int>(GL_TEXTURE_CUBE_MAP));
    // 64 bytes is one 4 x 4 RGBA face.
    for (int face = 0; face < 6; ++face) cube->SetPixels(Pattern(64, face * 5).data(), 0, 0, face);
    for (int face = 0; face < 6; ++face) EXPECT_EQ(ReadBack(*cube, 0, face), Pattern(64, face * 5)) << face;
    cube->Release();
}

TEST_F(OpenGL2TextureTest, InitializeRefusesWhatTheGpuCannotTake)
{
    // The largest side the current GL context accepts; one more than it must be refused.
    const int limit = Integer(GL_MAX_TEXTURE_SIZE);
    const struct
    {
        const char* name;
        int width;
        int height;
        int format;
        int flags;
        int frames;
        int samples;
        bool made;
    } cases[] = {
        {"mipmaps with samples", 64, 64, Texture::RGBA, Texture::Mipmaps, 1, 4, false},
        {"RGB with samples", 64, 64, Texture::RGB, 0, 1, 4, false},
        {"RGBA with samples", 64, 64, Texture::RGBA, 0, 1, 4, true},
        {"no frames", 16, 16, Texture::RGBA, 0, 0, 0, false},
        {"wider than the GPU takes", limit + 1, 1, Texture::RGBA, 0, 1, 0, false},
        {"no height", 16, 0, Texture::RGBA, 0, 1, 0, false},
    };
    for (const auto& entry : cases)
    {
        Texture* const texture = driver->CreateTexture();
        EXPECT_EQ(texture->Initialize(entry.width, entry.height, entry.format, entry.flags, entry.frames, entry.samples),
            entry.made)
            << entry.name;
        texture->Release();
    }
    // Zero width, zero frames, and RGB with mipmaps and zero frames all make the create helpers
    // return null.
    EXPECT_EQ(Texture::Create(0, 16), nullptr);
    EXPECT_EQ(Texture::Create(16, 16, Texture::RGBA, 0, 0), nullptr);
    EXPECT_EQ(driver->CreateTexture(16, 16, Texture::RGB, Texture::Mipmaps, 0), nullptr);
}

TEST_F(OpenGL2TextureTest, VideoMemoryCountsEveryAllocatedLevel)
{
    const int textures = driver->CountActiveTextures();
    const int before = driver->GetVidMemUsage();
    OpenGL2Texture* const texture = Made(100, 60, Texture::RGBA, Texture::Mipmaps);
    ASSERT_NE(texture, nullptr);
    // The GL mipmap chain halves sides with rounding down, so widths 100, 50, 25, 12, 6, 3, 1 give
    // seven levels, with heights 60, 30, 15, 7, 3, 1, 1.
    EXPECT_EQ(texture->CountMipmaps(), 7);
    int expected = 0;
    // 6000 + 1500 + 375 + 84 + 18 + 3 + 1 = 7981 texels, times 4 bytes, is 31924.
    for (int level = 0; level < 7; ++level) expected += texture->GetMipmapWidth(level) * texture->GetMipmapHeight(level) * 4;
    EXPECT_EQ(texture->memoryusage, expected);
    EXPECT_EQ(driver->GetVidMemUsage(), before + expected);
    EXPECT_EQ(driver->CountActiveTextures(), textures + 1);

    // Uploads with pixels count nothing; compressed levels count their blocks, depth 3 bytes a texel.
    texture->SetPixels(Pattern(static_cast<size_t>(texture->GetMipmapSize(0)), 1).data(), 0, 0, 0);
    EXPECT_EQ(driver->GetVidMemUsage(), before + expected);
    OpenGL2Texture* const compressed = Made(8, 8, Texture::RGBADXTC5);
    OpenGL2Texture* const depth = Made(4, 2, Texture::Depth);
    // An 8 x 8 DXT5 image is four 16-byte blocks, 64 bytes; depth at 4 x 2 texels and 3 bytes each
    // is 24.
    EXPECT_EQ(compressed->memoryusage, 64);
    EXPECT_EQ(depth->memoryusage, 24);
    EXPECT_EQ(driver->GetVidMemUsage(), before + expected + 64 + 24);

    // Reset frees the storage and takes its bytes off the driver's total while the texture object
    // lives on.
    texture->Reset();
    EXPECT_EQ(texture->memoryusage, 0);
    EXPECT_EQ(driver->GetVidMemUsage(), before + 64 + 24);
    for (Texture* const each : {static_cast<Texture*>(texture), static_cast<Texture*>(compressed), static_cast<Texture*>(depth)})
    {
        each->Release();
    }
    EXPECT_EQ(driver->GetVidMemUsage(), before);
    EXPECT_EQ(driver->CountActiveTextures(), textures);
}

// Two textures of a GiB each count more than an int holds: the count goes on in 64 bits
// and reads as the largest int. Frames share their storage on the GPU but count each, so
// seventeen of 4096 x 4096 RGBA count a GiB and allocate 64 MiB.
TEST_F(OpenGL2TextureTest, VideoMemoryCountsPastTheLargestInt)
{
    const int64_t gib = int64_t(1) << 30;
    const int before = driver->GetVidMemUsage();
    Texture* const first = Texture::Create(4096, 4096, Texture::RGBA, 0, 17);
    Texture* const second = Texture::Create(4096, 4096, Texture::RGBA, 0, 17);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // 4096 * 4096 * 4 bytes is 64 MiB per frame; 17 frames make 1 GiB + 64 MiB, which is gib + gib
    // / 16.
    EXPECT_EQ(first->memoryusage, gib + gib / 16);
    // Two of those make 2.125 GiB, more than 2^31 - 1, so the total reads as the largest int.
    EXPECT_EQ(driver->GetVidMemUsage(), std::numeric_limits<int>::max());
    first->Release();
    // With one texture gone the total fits again and reads exactly.
    EXPECT_EQ(driver->GetVidMemUsage(), before + gib + gib / 16);
    second->Release();
    EXPECT_EQ(driver->GetVidMemUsage(), before);
}

TEST_F(OpenGL2TextureTest, TransfersPutBackWhatUnitZeroHeld)
{
    OpenGL2Texture* const held = Made(2, 2, Texture::RGBA);
    OpenGL2Texture* const other = Made(2, 2, Texture::RGBA);
    // Unit 0 holds `held` before another texture's transfers.
    held->Bind(0);
    std::vector<char> pixels = Pattern(16, 3);
    other->SetPixels(pixels.data(), 0, 0, 0);
    // BoundTexture__ records the texture bound on each unit; the upload must leave it and the GL
    // binding unchanged.
    EXPECT_EQ(BoundTexture__[0], held);
    EXPECT_EQ(BoundOnUnit(0), static_cast<GLint>(held->glname));
    EXPECT_EQ(ReadBack(*other), pixels);
    EXPECT_EQ(BoundTexture__[0], held);
    EXPECT_EQ(BoundOnUnit(0), static_cast<GLint>(held->glname));
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    other->Release();
    held->Release();
    // Releasing a bound texture clears its entry in the table.
    EXPECT_EQ(BoundTexture__[0], nullptr);
}

TEST_F(OpenGL2TextureTest, BindingFollowsUnitsFiltersAndClamps)
{
    OpenGL2Texture* const a = Made(4, 4, Texture::RGBA, Texture::Mipmaps);
    OpenGL2Texture* const b = Made(4, 4, Texture::RGBA);
    // Clamps S and leaves T repeating, as the wrap checks below show.
    a->SetClampMode(true, false);
    a->Bind(3);
    EXPECT_EQ(a->boundunit, 3);
    EXPECT_EQ(BoundOnUnit(3), static_cast<GLint>(a->glname));
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE3);
    GLint wraps = 0;
    GLint wrapt = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wraps);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapt);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(wraps, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrapt, GL_REPEAT);
    // Before any SetFilter the minimum filter is GL_NEAREST, even on a mipmapped texture.
    EXPECT_EQ(MinFilterOnUnit(3), GL_NEAREST);

    // A bound mipmapped texture takes a new filter at once.
    a->SetFilter(Texture::Smooth);
    // Smooth on a mipmapped texture becomes GL_LINEAR_MIPMAP_LINEAR; on the unmipmapped b further
    // on it is GL_LINEAR.
    EXPECT_EQ(MinFilterOnUnit(3), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);

    // Another texture on the unit unbinds the first, whose filter is then only stored.
    b->Bind(3);
    // -1 marks a texture that is bound on no unit.
    EXPECT_EQ(a->boundunit, -1);
    EXPECT_EQ(BoundTexture__[3], b);
    a->SetFilter(Texture::Pixel);
    EXPECT_EQ(MinFilterOnUnit(3), GL_NEAREST);
    b->SetFilter(Texture::Smooth);
    EXPECT_EQ(MinFilterOnUnit(3), GL_LINEAR);

    // Units outside the table change nothing.
    for (const int unit : {-1, 32, 1000}) b->Bind(unit);
    // b stays recorded on unit 3, and no GL error is raised.
    EXPECT_EQ(b->boundunit, 3);
    glCheckError();
    a->Release();
    b->Release();
}

TEST_F(OpenGL2TextureTest, CopyIsAnUncached2DTextureOfTheFirstFace)
{
    OpenGL2Texture* const source = Made(4, 2, Texture::RGBA, Texture::Mipmaps);
    source->SetFilter(Texture::Smooth);
    source->SetClampMode(true, true, true);
    for (int level = 0; level < source->CountMipmaps(); ++level)
    {
        source->SetPixels(Pattern(static_cast<size_t>(source->GetMipmapSize(level)), level + 40).data(), level, 0, 0);
    }
    OpenGL2Texture* const copy = static_cast<OpenGL2Texture*>(source->Copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->glname, source->glname);
    EXPECT_EQ(copy->GetFilter(), Texture::Smooth);
    // The filter is carried over, but the clamp modes are not.
    EXPECT_FALSE(copy->GetClampMode(0));
    // 4 x 2 halves to 2 x 1, then 1 x 1: three levels.
    EXPECT_EQ(copy->CountMipmaps(), 3);
    for (int level = 0; level < 3; ++level) EXPECT_EQ(ReadBack(*copy, level), ReadBack(*source, level)) << level;
    copy->Release();
    source->Release();
}

TEST_F(OpenGL2TextureTest, FilesLoadThroughTheCacheAndSaveAsTheyCame)
{
    const VeltraneTest::TempFolder temp("veltrane-gltexture");
    const std::string folder = temp.path;
    TextureFixture cube;
    cube.target = Texture::Cubemap;
    cube.faces = 6;
    cube.width = cube.height = 8;
    cube.levels = 4;
    std::vector<TextureFixture> fixtures;
    for (const int format : {Texture::RGBA, Texture::BGRA, Texture::RGBADXTC1, Texture::RGBADXTC5})
    {
        TextureFixture fixture;
        fixture.format = format;
        fixture.target = 0;
        fixture.width = 16;
        fixture.height = 8;
        // 16 x 8 halves to 8 x 4, 4 x 2, 2 x 1 and 1 x 1, five levels; BGRA is written with level
        // 0 only.
        fixture.levels = format == Texture::BGRA ? 1 : 5;
        fixture.filter = Texture::Smooth;
        fixture.clamp[1] = 1;
        fixtures.push_back(fixture);
    }
    fixtures.push_back(cube);
    for (const TextureFixture& fixture : fixtures)
    {
        SCOPED_TRACE("format " + std::to_string(fixture.format) + " target " + std::to_string(fixture.target));
        // Every fixture is written to the same path, overwriting the one before.
        const std::string path = folder + "/Source.tex";
        ASSERT_TRUE(fixture.Write(path));
        Texture* const texture = Texture::Load(path);
        ASSERT_NE(texture, nullptr);
        // A path differing only in case returns the same cached texture.
        EXPECT_EQ(Texture::Load(folder + "/source.TEX"), texture);
        // Two Loads are matched by two Releases; after the first, the texture is still usable for
        // Save.
        texture->Release();
        ASSERT_TRUE(texture->Save(folder + "/saved.tex"));
        // The saved file must match the fixture's bytes exactly.
        EXPECT_EQ(VeltraneTest::ReadFile(folder + "/saved.tex"), fixture.Bytes());
        texture->Release();
    }
}

TEST_F(OpenGL2TextureTest, LightmapsReloadFromTheSceneFileAndBindToTheirUnit)
{
    const VeltraneTest::TempFolder temp("veltrane-lightmap");
    const std::string path = temp / "level.map";
    // 29 bytes of something else, then a 4 x 4 chain.
    std::string scene(29, 'x');
    std::vector<std::vector<char>> chain;
    // The chain is 64, 16 and 4 bytes for 4 x 4, 2 x 2 and 1 x 1, seeded 7, 8 and 9.
    for (int side = 4, level = 0; side >= 1; side /= 2, ++level)
    {
        chain.push_back(Pattern(static_cast<size_t>(side * side * 4), level + 7));
        scene.append(chain.back().begin(), chain.back().end());
    }
    VeltraneTest::WriteFile(path, scene);

    Texture* const lightmap = Texture::Create(4, 4, Texture::RGBA, 0, 1, 0);
    lightmap->path = path;
    // Reload skips the 29 foreign bytes by starting at this offset.
    lightmap->dataoffset = 29;
    ASSERT_TRUE(lightmap->Reload(0));
    // After Reload, mipmaps are on and the filter is Smooth, although the texture was created
    // without either.
    EXPECT_TRUE(lightmap->mipmaps);
    EXPECT_EQ(lightmap->GetFilter(), Texture::Smooth);
    for (int level = 0; level < 3; ++level) EXPECT_EQ(ReadBack(*lightmap, level), chain[static_cast<size_t>(level)]) << level;

    Surface* const surface = driver->CreateSurface();
    surface->lightmap = lightmap;
    // Enable binds the surface's lightmap on unit Texture::Lightmap, with its mipmapped Smooth
    // filter.
    surface->Enable(0);
    EXPECT_EQ(BoundTexture__[Texture::Lightmap], lightmap);
    EXPECT_EQ(BoundOnUnit(Texture::Lightmap), static_cast<GLint>(static_cast<OpenGL2Texture*>(lightmap)->glname));
    EXPECT_EQ(MinFilterOnUnit(Texture::Lightmap), GL_LINEAR_MIPMAP_LINEAR);
    surface->Disable();
    lightmap->path.clear();
    surface->Release();
}

// Plain test: the fatal errors come before any GL call, in a process without a display.
TEST(OpenGL2TextureFatal, UnknownFormatsAreFatal)
{
    if (VeltraneTest::RerunAlone()) return;
    const struct
    {
        bool upload;
        std::string output;
    } cases[] = {
        {true, "Error: Called SetPixels() with incompatible texture format 2.\n"},
        {false, "Error: Unknown pixel format.\n"},
    };
    for (const auto& entry : cases)
    {
        const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] {
            // A stack texture with no GL storage; both calls reject RGBA16 and end the child with
            // status 1, before any GL call.
            OpenGL2Texture texture;
            texture.format = Texture::RGBA16;
            texture.width = texture.height = 2;
            char pixels[16] = {};
            // The 16-byte buffer matches 2 x 2 texels at 4 bytes each.
            if (entry.upload) texture.SetPixels(pixels, 0, 0, 0);
            else texture.GetPixels(pixels, 0, 0, 0);
        });
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, entry.output);
    }
}
