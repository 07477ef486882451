// The engine clock, Step's start of the clock included. Every
// test runs on an injected clock: the fake delay advances the fake clock, nothing sleeps.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "Foundation/Time.h"

using namespace Veltrane;

namespace
{
    int32_t fakeNow = 0;
    std::vector<int> delays;

    int FakeMillisecs() { return fakeNow; }
    void FakeDelay(int ms)
    {
        delays.push_back(ms);
        if (ms > 0) fakeNow = static_cast<int32_t>(static_cast<uint32_t>(fakeNow) + static_cast<uint32_t>(ms));
    }
    void Advance(int ms) { fakeNow = static_cast<int32_t>(static_cast<uint32_t>(fakeNow) + static_cast<uint32_t>(ms)); }

    // The speed after one Update, formed in the widths the clock uses.
    float NextSpeed(float speed, int elapsed, int ups)
    {
        const float frame = 1000.0f / static_cast<float>(ups);
        const float kept = 0.9f * speed;
        const float ratio = static_cast<float>(elapsed) / frame;
        return static_cast<float>(static_cast<double>(kept) + 0.10000002384185791 * static_cast<double>(ratio));
    }

    // Frames of the given work, each ended by a step; the application time after each.
    std::vector<int> StepFrames(const int ups, const int work, const int frames)
    {
        std::vector<int> times;
        for (int i = 0; i < frames; ++i)
        {
            Advance(work);
            Time::Step(ups);
            times.push_back(Time::GetCurrent());
        }
        return times;
    }

    class TimeTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            fakeNow = 1000000;
            delays.clear();
            Time::MillisecsSource = FakeMillisecs;
            Time::DelaySource = FakeDelay;
            // The process-wide clock back to its state at program start.
            time__ = systemtime__ = starttime__ = timeoffset__ = pausetime__ = stepmode__ = 0;
            stepcarry__ = stepups__ = 0;
            timepausestate = false;
            timeinitialized = false;
            speed__ = 1.0f;
        }
        void TearDown() override
        {
            Time::MillisecsSource = nullptr;
            Time::DelaySource = nullptr;
            time__ = systemtime__ = starttime__ = timeoffset__ = pausetime__ = stepmode__ = 0;
            stepcarry__ = stepups__ = 0;
            timepausestate = false;
            timeinitialized = false;
            speed__ = 1.0f;
        }
    };
}

TEST_F(TimeTest, InitialState)
{
    EXPECT_EQ(Time::GetCurrent(), 0);
    EXPECT_EQ(Time::GetSpeed(), 1.0f);
    EXPECT_EQ(Time::UPS(60), 60.0f);
    EXPECT_EQ(Time::Millisecs(), 1000000);
}

TEST_F(TimeTest, FirstUpdateOnlyStartsTheClock)
{
    speed__ = 1.5f;
    Time::Update();
    EXPECT_TRUE(timeinitialized);
    EXPECT_EQ(starttime__, 1000000);
    EXPECT_EQ(systemtime__, 1000000);
    EXPECT_EQ(Time::GetCurrent(), 0);
    EXPECT_EQ(Time::GetSpeed(), 1.5f);
    Advance(20);
    Time::Update();
    EXPECT_EQ(Time::GetCurrent(), 20);
    EXPECT_EQ(Time::GetSpeed(), NextSpeed(1.5f, 20, 60));
    EXPECT_TRUE(delays.empty());
}

TEST_F(TimeTest, GetCurrentIsZeroBeforeTheClockStarts)
{
    time__ = 1234;  // whatever is stored, the clock has not started
    EXPECT_EQ(Time::GetCurrent(), 0);
}

