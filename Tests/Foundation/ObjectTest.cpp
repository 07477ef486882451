// Object (the ordinary reads of Deserialize and CreateAndDeserialize are tested
// with Stream; only a corrupt block length is tested here).
#include <gtest/gtest.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Object.h"
#include "Foundation/Stream.h"
#include "Foundation/System.h"
#include "Foundation/FileFixtures.h"
#include "Support/Fatal.h"

using namespace Veltrane;

namespace
{
    // Records each hook call, in order; SetUp clears it.
    std::vector<std::string> calls;

    // Each hook records its letter and the object's address, so both the order and the object can
    // be checked.
    void DeleteA(Object* object) { calls.push_back("A " + Object::GetAddress(object)); }
    void DeleteB(Object* object) { calls.push_back("B " + Object::GetAddress(object)); }
    void DeleteC(Object* object) { calls.push_back("C " + Object::GetAddress(object)); }
    void OtherHook(Object*) { calls.push_back("other"); }

    // Destroys a real object twice in its storage, so that the guard must survive the
    // optimizer. The second call is the very fault the guard is for: the sanitizer's
    // dynamic-type check, which would stop it first, is off here alone.
    __attribute__((no_sanitize("vptr"))) void DestroyTwice()
    {
        alignas(Object) unsigned char storage[sizeof(Object)];
        Object* object = new (storage) Object;
        // The qualified call runs Object's destructor directly rather than through the vtable, so
        // the second call acts on storage that has already been destroyed.
        object->Object::~Object();
        std::printf("once\n");
        // Flushed so that "once" reaches the parent before the second destruction ends the child.
        std::fflush(stdout);
        object->Object::~Object();
        std::printf("twice\n");
    }

    // Counts its destructions, so that the deleting destructor can be observed.
    struct Counted : Object
    {
        static int destroyed;
        // The count is reset in SetUp, so each test sees only its own deletions.
        ~Counted() override { ++destroyed; }
        std::string GetClassName() override { return "Counted"; }
    };
    int Counted::destroyed = 0;

    // A class with an id of its own, as the entity kinds set one.
    struct WithId : Object
    {
        // This runs after Object's constructor has set classid to 0.
        WithId() { classid = CameraClass; }
    };

    class ObjectTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            calls.clear();
            Counted::destroyed = 0;
        }
        void TearDown() override
        {
            // Resets the seams so that Push and SetPersistence do nothing in later tests.
            Object::LuaPush = nullptr;
            Object::LuaSetPersistence = nullptr;
        }
    };
}

TEST_F(ObjectTest, ConstructionDefaults)
{
    Object object;
    EXPECT_EQ(object.GetClass(), 0);
    EXPECT_EQ(object.GetRefCount(), 1);
    EXPECT_EQ(object.refcount, 1u);
    EXPECT_EQ(object.GetUserData(), nullptr);
    EXPECT_EQ(object.hooks, nullptr);
    EXPECT_FALSE(object.persistent);
    EXPECT_FALSE(object.deleted);
    EXPECT_EQ(object.GetClassName(), "Object");
    EXPECT_TRUE(object.UseAsPointer());
    EXPECT_EQ(object.Debug(), "{}");
}

TEST_F(ObjectTest, ClassIdConstants)
{
    const struct
    {
        int value;
        int expected;
    } cases[] = {
        {Object::PivotClass, 1},    {Object::ModelClass, 2},       {Object::CameraClass, 3},
        {Object::DirectionalLightClass, 4}, {Object::SpotLightClass, 5}, {Object::PointLightClass, 6},
        {Object::ListenerClass, 7}, {Object::Vec2Class, 8},        {Object::Vec3Class, 9},
        {Object::Vec4Class, 10},    {Object::Mat4Class, 11},       {Object::SurfaceClass, 12},
        {Object::BrushClass, 13},   {Object::EmitterClass, 14},    {Object::AttractorClass, 15},
        {Object::JointClass, 17},   {Object::LensFlareClass, 18},  {Object::BoneClass, 19},
        {Object::DeleteHook, 1},
    };
    // No constant with the value 16 is checked. DeleteHook is a hook id that happens to share its
    // value with PivotClass.
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected);
    WithId camera;
    EXPECT_EQ(camera.GetClass(), 3);
}

