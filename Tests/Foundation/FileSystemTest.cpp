#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "Foundation/Directory.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"

using namespace Veltrane;
using VeltraneTest::LogCapture;
using VeltraneTest::Names;
using VeltraneTest::TempFolder;
using VeltraneTest::WorkingFolder;
using VeltraneTest::WriteFile;

namespace
{
    class FileSystemTest : public ::testing::Test
    {
    protected:
        TempFolder folder;
        // Declared after folder, so it is built from a path that already exists and is undone
        // before the folder is destroyed, since members are destroyed in reverse order.
        WorkingFolder working{folder.path};

        std::string Read(const std::string& path)
        {
            std::unique_ptr<Stream> stream(FileSystem::ReadFile(path));
            if (!stream) return "<none>";
            std::string text;
            while (!stream->EOF()) text += static_cast<char>(stream->ReadUChar());
            return text;
        }
    };
}

TEST_F(FileSystemTest, RealPathIsAbsoluteWithDotsResolvedAndCaseKept)
{
    const std::string here = FileSystem::GetDir();
    // The later cases are built on this equality.
    ASSERT_EQ(here, folder.path);
    // Everything before the last slash; for example, "/tmp/t1" gives "/tmp".
    const std::string parent = here.substr(0, here.rfind('/'));
    const struct
    {
        std::string path;
        std::string real;
    } cases[] = {
        {"Scripts/App.lua", here + "/Scripts/App.lua"},
        {"./a/../b.txt", here + "/b.txt"},
        {"..\\x", parent + "/x"},
        {"", here},
        {".", here},
        {"/", here},
        {"/a//b/", "/a/b"},
        {"/a/../../b", "/b"},
        {"a/./B/..//C", here + "/a/C"},
        {"/..", "/"},
    };
    // Backslashes count as separators, repeated and trailing slashes are dropped, ".." never
    // climbs above the root ("/a/../../b" gives "/b"), and "", "." and a lone "/" all give the
    // working folder.
    for (const auto& c : cases) EXPECT_EQ(FileSystem::RealPath(c.path), c.real) << c.path;
}

TEST(FileSystemPaths, RealPathUnderTheRootFolderHasNoDoubledSlash)
{
    // With the working folder at the root, results start with a single slash, and ".." stays at
    // "/".
    WorkingFolder root("/");
    EXPECT_EQ(FileSystem::RealPath("x/Y"), "/x/Y");
    EXPECT_EQ(FileSystem::RealPath("./x"), "/x");
    EXPECT_EQ(FileSystem::RealPath(""), "/");
    EXPECT_EQ(FileSystem::RealPath(".."), "/");
}

TEST(FileSystemPaths, HelpersCutPathsIntoFolderNameAndExtension)
{
    const struct
    {
        std::string (*function)(const std::string&);
        const char* name;
        std::string path;
        std::string result;
    } cases[] = {
        {FileSystem::FixPath, "FixPath", "a\\b\\c", "a/b/c"},
        {FileSystem::FixPath, "FixPath", "a//b/", "a/b"},
        {FileSystem::FixPath, "FixPath", "a\\\\/b", "a/b"},
        {FileSystem::FixPath, "FixPath", "/", ""},
        {FileSystem::ExtractExt, "ExtractExt", "Models/Box.MDL", "MDL"},
        {FileSystem::ExtractExt, "ExtractExt", "noext", ""},
        {FileSystem::ExtractExt, "ExtractExt", "a.b/c", "b/c"},
        {FileSystem::StripExt, "StripExt", "Models/Box.mdl", "Models/Box"},
        {FileSystem::StripExt, "StripExt", "noext", "noext"},
        {FileSystem::ExtractDir, "ExtractDir", "a/b/c.txt", "a/b"},
        {FileSystem::ExtractDir, "ExtractDir", "a\\b\\c.txt", "a/b"},
        {FileSystem::ExtractDir, "ExtractDir", "c.txt", ""},
        {FileSystem::StripDir, "StripDir", "a\\b\\c.txt", "c.txt"},
        {FileSystem::StripDir, "StripDir", "a/b/", ""},
        {FileSystem::StripDir, "StripDir", "c.txt", "c.txt"},
        {FileSystem::StripAll, "StripAll", "a/b/c.txt", "c"},
        {FileSystem::CasedPath, "CasedPath", "a/b/c.txt", ""},
    };
    // ExtractExt takes whatever follows the last dot, even across a slash, so "a.b/c" gives "b/c".
    // FixPath turns "/" into "". CasedPath gives "" for this path, which does not exist under the
    // working folder.
    for (const auto& c : cases) EXPECT_EQ(c.function(c.path), c.result) << c.name << "(" << c.path << ")";
}

