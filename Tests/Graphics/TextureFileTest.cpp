/*
 * Tests validation of texture files. Check copies the bytes into a bank, validates them against
 * limits of 1024 for textures and 512 for cube maps, and returns the error line. Well-formed files
 * come from TextureFixture; tests then cut them short or overwrite header words with PokeInt. The
 * cases cover accepted formats and fields, damaged headers and level records, files refused as too
 * large or unsupported, truncation, and the mip level arithmetic.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Fixtures/TextureFixture.h"
#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureFile.h"

using namespace Veltrane;
using VeltraneFixtures::PokeInt;
using VeltraneFixtures::TextureFixture;

namespace
{
    // These limits are small enough for cheap test files to exceed. The refusal test accepts
    // exactly 1024 wide and 512 cube faces, and refuses 2048 and a 1024 cube.
    TextureFile::Limits SmallLimits()
    {
        TextureFile::Limits limits;
        limits.texture = 1024;
        limits.cubemap = 512;
        return limits;
    }

    // Validates the bytes as a load would; the error line, or "" for an accepted file.
    std::string Check(const std::string& bytes, TextureFile* result = nullptr)
    {
        Bank* const bank = Bank::Create(static_cast<int>(bytes.size()));
        // The copy is skipped for empty input, which Validate must then reject for its missing
        // header.
        if (!bytes.empty()) std::memcpy(bank->buf, bytes.data(), bytes.size());
        BankStream* const stream = BankStream::Create(bank, true);
        TextureFile file;
        const bool accepted = file.Validate(*stream, SmallLimits());
        delete stream;
        // Every call also checks that Validate's result agrees with whether an error line was set.
        EXPECT_EQ(accepted, file.error.empty());
        if (result) *result = file;
        return file.error;
    }

    TextureFixture Sized(const int width, const int height, const int format = Texture::RGBA)
    {
        TextureFixture fixture;
        fixture.width = width;
        fixture.height = height;
        fixture.format = format;
        return fixture;
    }

    TextureFixture Cube(const int width, const int height, const int format = Texture::RGBA)
    {
        TextureFixture fixture = Sized(width, height, format);
        fixture.target = Texture::Cubemap;
        fixture.faces = 6;
        return fixture;
    }

    // The bytes are taken by value, so the shared square stays unchanged for the other cases.
    std::string Poked(std::string bytes, const size_t offset, const int value)
    {
        PokeInt(bytes, offset, value);
        return bytes;
    }
}

TEST(TextureFileTest, EveryFormatOfTheSizeTableIsAccepted)
{
    for (const TextureFixture& fixture : TextureFixture::EveryFormat())
    {
        SCOPED_TRACE(fixture.name);
        TextureFile file;
        EXPECT_EQ(Check(fixture.Bytes(), &file), "");
        EXPECT_EQ(file.format, fixture.format);
        EXPECT_EQ(file.target, fixture.target);
        EXPECT_EQ(file.levels, fixture.levels);
        EXPECT_EQ(file.CountFaces(), fixture.faces);
    }
}

TEST(TextureFileTest, FieldsAndTargetsAreReadAsStored)
{
    TextureFixture fixture = Sized(16, 8);
    fixture.filter = 1;
    // Any nonzero clamp word reads as clamped, 7 and -1 alike; the untouched second word leaves
    // clampv false.
    fixture.clamp[0] = 7;
    fixture.clamp[2] = -1;
    fixture.frames = 12;
    TextureFile file;
    ASSERT_EQ(Check(fixture.Bytes(), &file), "");
    EXPECT_EQ(file.width, 16);
    EXPECT_EQ(file.height, 8);
    EXPECT_EQ(file.filter, 1);
    EXPECT_TRUE(file.clampu);
    EXPECT_FALSE(file.clampv);
    EXPECT_TRUE(file.clampw);
    EXPECT_FALSE(file.HasMipmaps());

    // Targets outside 1 to 4 are 2D textures.
    for (const int target : {0, 7, -3})
    {
        fixture.target = target;
        ASSERT_EQ(Check(fixture.Bytes(), &file), "") << target;
        EXPECT_EQ(file.target, Texture::Texture2D) << target;
    }
}

// The pokes imply the layout: version at 4, format 8, target 12, width 16, height 20, depth 24 and
// level count 48. The first level record at 52 holds width, height and data size, and a 4 x 4 RGBA
// level has 64 bytes.
TEST(TextureFileTest, DamagedFilesGiveTheirLines)
{
    const std::string square = Sized(4, 4).Bytes();
    TextureFixture chain = Sized(256, 128);
    chain.levels = 5;
    std::string text = square;
    // Changing either name byte at 2 or 3 makes the header unrecognised.
    text[3] = 'T';
    std::string other = square;
    other[2] = 'Q';

    const struct
    {
        const char* name;
        std::string bytes;
        std::string line;
    } cases[] = {
        {"TEXT", text, "Error: Texture file header not found."},
        {"other name", other, "Error: Texture file header not found."},
        {"empty", "", "Error: Texture file header not found."},
        {"version 2", Poked(square, 4, 2), "Error: Unsupported texture file version."},
        {"level width", Poked(square, 52, 3),
            "Error: Texture mipmap width contained in file does not match calculated mipmap width."},
        {"level height", Poked(square, 56, 9),
            "Error: Texture mipmap height contained in file does not match calculated mipmap height."},
        {"level size", Poked(square, 60, 5),
            "Error: Texture mipmap data size contained in file (5) does not match calculated mipmap data size (64)."},
        {"five of nine levels", chain.Bytes(),
            "Error: Texture mipmap count (5) does not match calculated mipmap count (9)."},
        {"no level", Poked(square, 48, 0), "Error: Texture mipmap count (0) does not match calculated mipmap count (1)."},
    };
    for (const auto& entry : cases) EXPECT_EQ(Check(entry.bytes), entry.line) << entry.name;
}

// Every refused case reports the same initialisation line. Targets 1 and 3 are refused, unlike the
// out-of-range targets that the previous test reads as 2D.
TEST(TextureFileTest, FilesTheGpuCannotTakeAreRefused)
{
    const std::string square = Sized(4, 4).Bytes();
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"target 1", Poked(square, 12, 1)},
        {"target 3", Poked(square, 12, 3)},
        {"cube map not square", Cube(8, 4).Bytes()},
        {"compressed cube map", Cube(4, 4, Texture::RGBADXTC1).Bytes()},
        {"format RGBA16", Poked(square, 8, Texture::RGBA16)},
        {"format 9", Poked(square, 8, 9)},
        {"format Shadow", Poked(square, 8, Texture::Shadow)},
        {"format -1", Poked(square, 8, -1)},
        {"depth 2", Poked(square, 24, 2)},
        {"depth 0", Poked(square, 24, 0)},
        {"width 0", Poked(square, 16, 0)},
        {"height below 0", Poked(square, 20, -4)},
        {"width above the limit", Sized(2048, 1).Bytes()},
        {"huge height", Poked(square, 20, 0x7fffffff)},
        {"cube map above its limit", Cube(1024, 1024).Bytes()},
    };
    for (const auto& entry : cases) EXPECT_EQ(Check(entry.bytes), "Error: Failed to intialize texture.") << entry.name;
    // Both limits are inclusive: a side equal to its limit is still accepted.
    EXPECT_EQ(Check(Cube(512, 512).Bytes()), "");
    EXPECT_EQ(Check(Sized(1024, 1).Bytes()), "");
}

// When more level records are announced than written, the file is reported truncated. That holds
// even for an endless count, whereas the five-of-nine file gets the count-mismatch line instead.
TEST(TextureFileTest, FilesShorterThanTheyClaimAreTruncated)
{
    const std::string square = Sized(4, 4).Bytes();
    TextureFixture fivefaces = Cube(4, 4);
    fivefaces.faces = 5;
    TextureFixture announced = Sized(4, 4);
    announced.announcedlevels = 3;
    TextureFixture huge = Sized(1, 1);
    huge.announcedlevels = 0x7fffffff;

    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"short header", square.substr(0, 40)},
        {"name and version only", square.substr(0, 8)},
        {"no level record", square.substr(0, 52)},
        {"half a level record", square.substr(0, 58)},
        {"one byte short", square.substr(0, square.size() - 1)},
        {"cube map of five faces", fivefaces.Bytes()},
        {"more levels announced than written", announced.Bytes()},
        {"endless level count", huge.Bytes()},
    };
    for (const auto& entry : cases) EXPECT_EQ(Check(entry.bytes), "Error: Texture file is truncated.") << entry.name;
}

TEST(TextureFileTest, LevelGeometry)
{
    // 256 x 128 RGBA: nine levels down to 1 x 1, records one after another.
    EXPECT_EQ(TextureFile::MipmapCount(256, 128), 9);
    // A side is halved once per level down to a floor of 1: 256 >> 8 is 1, and 128 >> 8 is 0,
    // raised to 1.
    EXPECT_EQ(TextureFile::MipmapSide(256, 8), 1);
    EXPECT_EQ(TextureFile::MipmapSide(128, 8), 1);
    EXPECT_EQ(TextureFile::MipmapSide(128, 40), 1);
    EXPECT_EQ(TextureFile::DataSize(1, 1, 1, Texture::RGBA), 4);
    // Each level's data follows the 52-byte header and a 12-byte record. Level 1 of 256 x 128 RGBA
    // also passes the 131072 bytes (256 * 128 * 4) of level 0; with six faces, level 0 takes 64 *
    // 6.
    EXPECT_EQ(TextureFile::LevelDataOffset(0, 256, 128, 1, Texture::RGBA, 1), 52 + 12);
    EXPECT_EQ(TextureFile::LevelDataOffset(1, 256, 128, 1, Texture::RGBA, 1), 52 + 12 + 131072 + 12);
    EXPECT_EQ(TextureFile::LevelDataOffset(1, 4, 4, 1, Texture::RGBA, 6), 52 + 12 + 64 * 6 + 12);
    // 100 halves to 50, 25, 12, 6, 3, 1, giving seven levels. 131072 is 2^17, giving 18 levels
    // while the side of 3 stays at 1.
    EXPECT_EQ(TextureFile::MipmapCount(100, 60), 7);
    EXPECT_EQ(TextureFile::MipmapCount(1, 1), 1);
    EXPECT_EQ(TextureFile::MipmapCount(131072, 3), 18);

    // The size table of every format, against the fixture's own table.
    for (int format = -1; format <= 21; ++format)
    {
        for (const auto& size : {std::make_pair(5, 3), std::make_pair(2, 2), std::make_pair(64, 1)})
        {
            EXPECT_EQ(TextureFile::DataSize(size.first, size.second, 1, format),
                TextureFixture::DataSize(size.first, size.second, format))
                << format << " " << size.first << "x" << size.second;
        }
    }
    // DXTC1 stores 8 bytes per 4 x 4 block, and 2 x 2 fits one block. A 5 x 3 DXTC5 image needs
    // two 16-byte blocks. RGB at depth 2 is 5 * 3 * 3 * 2 = 90.
    EXPECT_EQ(TextureFile::DataSize(2, 2, 1, Texture::RGBADXTC1), 8);
    EXPECT_EQ(TextureFile::DataSize(5, 3, 1, Texture::RGBADXTC5), 32);
    EXPECT_EQ(TextureFile::DataSize(5, 3, 2, Texture::RGB), 90);
    EXPECT_EQ(TextureFile::DataSize(16384, 16384, 1, Texture::RGBA), int64_t(1) << 30);
}
