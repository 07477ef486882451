/*
 * Feeds shape files built in memory by the fixture's byte helpers to ShapeFile::Read. The first
 * test checks the records parsed from good input, and the second checks the exact error line from
 * bad input. The helper copies the bytes into a bank of exactly their size and reads from a stream
 * over it. Hulls come back as type 5 and meshes as type 6, and any other type carries no payload.
 * Each refusal must also leave the record list empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Fixtures/ShapeFileFixture.h"
#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Physics/ShapeFile.h"

using namespace Veltrane;
using Fixture = VeltraneFixtures::ShapeFileFixture;

namespace
{
    bool Read(const std::string& bytes, ShapeFile& file)
    {
        // The bank is sized to the bytes, zero for the empty case, where the copy is skipped
        // because there is nothing to copy.
        Bank* const bank = Bank::Create(static_cast<int>(bytes.size()));
        if (!bytes.empty()) std::memcpy(bank->buf, bytes.data(), bytes.size());
        // The stream is owned here and released when the helper returns, after Read has finished
        // with it.
        const std::unique_ptr<BankStream> stream(BankStream::Create(bank, true));
        return file.Read(*stream);
    }

    // The eight corners of a box of half-size 0.5, used as the vertex list for both hulls and
    // meshes.
    const std::vector<Fixture::Point> Box = Fixture::BoxCorners(0.5f);
}

TEST(ShapeFileTest, RecordsKeepTheirOrderTypesAndArrays)
{
    ShapeFile file;
    // The header announces four records: a hull of eight corners, a bare type 9, a mesh with the
    // box's triangles, and a mesh with no triangles.
    const std::string bytes =
        Fixture::Header(4) + Fixture::Hull(Box) + Fixture::Int(9) + Fixture::Mesh(Box, Fixture::BoxTriangles()) +
        Fixture::Mesh(Box, {});
    ASSERT_TRUE(Read(bytes, file)) << file.error;
    ASSERT_EQ(file.records.size(), 4u);
    EXPECT_EQ(file.records[0].type, 5);
    EXPECT_EQ(file.records[0].vertices.size(), 8u);
    // The last corner has x equal to the half-size, so the vertices arrive in the order they were
    // written.
    EXPECT_EQ(file.records[0].vertices[7].x, 0.5f);
    // A record of another type is its type alone; the next record follows at once.
    EXPECT_EQ(file.records[1].type, 9);
    EXPECT_TRUE(file.records[1].vertices.empty());
    EXPECT_EQ(file.records[2].type, 6);
    EXPECT_EQ(file.records[2].indices, Fixture::BoxTriangles());
    // A mesh with zero triangles is accepted and simply has no indices.
    EXPECT_TRUE(file.records[3].indices.empty());
}

TEST(ShapeFileTest, HeadersAndDamagedRecordsAreRefusedWithTheirLines)
{
    // The error lines are compared as whole strings, so any change to their wording breaks these
    // cases.
    const std::string header = "Error: Shape file header not found.";
    const std::string version = "Error: Unsupported shape file version.";
    const std::string damaged = "Error: Shape file is damaged.";
    const std::vector<int> triangle = {0, 1, 2};
    // The header line covers missing or wrong leading bytes, and the version line covers versions
    // 1 and 3. The damaged line covers a bad or missing count, data running past the end, an index
    // outside the vertices, and a NaN or infinite coordinate.
    const struct
    {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"nothing", "", header},
        {"four letters", Fixture::Header(0, 2, "PHYS"), header},
        {"version 1", Fixture::Header(0, 1), version},
        {"version 3", Fixture::Header(0, 3), version},
        {"no count", "PHY" + std::string(1, '\0') + Fixture::Int(2), damaged},
        {"negative record count", Fixture::Header(-1), damaged},
        {"more records than bytes", Fixture::Header(1000), damaged},
        {"a record missing", Fixture::Header(2) + Fixture::Hull(Box), damaged},
        {"negative hull count", Fixture::Header(1) + Fixture::Int(5) + Fixture::Int(-3), damaged},
        {"hull count past the end", Fixture::Header(1) + Fixture::Int(5) + Fixture::Int(9) + std::string(96, '\0'), damaged},
        {"hull count overflowing", Fixture::Header(1) + Fixture::Int(5) + Fixture::Int(0x7fffffff), damaged},
        {"negative vertex count", Fixture::Header(1) + Fixture::Mesh(-1, 0, {}, {}), damaged},
        {"negative triangle count", Fixture::Header(1) + Fixture::Mesh(3, -1, Box, {}), damaged},
        {"triangles past the end", Fixture::Header(1) + Fixture::Mesh(8, 2, Box, triangle), damaged},
        {"index past the vertices", Fixture::Header(1) + Fixture::Mesh(Box, {0, 1, 8}), damaged},
        {"negative index", Fixture::Header(1) + Fixture::Mesh(Box, {0, -1, 2}), damaged},
        {"not a number", Fixture::Header(1) + Fixture::Hull({{0, 0, 0}, {1, NAN, 0}, {0, 0, 1}, {1, 1, 1}}), damaged},
        {"infinite", Fixture::Header(1) + Fixture::Mesh({{0, 0, 0}, {INFINITY, 0, 0}, {0, 0, 1}}, triangle), damaged},
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh file, so no error or record can carry over from the case before.
        ShapeFile file;
        EXPECT_FALSE(Read(c.bytes, file)) << c.name;
        EXPECT_EQ(file.error, c.error) << c.name;
        // Failed reads keep nothing. "A record missing" parses a whole hull before it fails, yet
        // the list must still be empty.
        EXPECT_TRUE(file.records.empty()) << c.name;
    }
}