TEST_F(TimeTest, UpdateSpeedTable)
{
    const struct
    {
        int ups;
        std::vector<int> frames;  // milliseconds between updates
    } cases[] = {
        {60, {16, 17, 17, 16}},
        {60, {33, 33, 33}},
        {30, {33, 34, 100, 1}},
        {60, {0, 0, 5}},        // elapsed is raised to 1
        {1, {1000, 2000}},
        {1000, {1, 2, 3}},
        {60, {-5, 20}},         // the wall clock stepped back: elapsed 1
    };
    for (const auto& c : cases)
    {
        SetUp();
        Time::Update(c.ups);
        float speed = 1.0f;
        int current = 0;
        for (const int frame : c.frames)
        {
            Advance(frame);
            current += frame;
            Time::Update(c.ups);
            speed = NextSpeed(speed, frame < 1 ? 1 : frame, c.ups);
            EXPECT_EQ(Time::GetSpeed(), speed) << c.ups << " " << frame;
            EXPECT_EQ(Time::GetCurrent(), current);
            EXPECT_EQ(stepmode__, 0);
        }
    }
}

TEST_F(TimeTest, ExactSpeedValues)
{
    Time::Update(60);
    Advance(20);
    Time::Update(60);
    // 0.9f x 1 + 0.10000002384185791 x (20 / 16.666666f), stored as a float.
    EXPECT_EQ(Time::GetSpeed(), 1.0200000f);
    EXPECT_FLOAT_EQ(Time::GetSpeed(), static_cast<float>(0.8999999761581421 + 0.10000002384185791 * static_cast<double>(20.0f / (1000.0f / 60.0f))));
}

TEST_F(TimeTest, SpeedApproachesTheFrameRatio)
{
    Time::Update(60);
    for (int i = 0; i < 200; ++i)
    {
        Advance(33);
        Time::Update(60);
    }
    EXPECT_NEAR(Time::GetSpeed(), 1.98f, 0.001f);
    EXPECT_NEAR(Time::UPS(60), 30.3f, 0.05f);
    Time::Reset();
    EXPECT_EQ(Time::GetSpeed(), 1.0f);
    EXPECT_EQ(Time::GetCurrent(), 0);

    for (int i = 0; i < 300; ++i)
    {
        Advance(i % 2 ? 16 : 17);
        Time::Update(60);
    }
    EXPECT_NEAR(Time::GetSpeed(), 1.0f, 0.03f);
}

TEST_F(TimeTest, UPSDividesBySpeed)
{
    speed__ = 2.0f;
    EXPECT_EQ(Time::UPS(60), 30.0f);
    speed__ = 0.5f;
    EXPECT_EQ(Time::UPS(60), 120.0f);
    EXPECT_EQ(Time::UPS(0), 0.0f);
}

TEST_F(TimeTest, PauseAddsNothingToTheApplicationTime)
{
    Time::Update();
    Advance(100);
    Time::Update();
    EXPECT_EQ(Time::GetCurrent(), 100);
    Time::Pause();
    EXPECT_TRUE(timepausestate);
    EXPECT_EQ(pausetime__, fakeNow);
    Advance(500);
    const float speed = Time::GetSpeed();
    Time::Update();  // paused: changes nothing but the step mode
    EXPECT_EQ(Time::GetCurrent(), 100);
    EXPECT_EQ(Time::GetSpeed(), speed);
    Time::Resume();
    EXPECT_FALSE(timepausestate);
    EXPECT_EQ(timeoffset__, 500);
    Advance(20);
    Time::Update();
    EXPECT_EQ(Time::GetCurrent(), 120);
    EXPECT_EQ(Time::GetSpeed(), NextSpeed(speed, 20, 60));
}

TEST_F(TimeTest, UpdateWhilePausedSetsOnlyTheStepMode)
{
    Time::Update();
    Advance(30);
    Time::Update();
    Time::Step();
    EXPECT_EQ(stepmode__, 1);
    delays.clear();
    Time::Pause();
    const int current = Time::GetCurrent();
    const float speed = Time::GetSpeed();
    const int32_t last = systemtime__;
    Advance(50);
    Time::Update();
    EXPECT_EQ(stepmode__, 0);
    EXPECT_EQ(Time::GetCurrent(), current);
    EXPECT_EQ(Time::GetSpeed(), speed);
    EXPECT_EQ(systemtime__, last);
    Time::Step();
    EXPECT_EQ(stepmode__, 1);
    EXPECT_EQ(Time::GetCurrent(), current);
    EXPECT_EQ(systemtime__, last);
    EXPECT_TRUE(delays.empty());
}

