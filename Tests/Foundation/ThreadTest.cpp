#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "Foundation/Mutex.h"
#include "Foundation/Thread.h"
#include "Support/Await.h"
#include "Support/Fatal.h"

using namespace Veltrane;

namespace
{
    // A gate the worker waits at, so that tests decide when the work ends. Waiting is
    // bounded: a worker that is never let through gives up in the end.
    std::atomic<bool> gateopen{false};
    std::atomic<bool> workdone{false};
    Object marker;

    void WaitAtGate()
    {
        VeltraneTest::Await([] { return gateopen.load(); });
    }

    Object* Gated(Object* argument)
    {
        WaitAtGate();
        workdone = true;
        return argument;
    }

    Object* Immediate(Object* argument) { return argument; }

    class ThreadTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            gateopen = false;
            workdone = false;
        }

        void TearDown() override { gateopen = true; }
    };
}

TEST_F(ThreadTest, StatesAndResult)
{
    Thread* const thread = Thread::Create(Gated, &marker);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetClassName(), "Thread");
    EXPECT_EQ(thread->GetState(), Thread::Running);
    EXPECT_EQ(thread->GetResult(), nullptr);

    gateopen = true;
    // Poll as the engine's users do, bounded.
    EXPECT_TRUE(VeltraneTest::Await([&] { return thread->GetState() == Thread::Finished; }));
    EXPECT_EQ(thread->GetResult(), &marker);

    // A second wait after the work ended returns at once and keeps the state.
    thread->Wait();
    EXPECT_EQ(thread->GetState(), Thread::Finished);
    EXPECT_EQ(thread->GetResult(), &marker);
    EXPECT_EQ(thread->Release(), 0);
}

TEST_F(ThreadTest, WaitJoinsTheWork)
{
    Thread* const thread = Thread::Create(Immediate, nullptr);
    ASSERT_NE(thread, nullptr);
    thread->Wait();
    EXPECT_EQ(thread->GetState(), Thread::Finished);
    EXPECT_EQ(thread->GetResult(), nullptr);
    thread->Release();
}

TEST_F(ThreadTest, ReleasingARunningThreadWaitsForItsWork)
{
    Thread* const thread = Thread::Create(Gated, nullptr);
    ASSERT_NE(thread, nullptr);
    std::atomic<bool> releasing{false};
    std::thread opener([&] {
        while (!releasing) std::this_thread::yield();
        gateopen = true;
    });
    releasing = true;
    thread->Release();
    EXPECT_TRUE(workdone);
    opener.join();
}

TEST_F(ThreadTest, AThreadWaitedForTwiceIsJoinedOnce)
{
    // Joining a stale handle again may wait for whichever thread took over its
    // descriptor (here the second, held at the gate) or fail worse; the child is killed
    // by the alarm if it hangs.
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([] {
        alarm(VeltraneTest::Patience / 1000);
        Thread* const first = Thread::Create(Immediate, &marker);
        first->Wait();
        Thread* const second = Thread::Create(Gated, nullptr);
        first->Wait();
        const bool kept = !workdone && first->GetState() == Thread::Finished && first->GetResult() == &marker;
        first->Release();
        std::printf("%s\n", kept ? "kept" : "lost");
        gateopen = true;
        second->Wait();
        second->Wait();
        second->Release();
        std::printf("done\n");
    });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "kept\ndone\n");
}

TEST_F(ThreadTest, AFailedStartGivesNull)
{
    // With no address space left for new stacks the operating system refuses threads
    // once the stacks it keeps for reuse are taken.
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([] {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1 << 20);
        const struct rlimit space = {limit, limit};
        setrlimit(RLIMIT_AS, &space);
        std::vector<Thread*> started;
        bool refused = false;
        while (!refused && started.size() < 64)
        {
            Thread* const thread = Thread::Create(Gated, nullptr);
            if (thread) started.push_back(thread);
            else refused = true;
        }
        gateopen = true;
        for (Thread* thread : started) thread->Release();
        std::printf("%s\n", refused ? "null" : "started");
    });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "null\n");
}

TEST(MutexTest, LocksAndUnlocks)
{
    Mutex* const mutex = Mutex::Create();
    EXPECT_EQ(mutex->GetClassName(), "Mutex");
    int counter = 0;
    std::thread other([&] {
        for (int i = 0; i < 10000; ++i)
        {
            mutex->Lock();
            ++counter;
            mutex->Unlock();
        }
    });
    for (int i = 0; i < 10000; ++i)
    {
        mutex->Lock();
        ++counter;
        mutex->Unlock();
    }
    other.join();
    EXPECT_EQ(counter, 20000);
    mutex->Release();
}
