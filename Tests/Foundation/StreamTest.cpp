/*
 * These tests check how a Stream reads and writes through both a file-backed stream and a
 * bank-backed stream, and how objects are read back from a stream. A parameterized fixture builds
 * one of the two kinds over the same bytes, and each case then checks the values returned, the
 * position and EOF. The later tests use file streams only and cover short reads, negative seeks,
 * little-endian writes and overwriting. Misuse is checked in a child process, because each such
 * error ends the process with status 1. The last tests register a factory for the camera class id,
 * so that CreateAndDeserialize can read an id and then build the matching kind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Object.h"
#include "Foundation/Stream.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using VeltraneTest::RunInChild;
using VeltraneTest::TempFolder;

namespace
{
    // Chooses what backs the stream that StreamOver::Over builds, so every parameterized test runs
    // once for each kind.
    enum class Kind
    {
        File,
        Memory
    };

    // Every typed read is built on the raw operations, so the same expectations hold
    // for a file stream and for a bank stream.
    class StreamOver : public ::testing::TestWithParam<Kind>
    {
    protected:
        // Holds data.bin for the File kind. Its lifetime is tied to the fixture, so each test gets
        // its own folder.
        TempFolder folder;

        // Memory creates a bank of exactly bytes.size() bytes, copies the bytes in and wraps it in
        // a BankStream. File writes data.bin and reopens it with ReadFile, which may return null;
        // that is why the tests ASSERT_TRUE the result.
        std::unique_ptr<Stream> Over(const std::string& bytes)
        {
            if (GetParam() == Kind::Memory)
            {
                Bank* const bank = Bank::Create(static_cast<int>(bytes.size()));
                // An empty input still gets a bank of size zero; only the copy is skipped.
                if (!bytes.empty()) bank->PokeMem(0, bytes.data(), static_cast<int>(bytes.size()));
                return std::unique_ptr<Stream>(BankStream::Create(bank, true));
            }
            VeltraneTest::WriteFile(folder / "data.bin", bytes);
            return std::unique_ptr<Stream>(FileSystem::ReadFile(folder / "data.bin"));
        }
    };

    // Each value in 0..255 becomes one char, so 0xFF is stored as the byte 255 even where char is
    // signed.
    std::string Bytes(const std::vector<int>& values)
    {
        std::string bytes;
        for (const int value : values) bytes += static_cast<char>(value);
        return bytes;
    }
}

// Ten bytes: two ints take the position from 0 to 8. With 2 bytes left, every 4-byte read returns
// 0 and leaves the position at 8. At position 9, with 1 byte left, the 2-byte reads also return 0.
TEST_P(StreamOver, TypedReadsGiveZeroWithoutMovingWhenTooFewBytesAreLeft)
{
    auto stream = Over(Bytes({1, 0, 0, 0, 2, 0, 0, 0, 9, 10}));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetSize(), 10);
    EXPECT_EQ(stream->ReadInt(), 1);
    EXPECT_EQ(stream->ReadInt(), 2);
    // Only 2 of the 4 bytes are left, so this gives 0, not a value made from the bytes 9 and 10.
    EXPECT_EQ(stream->ReadInt(), 0);
    EXPECT_EQ(stream->ReadFloat(), 0.0f);
    EXPECT_EQ(stream->ReadUInt(), 0u);
    EXPECT_EQ(stream->GetPos(), 8);
    EXPECT_FALSE(stream->EOF());
    EXPECT_EQ(stream->ReadUChar(), 9);
    EXPECT_EQ(stream->ReadShort(), 0);
    EXPECT_EQ(stream->ReadUShort(), 0);
    EXPECT_EQ(stream->GetPos(), 9);
    EXPECT_EQ(stream->ReadUChar(), 10);
    // EOF turns true only once the position reaches the size, 10, and not after the failed reads
    // above.
    EXPECT_TRUE(stream->EOF());
}

// The lower byte comes first. 0x34, 0x12 reads as 0x1234, and FE FF FF FF reads as 0xFFFFFFFE. The
// same bytes FF FF give -1 through ReadShort and 65535 through ReadUShort.
TEST_P(StreamOver, TypedReadsAreLittleEndianAndSigned)
{
    auto stream = Over(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0xC0, 0x3F}));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->ReadShort(), -1);
    EXPECT_EQ(stream->ReadUShort(), 65535);
    EXPECT_EQ(stream->ReadUShort(), 0x1234);
    EXPECT_EQ(stream->ReadUInt(), 0xFFFFFFFEu);
    EXPECT_EQ(stream->ReadFloat(), 1.5f);
}

// With a maximum of 0, a read goes up to the NUL and consumes it: "ab\0" ends at position 3 and
// "cd\0" at 6. "xyz" leaves only 3 bytes, fewer than four, so the third read gives "" and the
// position stays at 6.
TEST_P(StreamOver, ReadStringStopsAtNulAtMaximumAndWhenFewerThanFourBytesAreLeft)
{
    auto stream = Over(std::string("ab\0cd\0xyz", 9));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->ReadString(0), "ab");
    EXPECT_EQ(stream->ReadString(0), "cd");
    EXPECT_EQ(stream->ReadString(0), "");
    EXPECT_EQ(stream->GetPos(), 6);

    auto limited = Over(std::string("abcdef\0", 7));
    // A maximum of 3 stops after "abc" without reading the NUL, so the next read goes on from
    // position 3 and consumes "def\0" up to position 7.
    EXPECT_EQ(limited->ReadString(3), "abc");
    EXPECT_EQ(limited->GetPos(), 3);
    EXPECT_EQ(limited->ReadString(0), "def");
    EXPECT_EQ(limited->GetPos(), 7);
}

// CR LF is taken as one terminator. A lone CR, a lone LF and NUL each end a line too, but a NUL
// followed by LF counts as two ends, which gives the two empty lines.
TEST_P(StreamOver, ReadLineEndsAtNulLfCrAndCrLf)
{
    auto stream = Over("one\r\ntwo\rthree\nfour" + std::string(1, '\0') + "\n\nlast\r");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->ReadLine(), "one");
    EXPECT_EQ(stream->ReadLine(), "two");
    // 9 is 5 for "one\r\n" plus 4 for "two\r". The lone CR is consumed without also eating the 't'
    // that follows it.
    EXPECT_EQ(stream->GetPos(), 9);
    const std::vector<std::string> rest = {"three", "four", "", "", "last"};
    for (const std::string& line : rest) EXPECT_EQ(stream->ReadLine(), line);
    EXPECT_TRUE(stream->EOF());
    // A ReadLine at EOF returns an empty string instead of failing.
    EXPECT_EQ(stream->ReadLine(), "");
}

// Seek(4) on a 4-byte stream lands exactly at the end. From there the wider typed reads and
// ReadString give zero or empty values.
TEST_P(StreamOver, SeekPastTheEndLeavesTypedReadsAtZero)
{
    auto stream = Over("abcd");
    ASSERT_TRUE(stream);
    stream->Seek(2);
    EXPECT_EQ(stream->ReadUChar(), 'c');
    stream->Seek(4);
    EXPECT_TRUE(stream->EOF());
    EXPECT_EQ(stream->ReadShort(), 0);
    EXPECT_EQ(stream->ReadString(0), "");
}

// The name generator makes the test names end in File or Memory instead of in a parameter index.
INSTANTIATE_TEST_SUITE_P(Kinds, StreamOver, ::testing::Values(Kind::File, Kind::Memory),
    [](const ::testing::TestParamInfo<Kind>& info) { return info.param == Kind::File ? "File" : "Memory"; });

// From position 5, asking for 8 bytes copies only "fgh" and leaves the rest of the buffer
// untouched. The position still moves by the full 8, to 13, which is past the size of 8.
TEST(Stream, ShortReadFillsWhatIsLeftAndMovesByTheSizeAskedFor)
{
    TempFolder folder;
    VeltraneTest::WriteFile(folder / "f", "abcdefgh");
    std::unique_ptr<Stream> stream(FileSystem::ReadFile(folder / "f"));
    ASSERT_TRUE(stream);
    stream->Seek(5);
    char buffer[8];
    // Filling the buffer with '-' first shows which bytes the short read did not write.
    std::memset(buffer, '-', sizeof(buffer));
    stream->Read(buffer, 8);
    EXPECT_EQ(std::string(buffer, 8), "fgh-----");
    EXPECT_EQ(stream->GetPos(), 13);
    EXPECT_TRUE(stream->EOF());
    stream->Read(buffer, 0);
    EXPECT_EQ(stream->GetPos(), 13);
}

// A negative target is ignored, so the position stays at 3 and the next byte is still 'd'.
TEST(Stream, SeekToANegativePositionChangesNothing)
{
    TempFolder folder;
    VeltraneTest::WriteFile(folder / "f", "abcdefgh");
    std::unique_ptr<Stream> stream(FileSystem::ReadFile(folder / "f"));
    stream->Seek(3);
    stream->Seek(-5);
    EXPECT_EQ(stream->GetPos(), 3);
    EXPECT_EQ(stream->ReadUChar(), 'd');
}

// The size adds up as 4 for the int, 3 for "ab" plus NUL, 4 for "ab" plus CR LF, 2 for the ushort,
// 1 for the uchar and 4 for the float, which makes 18.
TEST(Stream, WritesAreLittleEndianWithNulAndCrLfTerminators)
{
    TempFolder folder;
    const std::string path = folder / "out.bin";
    {
        std::unique_ptr<Stream> stream(FileSystem::WriteFile(path));
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->GetSize(), 0);
        stream->WriteInt(1);
        stream->WriteString("ab");
        stream->WriteLine("ab");
        stream->WriteUShort(0xBEEF);
        stream->WriteUChar(0x7F);
        stream->WriteFloat(-2.0f);
        EXPECT_EQ(stream->GetSize(), 18);
        EXPECT_EQ(stream->GetPos(), 18);
    }
    EXPECT_EQ(VeltraneTest::ReadBytes(path),
        Bytes({1, 0, 0, 0, 'a', 'b', 0, 'a', 'b', 13, 10, 0xEF, 0xBE, 0x7F, 0, 0, 0, 0xC0}));
}

// The int is stored as 01 02 03 04. Writing 0x0A0B at position 0 replaces only the first two
// bytes, so the size stays 4. The read at position 2 then gives 0x0403, and the whole int becomes
// 0x04030A0B.
TEST(Stream, RewritingTheStartKeepsTheSizeAndReadsBackWhatWasWritten)
{
    TempFolder folder;
    std::unique_ptr<Stream> stream(FileSystem::WriteFile(folder / "out.bin"));
    ASSERT_TRUE(stream);
    stream->WriteInt(0x04030201);
    stream->Seek(0);
    stream->WriteUShort(0x0A0B);
    EXPECT_EQ(stream->GetSize(), 4);
    EXPECT_EQ(stream->ReadUShort(), 0x0403);
    stream->Seek(0);
    EXPECT_EQ(stream->ReadInt(), 0x04030A0B);
}

// Each case runs in a child process, since these errors end the process with status 1 and print
// "Error: " plus the message. The first two cases show that a read with nothing left is fatal.
// This differs from the wider typed reads above, which give 0. The second case makes a short read
// first, taking the position to 3, and then reads again.
TEST(Stream, MisuseIsFatal)
{
    TempFolder folder;
    VeltraneTest::WriteFile(folder / "f", "ab");
    const struct
    {
        const char* message;
        void (*misuse)(Stream&);
    } cases[] = {
        {"Stream read error.", [](Stream& s) { s.Seek(2); s.ReadUChar(); }},
        {"Stream read error.", [](Stream& s) { char b[4] = {}; s.Read(b, 3); s.Read(b, 1); }},
        {"Illegal stream read size.", [](Stream& s) { char b = 0; s.Read(&b, -1); }},
        {"Illegal stream write size.", [](Stream& s) { s.Write("x", -1); }},
        {"Do not use this function.", [](Stream& s) { s.ReadLong(); }},
        {"Do not use this function.", [](Stream& s) { s.ReadULong(); }},
    };
    for (const auto& c : cases)
    {
        // A fresh stream is opened inside each child, so every case starts at position 0 in a
        // 2-byte file.
        const auto outcome = RunInChild([&] {
            Stream* const stream = FileSystem::ReadFile(folder / "f");
            if (stream) c.misuse(*stream);
        });
        EXPECT_EQ(outcome.status, 1) << c.message;
        EXPECT_EQ(outcome.output, std::string("Error: ") + c.message + "\n");
    }
}

namespace
{
    // Stands in for a camera: it reads its own form, one int, after the class id.
    struct FakeCamera : Object
    {
        int value = 0;
        // Setting classid to CameraClass lets the class check in CreateAndDeserialize pass for
        // objects this factory makes.
        FakeCamera() { classid = CameraClass; }
        void Deserialize(Stream* stream) override { value = stream->ReadInt(); }
    };

    // This is the factory passed to RegisterFactory; the caller owns the new object and frees it
    // with Release.
    Object* MakeFakeCamera() { return new FakeCamera; }

    // Starts from an empty bank and lets each WriteInt grow the stream. The Seek(0) is needed so
    // that reads start at the first value, not at the end.
    std::unique_ptr<Stream> IntsStream(const std::vector<int>& values)
    {
        BankStream* const stream = BankStream::Create(Bank::Create(0), true);
        for (const int value : values) stream->WriteInt(value);
        stream->Seek(0);
        return std::unique_ptr<Stream>(stream);
    }
}

// The base Deserialize moves past the block. Position 20 matches two leading ints (8 bytes)
// followed by the second int, 12, skipped as a byte count: 8 + 12 = 20, which leaves 99 as the
// next int.
TEST(ObjectStreams, DeserializeSkipsOneBlock)
{
    auto stream = IntsStream({7, 12, 1, 2, 3, 99});
    Object object;
    object.Deserialize(stream.get());
    EXPECT_EQ(stream->GetPos(), 20);
    EXPECT_EQ(stream->ReadInt(), 99);
}

// The registration stays in effect for the rest of the process. The stream 3, 42, 5 ends at
// position 8, so the class id and the camera's single int were read and 5 was left. The id 16 is
// rejected by a fatal error that names it.
TEST(ObjectStreams, CreateAndDeserializeBuildsTheKindNamedByTheClassId)
{
    Object::RegisterFactory(Object::CameraClass, MakeFakeCamera);
    auto stream = IntsStream({3, 42, 5});
    Object* const object = Object::CreateAndDeserialize(stream.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClass(), Object::CameraClass);
    EXPECT_EQ(static_cast<FakeCamera*>(object)->value, 42);
    EXPECT_EQ(stream->GetPos(), 8);
    object->Release();

    const auto outcome = RunInChild([] { Object::CreateAndDeserialize(IntsStream({16}).get()); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "Error: Invalid class id 16\n");
}
