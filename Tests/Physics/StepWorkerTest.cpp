/*
 * Checks StepWorker, which runs a given step on a thread of its own. Begin starts one run, and
 * Wait blocks until that run ends. Destroying the worker waits for a run already begun, and a
 * forked child gets a new thread. The step sleeps 20 ms before counting, so a Wait that returned
 * early would see the old count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "Physics/StepWorker.h"
#include "Support/Fatal.h"

using namespace Veltrane;

namespace
{
    // A step slow enough that a wait which does not wait is seen.
    struct SlowStep
    {
        std::atomic<int> count{0};
        std::thread::id thread;

        void operator()()
        {
            // The sleep comes before the count and thread are set, so both change only as the run
            // ends.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            thread = std::this_thread::get_id();
            ++count;
        }
    };
}

TEST(StepWorkerTest, EachBeginRunsOneStepOnTheSameThreadAndWaitSeesItDone)
{
    SlowStep step;
    StepWorker worker([&] { step(); });
    // A Wait with nothing begun returns at once and runs no step.
    worker.Wait();
    EXPECT_EQ(step.count, 0);
    std::set<std::thread::id> threads;
    for (int n = 1; n <= 3; ++n)
    {
        ASSERT_TRUE(worker.Begin());
        worker.Wait();
        EXPECT_EQ(step.count, n);
        threads.insert(step.thread);
    }
    EXPECT_EQ(threads.size(), 1u);
    // All three runs happened on one thread, and that thread is not the test's own.
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(StepWorkerTest, ItsEndWaitsForTheStepBegun)
{
    SlowStep step;
    {
        StepWorker worker([&] { step(); });
        // The worker is destroyed right after Begin. A count of 1 afterwards shows the destructor
        // waited for the run.
        worker.Begin();
    }
    EXPECT_EQ(step.count, 1);
}

// A forked process has none of its parent's threads: the worker there gets one of its own.
TEST(StepWorkerTest, AForkedProcessStepsOnAThreadOfItsOwn)
{
#ifdef __SANITIZE_THREAD__
    // Under the thread sanitizer the case is skipped.
    GTEST_SKIP() << "the thread sanitizer ends a forked process that starts a thread";
#endif
    SlowStep step;
    StepWorker worker([&] { step(); });
    worker.Begin();
    worker.Wait();
    // The child's count starts at the parent's 1 and rises to 2 in the child alone, so the parent
    // still reads 1.
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] {
        worker.Begin();
        worker.Wait();
        std::printf("%d", step.count.load());
    });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "2");
    EXPECT_EQ(step.count, 1);
}