TEST_F(ObjectTest, ReferenceCounting)
{
    Counted* object = new Counted;
    EXPECT_EQ(object->GetRefCount(), 1);
    // AddRef and Release return the new count, and the object is deleted when the count reaches 0.
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->GetRefCount(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(Counted::destroyed, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(Counted::destroyed, 1);
}

// Holds are part of the count: a holder's AddHold is a reference, its ReleaseHold gives
// one back, and only the count of holds tells them apart from the rest.
TEST_F(ObjectTest, HoldsArePartOfTheCount)
{
    Counted* const object = new Counted;
    // AddHold adds both a reference and a hold (count 2, holds 1). AdoptHold turns an existing
    // reference into a hold, so the count stays 2 while holds become 2.
    EXPECT_EQ(object->AddHold(), 2);
    EXPECT_EQ(object->AdoptHold(), 2);
    EXPECT_EQ(object->CountHolds(), 2u);
    EXPECT_EQ(object->ReleaseHold(), 1);
    EXPECT_EQ(object->CountHolds(), 1u);
    // The copy starts with no holds. Its own destruction at the scope's end comes after the check
    // below.
    Counted copy(*object);
    EXPECT_EQ(copy.CountHolds(), 0u);
    EXPECT_EQ(object->ReleaseHold(), 0);
    EXPECT_EQ(Counted::destroyed, 1);

    // A hold that was never counted still gives back its reference, and the count of
    // holds does not wrap round.
    Object* const plain = new Object;
    plain->AddRef();
    // With no holds counted, ReleaseHold still drops the count from 2 to 1, and holds stay at 0.
    EXPECT_EQ(plain->ReleaseHold(), 1);
    EXPECT_EQ(plain->CountHolds(), 0u);
    plain->Release();
}

// Past what the header counts (one material on more than 65535 faces), holds stay
// exact, in and out, and an object deleted outright while so held leaves no trace for
// the next one at its address.
TEST_F(ObjectTest, HoldsPastTheHeaderStayExact)
{
    // 65538 holds, more than the header field can count.
    const uint32_t many = UINT16_MAX + 3;
    alignas(Object) unsigned char storage[sizeof(Object)];
    Object* object = new (storage) Object;
    for (uint32_t i = 0; i < many; ++i) object->AddHold();
    EXPECT_EQ(object->CountHolds(), many);
    // 65538 holds plus the starting reference give 65539.
    EXPECT_EQ(object->GetRefCount(), static_cast<int>(many) + 1);
    for (uint32_t i = 0; i < many; ++i) object->ReleaseHold();
    EXPECT_EQ(object->CountHolds(), 0u);
    EXPECT_EQ(object->GetRefCount(), 1);
    // AdoptHold raises only the holds, so the object is destroyed outright with 65538 holds while
    // its count is 1.
    for (uint32_t i = 0; i < many; ++i) object->AdoptHold();
    EXPECT_EQ(object->CountHolds(), many);
    object->~Object();
    object = new (storage) Object;
    // A fresh object at the same address has the header at its top value. CountHolds reports
    // exactly 65535, so nothing is left over from the object before. The field is then zeroed
    // before destruction.
    object->holds = UINT16_MAX;
    EXPECT_EQ(object->CountHolds(), static_cast<uint32_t>(UINT16_MAX));
    object->holds = 0;
    object->~Object();
}

TEST_F(ObjectTest, CountingFromZeroIsFatal)
{
    // Both calls end the child at count 0 before "returned" is printed.
    for (int (Object::*count)() : {&Object::Release, &Object::AddRef})
    {
        const auto outcome = VeltraneTest::RunInChild([count] {
            Object object;
            object.refcount = 0;
            (object.*count)();
            std::printf("returned\n");
        });
        EXPECT_EQ(outcome.output, "Error: Object reference count error.\n");
        EXPECT_EQ(outcome.status, 1);
    }
}

TEST_F(ObjectTest, DestroyingTwiceIsFatal)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        Object* object = new Object;
        object->deleted = true;  // as a member destroyed a second time would find it
        // The delete finds the deleted flag already set and ends the child.
        delete object;
        std::printf("returned\n");
    });
    EXPECT_EQ(outcome.output, "Error: Object already deleted.\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST_F(ObjectTest, DestructorMarksTheObject)
{
    // The destructor's last step, seen on storage that outlives the object.
    alignas(Object) unsigned char storage[sizeof(Object)];
    Object* object = new (storage) Object;
    object->AddRef();
    object->~Object();
    // The volatile reads stop the compiler from dropping loads from a dead object. Although the
    // count was 2, destruction leaves it at 0 with deleted set.
    EXPECT_TRUE(*const_cast<volatile bool*>(&object->deleted));
    EXPECT_EQ(*const_cast<volatile uint32_t*>(&object->refcount), 0u);
}

TEST_F(ObjectTest, MemberDestroyedTwiceIsFatal)
{
    const auto outcome = VeltraneTest::RunInChild(DestroyTwice);
    // "twice" never appears, because the second destruction ends the child first.
    EXPECT_EQ(outcome.output, "once\nError: Object already deleted.\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST_F(ObjectTest, DeleteHooksRunInOrderWithTheObject)
{
    Object* object = new Object;
    const std::string address = Object::GetAddress(object);
    object->AddHook(Object::DeleteHook, DeleteB);
    object->AddHook(7, OtherHook);
    object->AddHook(Object::DeleteHook, DeleteA);
    object->AddHook(Object::DeleteHook, DeleteC);
    EXPECT_EQ(object->hooks->size(), 4u);
    EXPECT_EQ(object->Release(), 0);
    // Only DeleteHook entries run, in the order they were added; the hook under id 7 is not
    // called.
    EXPECT_EQ(calls, (std::vector<std::string>{"B " + address, "A " + address, "C " + address}));
}

TEST_F(ObjectTest, HooksUnderOneIdKeepInsertionOrder)
{
    Object object;
    object.AddHook(5, DeleteC);
    object.AddHook(1, DeleteA);
    object.AddHook(5, DeleteA);
    object.AddHook(1, DeleteB);
    object.AddHook(5, DeleteB);
    // Entries iterate grouped by ascending id, and keep insertion order within each id.
    std::vector<std::pair<int, Object::Hook>> entries(object.hooks->begin(), object.hooks->end());
    const std::vector<std::pair<int, Object::Hook>> expected = {
        {1, DeleteA}, {1, DeleteB}, {5, DeleteC}, {5, DeleteA}, {5, DeleteB}};
    EXPECT_EQ(entries, expected);
    // Only the pair matching both id and function is removed; the other entries under id 5 keep
    // their order.
    object.RemoveHook(5, DeleteA);
    entries.assign(object.hooks->begin(), object.hooks->end());
    const std::vector<std::pair<int, Object::Hook>> after = {
        {1, DeleteA}, {1, DeleteB}, {5, DeleteC}, {5, DeleteB}};
    EXPECT_EQ(entries, after);
}

TEST_F(ObjectTest, RemoveHookErasesOnlyTheFirstMatch)
{
    Object* object = new Object;
    object->AddHook(Object::DeleteHook, DeleteA);
    object->AddHook(Object::DeleteHook, DeleteA);
    object->RemoveHook(Object::DeleteHook, DeleteA);
    ASSERT_NE(object->hooks, nullptr);
    EXPECT_EQ(object->hooks->size(), 1u);
    object->Release();
    // One of the two duplicates is left, so deletion calls DeleteA exactly once.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ObjectTest, RemovingTheLastHookDeletesTheTable)
{
    Object* object = new Object;
    object->AddHook(Object::DeleteHook, DeleteA);
    object->RemoveHook(Object::DeleteHook, DeleteA);
    // Removing the last entry frees the table and sets it to null; AddHook then makes a new one.
    EXPECT_EQ(object->hooks, nullptr);
    object->AddHook(Object::DeleteHook, DeleteB);
    ASSERT_NE(object->hooks, nullptr);
    const std::string address = Object::GetAddress(object);
    object->Release();
    EXPECT_EQ(calls, (std::vector<std::string>{"B " + address}));
}

TEST_F(ObjectTest, RemoveHookThatIsNotThereChangesNothing)
{
    Object object;
    object.RemoveHook(Object::DeleteHook, DeleteA);  // no table at all
    EXPECT_EQ(object.hooks, nullptr);
    object.AddHook(Object::DeleteHook, DeleteA);
    object.RemoveHook(Object::DeleteHook, DeleteB);  // never added
    // A matching function under another id does not count as a match.
    object.RemoveHook(2, DeleteA);                   // other id
    ASSERT_NE(object.hooks, nullptr);
    EXPECT_EQ(object.hooks->size(), 1u);
    // Emptied before the object goes out of scope, so no hook runs.
    object.RemoveHook(Object::DeleteHook, DeleteA);
}

TEST_F(ObjectTest, UserData)
{
    Object object;
    int value = 0;
    object.SetUserData(&value);
    EXPECT_EQ(object.GetUserData(), &value);
    object.SetUserData(nullptr);
    EXPECT_EQ(object.GetUserData(), nullptr);
}

TEST_F(ObjectTest, CopyCopiesFieldsButNeverTheHookTable)
{
    Object source;
    int value = 0;
    source.classid = 9;
    source.SetUserData(&value);
    source.AddRef();
    source.AddHook(Object::DeleteHook, DeleteA);

    Object copy(source);
    EXPECT_EQ(copy.classid, 9);
    EXPECT_EQ(copy.GetUserData(), &value);
    // The reference count is copied as it is, so the copy reads 2.
    EXPECT_EQ(copy.refcount, 2u);
    EXPECT_EQ(copy.hooks, nullptr);

    Object target;
    target.AddHook(Object::DeleteHook, DeleteB);
    Object::HookTable* own = target.hooks;
    Object& result = (target = source);
    EXPECT_EQ(&result, &target);
    EXPECT_EQ(target.classid, 9);
    EXPECT_EQ(target.GetUserData(), &value);
    EXPECT_EQ(target.refcount, 2u);
    EXPECT_EQ(target.hooks, own);  // keeps its own table; never the source's
    EXPECT_NE(target.hooks, source.hooks);

    Object plain;
    plain = source;
    EXPECT_EQ(plain.hooks, nullptr);

    // Both hooks are removed so that the scope's end, which destroys all three objects, calls none
    // of them.
    source.RemoveHook(Object::DeleteHook, DeleteA);
    target.RemoveHook(Object::DeleteHook, DeleteB);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ObjectTest, GetAddress)
{
    // Null gives eight zero digits.
    EXPECT_EQ(Object::GetAddress(nullptr), "0x00000000");

    Object* a = new Object;
    Object* b = new Object;
    const std::string text = Object::GetAddress(a);
    // "0x", then at least eight lower-case hexadecimal digits: the whole pointer.
    ASSERT_GE(text.size(), 10u);
    EXPECT_EQ(text.substr(0, 2), "0x");
    for (size_t i = 2; i < text.size(); ++i)
    {
        const char c = text[i];
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << text;
    }
    // Parsed back as hexadecimal, the text equals the pointer's value.
    EXPECT_EQ(std::strtoull(text.c_str() + 2, nullptr, 16), static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a)));
    EXPECT_NE(Object::GetAddress(a), Object::GetAddress(b));
    EXPECT_EQ(a->ToString(), text);

    // Pointers past 32 bits are never cut, and small ones are padded to eight digits.
    EXPECT_EQ(Object::GetAddress(reinterpret_cast<Object*>(uintptr_t{0x10})), "0x00000010");
    if (sizeof(uintptr_t) == 8)
    {
        const uintptr_t wide = static_cast<uintptr_t>(0x7ffd12345678ull);
        EXPECT_EQ(Object::GetAddress(reinterpret_cast<Object*>(wide)), "0x7ffd12345678");
        const uintptr_t low = static_cast<uintptr_t>(0x100000010ull);
        // 0x100000010 and 0x10 give different text, so the high bits are kept.
        EXPECT_NE(Object::GetAddress(reinterpret_cast<Object*>(low)), Object::GetAddress(reinterpret_cast<Object*>(uintptr_t{0x10})));
    }
    a->Release();
    b->Release();
}

TEST_F(ObjectTest, PrintWritesTheAddressThroughTheLog)
{
    Object* object = new Object;
    const std::string address = Object::GetAddress(object);
    // Run in a child to capture what Print_ writes through the log.
    const auto outcome = VeltraneTest::RunInChild([object] { object->Print_(); });
    EXPECT_EQ(outcome.output, "Object: " + address + "\n");
    EXPECT_EQ(outcome.status, 0);
    object->Release();
}

TEST_F(ObjectTest, SerializeWritesNothing)
{
    Object object;
    Stream* stream = reinterpret_cast<Stream*>(&object);  // never touched
    // Serialize returns its argument as given, null included.
    EXPECT_EQ(object.Serialize(stream), stream);
    EXPECT_EQ(object.Serialize(nullptr), nullptr);
}

TEST_F(ObjectTest, GarbageStartsEmpty) { EXPECT_TRUE(Object::Garbage.empty()); }

namespace
{
    std::vector<std::pair<Object*, bool>> pushed;
    // Each recorder logs the object and the flag it was called with.
    void RecordPush(Object* object, bool owned) { pushed.push_back({object, owned}); }

    std::vector<std::pair<Object*, bool>> anchored;
    bool RecordPersistence(Object* object, bool persistent)
    {
        anchored.push_back({object, persistent});
        return true;
    }
    // A false return stands for a missing object table, which the test below expects to be fatal.
    bool NoObjectTable(Object*, bool) { return false; }
}

TEST_F(ObjectTest, PushGoesThroughTheInterpreterSeam)
{
    Object object;
    // With LuaPush still null, this call must be skipped without effect.
    object.Push();  // no interpreter: nothing happens
    pushed.clear();
    Object::LuaPush = RecordPush;
    object.Push();
    object.Push(true);
    EXPECT_EQ(pushed, (std::vector<std::pair<Object*, bool>>{{&object, false}, {&object, true}}));
}

TEST_F(ObjectTest, SetPersistenceChangesOnlyOnADifferentValue)
{
    anchored.clear();
    Object::LuaSetPersistence = RecordPersistence;
    {
        Object object;
        // The seam is called only when the value changes, so this call and the repeated true below
        // add no record.
        object.SetPersistence(false);  // already false: nothing
        EXPECT_TRUE(anchored.empty());
        object.SetPersistence(true);
        EXPECT_TRUE(object.persistent);
        object.SetPersistence(true);
        EXPECT_EQ(anchored, (std::vector<std::pair<Object*, bool>>{{&object, true}}));
        anchored.clear();
        // Destroying a persistent object releases its anchor.
        Object* address = &object;
        // Destroying a persistent object calls the seam with false for its address.
        object.~Object();
        EXPECT_EQ(anchored, (std::vector<std::pair<Object*, bool>>{{address, false}}));
        new (&object) Object;  // the scope's end destroys a live object again
    }
}

TEST_F(ObjectTest, SetPersistenceWithoutTheObjectTableIsFatal)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        // Set inside the child, so the parent's seam is left untouched.
        Object::LuaSetPersistence = NoObjectTable;
        Object object;
        object.SetPersistence(true);
        std::printf("returned\n");
    });
    EXPECT_EQ(outcome.output, "Error: Object table not found.\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST_F(ObjectTest, SkippingABlockWithAHugeLengthLeavesTheCursorPastTheEnd)
{
    // A corrupt length must not wrap the cursor back into the file, where the payload
    // would be read as the next block.
    VeltraneTest::TempFolder folder;
    std::string bytes;
    // Four 32-bit values, INT_MAX among them, make a 16-byte file. The expectations show the
    // cursor at INT_MAX, past the end, where EOF holds and ReadInt gives 0.
    for (const int value : {7, INT_MAX, 1, 2})
    {
        // Written low byte first: 7 becomes 07 00 00 00.
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xff);
    }
    VeltraneTest::WriteFile(folder / "block.bin", bytes);
    std::unique_ptr<Stream> stream(FileSystem::ReadFile(folder / "block.bin"));
    ASSERT_NE(stream, nullptr);
    Object object;
    object.Deserialize(stream.get());
    EXPECT_EQ(stream->GetPos(), INT_MAX);
    EXPECT_TRUE(stream->EOF());
    EXPECT_EQ(stream->ReadInt(), 0);
}
