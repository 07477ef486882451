/*
 * Checks texture files and in-memory textures by driving a MemoryTexture, which records its level
 * uploads instead of sending them to a GPU. A fixture class gives each test a temporary folder and
 * captures the engine's log lines. Helpers write a TextureFixture to disk, reload it into a fresh
 * texture and compare every level and face with the fixture's pixels. The tests cover round trips
 * through load and save, the order of uploads and log lines, refused and truncated files, save
 * failures, mipmap generation, and the texture's settings, geometry and unit bindings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixtures/TextureFixture.h"
#include "Foundation/Bank.h"
#include "Foundation/System.h"
#include "Graphics/MemoryTexture.h"
#include "Support/LogCapture.h"
#include "Support/TempFolder.h"

using namespace Veltrane;
using VeltraneFixtures::TextureFixture;
using VeltraneTest::MemoryTexture;

namespace
{
    // Each test gets its own temporary folder, with log lines captured, so that tests can compare
    // exact log output and write files under fixed names.
    class TextureTest : public ::testing::Test
    {
    protected:
        const VeltraneTest::TempFolder temp{"veltrane-texture"};
        const std::string folder = temp.path;
        VeltraneTest::LogCapture log;

        // Writes the fixture to a file with the given name in the test's folder and returns its
        // path. It uses EXPECT rather than ASSERT so that the helper can still return a value.
        std::string Written(const TextureFixture& fixture, const std::string& name)
        {
            const std::string path = folder + "/" + name;
            EXPECT_TRUE(fixture.Write(path));
            return path;
        }

        // A texture reloaded from the file, as a load would fill it.
        static MemoryTexture* Reloaded(const std::string& path, bool* result = nullptr)
        {
            // The texture is heap-allocated and only filled by Reload from its path, so the caller
            // must Release it even when loading fails; result reports Reload's outcome.
            MemoryTexture* const texture = new MemoryTexture;
            texture->path = path;
            const bool loaded = texture->Reload(0);
            if (result) *result = loaded;
            return texture;
        }

        // Compares each level and face in turn; GetMipmapSize sizes the buffer for one face, which
        // is what one GetPixels call fills.
        static void ExpectPixels(MemoryTexture& texture, const TextureFixture& fixture)
        {
            for (int level = 0; level < fixture.levels; ++level)
            {
                for (int face = 0; face < fixture.faces; ++face)
                {
                    std::vector<char> read(static_cast<size_t>(texture.GetMipmapSize(level)));
                    texture.GetPixels(read.data(), level, 0, face);
                    EXPECT_EQ(read, fixture.Pixels(level, face)) << "level " << level << " face " << face;
                }
            }
        }
    };

    // Builds an 8 x 4 image for a 2D target, or an 8 x 8 image for a cube map with six faces, so a
    // full chain has 4 levels (8, 4, 2, 1 across). The filter is Smooth, and clamping is on for
    // axes 0 and 2 but not axis 1, so each axis is checked separately after a load.
    TextureFixture Fixture(const int format, const int target, const int levels)
    {
        TextureFixture fixture;
        fixture.format = format;
        fixture.target = target;
        fixture.width = 8;
        fixture.height = target == Texture::Cubemap ? 8 : 4;
        fixture.faces = target == Texture::Cubemap ? 6 : 1;
        fixture.levels = levels;
        fixture.filter = Texture::Smooth;
        fixture.clamp[0] = 1;
        fixture.clamp[2] = 1;
        return fixture;
    }
}

// The engine writes 2D textures with target 0, so a file written that way comes back
// byte for byte; a cube map keeps target 4 and its six faces.
TEST_F(TextureTest, FilesRoundTripThroughLoadAndSave)
{
    const TextureFixture fixtures[] = {
        Fixture(Texture::RGBA, 0, 4),
        Fixture(Texture::BGRA, 0, 1),
        Fixture(Texture::RGBADXTC1, 0, 4),
        Fixture(Texture::RGBADXTC5, 0, 1),
        Fixture(Texture::RGB, 0, 4),
        Fixture(Texture::RGBA, Texture::Cubemap, 4),
    };
    for (const TextureFixture& fixture : fixtures)
    {
        SCOPED_TRACE("format " + std::to_string(fixture.format) + " target " + std::to_string(fixture.target));
        const std::string path = Written(fixture, "source.tex");
        bool loaded = false;
        MemoryTexture* const texture = Reloaded(path, &loaded);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(texture->GetFormat(), fixture.format);
        // A fixture written with target 0 reads back as Texture2D, while a cube map keeps its own
        // target.
        EXPECT_EQ(texture->GetTarget(), fixture.target == Texture::Cubemap ? Texture::Cubemap : Texture::Texture2D);
        EXPECT_EQ(texture->GetWidth(), fixture.width);
        EXPECT_EQ(texture->GetHeight(), fixture.height);
        EXPECT_EQ(texture->CountMipmaps(), fixture.levels);
        EXPECT_EQ(texture->GetFilter(), Texture::Smooth);
        EXPECT_TRUE(texture->GetClampMode(0));
        EXPECT_FALSE(texture->GetClampMode(1));
        EXPECT_TRUE(texture->GetClampMode(2));
        // Once loading finishes, the texture holds no open stream and no level still pending.
        EXPECT_EQ(texture->stream, nullptr);
        EXPECT_EQ(texture->streamlevel, -1);
        ExpectPixels(*texture, fixture);

        // Saving must reproduce the fixture's bytes exactly, which proves that format, target,
        // settings and every level survive a full round trip.
        ASSERT_TRUE(texture->Save(folder + "/saved.tex"));
        EXPECT_EQ(VeltraneTest::ReadFile(folder + "/saved.tex"), fixture.Bytes());
        // Textures are released rather than deleted, because Release also prints the deleting line
        // and clears any unit bindings.
        texture->Release();
    }
}

TEST_F(TextureTest, LevelsAreUploadedSmallestFirstWithTheLoadingLine)
{
    const TextureFixture fixture = Fixture(Texture::RGBA, Texture::Cubemap, 4);
    const std::string path = Written(fixture, "Sky.TEX");
    MemoryTexture* const texture = Reloaded(path);
    std::vector<std::pair<int, int>> expected;
    // Expected order: all six faces of level 3, then level 2, down to level 0, so the smallest
    // level is uploaded first.
    for (int level = 3; level >= 0; --level)
    {
        for (int face = 0; face < 6; ++face) expected.emplace_back(level, face);
    }
    EXPECT_EQ(texture->uploads, expected);
    // The upper-case extension still counts as a texture file: the loading line appears, with the
    // three dots inside the quotes after the path.
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Loading texture \"" + path + "...\""});
    texture->Release();
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Deleting texture \"" + path + "\""});

    // Thumbnails load quietly, and only texture files print a deleting line.
    MemoryTexture* const thumbnail = Reloaded(Written(fixture, "Sky.thb"));
    thumbnail->Release();
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(TextureTest, RefusedFilesLeaveAnEmptyTexture)
{
    // An 8 x 4 image needs 4 levels, so declaring 2 triggers the count error. Target 1 makes
    // initialization fail instead.
    TextureFixture wrongcount = Fixture(Texture::RGBA, 0, 2);
    TextureFixture refused = Fixture(Texture::RGBA, 1, 1);
    const struct
    {
        TextureFixture fixture;
        std::string line;
        // Whether Initialize succeeded before the load was refused; if it did, the levels stay
        // allocated even though nothing is uploaded.
        bool initialized;
    } cases[] = {
        {wrongcount, "Error: Texture mipmap count (2) does not match calculated mipmap count (4).", true},
        {refused, "Error: Failed to intialize texture.", false},
    };
    for (const auto& entry : cases)
    {
        // Discards earlier lines so that only this load's lines are counted.
        log.Take();
        bool loaded = true;
        MemoryTexture* const texture = Reloaded(Written(entry.fixture, "bad.tex"), &loaded);
        EXPECT_FALSE(loaded);
        const std::vector<std::string> lines = log.Take();
        // The load writes two lines; the second is the error line specific to each case.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], entry.line);
        EXPECT_EQ(texture->stream, nullptr);
        EXPECT_EQ(texture->levels.empty(), !entry.initialized);
        EXPECT_TRUE(texture->uploads.empty());
        texture->Release();
    }

    // A missing file fails without a line of its own.
    log.Take();
    bool loaded = true;
    MemoryTexture* const missing = Reloaded(folder + "/missing.tex", &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(log.Take().size(), 1u);
    missing->path.clear();
    missing->Release();
}

TEST_F(TextureTest, LightmapReloadsFromItsOffsetInTheSceneFile)
{
    // 37 bytes of something else, then an 8 x 8 RGBA chain.
    std::string scene(37, 'x');
    std::vector<std::vector<char>> chain;
    // Sides 8, 4, 2, 1 give 256, 64, 16 and 4 bytes, so the scene holds 37 + 340 = 377 bytes. Each
    // byte is i * 3 + level, so a level read from the wrong offset would not match.
    for (int side = 8, level = 0; side >= 1; side /= 2, ++level)
    {
        std::vector<char> pixels(static_cast<size_t>(side * side * 4));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i * 3 + level);
        scene.append(pixels.begin(), pixels.end());
        chain.push_back(pixels);
    }
    const std::string path = folder + "/level.map";
    VeltraneTest::WriteFile(path, scene);

    MemoryTexture* const lightmap = new MemoryTexture;
    // The lightmap starts without mipmaps; the reload from dataoffset 37 then reads the whole
    // chain.
    ASSERT_TRUE(lightmap->Initialize(8, 8, Texture::RGBA, 0, 1, 0));
    lightmap->path = path;
    lightmap->dataoffset = 37;
    lightmap->SetClampMode(true, true);
    ASSERT_TRUE(lightmap->Reload(0));
    // Reloading turns on mipmaps and the Smooth filter and drops the clamp set just before it, as
    // the next lines check.
    EXPECT_TRUE(lightmap->mipmaps);
    EXPECT_EQ(lightmap->GetFilter(), Texture::Smooth);
    EXPECT_FALSE(lightmap->GetClampMode(0));
    ASSERT_EQ(lightmap->CountMipmaps(), 4);
    for (int level = 0; level < 4; ++level)
    {
        std::vector<char> read(static_cast<size_t>(lightmap->GetMipmapSize(level)));
        lightmap->GetPixels(read.data(), level, 0, 0);
        EXPECT_EQ(read, chain[static_cast<size_t>(level)]) << level;
    }
    EXPECT_TRUE(log.Take().empty());

    // The scene file cut short: the lightmap is refused, nothing is read past its end.
    VeltraneTest::WriteFile(path, scene.substr(0, scene.size() - 1));
    // With one byte gone the file holds 376 of the 377 bytes the chain needs.
    EXPECT_FALSE(lightmap->Reload(0));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Error: Texture file is truncated."});
    lightmap->path.clear();
    lightmap->Release();
}

TEST_F(TextureTest, SaveReportsFilesThatCannotBeWritten)
{
    MemoryTexture* const texture = new MemoryTexture;
    ASSERT_TRUE(texture->Initialize(64, 64, Texture::RGBA, Texture::Mipmaps, 1, 0));
    EXPECT_FALSE(texture->Save(folder + "/no/such/folder/a.tex"));
    // On systems that provide it, /dev/full accepts opening for write but fails every write, so
    // this checks that write errors are reported and not just failures to open.
    if (access("/dev/full", W_OK) == 0) { EXPECT_FALSE(texture->Save("/dev/full")); }
    EXPECT_TRUE(texture->Save(folder + "/a.tex"));
    texture->Release();
}

TEST_F(TextureTest, GenerateMipmapsNeedsPowerOfTwoSidesAndAWholeLevel)
{
    MemoryTexture* const texture = new MemoryTexture;
    // A width of 100 is not a power of two, so generating mipmaps is refused and the texture keeps
    // no mipmaps, the Pixel filter and no uploads.
    ASSERT_TRUE(texture->Initialize(100, 64, Texture::RGBA, 0, 1, 0));
    Bank* const bank = Bank::Create(100 * 64 * 4);
    EXPECT_FALSE(texture->GenerateMipmaps(bank));
    EXPECT_FALSE(texture->mipmaps);
    EXPECT_EQ(texture->GetFilter(), Texture::Pixel);
    EXPECT_TRUE(texture->uploads.empty());
    delete bank;

    // A 4 x 2 RGB level: each texel below is the mean of the two or four above.
    ASSERT_TRUE(texture->Initialize(4, 2, Texture::RGB, 0, 1, 0));
    // The bank is one byte short of the 24 bytes a 4 x 2 RGB level needs, so generation is refused
    // until it is resized.
    Bank* const small = Bank::Create(4 * 2 * 3 - 1);
    EXPECT_FALSE(texture->GenerateMipmaps(small));
    ASSERT_TRUE(small->Resize(4 * 2 * 3));
    const unsigned char texels[] = {0, 10, 20, 2, 10, 20, 100, 0, 0, 200, 0, 0, 4, 30, 40, 6, 30, 40, 100, 0, 0, 0, 0, 255};
    for (int i = 0; i < small->GetSize(); ++i) small->PokeByte(i, texels[i]);
    ASSERT_TRUE(texture->GenerateMipmaps(small));
    EXPECT_TRUE(texture->mipmaps);
    EXPECT_EQ(texture->GetFilter(), Texture::Smooth);
    ASSERT_EQ(texture->CountMipmaps(), 3);
    std::vector<char> level(6);
    texture->GetPixels(level.data(), 1, 0, 0);
    // Level 1 is 2 x 1. The left texel averages (0,10,20), (2,10,20), (4,30,40) and (6,30,40) to
    // (3,20,30). The right texel averages (100,0,0), (200,0,0), (100,0,0) and (0,0,255) to 100, 0
    // and 255 / 4 = 63.75, which truncates to 63.
    EXPECT_EQ(level, (std::vector<char>{3, 20, 30, 100, 0, 63}));
    std::vector<char> last(3);
    texture->GetPixels(last.data(), 2, 0, 0);
    // Level 2 is 1 x 1 and averages the two level-1 texels: 103 / 2 = 51, 20 / 2 = 10 and 93 / 2 =
    // 46, each truncated.
    EXPECT_EQ(last, (std::vector<char>{51, 10, 46}));
    delete small;
    texture->Release();
}

TEST_F(TextureTest, SettingsAndGeometry)
{
    MemoryTexture* const texture = new MemoryTexture;
    ASSERT_TRUE(texture->Initialize(256, 128, Texture::RGBA, Texture::Mipmaps, 1, 0));
    // Sides 256 x 128 give 9 levels, ending at 1 x 1. Level 3 is 256 / 8 by 128 / 8. Level 8 is
    // one RGBA texel of 4 bytes, and level 0 is 256 * 128 * 4 = 131072 bytes.
    EXPECT_EQ(texture->CountMipmaps(), 9);
    EXPECT_EQ(texture->GetWidth(3), 32);
    EXPECT_EQ(texture->GetHeight(3), 16);
    EXPECT_EQ(texture->GetDepth(3), 1);
    EXPECT_EQ(texture->GetMipmapSize(8), 4);
    EXPECT_EQ(texture->GetMipmapSize(0), 131072);
    EXPECT_EQ(texture->CountFaces(), 1);
    EXPECT_EQ(texture->CountFrames(), 1);
    EXPECT_EQ(texture->GetClassName(), "Texture");

    texture->SetClampMode(false, true);
    // Axes outside 0 to 2 read as unclamped.
    for (const int axis : {-1, 3, 1000}) EXPECT_FALSE(texture->GetClampMode(axis)) << axis;
    EXPECT_TRUE(texture->GetClampMode(1));
    texture->SetAnisotropy(8.0f);
    EXPECT_EQ(texture->GetAnisotropy(), 8.0f);

    // Reset keeps format, size and mipmaps and forgets the binding and the settings.
    texture->Bind(5);
    // The unit table entry is set directly, so that the test can check Reset clears the slot
    // naming this texture.
    BoundTexture__[5] = texture;
    texture->SetFilter(Texture::Smooth);
    texture->Reset();
    EXPECT_EQ(BoundTexture__[5], nullptr);
    EXPECT_EQ(texture->boundunit, -1);
    EXPECT_EQ(texture->GetFilter(), Texture::Pixel);
    EXPECT_FALSE(texture->GetClampMode(1));
    // Anisotropy and the level count survive Reset, while filter and clamping return to their
    // defaults.
    EXPECT_EQ(texture->GetAnisotropy(), 8.0f);
    EXPECT_EQ(texture->CountMipmaps(), 9);

    // A dying texture leaves no unit naming it.
    BoundTexture__[7] = texture;
    texture->Release();
    EXPECT_EQ(BoundTexture__[7], nullptr);
}
