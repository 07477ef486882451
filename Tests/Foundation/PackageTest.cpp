/*
 * Builds zip archives with minizip and zlib, some with hand-enciphered, damaged or resized
 * entries, then mounts them through Package::Load and checks what FileSystem and PackageFile
 * report for them. Each archive mounts as a folder named after it, without ".zip", whose entries
 * are found case-insensitively and read as new streams. The tests check that changes are refused,
 * that the disk takes precedence, that passwords are applied, and that damaged, oversized or
 * overwritten entries read as missing instead of as other data. Anonymous-namespace helpers write
 * archives, patch their bytes at known header offsets and drain streams into strings, while the
 * fixture gives each test its own working folder and log capture.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Foundation/Directory.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Package.h"
#include "Foundation/PackageFile.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using VeltraneTest::LogCapture;
using VeltraneTest::TempFolder;
using VeltraneTest::WorkingFolder;

namespace
{
    // One archive entry to write; method is a zlib method number, Z_DEFLATED or 0 for stored,
    // which WriteZip also tests as a truth value to choose the level and whether to deflate by
    // hand.
    struct Entry
    {
        std::string name;
        std::string data;
        // Null writes the entry in the clear; any other value makes WriteZip encipher it through
        // Encipher.
        const char* password = nullptr;
        int method = Z_DEFLATED;
    };

    // The traditional zip cipher, for building encrypted entries: the minizip writer
    // of this platform enciphers with a table of the wrong width, so encrypted
    // entries are enciphered here and handed to it raw.
    std::string Encipher(const std::string& plain, const std::string& password)
    {
        const z_crc_t* const table = get_crc_table();
        // The keys start from the cipher's fixed initial state and are stirred by each password
        // byte, so one password always gives one key stream.
        uint32_t keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
        // Mixes one byte into the keys; it runs after each byte is enciphered, so every later key
        // byte depends on the plaintext before it.
        const auto update = [&](const unsigned char byte) {
            keys[0] = table[(keys[0] ^ byte) & 0xFF] ^ (keys[0] >> 8);
            keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
            keys[2] = table[(keys[2] ^ (keys[1] >> 24)) & 0xFF] ^ (keys[2] >> 8);
        };
        for (const char character : password) update(static_cast<unsigned char>(character));
        std::string cipher;
        for (const char character : plain)
        {
            // The key-stream byte comes only from the low 16 bits of the third key, with bit 1
            // forced on, and is XORed onto the plain byte.
            const uint32_t temp = (keys[2] & 0xFFFF) | 2;
            cipher += static_cast<char>(static_cast<unsigned char>(character) ^ (((temp * (temp ^ 1)) >> 8) & 0xFF));
            update(static_cast<unsigned char>(character));
        }
        return cipher;
    }

    // Deflates into a raw stream with no zlib header or trailer (negative window bits), the form
    // zip stores, so it can be enciphered and written raw.
    std::string RawDeflate(const std::string& data)
    {
        z_stream stream;
        std::memset(&stream, 0, sizeof(stream));
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY);
        // deflateBound makes the buffer large enough for a single Z_FINISH call; the string is
        // then cut to total_out.
        std::string packed(deflateBound(&stream, data.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(&packed[0]);
        stream.avail_out = static_cast<uInt>(packed.size());
        deflate(&stream, Z_FINISH);
        packed.resize(stream.total_out);
        deflateEnd(&stream);
        return packed;
    }

    // Writes one record per entry, in order, duplicates included; a failed ASSERT here only
    // returns from this helper.
    void WriteZip(const std::string& path, const std::vector<Entry>& entries)
    {
        zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zip, nullptr);
        for (const Entry& entry : entries)
        {
            zip_fileinfo info;
            std::memset(&info, 0, sizeof(info));
            // The CRC of the plain data goes into the headers either way and also supplies the
            // check byte of an encrypted entry.
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()));
            const bool encrypted = entry.password != nullptr;
            // Encrypted entries are opened raw, so minizip stores the given bytes unchanged, and
            // the flag base of 1 sets the encrypted flag while no password reaches minizip.
            ASSERT_EQ(zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, entry.method,
                          entry.method ? Z_DEFAULT_COMPRESSION : 0, encrypted, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                          nullptr, 0, 0, encrypted ? 1 : 0),
                ZIP_OK);
            std::string bytes = entry.data;
            if (encrypted)
            {
                // A twelve-byte encryption header: eleven filler bytes, then the top byte of the
                // CRC, which a reader compares after deciphering to test the password.
                const std::string header = std::string("0123456789a") + static_cast<char>(crc >> 24);
                bytes = Encipher(header + (entry.method ? RawDeflate(entry.data) : entry.data), entry.password);
            }
            // An empty entry writes no bytes; its record still exists with size 0.
            if (!bytes.empty()) zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
            // A raw record needs the uncompressed size and CRC given on close, as minizip never
            // saw the plain data.
            if (encrypted) zipCloseFileInZipRaw(zip, entry.data.size(), crc);
            else zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
    }

    // Offset of an entry's data in an archive, found through its local header.
    size_t DataOffset(const std::string& archive, const std::string& name)
    {
        // Visits local header signatures from the start, so for a name stored twice the first
        // record's offset is returned.
        for (size_t at = archive.find("PK\3\4"); at != std::string::npos; at = archive.find("PK\3\4", at + 1))
        {
            // Little-endian fields of the local header: name length at 26, extra length at 28;
            // name, extra field and then data follow the 30-byte fixed part.
            const size_t namelength = static_cast<unsigned char>(archive[at + 26]) | static_cast<unsigned char>(archive[at + 27]) << 8;
            const size_t extralength = static_cast<unsigned char>(archive[at + 28]) | static_cast<unsigned char>(archive[at + 29]) << 8;
            if (archive.compare(at + 30, namelength, name) == 0) return at + 30 + namelength + extralength;
        }
        return std::string::npos;
    }

    // Writes value little-endian into four bytes that must already exist at at.
    void PutUInt(std::string& bytes, const size_t at, const uint32_t value)
    {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    }

    // Rewrites the uncompressed size of the only entry in both of its headers.
    void AnnounceSize(const std::string& path, const uint32_t size)
    {
        std::string bytes = VeltraneTest::ReadBytes(path);
        // Offset 22 of a local header and 24 of a central directory header hold the uncompressed
        // size; the first signature of each belongs to the only entry.
        PutUInt(bytes, bytes.find("PK\3\4") + 22, size);
        PutUInt(bytes, bytes.find("PK\1\2") + 24, size);
        VeltraneTest::WriteFile(path, bytes);
    }

    // Bytes deflate cannot shrink much, so that a damaged byte lands inside the data.
    std::string Noise(const size_t length)
    {
        std::string bytes;
        uint32_t state = 12345;
        for (size_t i = 0; i < length; ++i)
        {
            // A linear congruential step from a fixed seed, so each length always yields the same
            // bytes; the top byte is kept.
            state = state * 1103515245u + 12345u;
            bytes += static_cast<char>(state >> 24);
        }
        return bytes;
    }

    std::string Contents(Stream* stream)
    {
        if (!stream) return "<none>";
        std::string text;
        while (!stream->EOF()) text += static_cast<char>(stream->ReadUChar());
        delete stream;
        return text;
    }

    struct PackageDeleter
    {
        void operator()(Package* package) const { delete package; }
    };
    typedef std::unique_ptr<Package, PackageDeleter> PackagePtr;

    // Each test gets a fresh temporary folder as its working folder, so names such as "data.zip"
    // and "data/a.txt" resolve inside it.
    class PackageTest : public ::testing::Test
    {
    protected:
        TempFolder folder;
        // Declared after folder because members are built in declaration order and this one needs
        // folder.path.
        WorkingFolder working{folder.path};
        LogCapture log;

        // Writes the archive by full path but loads it by bare name, relative to the working
        // folder.
        PackagePtr Mount(const std::string& name, const std::vector<Entry>& entries, const std::string& password = "")
        {
            WriteZip(folder / name, entries);
            return PackagePtr(Package::Load(name, password));
        }

        // Goes through FileSystem, which sees mounted packages as well as the disk.
        std::string Read(const std::string& path) { return Contents(FileSystem::ReadFile(path)); }
    };
}

TEST_F(PackageTest, EntriesAppearUnderAFolderNamedAfterTheArchive)
{
    PackagePtr package = Mount("data.zip", {{"Scripts/", ""}, {"Scripts/App.lua", "print('hi')"}, {"empty.txt", ""}});
    ASSERT_TRUE(package);
    // Loading logs the archive's full path as its only line.
    EXPECT_EQ(LogCapture::Lines(), std::vector<std::string>{folder / "data.zip"});
    EXPECT_EQ(PackageFile::Find(folder / "data"), package->root);
    EXPECT_EQ(PackageFile::Find(folder / "DATA"), package->root);
    EXPECT_EQ(PackageFile::Find(folder / "data/"), package->root);
    PackageFile* const app = PackageFile::Find(folder / "data/scripts/APP.lua");
    ASSERT_NE(app, nullptr);
    // The entry keeps its stored case even when found through another case.
    EXPECT_EQ(app->name, "Scripts/App.lua");
    EXPECT_EQ(PackageFile::Find(""), nullptr);

    EXPECT_EQ(Read("data/Scripts/App.lua"), "print('hi')");
    EXPECT_EQ(Read("DATA/SCRIPTS/app.LUA"), "print('hi')");
    // Entry paths must start with the archive's folder; the stored path alone is not found.
    EXPECT_EQ(Read("Scripts/App.lua"), "<none>");
    EXPECT_EQ(Read("data/empty.txt"), "");
    EXPECT_EQ(Read("data"), "<none>");

    EXPECT_EQ(FileSystem::GetFileType("data"), FileSystem::Dir);
    EXPECT_EQ(FileSystem::GetFileType("data/Scripts/App.lua"), FileSystem::File);
    // A folder stored as an entry ("Scripts/") has neither type; only the package root reports
    // Dir.
    EXPECT_EQ(FileSystem::GetFileType("data/Scripts"), 0);
    // Package entries report 0 for size, time and mode.
    EXPECT_EQ(FileSystem::GetFileSize("data/Scripts/App.lua"), 0);
    EXPECT_EQ(FileSystem::GetFileTime("data/Scripts/App.lua"), 0);
    EXPECT_EQ(FileSystem::GetFileMode("data/Scripts/App.lua"), 0);
    std::unique_ptr<Directory> listing(FileSystem::LoadDir("data"));
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->CountFiles(), 0);
}

// A read goes to the record its entry was indexed from: a name stored twice reads its
// first record, as a look-up by name finds it, a name longer than such a look-up takes
// reads as well as any, and a name stored with a NUL in it reads under what comes before.
TEST_F(PackageTest, EachEntryReadsItsOwnRecord)
{
    // A 304-character name.
    const std::string longname = std::string(300, 'n') + ".txt";
    WriteZip(folder / "data.zip",
        {{"twice.txt", "first"}, {"other.txt", "other"}, {"twice.txt", "second"}, {longname, "long"}, {"cut.txt#tail", "cut"}});
    std::string bytes = VeltraneTest::ReadBytes(folder / "data.zip");
    // Replaces the '#' at index 7 of "cut.txt#" with NUL in both the local and the central header,
    // so the stored name becomes "cut.txt", a NUL, then "tail".
    for (size_t at = bytes.find("cut.txt#"); at != std::string::npos; at = bytes.find("cut.txt#", at + 1)) bytes[at + 7] = '\0';
    VeltraneTest::WriteFile(folder / "data.zip", bytes);
    PackagePtr package(Package::Load("data.zip"));
    ASSERT_TRUE(package);
    EXPECT_EQ(Read("data/twice.txt"), "first");
    EXPECT_EQ(Read("data/other.txt"), "other");
    EXPECT_EQ(Read("data/" + longname), "long");
    EXPECT_EQ(Read("data/cut.txt"), "cut");
}

// A package written over while it is mounted, in place or by another file renamed over
// it: each entry reads as itself, from the package as it was or as it is now, or reads
// as missing, never as another entry, whether it was read before the change or not.
TEST_F(PackageTest, APackageWrittenOverWhileMountedReadsEachEntryAsItselfOrAsMissing)
{
    // 5 gives "e05.txt" and 12 gives "e12.txt", so every name has seven characters.
    const auto name = [](const int i) { return "e" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt"; };
    // An entry's name and version come first; the same padding follows in every entry, so
    // that entries of one version are of one size.
    struct Maker
    {
        std::function<std::string(int)> name;
        size_t padding;
        Entry operator()(const int i, const std::string& version, const size_t grown = 1, const int method = Z_DEFLATED) const
        {
            // The data starts with the entry's own name and a space, which the checks rely on;
            // grown 0 drops the padding, 3 triples it.
            return {name(i), name(i) + " " + version + "\n" + Noise(padding * grown), nullptr, method};
        }
        std::vector<Entry> Range(const int first, const int last, const std::string& version, const int method = Z_DEFLATED) const
        {
            std::vector<Entry> entries;
            // Counts up when first <= last and down otherwise, so Range(19, 0, ...) writes e19
            // first and e00 last.
            for (int i = first; first <= last ? i <= last : i >= last; i += first <= last ? 1 : -1)
            {
                entries.push_back((*this)(i, version, 1, method));
            }
            return entries;
        }
        // The twenty entries, new, with one of them grown to a multiple of its padding.
        std::vector<Entry> Resized(const int i, const size_t grown) const
        {
            std::vector<Entry> entries = Range(0, 19, "new");
            entries[i] = (*this)(i, "new", grown);
            return entries;
        }
    };
    // InPlace rewrites the mounted file's bytes, RenamedOver puts a different file at its name,
    // RenamedAway leaves nothing at its name.
    enum How { InPlace, RenamedOver, RenamedAway };
    const struct
    {
        const char* what;
        std::function<std::vector<Entry>(const Maker&)> entries;
        How how;
        // Every entry reads as it was: the bytes are the same, or the archive the package
        // keeps open is still the one it mounted.
        bool kept;
    } rows[] = {
        {"the same entries in another order", [](const Maker& m) { return m.Range(19, 0, "old"); }, InPlace, false},
        {"stored entries in another order", [](const Maker& m) { return m.Range(19, 0, "new", 0); }, InPlace, false},
        {"an entry grown", [](const Maker& m) { return m.Resized(5, 3); }, InPlace, false},
        {"an entry shrunk", [](const Maker& m) { return m.Resized(5, 0); }, InPlace, false},
        {"an entry removed",
            [](const Maker& m) {
                // Drops e05, so every later entry moves to a new offset.
                std::vector<Entry> entries = m.Range(0, 19, "old");
                entries.erase(entries.begin() + 5);
                return entries;
            },
            InPlace, false},
        {"the same bytes", [](const Maker& m) { return m.Range(0, 19, "old"); }, InPlace, true},
        {"a shorter package", [](const Maker& m) { return m.Range(0, 9, "new"); }, InPlace, false},
        {"a longer package", [](const Maker& m) { return m.Range(0, 29, "new"); }, InPlace, false},
        {"another package renamed over it", [](const Maker& m) { return m.Range(19, 0, "new"); }, RenamedOver, true},
        {"renamed away", [](const Maker& m) { return m.Range(0, 19, "old"); }, RenamedAway, true},
    };
    // A small package lies whole in the reader's buffer; a larger one does not.
    for (const size_t padding : {size_t(16), size_t(300)})
    {
        const Maker maker{name, padding};
        for (const bool readbefore : {false, true})
        {
            for (const auto& row : rows)
            {
                SCOPED_TRACE(std::string(row.what) + ", padding " + std::to_string(padding) + (readbefore ? ", read before" : ""));
                // Every row remounts the same twenty "old" entries, so no row sees an earlier
                // row's changes.
                const std::vector<Entry> old = maker.Range(0, 19, "old");
                PackagePtr package = Mount("data.zip", old);
                ASSERT_TRUE(package);
                if (readbefore)
                {
                    // Reading first lets the package hold state from the old bytes when the file
                    // changes.
                    for (const Entry& entry : old) ASSERT_EQ(Read("data/" + entry.name), entry.data);
                }
                WriteZip(folder / "other.bin", row.entries(maker));
                if (row.how == InPlace) VeltraneTest::WriteFile(folder / "data.zip", VeltraneTest::ReadBytes(folder / "other.bin"));
                else if (row.how == RenamedOver) std::filesystem::rename(folder / "other.bin", folder / "data.zip");
                else std::filesystem::rename(folder / "data.zip", folder / "away.bin");
                // Twice: a first read may still meet bytes of the package as it was, which
                // the reader holds, and a second the package as it is.
                for (int pass = 0; pass < 2; ++pass)
                {
                    for (int i = 0; i < 20; ++i)
                    {
                        const std::string text = Read("data/" + name(i));
                        if (row.kept)
                        {
                            EXPECT_EQ(text, old[i].data);
                        }
                        else if (text != "<none>")
                        {
                            // For e07.txt any text found must begin with "e07.txt " and may be
                            // either version; substr shows its start on failure.
                            EXPECT_EQ(text.compare(0, name(i).size() + 1, name(i) + " "), 0) << text.substr(0, 12);
                        }
                    }
                }
                package.reset();
                // Only RenamedAway leaves away.bin; remove returns false when the file is absent.
                std::filesystem::remove(folder / "away.bin");
            }
        }
    }
}

TEST_F(PackageTest, PackagesRefuseEveryChange)
{
    PackagePtr package = Mount("data.zip", {{"a.txt", "a"}});
    ASSERT_TRUE(package);
    // The absolute path lets calls that take one be checked as well as relative ones.
    const std::string entry = FileSystem::RealPath("data/a.txt");
    EXPECT_EQ(FileSystem::WriteFile("data/a.txt"), nullptr);
    EXPECT_EQ(FileSystem::OpenFile(entry), nullptr);
    EXPECT_FALSE(FileSystem::CreateFile("data/a.txt"));
    EXPECT_FALSE(FileSystem::DeleteFile(entry));
    EXPECT_FALSE(FileSystem::RenameFile(entry, entry + "2"));
    EXPECT_FALSE(FileSystem::CopyFile(entry, folder / "copy.txt"));
    EXPECT_FALSE(FileSystem::CreateDir("data/sub", false));
    EXPECT_FALSE(FileSystem::DeleteDir(FileSystem::RealPath("data"), false));
    EXPECT_FALSE(FileSystem::SetFileMode(entry, 0644));
    // After every refused call the entry still reads unchanged.
    EXPECT_EQ(Read("data/a.txt"), "a");
}

TEST_F(PackageTest, TheDiskWinsOverAPackage)
{
    PackagePtr package = Mount("data.zip", {{"same.txt", "from the package"}});
    // A real file at an entry's path is read instead of the entry.
    VeltraneTest::WriteFile(folder / "data/same.txt", "from the disk");
    EXPECT_EQ(Read("data/same.txt"), "from the disk");
}

TEST_F(PackageTest, EveryReadDecompressesIntoItsOwnBank)
{
    PackagePtr package = Mount("data.zip", {{"a.txt", std::string(5000, 'a')}});
    PackageFile* const entry = PackageFile::Find(folder / "data/a.txt");
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<Stream> first(entry->Read());
    std::unique_ptr<Stream> second(entry->Read());
    ASSERT_TRUE(first && second);
    const auto* const one = dynamic_cast<BankStream*>(first.get());
    const auto* const two = dynamic_cast<BankStream*>(second.get());
    ASSERT_TRUE(one && two);
    EXPECT_TRUE(one->owns && two->owns);
    // Separate owned banks holding the same 5000 decompressed bytes, so one reader cannot disturb
    // the other.
    EXPECT_NE(one->bank, two->bank);
    EXPECT_EQ(std::string(one->bank->buf, 5000), std::string(two->bank->buf, 5000));
    // The root is a folder and gives no stream.
    EXPECT_EQ(package->root->Read(), nullptr);
}

TEST_F(PackageTest, EncryptedEntriesNeedThePackagePassword)
{
    const std::vector<Entry> entries = {{"plain.txt", "plain"}, {"secret.txt", "secret", "sesame"}};
    PackagePtr wrong = Mount("wrong.zip", entries, "guess");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(Read("wrong/plain.txt"), "plain");
    // A wrong password still mounts; the plain entry reads, the encrypted one reads as missing.
    EXPECT_EQ(Read("wrong/secret.txt"), "<none>");
    PackagePtr right = Mount("right.zip", entries, "sesame");
    EXPECT_EQ(Read("right/secret.txt"), "secret");
}

TEST_F(PackageTest, OnlyAnEncryptedEntryOfMoreThanOneHundredBytesVerifiesThePackage)
{
    PackagePtr package = Mount("data.zip",
        {{"hundred.bin", std::string(100, 'h'), "pw"}, {"more.bin", std::string(101, 'm'), "pw"}, {"small.bin", "s", "pw"}},
        "pw");
    ASSERT_TRUE(package);
    EXPECT_EQ(Read("data/hundred.bin"), std::string(100, 'h'));
    // A 100-byte encrypted entry leaves verified false; the 101-byte one sets it, and a 1-byte one
    // still reads afterwards.
    EXPECT_FALSE(package->verified);
    EXPECT_EQ(Read("data/more.bin"), std::string(101, 'm'));
    EXPECT_TRUE(package->verified);
    EXPECT_EQ(Read("data/small.bin"), "s");
}

TEST_F(PackageTest, EmptyArchivesMountWithTheirRootOnly)
{
    PackagePtr package = Mount("empty.zip", {});
    ASSERT_TRUE(package);
    // The single entry is the root made for the mount.
    EXPECT_EQ(package->entries.size(), 1u);
    EXPECT_EQ(FileSystem::GetFileType("empty"), FileSystem::Dir);
}

TEST_F(PackageTest, AFileThatIsNoArchiveIsNotMounted)
{
    VeltraneTest::WriteFile(folder / "fake.zip", "this is not a zip archive");
    EXPECT_EQ(Package::Load("fake.zip"), nullptr);
    // A failed load logs the path and then a failure line, and leaves no mount folder.
    EXPECT_EQ(LogCapture::Lines(), (std::vector<std::string>{folder / "fake.zip", "Failed to load " + (folder / "fake.zip")}));
    EXPECT_EQ(PackageFile::Find(folder / "fake"), nullptr);
    EXPECT_EQ(Package::Load("missing.zip"), nullptr);
}

TEST_F(PackageTest, DamagedEntriesReadAsMissing)
{
    // Stored, deflated, encrypted stored and encrypted deflated entries; Noise(400) keeps the
    // deflated data long enough to hold byte 20.
    WriteZip(folder / "data.zip", {{"stored.txt", "stored bytes that will be damaged", nullptr, 0},
                                      {"deflated.txt", Noise(400)},
                                      {"locked.txt", std::string(200, 'l'), "pw", 0},
                                      {"verifier.txt", std::string(200, 'v'), "pw"},
                                      {"intact.txt", "intact"}});
    std::string bytes = VeltraneTest::ReadBytes(folder / "data.zip");
    // Flips bits in the 21st data byte; for locked.txt that lies past the 12-byte encryption
    // header.
    for (const char* name : {"stored.txt", "deflated.txt", "locked.txt"}) bytes[DataOffset(bytes, name) + 20] ^= 0x5A;
    VeltraneTest::WriteFile(folder / "data.zip", bytes);
    PackagePtr package(Package::Load("data.zip", "pw"));
    ASSERT_TRUE(package);
    // Once the package is verified its encrypted entries skip their own checksum test;
    // the one minizip makes on closing the entry still catches the damage.
    EXPECT_EQ(Read("data/verifier.txt"), std::string(200, 'v'));
    ASSERT_TRUE(package->verified);
    EXPECT_EQ(Read("data/stored.txt"), "<none>");
    EXPECT_EQ(Read("data/deflated.txt"), "<none>");
    EXPECT_EQ(Read("data/locked.txt"), "<none>");
    // An undamaged entry in the same archive still reads.
    EXPECT_EQ(Read("data/intact.txt"), "intact");
}

TEST_F(PackageTest, EntrySizesBeyondWhatTheDataCanHoldReadAsMissing)
{
    // A megabyte of zeros deflates to very few bytes, so a genuine high ratio must still read
    // whole.
    const std::string zeros(1 << 20, '\0');
    EXPECT_EQ(Read(Mount("zeros.zip", {{"zeros.bin", zeros}}) ? "zeros/zeros.bin" : "").size(), zeros.size());

    // Deflated entries may announce up to 1032 times their data; stored ones no more
    // than they hold.
    const std::vector<std::pair<uint32_t, int>> cases = {
        {0x80000000u, Z_DEFLATED}, {0xFFFFFFFFu, Z_DEFLATED}, {100000u, Z_DEFLATED}, {0x7FFFFFFFu, 0}, {5u, 0}};
    for (const auto& [size, method] : cases)
    {
        WriteZip(folder / "big.zip", {{"big.bin", "tiny", nullptr, method}});
        // "tiny" is 4 bytes: 5 is more than a stored entry holds, and 100000 is far beyond 1032
        // times its few deflated bytes.
        AnnounceSize(folder / "big.zip", size);
        // In a child process a crash or abort shows as a nonzero status instead of ending the test
        // run.
        const auto outcome = VeltraneTest::RunInChild([&] {
            Package* const package = Package::Load("big.zip");
            std::printf("%s\n", Read("big/big.bin").c_str());
            delete package;
        });
        EXPECT_EQ(outcome.status, 0) << size;
        EXPECT_EQ(outcome.output, folder / "big.zip\n<none>\n") << size;
    }
}

TEST_F(PackageTest, CloseLeavesNoKeyOfThePackage)
{
    // "a.txt" and "A.TXT" are the same name case-insensitively; the read gives "b", the data of
    // the later record.
    PackagePtr package = Mount("data.zip", {{"a.txt", "a"}, {"A.TXT", "b"}, {"dir/b.txt", "b"}});
    ASSERT_TRUE(package);
    EXPECT_EQ(Read("data/a.txt"), "b");
    EXPECT_TRUE(package->Close());
    // Keys are searched for the lowercased folder path; none of this package may survive Close.
    for (const auto& key : PackageMap__) EXPECT_EQ(key.first.find(String::Lower(folder.path)), std::string::npos) << key.first;
    EXPECT_EQ(PackageFile::Find(folder / "data"), nullptr);
    EXPECT_EQ(Read("data/a.txt"), "<none>");
}

TEST(PackageFile, ChecksumIsTheStandardCrc32)
{
    // "123456789" is the customary CRC-32 check input; empty data gives 0.
    EXPECT_EQ(PackageFile::getcrc("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(PackageFile::getcrc("", 0), 0u);
    // Checks the exposed table as well as the function.
    EXPECT_EQ(PackageFile::crcTable[1], 0x77073096u);
}
