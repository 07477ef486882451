/*
 * Tests how the sound driver manages its current driver, its pool of channels and the sources it
 * plays, heard or not. The fixture adds a held clock on top of SoundCase: HoldClock swaps
 * Time::MillisecsSource for HeldClock, so sources with no channel move on only when a case calls
 * MoveClock, and TearDown puts the engine's clock back. VoiceManagement runs a table of cases on
 * one fixture, calling TearDown and SetUp between them so each case gets a fresh driver. The pause
 * test checks times reported by sources against steady_clock bounds widened by Reachable. A
 * missing back end is checked in a child process, because that error ends the process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Entities/Listener.h"
#include "Entities/Pivot.h"
#include "Foundation/Time.h"
#include "Math/Mat4.h"
#include "Sound/Channel.h"
#include "Sound/SoundDriver.h"
#include "Sound/Source.h"
#include "Sound/SoundCase.h"
#include "Support/Await.h"
#include "Support/Fatal.h"

using namespace Veltrane;

namespace
{
    // The held time in milliseconds that HeldClock reports. It lives at namespace scope so that
    // HeldClock can be a plain function with no captures and still read it.
    int heldclock = 0;
    int HeldClock() { return heldclock; }

    // The voice cases run one after another on one fixture, so its helpers are open to them.
    class SoundDriverTest : public VeltraneTest::SoundCase
    {
    public:
        // Clears the held clock before the base class deletes the driver. VoiceManagement also
        // calls this between its cases, so a case that held the clock never leaves it held for the
        // next case.
        void TearDown() override
        {
            Time::MillisecsSource = nullptr;
            SoundCase::TearDown();
        }

        // Unheard sounds and those waiting for a channel go on by the engine's clock: held,
        // it moves only as the case moves it, and what a busy machine takes over the case's
        // own steps does not count.
        static void HoldClock()
        {
            // Reads the engine's clock before swapping the source. Read after the swap,
            // Time::Millisecs would return whatever heldclock still held from an earlier case, and
            // the clock would jump.
            heldclock = Time::Millisecs();
            Time::MillisecsSource = HeldClock;
        }

        // Moves only the held value, so it has an effect only after HoldClock. Moving by 200 makes
        // a source with no channel 0.2 s further on at the next update.
        static void MoveClock(const int milliseconds) { heldclock += milliseconds; }

        // Sources of the sound, each played.
        std::vector<Source*> Play(Sound* sound, const int count)
        {
            // Each source is played before the next one is made, so sources take channels in
            // vector order. With a 16-channel pool, 16 plays fill it and the next play waits.
            std::vector<Source*> sources;
            for (int i = 0; i < count; ++i)
            {
                sources.push_back(MakeSource(sound));
                sources.back()->Play();
            }
            return sources;
        }

        // Sets only the translation row, with w = 1. The result is used as a listener or entity
        // matrix that places it at (x, y, z), e.g. At(50, 0, 0) puts the listener 50 units along
        // x.
        static Mat4 At(const float x, const float y, const float z)
        {
            Mat4 matrix;
            matrix.t = Vec4(x, y, z, 1.0f);
            return matrix;
        }
    };

    // One entry of the VoiceManagement table: the name goes to SCOPED_TRACE, and the captureless
    // lambda converts to a function pointer that takes the fixture.
    struct VoiceCase
    {
        const char* name;
        void (*run)(SoundDriverTest& test);
    };
}

// SetCurrent(nullptr) leaves no driver, so the first GetCurrent must make one, and the second call
// must return that same one. The fixture's driver is made current again at the end, so that
// TearDown's SetCurrent(nullptr) and delete act on a driver that still exists.
TEST_F(SoundDriverTest, CurrentDriverIsMadeOnFirstRequestAndSwitchedBySuspendingTheOld)
{
    SoundDriver::SetCurrent(nullptr);
    SoundDriver* const made = SoundDriver::GetCurrent();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(SoundDriver::GetCurrent(), made);
    EXPECT_EQ(made->GetName(), "OpenAL");
    EXPECT_EQ(made->GetMaxChannels(), 16);
    // A driver that goes while current leaves no current driver behind.
    delete made;
    // The driver made above is gone and nothing is current, so the fixture's own driver is put
    // back.
    SoundDriver::SetCurrent(driver);
    EXPECT_EQ(SoundDriver::GetCurrent(), driver);
}

TEST_F(SoundDriverTest, VoiceManagement)
{
    // Each case works from a fresh SetUp, so a case cannot rely on channels, sources or clock
    // state left by an earlier one.
    const VoiceCase cases[] = {
        {"the first play fills the whole pool at once",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.longpath);
                // The pool is made lazily. It is empty until the first play, then holds all 16
                // channels, while CountChannels counts only the one in use.
                EXPECT_TRUE(t.driver->channels.empty());
                t.Play(sound, 1);
                EXPECT_EQ(t.driver->channels.size(), 16u);
                EXPECT_EQ(t.driver->CountChannels(), 1);
                sound->Release();
            }},
        {"a 17th source waits, and plays on from where its sound has got to when one of the 16 ends",
            [](SoundDriverTest& t) {
                Sound* const shortsound = t.Load(t.shortpath);
                Sound* const longsound = t.Load(t.longpath);
                // Held before anything plays, so the waiting source's time stays exactly 0 until
                // MoveClock. The 16 short sounds end on the real clock, about 40 ms after they
                // start.
                SoundDriverTest::HoldClock();
                const std::vector<Source*> first = t.Play(shortsound, 16);
                Source* const waiting = t.Play(longsound, 1).front();
                EXPECT_EQ(waiting->channel, nullptr);
                EXPECT_EQ(waiting->GetState(), Source::Playing);
                EXPECT_EQ(waiting->GetTime(), 0.0f);
                EXPECT_EQ(t.driver->CountChannels(), 16);
                SoundDriverTest::MoveClock(200);
                ASSERT_TRUE(t.UpdateUntil([&] { return waiting->channel != nullptr; }));
                // The 200 ms moved by hand gives at least 0.2 s. The bound of 0.5 allows for the
                // time its channel has played since the update.
                EXPECT_GE(waiting->GetTime(), 0.2f);
                EXPECT_LT(waiting->GetTime(), 0.5f);
                EXPECT_TRUE(t.UpdateUntil([&] { return first.back()->GetState() == Source::Stopped; }));
                // Once the short sounds have all ended, only the long sound that waited still
                // holds a channel.
                EXPECT_EQ(t.driver->CountChannels(), 1);
                shortsound->Release();
                longsound->Release();
            }},
        {"a source out of range plays without a channel until it is moved in",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.longpath);
                Source* const source = t.MakeSource(sound);
                // With range 10 and the listener at the origin, a distance of 12 is out of range,
                // 8 is in and 10.5 is out again.
                source->SetRange(10.0f);
                source->SetPosition(Vec3(12.0f, 0.0f, 0.0f));
                source->Play();
                t.driver->Update();
                EXPECT_EQ(source->channel, nullptr);
                EXPECT_EQ(source->GetState(), Source::Playing);
                EXPECT_EQ(t.driver->CountChannels(), 0);
                source->SetPosition(Vec3(0.0f, 8.0f, 0.0f));
                t.driver->Update();
                EXPECT_NE(source->channel, nullptr);
                // Leaving range frees the channel but does not stop the source: its state stays
                // Playing.
                source->SetPosition(Vec3(0.0f, 0.0f, -10.5f));
                t.driver->Update();
                EXPECT_EQ(source->channel, nullptr);
                EXPECT_EQ(source->GetState(), Source::Playing);
                sound->Release();
            }},
        {"out of range or waiting for a channel, a sound that does not loop ends once its length has passed",
            [](SoundDriverTest& t) {
                Sound* const shortsound = t.Load(t.shortpath);
                Sound* const longsound = t.Load(t.longpath);
                // With the clock held, none of the 40 ms short sounds with no channel can end
                // until MoveClock(60) passes their length.
                SoundDriverTest::HoldClock();
                std::vector<Source*> far;
                for (const bool loop : {false, true})
                {
                    far.push_back(t.MakeSource(shortsound));
                    far.back()->SetLoopMode(loop);
                    far.back()->SetRange(10.0f);
                    far.back()->SetPosition(Vec3(12.0f, 0.0f, 0.0f));
                    far.back()->Play();
                }
                Pivot* const gun = Pivot::Create();
                gun->SetPosition(100.0f, 0.0f, 0.0f);
                // The arguments are sound, range, volume, pitch and loop, as the emission case
                // further down checks field by field. At 100 units with range 50, the gun's source
                // is out of range.
                gun->EmitSound(shortsound, 50.0f, 1.0f, 1.0f, false);
                // These 16 long sounds take every channel, so the next play waits.
                t.Play(longsound, 16);
                Source* const waiting = t.Play(shortsound, 1).front();
                t.driver->Update();
                EXPECT_EQ(far[0]->GetState(), Source::Playing);
                EXPECT_EQ(gun->sources.size(), 1u);
                SoundDriverTest::MoveClock(60);
                t.driver->Update();
                // After 60 ms on the held clock, more than the 40 ms length has passed. So the
                // non-looping source out of range, the waiting one and the gun's emitted one have
                // all ended, and the gun's list has been emptied.
                EXPECT_EQ(far[0]->GetState(), Source::Stopped);
                EXPECT_EQ(waiting->GetState(), Source::Stopped);
                EXPECT_TRUE(gun->sources.empty());
                // A looping sound plays on unheard, and is heard once back in range.
                EXPECT_EQ(far[1]->GetState(), Source::Playing);
                far[1]->SetPosition(Vec3());
                // Stops the 16 long sources, picked out by their sound, so that channels are free
                // for the looping source now at the origin. The short sources are left alone.
                for (Source* const source : t.driver->sources)
                {
                    if (source->sound == longsound) source->Stop();
                }
                t.driver->Update();
                EXPECT_NE(far[1]->channel, nullptr);
                gun->Release();
                shortsound->Release();
                longsound->Release();
            }},
        {"a sound walked away from and back to goes on from where it has got to",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.longpath);
                Source* const source = t.MakeSource(sound);
                source->SetRange(10.0f);
                source->Play();
                // Runs on the real clock, since the fixture's TearDown cleared any held one. The
                // sound is first heard for more than 0.1 s.
                ASSERT_TRUE(t.UpdateUntil([&] { return source->GetTime() > 0.1f; }));
                t.driver->SetListenerMatrix(At(50.0f, 0.0f, 0.0f));
                t.driver->Update();
                EXPECT_EQ(source->channel, nullptr);
                SoundDriverTest::Sleep(300);
                t.driver->SetListenerMatrix(At(0.0f, 0.0f, 0.0f));
                t.driver->Update();
                ASSERT_NE(source->channel, nullptr);
                // Played just over 0.1 s heard, then 300 ms unheard, so it stands past 0.4 s. The
                // 2.0 bound leaves room for a slow machine.
                EXPECT_GT(source->GetTime(), 0.4f);
                EXPECT_LT(source->GetTime(), 2.0f);
                sound->Release();
            }},
        {"ranges are measured from the last listener to move",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.longpath);
                Source* const source = t.MakeSource(sound);
                source->SetRange(10.0f);
                source->SetPosition(Vec3(100.0f, 0.0f, 0.0f));
                source->Play();
                // The source is 100 units from the listener at the origin, so Play itself gives it
                // no channel without an update.
                EXPECT_EQ(source->channel, nullptr);
                t.driver->SetListenerMatrix(At(95.0f, 0.0f, 0.0f));
                // The reference point follows the new matrix at once. Only the update that follows
                // compares ranges, and the source is then 5 units away, within range 10.
                EXPECT_EQ(t.driver->referencepoint, Vec3(95.0f, 0.0f, 0.0f));
                t.driver->Update();
                EXPECT_NE(source->channel, nullptr);
                t.driver->SetListenerMatrix(At(0.0f, 0.0f, 0.0f));
                t.driver->Update();
                EXPECT_EQ(source->channel, nullptr);
                sound->Release();
            }},
        {"a range of 0 is heard everywhere, and is every new source's range",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.longpath);
                Source* const source = t.MakeSource(sound);
                // Range 0 means no range test, so even a million units away the source gets a
                // channel.
                EXPECT_EQ(source->range, 0.0f);
                source->SetPosition(Vec3(1e6f, 0.0f, 0.0f));
                source->Play();
                t.driver->Update();
                EXPECT_NE(source->channel, nullptr);
                sound->Release();
            }},
        {"a finished source is stopped, and one nobody holds is deleted",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.shortpath);
                Source* const held = t.Play(sound, 1).front();
                // Playing the sound itself makes a source that only the driver holds. It is the
                // one the update deletes once it has ended.
                sound->Play();
                EXPECT_EQ(t.driver->sources.size(), 2u);
                // Each source and each channel that plays it hold the sound.
                EXPECT_EQ(sound->GetRefCount(), 5);
                EXPECT_EQ(t.driver->CountChannels(), 2);
                // 1 from Load, 2 sources and 2 channels make 5. After the unheld source is deleted
                // and the held one's channel is freed, the Load reference and the held source
                // leave 2.
                ASSERT_TRUE(t.UpdateUntil([&] { return t.driver->sources.size() == 1; }));
                EXPECT_EQ(t.driver->sources.front(), held);
                EXPECT_EQ(held->GetState(), Source::Stopped);
                EXPECT_EQ(held->channel, nullptr);
                EXPECT_EQ(t.driver->CountChannels(), 0);
                EXPECT_EQ(sound->GetRefCount(), 2);
                held->Release();
                EXPECT_EQ(sound->GetRefCount(), 1);
                sound->Release();
            }},
        {"a sound that played out before an update saw it stays ended across a switch of driver and a reload",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.shortpath);
                for (const bool reload : {false, true})
                {
                    SCOPED_TRACE(reload ? "reloaded" : "switched away and back");
                    Source* const source = t.Play(sound, 1).front();
                    // Nothing reads the source before the reload or the switch.
                    ASSERT_TRUE(VeltraneTest::Await([&] { return !source->channel->IsPlaying(); }));
                    if (reload)
                        EXPECT_TRUE(sound->Reload(0));
                    else
                    {
                        // A second driver. Making it current and then switching back suspends the
                        // fixture's driver and resumes it, and it is deleted only once it is no
                        // longer current.
                        SoundDriver* const other = SoundDriver::Backend();
                        SoundDriver::SetCurrent(other);
                        SoundDriver::SetCurrent(t.driver);
                        delete other;
                    }
                    t.driver->Update();
                    // Whichever path was taken, resuming or reloading must not start the
                    // played-out sound again. The next update reports it Stopped and takes its
                    // channel.
                    EXPECT_EQ(source->GetState(), Source::Stopped);
                    EXPECT_EQ(source->channel, nullptr);
                    source->Release();
                }
                sound->Release();
            }},
        {"a sound cued again once it has played out, before an update saw it end, plays again",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.shortpath);
                Source* const source = t.Play(sound, 1).front();
                ASSERT_TRUE(VeltraneTest::Await([&] { return !source->channel->IsPlaying(); }));
                // The sound played out without any update seeing it. Cue then brings it back to
                // Playing with a channel at the next update, rather than it being treated as
                // ended.
                source->Cue();
                t.driver->Update();
                EXPECT_EQ(source->GetState(), Source::Playing);
                EXPECT_NE(source->channel, nullptr);
                sound->Release();
            }},
        {"a looping source plays on",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.shortpath);
                Source* const source = t.MakeSource(sound);
                source->SetLoopMode(true);
                source->Play();
                // 150 ms is several lengths of the 40 ms sound. A looping source keeps its channel
                // and stays Playing across its ends.
                SoundDriverTest::Sleep(150);
                t.driver->Update();
                EXPECT_NE(source->channel, nullptr);
                EXPECT_EQ(source->GetState(), Source::Playing);
                sound->Release();
            }},
        {"switching to another driver stops every sound of the old one, and switching back brings them back",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.longpath);
                const std::vector<Source*> sources = t.Play(sound, 3);
                // Making the driver that is already current current again must not suspend it: its
                // three channels stay in use.
                SoundDriver::SetCurrent(t.driver);
                EXPECT_EQ(t.driver->CountChannels(), 3);
                SoundDriver* const other = SoundDriver::Backend();
                // Making a second driver does not change which one is current.
                EXPECT_EQ(SoundDriver::GetCurrent(), t.driver);
                // The other driver's own sound plays beside the suspended ones.
                Sound* const theirs = Sound::Load(t.shortpath, Asset::Unmanaged);
                SoundDriver::SetCurrent(other);
                // Switching drops every channel of the old driver, but its sources stay Playing so
                // that they come back on the switch home.
                EXPECT_EQ(t.driver->CountChannels(), 0);
                for (Source* const source : sources) EXPECT_EQ(source->GetState(), Source::Playing);
                Sound* const mine = Sound::Load(t.shortpath, Asset::Unmanaged);
                EXPECT_EQ(mine->driver, other);
                mine->Play();
                EXPECT_EQ(other->CountChannels(), 1);
                SoundDriver::SetCurrent(t.driver);
                EXPECT_EQ(t.driver->CountChannels(), 3);
                mine->Release();
                theirs->Release();
                // Deleted while it is not current, so the current driver and its three channels
                // are left as they were.
                delete other;
                EXPECT_EQ(SoundDriver::GetCurrent(), t.driver);
                EXPECT_EQ(t.driver->CountChannels(), 3);
                // The driver that went left no context current; the one left plays on.
                t.Play(sound, 1);
                // A new play on the remaining driver still gets a channel, so the deleted driver
                // took no state this one needs.
                EXPECT_EQ(t.driver->CountChannels(), 4);
                sound->Release();
            }},
        {"suspend and resume",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.longpath);
                Source* const source = t.Play(sound, 1).front();
                t.driver->Suspend();
                // Suspend takes the channel but not the source. Resume gives it one again, near
                // where it had got to.
                EXPECT_EQ(source->channel, nullptr);
                EXPECT_EQ(t.driver->CountChannels(), 0);
                t.driver->Resume();
                EXPECT_NE(source->channel, nullptr);
                EXPECT_LT(source->GetTime(), 0.5f);
                sound->Release();
            }},
        {"the channels in use return to 0 once every source ended or stopped",
            [](SoundDriverTest& t) {
                Sound* const shortsound = t.Load(t.shortpath);
                Sound* const longsound = t.Load(t.longpath);
                t.Play(shortsound, 5);
                const std::vector<Source*> stopped = t.Play(longsound, 5);
                EXPECT_EQ(t.driver->CountChannels(), 10);
                // Stop frees a channel at once, without an update. The five short sounds end on
                // their own, and the updates below see that.
                for (Source* const source : stopped) source->Stop();
                EXPECT_EQ(t.driver->CountChannels(), 5);
                EXPECT_TRUE(t.UpdateUntil([&] { return t.driver->CountChannels() == 0; }));
                shortsound->Release();
                longsound->Release();
            }},
        {"an emitted source plays at its entity, and once ended leaves the entity's list and goes",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.shortpath);
                Pivot* const entity = Pivot::Create();
                entity->SetPosition(3.0f, 0.0f, 0.0f);
                entity->EmitSound(sound, 10.0f, 0.5f, 2.0f, false);
                entity->EmitSound(sound, 20.0f, 1.0f, 1.0f, false);
                ASSERT_EQ(entity->sources.size(), 2u);
                // An entity lists its sources newest first, and so does the driver.
                Source* const newest = entity->sources.front();
                Source* const oldest = entity->sources.back();
                EXPECT_EQ(t.driver->sources.front(), newest);
                EXPECT_EQ(newest->range, 20.0f);
                EXPECT_EQ(oldest->entity, entity);
                EXPECT_EQ(oldest->position, Vec3(3.0f, 0.0f, 0.0f));
                EXPECT_EQ(oldest->volume, 0.5f);
                EXPECT_EQ(oldest->GetPitch(), 2.0f);
                EXPECT_EQ(oldest->range, 10.0f);
                EXPECT_FALSE(oldest->loopmode);
                EXPECT_EQ(oldest->GetState(), Source::Playing);
                EXPECT_EQ(t.driver->CountChannels(), 2);
                // Emitted sources are held only by their entity's list and the driver. Once both
                // have ended they leave both, and the sound's count falls back to the Load
                // reference alone.
                ASSERT_TRUE(t.UpdateUntil([&] { return entity->sources.empty(); }));
                EXPECT_TRUE(t.driver->sources.empty());
                EXPECT_EQ(t.driver->CountChannels(), 0);
                EXPECT_EQ(sound->GetRefCount(), 1);
                entity->Release();
                sound->Release();
            }},
        {"an entity that goes takes its playing sources with it",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.shortpath);
                Pivot* const entity = Pivot::Create();
                // Range 0 and looping, so the 100 ms wait and the update leave it playing with a
                // channel until the entity goes.
                entity->EmitSound(sound, 0.0f, 1.0f, 1.0f, true);
                SoundDriverTest::Sleep(100);
                t.driver->Update();
                ASSERT_EQ(entity->sources.size(), 1u);
                EXPECT_EQ(t.driver->CountChannels(), 1);
                // Releasing the entity deletes its playing sources and frees their channels, and
                // gives back their references to the sound.
                entity->Release();
                EXPECT_TRUE(t.driver->sources.empty());
                EXPECT_EQ(t.driver->CountChannels(), 0);
                EXPECT_EQ(sound->GetRefCount(), 1);
                sound->Release();
            }},
        {"emitted sources follow their entity, moved itself or through its parent",
            [](SoundDriverTest& t) {
                Sound* const sound = t.Load(t.longpath);
                Pivot* const parent = Pivot::Create();
                Pivot* const entity = Pivot::Create(parent);
                // The emitted source starts at its entity's world place, the origin, within range
                // 10, so it gets a channel at once.
                entity->EmitSound(sound, 10.0f, 1.0f, 1.0f, false);
                Source* const source = entity->sources.front();
                EXPECT_NE(source->channel, nullptr);
                parent->SetPosition(20.0f, 0.0f, 0.0f);
                // A move of the parent reaches the source's position straight away. The channel is
                // dropped only at the update that follows, since 20 > 10.
                EXPECT_EQ(source->position, Vec3(20.0f, 0.0f, 0.0f));
                t.driver->Update();
                EXPECT_EQ(source->channel, nullptr);
                EXPECT_EQ(source->GetState(), Source::Playing);
                entity->SetMatrix(SoundDriverTest::At(0.0f, 0.0f, 5.0f), true);
                EXPECT_EQ(source->position, Vec3(0.0f, 0.0f, 5.0f));
                t.driver->Update();
                EXPECT_NE(source->channel, nullptr);
                // A source stopped by other means leaves the list at the next move, and
                // the driver lets go of it.
                source->Stop();
                // The move purges the stopped source from the entity's list, but the driver keeps
                // it until its next update.
                entity->Move(1.0f, 0.0f, 0.0f);
                EXPECT_TRUE(entity->sources.empty());
                EXPECT_EQ(t.driver->sources.size(), 1u);
                t.driver->Update();
                EXPECT_TRUE(t.driver->sources.empty());
                entity->Release();
                parent->Release();
                sound->Release();
            }},
        {"a driver that goes first takes the sources out of their entities' lists",
            [](SoundDriverTest& t) {
                SoundDriver* const other = SoundDriver::Backend();
                SoundDriver::SetCurrent(other);
                // Loaded while the other driver is current, so the sound and the source emitted
                // from it belong to that driver.
                Sound* const sound = Sound::Load(t.longpath, Asset::Unmanaged);
                Pivot* const entity = Pivot::Create();
                entity->EmitSound(sound, 0.0f, 1.0f, 1.0f, false);
                // The emitted source keeps its own reference, so the sound can be released here
                // while it plays on.
                sound->Release();
                EXPECT_EQ(entity->sources.size(), 1u);
                SoundDriver::SetCurrent(t.driver);
                // The other driver is deleted while it is not current, and that takes its source
                // out of the entity's list before the entity goes.
                delete other;
                EXPECT_TRUE(entity->sources.empty());
                entity->Release();
            }},
    };
    // gtest's SetUp runs before the first case and its TearDown after the last. Each pair in
    // between deletes the previous case's driver and makes a fresh one with the clock back to
    // normal.
    for (const VoiceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.run(*this);
    }
}

namespace
{
    // Where the paused source stands: with a channel, beyond its range, or in range with every
    // channel taken.
    enum class Hearing { Heard, OutOfEarshot, Waiting };

    typedef std::chrono::steady_clock Clock;

    // Elapsed seconds between two steady_clock readings, used as the wall-clock bounds that
    // reported times are checked against.
    double Seconds(const Clock::time_point from, const Clock::time_point to)
    {
        return std::chrono::duration<double>(to - from).count();
    }

    // Whether a sound of the length can stand at `at` after between `least` and `most`
    // seconds of playing: a loop counted from its last start. The engine's clock counts
    // whole milliseconds, and the library's mixer may run a few of its blocks ahead.
    bool Reachable(const float at, const double least, const double most, const float length, const bool loop)
    {
        // The lower slack is 2 ms for the engine's whole-millisecond clock plus one sample at 8000
        // Hz, 0.002125 s in all. The upper slack covers the mixer running ahead.
        const double below = 0.002 + 1.0 / VeltraneTest::SoundCase::Frequency;
        const double above = 0.25;
        // Lap 0 is always tried. A loop also tries later laps while they can still reach the upper
        // bound. For example, with at 0.3, least 1.3, most 1.35 and length 1, lap 0 gives 0.3,
        // which is below 1.2979, and lap 1 gives 1.3, which is within the bounds.
        for (int laps = 0; laps == 0 || (loop && laps * length <= most + above); ++laps)
        {
            const double played = at + laps * length;
            if (played >= least - below && played <= most + above) return true;
        }
        return false;
    }
}

// A sound paused and resumed goes on from where it had got to, heard or not: out of
// earshot and waiting for a channel it plays on in time as a heard one does, and is
// kept where it had got to while paused, wherever the listener and the free channels
// were when it paused and when it resumed.
TEST_F(SoundDriverTest, APausedSoundGoesOnFromWhereItHadGotToHeardOrNot)
{
    const struct
    {
        const char* name;
        Hearing paused;
        Hearing resumed;
        bool loop;
        // Out of earshot by the source's place rather than the listener's.
        bool moved;
    } cases[] = {
        {"heard", Hearing::Heard, Hearing::Heard, false, false},
        {"out of earshot", Hearing::OutOfEarshot, Hearing::OutOfEarshot, false, false},
        {"waiting for a channel", Hearing::Waiting, Hearing::Waiting, false, false},
        {"paused heard, resumed once the listener left", Hearing::Heard, Hearing::OutOfEarshot, false, false},
        {"paused heard, resumed with every channel taken", Hearing::Heard, Hearing::Waiting, false, false},
        {"paused out of earshot, resumed once the listener came", Hearing::OutOfEarshot, Hearing::Heard, false, false},
        {"paused waiting, resumed once a channel was free", Hearing::Waiting, Hearing::Heard, false, false},
        {"moved out of earshot, paused, moved back and resumed", Hearing::OutOfEarshot, Hearing::Heard, false, true},
        {"looping, paused out of earshot after its end", Hearing::OutOfEarshot, Hearing::OutOfEarshot, true, false},
    };
    // One second of tone, Frequency samples at Frequency Hz. At 1.3 s played, the looping cases
    // have passed one end.
    const std::string secondpath = folder / "second.wav";
    VeltraneTest::WriteFile(secondpath, VeltraneFixtures::WaveFixture::Tone(1, Frequency, 16, Frequency));
    Sound* const longsound = Load(longpath);
    Sound* const second = Load(secondpath);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sound* const sound = c.loop ? second : longsound;
        // Long enough that a loop has started again; the 4 s sound has not ended.
        const double played = c.loop ? 1.3 : 0.3;
        Source* const source = MakeSource(sound);
        source->SetRange(10.0f);
        source->SetLoopMode(c.loop);
        // Sources that hold every channel for a Waiting placement. Each new placement releases
        // them, which frees their channels.
        std::vector<Source*> hogs;
        const auto place = [&](const Hearing where) {
            for (Source* const hog : hogs) hog->Release();
            hogs.clear();
            const bool far = where == Hearing::OutOfEarshot;
            // Out of earshot is 50 units apart with range 10. The listener moves, or when c.moved
            // the source does, so both ways of leaving range are covered.
            driver->SetListenerMatrix(At(far && !c.moved ? 50.0f : 0.0f, 0.0f, 0.0f));
            source->SetPosition(Vec3(far && c.moved ? 50.0f : 0.0f, 0.0f, 0.0f));
            if (where == Hearing::Waiting) hogs = Play(longsound, driver->GetMaxChannels());
            // The update applies the placement, so a heard source has a channel and the others
            // have none before the next step.
            driver->Update();
        };

        place(c.paused);
        // Bracketing Play bounds when playing began, for the checks on the paused and resumed
        // times.
        const Clock::time_point beforeplay = Clock::now();
        source->Play();
        const Clock::time_point afterplay = Clock::now();
        EXPECT_EQ(source->channel != nullptr, c.paused == Hearing::Heard);
        // A heard sound has got as far as its channel has played, which a busy machine
        // may hold back.
        ASSERT_TRUE(UpdateUntil([&] {
            // A heard source must also show its channel's time past `played`, since a slow mixer
            // can trail the wall clock.
            return Seconds(afterplay, Clock::now()) > played && (!source->channel || source->GetTime() > played);
        }));
        const Clock::time_point beforepause = Clock::now();
        source->Pause();
        const Clock::time_point afterpause = Clock::now();
        const float paused = source->GetTime();
        // Heard, the channel was checked past `played`. Unheard, the engine's clock ran at least
        // from after Play to before Pause. The upper bound spans from before Play to after Pause.
        EXPECT_TRUE(Reachable(paused, c.paused == Hearing::Heard ? played : Seconds(afterplay, beforepause),
            Seconds(beforeplay, afterpause), sound->GetLength(), c.loop))
            << paused << " s";

        place(c.resumed);
        Sleep(200);
        // While paused for 200 ms, the time stays fixed, even across the re-placement and its
        // update.
        EXPECT_EQ(source->GetTime(), paused);
        const Clock::time_point beforeresume = Clock::now();
        source->Resume();
        const Clock::time_point afterresume = Clock::now();
        EXPECT_EQ(source->channel != nullptr, c.resumed == Hearing::Heard);
        // The update that gives an unheard sound its channel starts it where it has got
        // to as that update begins, which a busy machine may hold back well before it ends.
        Clock::time_point beforeheard = afterresume;
        if (c.resumed != Hearing::Heard)
        {
            // Runs updates for 0.2 s so the resumed source moves on without a channel before it is
            // placed where it is heard.
            ASSERT_TRUE(UpdateUntil([&] { return Seconds(afterresume, Clock::now()) > 0.2; }));
            beforeheard = Clock::now();
            place(Hearing::Heard);
        }
        ASSERT_NE(source->channel, nullptr);
        const float resumed = source->GetTime();
        const Clock::time_point afterheard = Clock::now();
        // Unheard, it went on from the resume; heard, its channel did.
        const double unheard = Seconds(afterresume, beforeheard);
        // From the resume it went on unheard for at least `unheard` seconds, and for at most the
        // span from before Resume until it was read with a channel.
        EXPECT_TRUE(Reachable(resumed, paused + unheard, paused + Seconds(beforeresume, afterheard), sound->GetLength(), c.loop))
            << "paused at " << paused << " s, heard from " << resumed << " s";
        source->Release();
    }
    longsound->Release();
    second->Release();
}

TEST_F(SoundDriverTest, ListenersAreTheCurrentDriversAndTheLastToMoveIsHeardFrom)
{
    // With no current driver, making a Listener makes a driver of its own, which is not the
    // fixture's. It is deleted and the fixture's driver is restored before the second half.
    SoundDriver::SetCurrent(nullptr);
    Listener* const first = Listener::Create();
    SoundDriver* const made = SoundDriver::GetCurrent();
    EXPECT_NE(made, driver);
    EXPECT_EQ(first->GetClass(), Object::ListenerClass);
    EXPECT_EQ(first->GetClassName(), "Listener");
    EXPECT_EQ(first->GetPosition(true), Vec3(0.0f, 0.0f, 0.0f));
    first->Release();
    delete made;
    SoundDriver::SetCurrent(driver);

    Pivot* const head = Pivot::Create();
    Listener* const ears = Listener::Create(head);
    Listener* const other = Listener::Create();
    // Moving the head moves its child listener, and the reference point takes that listener's
    // world place.
    head->SetPosition(95.0f, 0.0f, 0.0f);
    EXPECT_EQ(driver->referencepoint, Vec3(95.0f, 0.0f, 0.0f));
    other->SetMatrix(At(0.0f, 0.0f, 7.0f));
    EXPECT_EQ(driver->referencepoint, Vec3(0.0f, 0.0f, 7.0f));
    ears->Move(0.0f, 1.0f, 0.0f);
    // The reference point is taken from the last listener to move, at its world place: the head's
    // 95 plus its own 1 along y.
    EXPECT_EQ(driver->referencepoint, Vec3(95.0f, 1.0f, 0.0f));
    other->Release();
    ears->Release();
    head->Release();
}

TEST_F(SoundDriverTest, WithoutAnInstalledBackEndTheFirstRequestIsFatal)
{
    // Runs in a child process because the error ends the process. Clearing Backend there leaves
    // the parent's factory in place for later tests.
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([] {
        SoundDriver::SetCurrent(nullptr);
        SoundDriver::Backend = nullptr;
        SoundDriver::GetCurrent();
    });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "Error: No sound back end is installed.\n");
}