// A paused stepped game, a pause menu, runs at its frame rate, not flat out, while its
// clock stands still; the pause does not count in the frame after it.
TEST_F(TimeTest, PausedStepWaitsOutItsFrame)
{
    Time::Step();
    Advance(4);
    Time::Step();
    Advance(5);
    Time::Pause();  // 5 ms into a frame
    const int current = Time::GetCurrent();
    const int32_t last = systemtime__;
    delays.clear();
    Time::Step();  // the rest of the frame begun before the pause
    Advance(6);
    Time::Step(30);  // 6 ms of work in a frame of 33.3
    Time::Step();
    Advance(20);
    Time::Step();  // longer than a frame: no wait
    EXPECT_EQ(delays, (std::vector<int>{11, 27, 16}));
    EXPECT_EQ(Time::GetCurrent(), current);
    EXPECT_EQ(systemtime__, last);
    EXPECT_EQ(stepmode__, 1);
    Time::Resume();
    Advance(3);
    Time::Step();  // 5 ms before the pause and 3 after it
    EXPECT_EQ(delays.back(), 8);
    EXPECT_EQ(Time::GetCurrent(), current + 17);
}

TEST_F(TimeTest, PauseTwiceAndResumeWithoutPause)
{
    Time::Resume();  // not paused: nothing
    EXPECT_EQ(timeoffset__, 0);
    EXPECT_FALSE(timeinitialized);
    Time::Pause();  // starts the clock
    EXPECT_TRUE(timeinitialized);
    EXPECT_EQ(starttime__, 1000000);
    Advance(10);
    Time::Pause();  // already paused: the pause keeps its start
    EXPECT_EQ(pausetime__, 1000000);
    Advance(10);
    Time::Resume();
    EXPECT_EQ(timeoffset__, 20);
    Time::Resume();
    EXPECT_EQ(timeoffset__, 20);
    Advance(5);
    Time::Update();  // the clock was started by Pause: this measures
    EXPECT_EQ(Time::GetCurrent(), 5);
}

TEST_F(TimeTest, ResetKeepsThePauseStateAndStartTime)
{
    Time::Update();
    Advance(40);
    Time::Update();
    Time::Pause();
    Advance(5);
    Time::Resume();
    Time::Pause();
    Time::Reset();
    EXPECT_FALSE(timeinitialized);
    EXPECT_EQ(systemtime__, 0);
    EXPECT_EQ(speed__, 1.0f);
    EXPECT_EQ(time__, 0);
    EXPECT_EQ(timeoffset__, 0);
    EXPECT_EQ(pausetime__, 0);
    EXPECT_TRUE(timepausestate);
    EXPECT_EQ(starttime__, 1000000);
    Advance(3);
    Time::Update();  // still paused: the clock stays stopped
    EXPECT_FALSE(timeinitialized);
    EXPECT_EQ(Time::GetCurrent(), 0);
}

TEST_F(TimeTest, UpdateAfterResetStartsAfresh)
{
    Time::Update();
    Advance(40);
    Time::Update();
    Time::Pause();
    Advance(5);
    Time::Resume();
    Time::Reset();
    EXPECT_EQ(Time::GetCurrent(), 0);
    EXPECT_EQ(starttime__, 1000000);
    Advance(7);
    Time::Update();  // starts afresh
    EXPECT_EQ(starttime__, fakeNow);
    EXPECT_EQ(Time::GetCurrent(), 0);
    Advance(9);
    Time::Update();
    EXPECT_EQ(Time::GetCurrent(), 9);
    EXPECT_EQ(Time::GetSpeed(), NextSpeed(1.0f, 9, 60));
}

