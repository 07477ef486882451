/*
 * Tests Bank: little-endian peeks and pokes, nul-ended strings, growth by resize and append,
 * copies, the fatal bound checks, zlib compression behind a four-byte length, serialization
 * through a BankStream, and loading a file. Helpers build banks from strings and read them back
 * whole. Fatal cases run in a child process and compare the exact message. Packed builds
 * compressed banks by hand with any announced length, so decompression can be fed lengths that
 * disagree with the stream.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>
#include <string>

#include "FileFixtures.h"
#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using VeltraneTest::RunInChild;

namespace
{
    struct BankDeleter
    {
        void operator()(Bank* bank) const { delete bank; }
    };
    typedef std::unique_ptr<Bank, BankDeleter> BankPtr;

    BankPtr BankOf(const std::string& bytes)
    {
        BankPtr bank(Bank::Create(static_cast<int>(bytes.size())));
        // An empty string makes an empty bank, which has no buffer, so the poke is skipped.
        if (!bytes.empty()) bank->PokeMem(0, bytes.data(), static_cast<int>(bytes.size()));
        return bank;
    }

    // An empty bank's buf is null; the empty literal keeps the std::string constructor off a null
    // pointer.
    std::string BytesOf(Bank& bank) { return std::string(bank.buf ? bank.buf : "", static_cast<size_t>(bank.GetSize())); }

    void ExpectFatal(const std::string& message, const std::function<void()>& body)
    {
        const auto outcome = RunInChild(body);
        EXPECT_EQ(outcome.status, 1) << message;
        EXPECT_EQ(outcome.output, "Error: " + message + "\n");
    }

    // A compressed bank with the header claiming `length` bytes in front of the zlib
    // stream of `payload`.
    BankPtr Packed(const uint32_t length, const std::string& payload)
    {
        uLongf capacity = compressBound(payload.size());
        std::string stream(capacity, '\0');
        // compress sets capacity to the stream's real length, and the resize trims the spare room
        // that compressBound reserved.
        compress(reinterpret_cast<Bytef*>(&stream[0]), &capacity, reinterpret_cast<const Bytef*>(payload.data()), payload.size());
        stream.resize(capacity);
        std::string header;
        // The length goes low byte first, matching what PeekInt(0) reads back.
        for (int i = 0; i < 4; ++i) header += static_cast<char>(length >> (8 * i));
        return BankOf(header + stream);
    }
}

TEST(Bank, PeeksAndPokesAreLittleEndianAtAnyOffset)
{
    BankPtr bank(Bank::Create(11));
    // The 11 bytes hold an int at 1 to 4, a short at 5 and 6, a float at 7 to 10 and a byte at 0.
    // The low byte of -2 is 0xFE, and the short reads back unsigned as 65535.
    bank->PokeInt(1, -2);
    bank->PokeShort(5, 0xFFFF);
    bank->PokeFloat(7, 0.25f);
    bank->PokeByte(0, 0x80);
    EXPECT_EQ(bank->PeekInt(1), -2);
    EXPECT_EQ(bank->PeekByte(1), 0xFE);
    EXPECT_EQ(bank->PeekShort(5), 65535);
    EXPECT_EQ(bank->PeekFloat(7), 0.25f);
    EXPECT_EQ(bank->PeekByte(0), 0x80);
    bank->Clear();
    EXPECT_EQ(BytesOf(*bank), std::string(11, '\0'));
    EXPECT_EQ(bank->GetClassName(), "Bank");
}

TEST(Bank, StringsEndAtNulOrAtTheEndOfTheBank)
{
    BankPtr bank = BankOf("abc");
    EXPECT_EQ(bank->PeekString(0), "abc");
    EXPECT_EQ(bank->PeekString(3), "");
    // The poke writes x and its nul over bytes 0 and 1, so byte 2 still starts c.
    bank->PokeString(0, "x");
    EXPECT_EQ(bank->PeekString(0), "x");
    EXPECT_EQ(bank->PeekString(2), "c");
    BankPtr empty(Bank::Create(0));
    EXPECT_EQ(empty->buf, nullptr);
    EXPECT_EQ(empty->PeekString(0), "");
}

TEST(Bank, AppendsGrowByExactlyWhatTheyAdd)
{
    BankPtr bank(Bank::Create(10));
    // An empty string still adds its nul, so 10 becomes 11. Then 4 + 4 + 3 bytes bring the size to
    // 22, at offsets 11, 15 and 19.
    bank->AppendString("");
    EXPECT_EQ(bank->GetSize(), 11);
    EXPECT_EQ(bank->PeekByte(10), 0);
    bank->AppendInt(-7);
    bank->AppendFloat(3.5f);
    bank->AppendString("hi");
    EXPECT_EQ(bank->GetSize(), 22);
    EXPECT_EQ(bank->PeekInt(11), -7);
    EXPECT_EQ(bank->PeekFloat(15), 3.5f);
    EXPECT_EQ(bank->PeekString(19), "hi");
    bank->Resize(0);
    EXPECT_EQ(bank->buf, nullptr);
    bank->Resize(8);
    bank->PokeInt(4, 1);
    EXPECT_EQ(bank->GetSize(), 8);
}

TEST(Bank, GrowingAndShrinkingByStepsKeepsTheBytesAndTheSize)
{
    // Resizes a byte at a time, then back down past half, then up again: the spare room
    // behind the bank never shows in its size and never loses a byte.
    BankPtr bank(Bank::Create(0));
    for (int i = 0; i < 5000; ++i)
    {
        bank->Resize(i + 1);
        bank->PokeByte(i, static_cast<unsigned char>(i * 7));
    }
    bank->Resize(1000);
    EXPECT_EQ(bank->GetSize(), 1000);
    ExpectFatal("Illegal bank offset.", [&] { bank->PeekByte(1000); });
    bank->Resize(1200);
    // Each byte is checked against i * 7 cut to unsigned char; the 200 bytes regrown past 1000 are
    // not checked.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(bank->PeekByte(i), static_cast<unsigned char>(i * 7)) << i;
    EXPECT_EQ(bank->GetSize(), 1200);
}

TEST(Bank, CopiesBetweenBanksAndWhole)
{
    BankPtr source = BankOf("abcdef");
    BankPtr target = BankOf("----");
    source->Copy(2, target.get(), 0, 4);
    EXPECT_EQ(BytesOf(*target), "cdef");
    BankPtr copy(source->Copy());
    EXPECT_EQ(BytesOf(*copy), "abcdef");
    BankPtr empty(Bank::Create(0));
    BankPtr emptycopy(empty->Copy());
    EXPECT_EQ(emptycopy->GetSize(), 0);
}

TEST(Bank, AccessesOutsideTheBankAreFatal)
{
    // Lambdas without captures convert to function pointers, so each case can run in its own
    // child.
    const struct
    {
        const char* message;
        void (*access)();
    } cases[] = {
        {"Illegal bank offset.", [] { Bank::Create(0)->PeekByte(0); }},
        {"Illegal bank offset.", [] { Bank::Create(8)->PokeInt(5, 1); }},
        {"Illegal bank offset.", [] { Bank::Create(8)->PeekShort(-1); }},
        {"Illegal bank offset.", [] { Bank::Create(8)->PeekString(-1); }},
        {"Illegal bank offset.", [] { Bank::Create(3)->PokeString(0, "abc"); }},
        {"Illegal bank offset.", [] { Bank::Create(3)->PokeMem(1, "abc", 3); }},
        {"Illegal bank offset.", [] { Bank::Create(6)->Copy(2, Bank::Create(4), 0, 5); }},
        {"Illegal bank offset.", [] { Bank::Create(6)->Copy(0, Bank::Create(4), 1, 4); }},
        {"Illegal bank offset.", [] { Bank::Create(6)->Copy(-1, Bank::Create(4), 0, 1); }},
        {"Illegal bank size.", [] { Bank::Create(-1); }},
        {"Bank resize error.", [] { Bank::Create(4)->Resize(-1); }},
    };
    // Each case reaches past its bank. An int at 5 of 8 needs bytes 5 to 8, and abc in 3 bytes
    // needs a fourth for its nul. A copy of 5 from offset 2 of 6 needs bytes 2 to 6, and 4 bytes
    // at offset 1 of a 4-byte target need 1 to 4.
    for (const auto& c : cases) ExpectFatal(c.message, c.access);
    // The boundary itself is allowed.
    BankPtr bank(Bank::Create(8));
    bank->PokeInt(4, 1);
    EXPECT_EQ(bank->PeekInt(4), 1);
}

TEST(Bank, CompressAndDecompressRoundTrip)
{
    for (const std::string& bytes : {std::string(), std::string("hello hello hello hello"), std::string(100000, 'z')})
    {
        BankPtr bank = BankOf(bytes);
        BankPtr packed(bank->Compress());
        EXPECT_EQ(packed->PeekInt(0), static_cast<int>(bytes.size()));
        BankPtr unpacked(packed->Decompress());
        ASSERT_TRUE(unpacked);
        EXPECT_EQ(BytesOf(*unpacked), bytes);
    }
    BankPtr empty(Bank::Create(0));
    BankPtr packed(empty->Compress());
    EXPECT_EQ(packed->PeekInt(0), 0);
    // Even an empty payload leaves a zlib stream behind the header.
    EXPECT_GT(packed->GetSize(), 4);
}

TEST(Bank, DecompressRefusesDamagedOrMisannouncedData)
{
    const std::string text(1000, 'q');
    EXPECT_TRUE(BankPtr(Packed(1000, text)->Decompress()));

    BankPtr damaged = Packed(1000, text);
    // Byte 3 from the end falls inside the stream's final four-byte checksum.
    damaged->PokeByte(damaged->GetSize() - 3, damaged->PeekByte(damaged->GetSize() - 3) ^ 0x55);
    BankPtr truncated = Packed(1000, text);
    truncated->Resize(truncated->GetSize() - 6);
    const struct
    {
        const char* what;
        Bank* bank;
    } cases[] = {
        {"more announced than the stream holds", Packed(1001, text).release()},
        {"less announced than the stream holds", Packed(999, text).release()},
        {"more announced than deflate can give", Packed(0x7FFFFFFF, text).release()},
        {"a damaged checksum", damaged.release()},
        {"a truncated stream", truncated.release()},
        {"no stream at all", BankOf(std::string("\0\0\0\0", 4)).release()},
        {"bytes that are not zlib", BankOf(std::string("\5\0\0\0hello", 9)).release()},
    };
    for (const auto& c : cases)
    {
        // Each bank was released from its BankPtr into the table and is deleted here by hand.
        EXPECT_EQ(BankPtr(c.bank->Decompress()), nullptr) << c.what;
        delete c.bank;
    }
}

TEST(Bank, DecompressKeepsItsFatalErrors)
{
    // abc is shorter than the four-byte length, and 0x80000000 read as a signed int is negative.
    ExpectFatal("Illegal bank offset.", [] { BankOf("abc")->Decompress(); });
    ExpectFatal("Illegal bank size.", [] { Packed(0x80000000u, "x")->Decompress(); });
}

TEST(Bank, SerializeWritesTheSizeAndTheBytes)
{
    BankStream* const stream = BankStream::Create(Bank::Create(0), true);
    std::unique_ptr<Stream> owner(stream);
    BankOf("xyz")->Serialize(stream);
    BankPtr(Bank::Create(0))->Serialize(stream);
    // Each bank writes its size as four bytes and then its bytes: 3 and xyz, then 0 with nothing
    // after, 11 bytes in all.
    EXPECT_EQ(BytesOf(*stream->bank), std::string("\3\0\0\0xyz\0\0\0\0", 11));
    stream->Seek(0);
    BankPtr first = BankOf("previous contents");
    // Deserialize replaces what the bank held. The second read takes the empty bank and leaves the
    // stream at its end.
    first->Deserialize(stream);
    EXPECT_EQ(BytesOf(*first), "xyz");
    BankPtr second = BankOf("more");
    second->Deserialize(stream);
    EXPECT_EQ(second->GetSize(), 0);
    EXPECT_TRUE(stream->EOF());
}

TEST(Bank, DeserializeOfASizeBeyondTheDataRaisesTheStreamsReadError)
{
    ExpectFatal("Bankstream overrun error.", [] {
        // The announced size far exceeds the three bytes behind it. From a bank stream the fatal
        // message is the overrun, and from a file it is the read error.
        BankStream* const stream = BankStream::Create(BankOf(std::string("\xff\xff\xff\x7f" "abc", 7)).release(), true);
        Bank::Create(0)->Deserialize(stream);
    });
    VeltraneTest::TempFolder folder;
    VeltraneTest::WriteFile(folder / "bank.bin", std::string("\x00\x00\x00\x40" "abc", 7));
    ExpectFatal("Stream read error.", [&] { Bank::Create(0)->Deserialize(FileSystem::ReadFile(folder / "bank.bin")); });
}

TEST(Bank, LoadReadsAWholeFile)
{
    VeltraneTest::TempFolder folder;
    VeltraneTest::WriteFile(folder / "bytes.bin", std::string("a\0b", 3));
    BankPtr bank(Bank::Load(folder / "bytes.bin"));
    ASSERT_TRUE(bank);
    EXPECT_EQ(BytesOf(*bank), std::string("a\0b", 3));
    // A missing file gives null rather than a fatal error.
    EXPECT_EQ(Bank::Load(folder / "missing.bin"), nullptr);
}