TEST(FileSystemPaths, StripExtLogsAndKeepsAPathWhoseLastDotIsInAFolder)
{
    LogCapture log;
    EXPECT_EQ(FileSystem::StripExt("my.folder/file"), "my.folder/file");
    EXPECT_EQ(FileSystem::StripExt("my.folder\\file"), "my.folder\\file");
    // Each call returns its input unchanged and logs one line; both lines are compared exactly and
    // in order.
    EXPECT_EQ(LogCapture::Lines(), (std::vector<std::string>{"WTF?", "WTF2?"}));
}

TEST_F(FileSystemTest, WriteReadOpenAndCreateFiles)
{
    std::unique_ptr<Stream> written(FileSystem::WriteFile("notes.txt"));
    ASSERT_TRUE(written);
    written->WriteLine("hello");
    written.reset();
    // WriteLine ends the line with "\r\n", so "hello" takes 7 bytes.
    EXPECT_EQ(Read("notes.txt"), "hello\r\n");
    EXPECT_EQ(FileSystem::GetFileSize("notes.txt"), 7);
    EXPECT_EQ(FileSystem::GetFileType("notes.txt"), FileSystem::File);

    std::unique_ptr<Stream> opened(FileSystem::OpenFile(folder / "notes.txt"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->GetSize(), 7);
    // OpenFile keeps the contents, so this byte overwrites the first one, turning "Hello" into
    // "Jello".
    opened->WriteUChar('J');
    opened.reset();
    EXPECT_EQ(Read("notes.txt"), "Jello\r\n");

    EXPECT_EQ(FileSystem::OpenFile(folder / "missing.txt"), nullptr);
    EXPECT_EQ(FileSystem::ReadFile("missing.txt"), nullptr);
    // A folder cannot be read as a file.
    EXPECT_EQ(FileSystem::ReadFile("."), nullptr);

    // CreateFile on an existing file empties it, and so does WriteFile. WriteFile fails when a
    // parent folder is missing.
    EXPECT_TRUE(FileSystem::CreateFile("notes.txt"));
    EXPECT_EQ(FileSystem::GetFileSize("notes.txt"), 0);
    std::unique_ptr<Stream> emptied(FileSystem::WriteFile("notes.txt"));
    EXPECT_EQ(emptied->GetSize(), 0);
    EXPECT_EQ(FileSystem::WriteFile("no/such/folder/x.txt"), nullptr);
}

TEST_F(FileSystemTest, FileQueriesOfMissingPathsAndFolders)
{
    // Each query of a missing path gives 0. "" resolves to the working folder, so it is a Dir.
    EXPECT_EQ(FileSystem::GetFileType("missing"), 0);
    EXPECT_EQ(FileSystem::GetFileSize("missing"), 0);
    EXPECT_EQ(FileSystem::GetFileTime("missing"), 0);
    EXPECT_EQ(FileSystem::GetFileMode("missing"), 0);
    EXPECT_EQ(FileSystem::GetFileType(""), FileSystem::Dir);
    EXPECT_EQ(FileSystem::GetFileType(folder.path), FileSystem::Dir);
}

TEST_F(FileSystemTest, TimeAndModeComeFromTheDisk)
{
    WriteFile(folder / "f.txt", "x");
    struct stat info;
    ASSERT_EQ(stat((folder / "f.txt").c_str(), &info), 0);
    EXPECT_EQ(FileSystem::GetFileTime("f.txt"), static_cast<int>(info.st_mtime));
    EXPECT_TRUE(FileSystem::SetFileMode("f.txt", 0640));
    // The mode includes the type bits, S_IFREG, beside the permissions that were set.
    EXPECT_EQ(FileSystem::GetFileMode("f.txt"), static_cast<int>(S_IFREG | 0640));
    EXPECT_FALSE(FileSystem::SetFileMode("missing.txt", 0640));
}

TEST_F(FileSystemTest, DeleteRenameAndCopyFiles)
{
    // The contents include a NUL and a 0xff byte, so a copy must be byte-exact. The length is
    // given because the literal contains a NUL.
    WriteFile(folder / "a.bin", std::string("a\0b\xff", 4));
    EXPECT_TRUE(FileSystem::CopyFile("a.bin", "b.bin"));
    EXPECT_EQ(VeltraneTest::ReadBytes(folder / "b.bin"), std::string("a\0b\xff", 4));
    EXPECT_FALSE(FileSystem::CopyFile("missing.bin", "c.bin"));
    EXPECT_EQ(FileSystem::GetFileType("c.bin"), 0);
    // Copying a file onto itself fails and leaves it at 4 bytes.
    EXPECT_FALSE(FileSystem::CopyFile("a.bin", "a.bin"));
    EXPECT_EQ(FileSystem::GetFileSize("a.bin"), 4);

    EXPECT_TRUE(FileSystem::RenameFile("b.bin", "c.bin"));
    EXPECT_EQ(FileSystem::GetFileType("b.bin"), 0);
    EXPECT_TRUE(FileSystem::DeleteFile("c.bin"));
    EXPECT_FALSE(FileSystem::DeleteFile("c.bin"));
    // LoadString returns the whole file, including the NUL. A missing file gives "".
    EXPECT_EQ(FileSystem::LoadString("a.bin"), std::string("a\0b\xff", 4));
    EXPECT_EQ(FileSystem::LoadString("missing.bin"), "");
}

TEST_F(FileSystemTest, FoldersAreCreatedListedCopiedAndRemoved)
{
    // Without the second argument set, missing parents make CreateDir fail. With it set, CreateDir
    // succeeds, and succeeds again once the folder exists; without it, an existing folder makes
    // CreateDir fail.
    EXPECT_FALSE(FileSystem::CreateDir("a/b/c", false));
    EXPECT_TRUE(FileSystem::CreateDir("a/b/c", true));
    EXPECT_TRUE(FileSystem::CreateDir("a/b/c", true));
    EXPECT_FALSE(FileSystem::CreateDir("a/b/c", false));
    EXPECT_EQ(FileSystem::GetFileType("a/b/c"), FileSystem::Dir);
    WriteFile(folder / "a/one.txt", "1");
    WriteFile(folder / "a/b/two.txt", "22");

    std::unique_ptr<Directory> listing(FileSystem::LoadDir("a"));
    ASSERT_TRUE(listing);
    EXPECT_EQ(Names(*listing), (std::set<std::string>{"b", "one.txt"}));
    // Indexes outside 0 to CountFiles()-1 give "".
    EXPECT_EQ(listing->GetFile(-1), "");
    EXPECT_EQ(listing->GetFile(listing->CountFiles()), "");
    EXPECT_EQ(FileSystem::LoadDir("missing"), nullptr);

    // The copy is recursive and includes the empty folder c.
    EXPECT_TRUE(FileSystem::CopyDir("a", "copy"));
    EXPECT_EQ(VeltraneTest::ReadBytes(folder / "copy/one.txt"), "1");
    EXPECT_EQ(VeltraneTest::ReadBytes(folder / "copy/b/two.txt"), "22");
    EXPECT_EQ(FileSystem::GetFileType("copy/b/c"), FileSystem::Dir);
    EXPECT_FALSE(FileSystem::CopyDir("missing", "copy2"));

    EXPECT_FALSE(FileSystem::DeleteDir("a/b", true));
    EXPECT_TRUE(FileSystem::DeleteDir("a/b/c", false));
    EXPECT_TRUE(FileSystem::RenameDir("a", "renamed"));
    EXPECT_EQ(FileSystem::GetFileType("renamed/b/two.txt"), FileSystem::File);
}

TEST_F(FileSystemTest, LookupsFindExistingPathsWithoutRegardToCase)
{
    WriteFile(folder / "Data/Scripts/App.lua", "app");
    WriteFile(folder / "Data/Scripts/Other.lua", "other");
    // Every component is matched without regard to case, not just the file name.
    EXPECT_EQ(Read("data/scripts/app.lua"), "app");
    EXPECT_EQ(Read("DATA/SCRIPTS/APP.LUA"), "app");
    EXPECT_EQ(FileSystem::GetFileType("data/scripts"), FileSystem::Dir);
    EXPECT_EQ(FileSystem::GetFileType("data/scripts/APP.lua"), FileSystem::File);
    EXPECT_EQ(FileSystem::GetFileSize("data/scripts/app.lua"), 3);
    EXPECT_GT(FileSystem::GetFileTime("data/scripts/app.lua"), 0);
    EXPECT_GT(FileSystem::GetFileMode("data/scripts/app.lua"), 0);
    std::unique_ptr<Directory> listing(FileSystem::LoadDir("data/SCRIPTS"));
    ASSERT_TRUE(listing);
    // The listing gives the names as spelled on disk.
    EXPECT_EQ(Names(*listing), (std::set<std::string>{"App.lua", "Other.lua"}));
    std::unique_ptr<Stream> opened(FileSystem::OpenFile(folder / "data/scripts/other.lua"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->GetSize(), 5);
    // The source is found by case-insensitive lookup; the destination is created with the spelling
    // given.
    EXPECT_TRUE(FileSystem::CopyFile(folder / "data/scripts/app.lua", folder / "Copied.lua"));
    EXPECT_EQ(VeltraneTest::ReadBytes(folder / "Copied.lua"), "app");
    EXPECT_EQ(Read("data/scripts/missing.lua"), "<none>");
}

TEST_F(FileSystemTest, CaseInsensitiveLookupPrefersTheNameAsWrittenThenTheFirstInByteOrder)
{
    // These three folders can coexist only on a case-sensitive disk.
    WriteFile(folder / "aB/f.txt", "lower first");
    WriteFile(folder / "Ab/f.txt", "upper first");
    WriteFile(folder / "ab/f.txt", "exact");
    EXPECT_EQ(Read("ab/f.txt"), "exact");
    EXPECT_EQ(Read("ab/F.TXT"), "exact");
    // No folder is spelled "AB". Among "Ab", "aB" and "ab", byte order puts "Ab" first because 'A'
    // (0x41) sorts before 'a' (0x61), so its file is read.
    EXPECT_EQ(Read("AB/F.TXT"), "upper first");
}

// The case look-up keeps a settled folder's names; whatever comes or goes in it later,
// behind the game's back or by its own calls, shows at the next look-up.
TEST_F(FileSystemTest, CaseInsensitiveLookupSeesEveryChangeOfAFolder)
{
    WriteFile(folder / "Data/Old.txt", "old");
    WriteFile(folder / "Data/Kept.txt", "kept");
    WriteFile(folder / "Data/Gone.txt", "gone");
    // A folder changed a moment ago is listed afresh at every look-up; a settled one
    // is listed once.
    const auto settle = [this] {
        // The sleep makes the folder count as settled. The two reads then fill the lookup's names
        // for it, one of them a miss.
        usleep(100000);
        EXPECT_EQ(Read("data/missing.txt"), "<none>");
        EXPECT_EQ(Read("data/kept.TXT"), "kept");
    };
    settle();
    // Changed behind FileSystem's back, through the helper and std::remove; the next lookups must
    // still see both changes.
    WriteFile(folder / "Data/Theirs.txt", "theirs");
    std::remove((folder / "Data/Gone.txt").c_str());
    EXPECT_EQ(Read("data/THEIRS.txt"), "theirs");
    EXPECT_EQ(Read("data/gone.txt"), "<none>");

    settle();
    // This time the changes go through FileSystem's own calls.
    std::unique_ptr<Stream> written(FileSystem::WriteFile("Data/Written.txt"));
    ASSERT_TRUE(written);
    written->WriteUChar('w');
    written.reset();
    EXPECT_TRUE(FileSystem::CreateDir("Data/Sub"));
    // CloseFile on a fresh WriteFile stream leaves an empty file.
    FileSystem::CloseFile(FileSystem::WriteFile("Data/Sub/In.txt"));
    EXPECT_TRUE(FileSystem::DeleteFile(folder / "Data/Old.txt"));
    EXPECT_TRUE(FileSystem::RenameFile(folder / "Data/Kept.txt", folder / "Data/Moved.txt"));
    const struct
    {
        const char* path;
        const char* contents;
    } cases[] = {
        {"DATA/written.TXT", "w"}, {"data/SUB/in.txt", ""}, {"data/old.txt", "<none>"},
        {"data/moved.txt", "kept"}, {"data/KEPT.txt", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.path), c.contents) << c.path;
}

TEST_F(FileSystemTest, CreatingDeletingAndRenamingUseThePathAsGiven)
{
    WriteFile(folder / "Data/file.txt", "x");
    // Only "Data" exists, so each call below, spelled "data", fails, and the file stays where it
    // was.
    EXPECT_EQ(FileSystem::WriteFile("data/new.txt"), nullptr);
    EXPECT_FALSE(FileSystem::CreateFile("data/new.txt"));
    EXPECT_FALSE(FileSystem::CreateDir("data/sub", false));
    EXPECT_FALSE(FileSystem::DeleteFile(folder / "data/file.txt"));
    EXPECT_FALSE(FileSystem::RenameFile(folder / "data/file.txt", folder / "Data/moved.txt"));
    EXPECT_FALSE(FileSystem::SetFileMode(folder / "data/file.txt", 0600));
    EXPECT_EQ(FileSystem::GetFileType("Data/file.txt"), FileSystem::File);
}

TEST_F(FileSystemTest, ReadsFollowTheRedirectionTable)
{
    WriteFile(folder / "real.txt", "real");
    // The key is the lowercased real path, so a read in any case maps to real.txt. Once the key is
    // erased, the virtual name no longer exists.
    const std::string key = String::Lower(FileSystem::RealPath("Virtual.TXT"));
    FileSystem::VirtualFileSystem[key] = FileSystem::RealPath("real.txt");
    EXPECT_EQ(Read("virtual.txt"), "real");
    EXPECT_EQ(FileSystem::GetFileSize("virtual.txt"), 4);
    FileSystem::VirtualFileSystem.erase(key);
    EXPECT_EQ(Read("virtual.txt"), "<none>");
}