TEST_F(TimeTest, FirstStepStartsTheClock)
{
    speed__ = 1.25f;
    Time::Step();
    EXPECT_EQ(stepmode__, 1);
    EXPECT_TRUE(timeinitialized);
    EXPECT_EQ(starttime__, 1000000);
    EXPECT_EQ(systemtime__, 1000000);
    EXPECT_EQ(Time::GetCurrent(), 0);
    EXPECT_TRUE(delays.empty());  // the first frame does not wait
    EXPECT_EQ(Time::GetSpeed(), 1.25f);
}

TEST_F(TimeTest, StepSleepsOutTheFrame)
{
    Time::Step(60);
    Advance(5);
    Time::Step(60);
    EXPECT_EQ(delays, std::vector<int>{11});  // 16.67 - 5, truncated
    EXPECT_EQ(Time::GetSpeed(), 1.0f);
    EXPECT_EQ(Time::GetCurrent(), 16);
    EXPECT_EQ(systemtime__, 1000016);
    EXPECT_EQ(fakeNow, 1000016);
}

TEST_F(TimeTest, StepTable)
{
    const struct
    {
        int ups;
        int work;  // milliseconds spent between two steps
        int wait;  // expected delay, -1 for none
    } cases[] = {
        {60, 0, 16}, {60, 5, 11}, {60, 16, 0}, {60, 17, -1}, {60, 40, -1},
        {30, 10, 23}, {100, 3, 7}, {100, 10, -1}, {1000, 0, 1}, {1000, 1, -1},
        {7, 100, 42}, {60, -10, 26},  // a wall clock that stepped back waits longer
    };
    for (const auto& c : cases)
    {
        SetUp();
        Time::Step(c.ups);
        Advance(c.work);
        const int32_t before = fakeNow;
        Time::Step(c.ups);
        if (c.wait < 0)
        {
            EXPECT_TRUE(delays.empty()) << c.ups << " " << c.work;
        }
        else
        {
            EXPECT_EQ(delays, std::vector<int>{c.wait}) << c.ups << " " << c.work;
            EXPECT_EQ(fakeNow, before + c.wait);
        }
        // One fixed frame, however long the work took.
        EXPECT_EQ(Time::GetCurrent(), 1000 / c.ups) << c.ups << " " << c.work;
        EXPECT_EQ(Time::GetSpeed(), 1.0f);
        EXPECT_EQ(stepmode__, 1);
    }
}

TEST_F(TimeTest, StepsAreFixedFramesWhateverTheyTook)
{
    const struct
    {
        int ups;
        int work;  // milliseconds spent in each frame
        int frames;
        int current;
    } cases[] = {
        {60, 0, 3, 50},  {60, 56, 3, 50}, {60, 1000, 30, 500}, {60, 17, 600, 10000},
        {7, 500, 7, 1000}, {1000, 5, 10, 10}, {30, 40, 30, 1000}, {0, 40, 3, 0},
        {60, 4, 60, 1000},  // waits of 12 (16.67 - 4, truncated), no fraction lost
    };
    for (const auto& c : cases)
    {
        SetUp();
        Time::Step(c.ups);
        const std::vector<int> times = StepFrames(c.ups, c.work, c.frames);
        EXPECT_EQ(Time::GetCurrent(), c.current) << c.ups << " " << c.work;
        // Every frame is 1000 / ups truncated or one more: the fraction is carried.
        for (size_t i = 1; c.ups > 0 && i < times.size(); ++i)
        {
            const int frame = times[i] - times[i - 1];
            EXPECT_TRUE(frame == 1000 / c.ups || frame == 1000 / c.ups + 1) << c.ups << " " << frame;
        }
        if (c.ups > 0 && c.work < 1000 / c.ups)
        {
            EXPECT_EQ(delays.size(), static_cast<size_t>(c.frames));
        }
    }
}

