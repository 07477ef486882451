/*
 * Tests how a surface writes itself to a byte block and reads one back, by writing into a bank
 * stream and inspecting or rebuilding the raw bytes. A block holds a record count, vertex array
 * records each with a four-int header, an optional index record, and a trailing index flag. The
 * tests check the exact layout of a triangle, that colour is third and bone data is left out, that
 * misfit records are dropped, and that cut-short or oversized blocks yield only what they hold.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Geometry/Surface.h"
#include "Geometry/SurfaceFixture.h"
#include "Graphics/IndiceArray.h"
#include "Graphics/VertexArray.h"

using namespace Veltrane;

class SurfaceBlockTest : public VeltraneTest::SurfaceFixture
{
protected:
    // Copies count native-order ints from the bytes, starting at a byte offset.
    std::vector<int> Ints(const std::vector<char>& bytes, const int offset, const int count)
    {
        std::vector<int> ints(count);
        std::memcpy(ints.data(), bytes.data() + offset, 4 * count);
        return ints;
    }

    static std::vector<char> Write(Surface* source)
    {
        // Serializes into an empty bank and copies its contents out before the stream is deleted.
        BankStream* const stream = BankStream::Create(Bank::Create(0), true);
        source->Serialize(stream);
        std::vector<char> bytes(stream->bank->buf, stream->bank->buf + stream->bank->GetSize());
        delete stream;
        return bytes;
    }

    // A new surface that has read the bytes.
    static Surface* Read(const std::vector<char>& bytes)
    {
        // The bank is exactly as large as the bytes, so a read cannot run past them.
        Bank* const bank = Bank::Create(static_cast<int>(bytes.size()));
        if (!bytes.empty()) std::memcpy(bank->buf, bytes.data(), bytes.size());
        BankStream* const stream = BankStream::Create(bank, true);
        Surface* const read = Surface::Create();
        read->Deserialize(stream);
        delete stream;
        return read;
    }

    // Appends each int as its 4 native bytes, the form Ints reads back.
    static void Append(std::vector<char>& bytes, const std::vector<int>& ints)
    {
        for (const int value : ints) bytes.insert(bytes.end(), reinterpret_cast<const char*>(&value),
                                                  reinterpret_cast<const char*>(&value) + 4);
    }

    void Triangle()
    {
        surface->AddVertex(0, 0, 0, 0, 0, 1);
        surface->AddVertex(1, 0, 0, 0, 0, 1);
        surface->AddVertex(0, 1, 0, 0, 0, 1);
        surface->AddTriangle(0, 2, 1);
    }
};

TEST_F(SurfaceBlockTest, TriangleWritesItsArraysThenItsIndices)
{
    Triangle();
    const std::vector<char> bytes = Write(surface);
    // 4 bytes of record count; position and normal records of 16 header bytes plus 36 data bytes
    // each; the index record's 16-byte header, three 16-bit indices and a 4-byte flag: 4 + 52 + 52
    // + 16 + 6 + 4 = 134.
    ASSERT_EQ(bytes.size(), 134u);
    // Record count 3, then the position header: slot 0, 3 elements, type 8, 36 bytes.
    EXPECT_EQ(Ints(bytes, 0, 5), (std::vector<int>{3, 0, 3, 8, 36}));
    EXPECT_EQ(Ints(bytes, 56, 4), (std::vector<int>{1, 3, 8, 36}));
    EXPECT_EQ(Ints(bytes, 108, 4), (std::vector<int>{Surface::IndexRecord, 2, 2, 6}));
    const unsigned short indices[3] = {0, 2, 1};
    EXPECT_EQ(std::memcmp(bytes.data() + 124, indices, 6), 0);
    EXPECT_EQ(Ints(bytes, 130, 1), std::vector<int>{1});

    Surface* const read = Read(bytes);
    EXPECT_EQ(read->CountVertices(), 3);
    EXPECT_EQ(read->CountTriangles(), 1);
    EXPECT_EQ(read->GetTriangleVertex(0, 1), 2);
    EXPECT_EQ(read->GetVertexPosition(1), Vec3(1, 0, 0));
    EXPECT_EQ(read->GetVertexNormal(2), Vec3(0, 0, 1));
    // Writing the read surface gives back the same bytes.
    EXPECT_EQ(Write(read), bytes);
    read->Release();

    Surface* const empty = Surface::Create();
    // An empty surface writes two zero ints: no records and no index flag.
    EXPECT_EQ(Write(empty), (std::vector<char>(8, 0)));
    empty->Release();
}

TEST_F(SurfaceBlockTest, ColoursComeThirdAndBonesAreLeftOut)
{
    surface->AddVertex(0, 0, 0, 0, 0, 1, 0.5f, 0.5f, 0, 0, 1, 0, 0, 1);
    surface->SetVertexTangent(0, 1, 0, 0);
    surface->SetVertexBoneWeight(0, 0, 1);
    surface->SetVertexBoneIndice(0, 0, 2);
    const std::vector<char> bytes = Write(surface);
    EXPECT_EQ(Ints(bytes, 0, 1), std::vector<int>{5});
    // Five records. Position and normal take 28 bytes each for one vertex, so colour starts at
    // byte 60: 4 elements in 4 bytes, followed by the tangent record.
    EXPECT_EQ(Ints(bytes, 4 + 28 + 28, 4), (std::vector<int>{Surface::Color, 4, 2, 4}));
    EXPECT_EQ(bytes[4 + 28 + 28 + 16], 0);
    EXPECT_EQ(static_cast<unsigned char>(bytes[4 + 28 + 28 + 17]), 255);
    EXPECT_EQ(Ints(bytes, 4 + 28 + 28 + 20, 1), std::vector<int>{Surface::Tangent});
    Surface* const read = Read(bytes);
    EXPECT_EQ(read->GetVertexColor(0).y, 0);
    EXPECT_EQ(read->GetVertexTangent(0), Vec3(1, 0, 0));
    // The bone data set before writing was not written, so the read surface has no bone weights
    // and no bone index array.
    EXPECT_EQ(read->GetVertexBoneWeight(0, 0), 0);
    EXPECT_EQ(read->arrays[Surface::BoneIndices], nullptr);
    EXPECT_EQ(read->indices, nullptr);
    read->Release();
}

TEST_F(SurfaceBlockTest, RecordsThatDoNotFitTheirSlotOrTheVerticesAreDiscarded)
{
    struct Case
    {
        const char* name;
        std::vector<int> tail;  // the records after one position, then the index flag
        int vertices, normals, indices;
    };
    // Each tail follows a one-vertex position record. A record is kept only if its slot, element
    // count, type, byte length and, for indices, the values all fit one vertex.
    const Case cases[] = {
        {"normal of two elements", {1, 2, 8, 12, 0, 0, 0, 0}, 1, 0, -1},
        {"normal of bytes", {1, 3, 2, 12, 0, 0, 0, 0}, 1, 0, -1},
        {"normal of two vertices", {1, 3, 8, 24, 0, 0, 0, 0, 0, 0, 0}, 1, 0, -1},
        {"good normal", {1, 3, 8, 12, 0, 0, 0, 0}, 1, 1, -1},
        {"bone record", {8, 4, 2, 4, 0, 0}, 1, 0, -1},
        {"index past the vertices", {100, 4, 2, 4, 1, 1}, 1, 0, 0},
        {"index of three bytes", {100, 3, 2, 3, 0, 1}, 1, 0, 0},
        {"good index", {100, 4, 2, 4, 0, 1}, 1, 0, 1},
        {"index without the flag", {100, 4, 2, 4, 0, 0}, 1, 0, -1},
        {"positions of 13 bytes", {0, 3, 8, 13, 0, 0, 0, 0, 0}, 0, 0, -1},
    };
    for (const Case& c : cases)
    {
        std::vector<char> bytes;
        // Record count 2, then a position record of one vertex: slot 0, 3 elements, type 8, 12
        // bytes, three zero floats.
        Append(bytes, {2, 0, 3, 8, 12, 0, 0, 0});
        Append(bytes, c.tail);
        Surface* const read = Read(bytes);
        EXPECT_EQ(read->CountVertices(), c.vertices) << c.name;
        EXPECT_EQ(read->arrays[Surface::Normal] != nullptr, c.normals == 1) << c.name;
        EXPECT_EQ(read->indices ? read->CountIndices() : -1, c.indices) << c.name;
        read->Release();
    }
    // An earlier block's index flag without a record: an empty index array.
    std::vector<char> bytes;
    // One record and an index flag of 1, with no index record before it.
    Append(bytes, {1, 0, 3, 8, 12, 0, 0, 0, 1});
    Surface* const read = Read(bytes);
    ASSERT_NE(read->indices, nullptr);
    EXPECT_EQ(read->CountIndices(), 0);
    read->Release();
}

TEST_F(SurfaceBlockTest, ShortBlocksReadOnlyWhatTheyHold)
{
    Triangle();
    const std::vector<char> whole = Write(surface);
    // Every cut-short prefix of the triangle block reads at most its 3 vertices and never a
    // triangle.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        Surface* const read = Read(std::vector<char>(whole.begin(), whole.begin() + length));
        EXPECT_LE(read->CountVertices(), 3);
        EXPECT_EQ(read->CountTriangles(), 0) << length;
        read->Release();
    }
    // A count and a length far beyond the bytes: nothing that size is made.
    std::vector<char> bytes;
    // The count and length claim far more data than the few bytes that follow.
    Append(bytes, {0x7fffffff, 0, 3, 8, 0x7ffffff0, 1, 2});
    Surface* const read = Read(bytes);
    EXPECT_EQ(read->CountVertices(), 0);
    read->Release();
}
