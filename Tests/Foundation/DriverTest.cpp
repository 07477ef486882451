#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "Foundation/Driver.h"
#include "Foundation/FileSystem.h"
#include "Foundation/String.h"
#include "Support/Fatal.h"

using namespace Veltrane;

namespace
{
    // The asset class lives above the foundation; this stand-in is cached the way an
    // asset is (the driver reaches it through the same seam) and, like an asset,
    // erases its own entry when it dies.
    Asset* AsCached(Object* object) { return reinterpret_cast<Asset*>(object); }
    Object* FromCached(Asset* asset) { return reinterpret_cast<Object*>(asset); }

    int deletions = 0;

    class Cached : public Object
    {
    public:
        Driver* driver;
        std::string key;
        Object* held = nullptr;  // released when this one dies

        Cached(Driver* driver, const std::string& path)
            : driver(driver), key(String::Lower(FileSystem::RealPath(path)))
        {
            driver->assetcache[key] = AsCached(this);
        }

        ~Cached() override
        {
            ++deletions;
            const auto it = driver->assetcache.find(key);
            if (it != driver->assetcache.end() && it->second == AsCached(this)) driver->assetcache.erase(it);
            if (held) held->Release();
        }
    };

    class DriverTest : public ::testing::Test
    {
    protected:
        Object* (*saved)(Asset*) = nullptr;

        void SetUp() override
        {
            saved = Driver::AssetObject;
            Driver::AssetObject = FromCached;
            deletions = 0;
        }

        void TearDown() override { Driver::AssetObject = saved; }
    };
}

TEST_F(DriverTest, FindsACachedAssetByAnyFormOfItsPath)
{
    Driver driver;
    EXPECT_EQ(driver.GetName(), "");
    Cached* const rock = new Cached(&driver, "Materials/Rock.mat");

    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof(folder)), nullptr);
    const std::string forms[] = {
        "Materials/Rock.mat",
        "materials/ROCK.MAT",
        "./Materials/Rock.mat",
        "Materials/../Materials/./rock.mat",
        "Materials\\Rock.mat",
        std::string(folder) + "/Materials/Rock.mat",
    };
    for (const std::string& form : forms)
    {
        SCOPED_TRACE(form);
        EXPECT_EQ(driver.FindAsset(form), AsCached(rock));
    }
    EXPECT_EQ(rock->GetRefCount(), 1);

    EXPECT_EQ(driver.FindAsset("Materials/Stone.mat"), nullptr);
    EXPECT_EQ(driver.FindAsset("Materials/Rock.mat2"), nullptr);
    rock->Release();
    EXPECT_EQ(driver.FindAsset("Materials/Rock.mat"), nullptr);
}

TEST_F(DriverTest, DeletingTheDriverDeletesEveryCachedAsset)
{
    Driver* const driver = new Driver;
    Cached* const a = new Cached(driver, "a.tex");
    Cached* const b = new Cached(driver, "b.tex");
    Cached* const c = new Cached(driver, "c.tex");
    c->AddRef();
    // The first holds the only reference to the second, so deleting the first deletes
    // the second too, which leaves the cache while the driver is still walking it.
    a->held = b;
    delete driver;
    EXPECT_EQ(deletions, 3);
}

TEST_F(DriverTest, ACachedAssetWithoutReferencesIsFatal)
{
    Driver driver;
    Cached* const dead = new Cached(&driver, "dead.mat");
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] {
        dead->refcount = 0;
        driver.FindAsset("DEAD.mat");
    });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "Error: Assert failed.\n");
    dead->Release();
}