TEST_F(TimeTest, UpdateAfterStepsMeasuresOnFromTheSteppedTime)
{
    Time::Step(60);
    StepFrames(60, 100, 3);
    EXPECT_EQ(Time::GetCurrent(), 50);
    Advance(30);
    Time::Update(60);
    EXPECT_EQ(Time::GetCurrent(), 80);
    EXPECT_EQ(stepmode__, 0);
    // Steps after the update count on from it, their fractions afresh.
    Advance(100);
    Time::Step(60);
    EXPECT_EQ(Time::GetCurrent(), 96);
    Advance(100);
    Time::Step(30);
    EXPECT_EQ(Time::GetCurrent(), 129);
}

TEST_F(TimeTest, StepAfterUpdateAndPauses)
{
    Time::Update(60);
    Advance(10);
    Time::Update(60);
    EXPECT_NE(Time::GetSpeed(), 1.0f);
    Advance(3);
    Time::Step(60);  // 3 ms since the update: waits 13
    EXPECT_EQ(delays, std::vector<int>{13});
    EXPECT_EQ(Time::GetCurrent(), 26);
    EXPECT_EQ(Time::GetSpeed(), 1.0f);
    Time::Pause();
    Advance(1000);
    Time::Resume();
    Advance(20);
    Time::Step(60);  // the pause does not count; one frame on
    EXPECT_EQ(delays.size(), 1u);
    EXPECT_EQ(Time::GetCurrent(), 43);
    Advance(5);
    Time::Update(60);
    EXPECT_EQ(stepmode__, 0);
    EXPECT_EQ(Time::GetCurrent(), 48);
}

TEST_F(TimeTest, DifferencesWrapAt32Bits)
{
    fakeNow = INT32_MAX - 10;
    Time::Update();
    Advance(25);  // past the wrap
    EXPECT_LT(fakeNow, 0);
    Time::Update();
    EXPECT_EQ(Time::GetCurrent(), 25);
    EXPECT_EQ(Time::GetSpeed(), NextSpeed(1.0f, 25, 60));
    Time::Pause();
    Advance(100);
    Time::Resume();
    EXPECT_EQ(timeoffset__, 100);
    Advance(4);
    Time::Step();
    EXPECT_EQ(delays, std::vector<int>{12});
    EXPECT_EQ(Time::GetCurrent(), 41);

    // A start time near the other end of the range.
    SetUp();
    fakeNow = INT32_MIN + 5;
    Time::Update();
    Advance(-10);  // wall time stepped back across the wrap: elapsed reads -10, raised to 1
    Time::Update();
    EXPECT_EQ(Time::GetCurrent(), -10);
    EXPECT_EQ(Time::GetSpeed(), NextSpeed(1.0f, 1, 60));
}

TEST_F(TimeTest, DelayGoesToTheInjectedSource)
{
    Time::Delay(30);
    Time::Delay(0);
    Time::Delay(-5);
    EXPECT_EQ(delays, (std::vector<int>{30, 0, -5}));
    EXPECT_EQ(fakeNow, 1000030);
}

TEST(TimeRealClockTest, MillisecsFollowsTheTimeOfDay)
{
    timeval now;
    gettimeofday(&now, nullptr);
    const int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_usec / 1000));
    const int32_t actual = Time::Millisecs();
    const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(actual) - static_cast<uint32_t>(expected));
    EXPECT_GE(difference, 0);
    EXPECT_LT(difference, 1000);
}

TEST(TimeRealClockTest, DelayOfNothingReturnsAtOnce)
{
    const int32_t before = Time::Millisecs();
    Time::Delay(0);
    Time::Delay(-5);
    Time::Delay(INT_MIN);
    const int32_t after = Time::Millisecs();
    EXPECT_LT(static_cast<int32_t>(static_cast<uint32_t>(after) - static_cast<uint32_t>(before)), 500);
}
