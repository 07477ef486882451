/*
 * Tests Asset::Load through Note, an asset kind whose Reload succeeds when its path names an
 * existing file. Loads are cached on the driver by real path, so differently written paths that
 * reach one file share one reference-counted asset, while Unmanaged loads build a fresh asset
 * outside the cache. The fixture runs in a temporary working folder and collects every printed
 * line through a print hook, so tests compare the exact loading, failure and deletion lines.
 * Asset::List, holding live assets newest first, and the driver's deletion of its cached assets
 * are checked too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Assets/Asset.h"
#include "Foundation/Driver.h"
#include "Foundation/FileSystem.h"
#include "Foundation/System.h"
#include "Support/TempFolder.h"

using namespace Veltrane;

namespace
{
    std::vector<std::string> lines;
    // Print hook target: every printed line lands in lines, which SetUp clears.
    void Heard(char* text) { lines.push_back(text); }

    // A small asset kind: it "reads" its file by checking that it exists.
    class Note : public Asset
    {
    public:
        static int reloads;
        // -1 until Reload runs, so a 0 seen later shows Reload was given 0 rather than never
        // called.
        int reloadflags = -1;

        ~Note() override { PrintDeleting("Deleting note "); }

        bool Reload(const int flags) override
        {
            ++reloads;
            reloadflags = flags;
            // Succeeds only when the path names a regular file; otherwise the load fails unless
            // CreateNew keeps the asset.
            return FileSystem::GetFileType(path) == FileSystem::File;
        }

        void Reset() override {}
        Asset* Copy() override { return new Note; }
        std::string GetClassName() override { return "Note"; }

        // With passflags false the loader hands Reload 0 instead of the caller's flags, as the
        // flags test shows.
        static Note* Load(Driver* driver, const std::string& path, const int flags, const bool passflags = true)
        {
            Loader loader;
            loader.driver = driver;
            loader.create = [] { return new Note; };
            loader.loadingline = "Loading note ";
            loader.failureline = "Error: Failed to load note ";
            loader.passflags = passflags;
            return Asset::Load<Note>(path, flags, loader);
        }
    };

    int Note::reloads = 0;

    bool Listed(Asset* asset) { return std::find(Asset::List.begin(), Asset::List.end(), asset) != Asset::List.end(); }

    // Runs each case in a fresh working folder holding Notes/Rock.note.
    class AssetTest : public ::testing::Test
    {
    protected:
        // Declaration order matters: the temporary folder must exist before WorkingFolder switches
        // into it.
        const VeltraneTest::TempFolder folder{"veltrane-asset"};
        const VeltraneTest::WorkingFolder working{folder.path};
        std::string rock;  // the real path of the note file
        Driver* driver = nullptr;

        void SetUp() override
        {
            folder.Write("Notes/Rock.note", "");
            // Resolved after the file is written; stored and printed paths are compared against
            // this form.
            rock = FileSystem::RealPath("Notes/Rock.note");
            driver = new Driver;
            Note::reloads = 0;
            lines.clear();
            System::AddHook(CALLBACK_PRINT, Heard);
        }

        void TearDown() override
        {
            // The hook is removed before the driver is deleted, so deletions of assets still
            // cached at teardown are not recorded.
            System::RemoveHook(CALLBACK_PRINT, Heard);
            delete driver;
        }

        // A loading line quotes the path followed by ..., deletion and failure lines quote the
        // bare path.
        std::string Loading(const std::string& path) { return "Loading note \"" + path + "...\""; }
        std::string Deleting(const std::string& path) { return "Deleting note \"" + path + "\""; }
        std::string Failed(const std::string& path) { return "Error: Failed to load note \"" + path + "\""; }
    };
}

TEST_F(AssetTest, OneFileIsReadOnceWhateverItsPathLooksLike)
{
    Note* const note = Note::Load(driver, "Notes/Rock.note", 0);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->path, rock);
    EXPECT_EQ(note->driver, driver);
    EXPECT_EQ(note->Debug(), "{path=\"" + rock + "\"}");
    EXPECT_EQ(note->Asset::GetClassName(), "Asset");

    // Case changes, dot segments and the resolved path itself all reach the cached note.
    for (const std::string& form : {std::string("notes/ROCK.NOTE"), std::string("./Notes/../Notes/Rock.note"), rock})
    {
        SCOPED_TRACE(form);
        EXPECT_EQ(Note::Load(driver, form, 0), note);
    }
    // One reference from the first load plus one per cache hit: 1 + 3 = 4, with a single Reload.
    EXPECT_EQ(note->GetRefCount(), 4);
    EXPECT_EQ(Note::reloads, 1);
    EXPECT_EQ(lines, std::vector<std::string>{Loading(rock)});
    EXPECT_EQ(driver->FindAsset("NOTES/rock.note"), note);

    // Three releases leave one reference and print nothing; the fourth returns 0, deletes the note
    // and removes it from the cache and the list.
    for (int i = 0; i < 3; ++i) note->Release();
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(note->Release(), 0);
    EXPECT_EQ(lines.back(), Deleting(rock));
    EXPECT_TRUE(driver->assetcache.empty());
    EXPECT_FALSE(Listed(note));
}

TEST_F(AssetTest, UnmanagedLoadsAreFreshAndLeaveTheCacheAlone)
{
    Note* const cached = Note::Load(driver, "Notes/Rock.note", 0);
    Note* const first = Note::Load(driver, "Notes/Rock.note", Asset::Unmanaged);
    Note* const second = Note::Load(driver, "notes/rock.note", Asset::Unmanaged);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, cached);
    EXPECT_NE(second, first);
    EXPECT_EQ(Note::reloads, 3);
    // Unmanaged loads neither find nor enter the cache nor add references to the cached note; each
    // one reloads, giving 3 reloads in all.
    EXPECT_EQ(cached->GetRefCount(), 1);

    first->Release();
    second->Release();
    EXPECT_EQ(driver->FindAsset("Notes/Rock.note"), cached);
    EXPECT_EQ(driver->assetcache.size(), 1u);
    cached->Release();
}

TEST_F(AssetTest, AFailedLoadLeavesNoTrace)
{
    const size_t live = Asset::List.size();
    const std::string missing = FileSystem::RealPath("Notes/Missing.note");
    EXPECT_EQ(Note::Load(driver, "Notes/Missing.note", 0), nullptr);
    // A failed load prints just the loading and failure lines, and the list size shows no asset
    // was left alive.
    EXPECT_EQ(lines, (std::vector<std::string>{Loading(missing), Failed(missing)}));
    EXPECT_TRUE(driver->assetcache.empty());
    EXPECT_EQ(Asset::List.size(), live);
}

TEST_F(AssetTest, CreateNewKeepsAndCachesAnEmptyAsset)
{
    // CreateNew keeps the asset although Reload fails for the missing file; no failure line is
    // printed, and the next plain load gets it from the cache without another Reload.
    Note* const empty = Note::Load(driver, "Notes/Missing.note", Asset::CreateNew);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(Note::Load(driver, "Notes/Missing.note", 0), empty);
    EXPECT_EQ(empty->GetRefCount(), 2);
    EXPECT_EQ(Note::reloads, 1);
    empty->Release();
    empty->Release();
}

TEST_F(AssetTest, ReloadGetsTheCallersFlagsUnlessTheKindTakesNone)
{
    const int flags = Asset::CreateNew + Asset::LoadQuiet;
    // Unmanaged is added so each load builds its own note and Reload runs for both.
    Note* const passed = Note::Load(driver, "Notes/Rock.note", flags | Asset::Unmanaged);
    Note* const withheld = Note::Load(driver, "Notes/Rock.note", flags | Asset::Unmanaged, false);
    EXPECT_EQ(passed->reloadflags, flags | Asset::Unmanaged);
    // 0, not the initial -1: Reload ran, but was given no flags.
    EXPECT_EQ(withheld->reloadflags, 0);
    EXPECT_TRUE(driver->assetcache.empty());
    passed->Release();
    withheld->Release();
}

TEST_F(AssetTest, NothingMadeIsNothingLoaded)
{
    Asset::Loader loader;
    loader.driver = driver;
    loader.create = [] { return static_cast<Asset*>(nullptr); };
    // A creator that makes nothing gives null and caches nothing.
    EXPECT_EQ(Asset::Load<Note>("Notes/Rock.note", 0, loader), nullptr);
    EXPECT_TRUE(driver->assetcache.empty());
}

TEST_F(AssetTest, TheListHoldsLiveAssetsNewestFirst)
{
    Note* const older = Note::Load(driver, "Notes/Rock.note", 0);
    // newer is listed after older was, so it comes first; releasing it leaves older at the front.
    Note* const newer = Note::Load(driver, "Notes/Rock.note", Asset::Unmanaged);
    ASSERT_GE(Asset::List.size(), 2u);
    EXPECT_EQ(Asset::List.front(), newer);
    EXPECT_EQ(*std::next(Asset::List.begin()), older);
    newer->Release();
    EXPECT_EQ(Asset::List.front(), older);
    older->Release();
    EXPECT_FALSE(Listed(older));
}

TEST_F(AssetTest, DeletingTheDriverDeletesItsCachedAssets)
{
    folder.Write("Notes/Stone.note", "");
    Note* const rocknote = Note::Load(driver, "Notes/Rock.note", 0);
    Note* const stone = Note::Load(driver, "Notes/Stone.note", 0);
    // The extra reference does not keep rocknote alive: deleting the driver deletes each cached
    // asset, in the order the lines below expect.
    rocknote->AddRef();
    lines.clear();
    delete driver;
    // Nulled so TearDown deletes nothing a second time.
    driver = nullptr;
    EXPECT_FALSE(Listed(rocknote));
    EXPECT_FALSE(Listed(stone));
    EXPECT_EQ(lines, (std::vector<std::string>{Deleting(rock), Deleting(FileSystem::RealPath("Notes/Stone.note"))}));
}
