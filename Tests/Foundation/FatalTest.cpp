#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Support/Await.h"
#include "Support/Fatal.h"

// The child processes that fatal errors are asserted in: what a child's end gives, the
// deadline that ends a child that never does, the turn of the peer started beside it, and
// the threads of the test that must be asleep as it forks.
namespace
{
    // A thread of the test that runs on a core until told to stop, named so that a refusal
    // can be read.
    class Spinner
    {
    public:
        // Spins for good, or for the milliseconds given and then sleeps until stopped.
        explicit Spinner(const int milliseconds = -1)
            : thread([this, milliseconds] {
                  pthread_setname_np(pthread_self(), "spinner");
                  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
                  started = true;
                  while (!stopped && (milliseconds < 0 || std::chrono::steady_clock::now() < until))
                  {
                  }
                  spun = true;
                  while (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
              })
        {
            VeltraneTest::Await([this] { return started.load(); });
        }

        ~Spinner()
        {
            stopped = true;
            thread.join();
        }

        std::atomic<bool> started{false};
        std::atomic<bool> spun{false};
        std::atomic<bool> stopped{false};
        std::thread thread;
    };

    bool Readable(const int fd, const int milliseconds)
    {
        pollfd wait = {fd, POLLIN, 0};
        return poll(&wait, 1, milliseconds) == 1;
    }
}

TEST(FatalTest, TheOutcomeIsTheExitStatusOrMinusOneWithAllThatWasPrinted)
{
    struct Case
    {
        const char* what;
        void (*body)();
        int status;
        const char* output;
    };
    const Case cases[] = {
        {"a body that returns", [] { std::printf("done"); }, 0, "done"},
        {"an exit", [] {
             std::printf("leaving\n");
             std::fflush(stdout);
             _exit(3);
         },
         3, "leaving\n"},
        {"a signal", [] {
             std::printf("struck\n");
             std::fflush(stdout);
             raise(SIGKILL);
         },
         -1, "struck\n"},
    };
    for (const Case& c : cases)
    {
        const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild(c.body);
        EXPECT_EQ(outcome.status, c.status) << c.what;
        EXPECT_EQ(outcome.output, c.output) << c.what;
    }
}

TEST(FatalTest, AChildRunningPastItsTimeIsEndedAndItsOutputKept)
{
    const auto begun = std::chrono::steady_clock::now();
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild(
        [] {
            std::printf("%ld\n", static_cast<long>(getpid()));
            std::fflush(stdout);
            for (;;) pause();
        },
        {}, 300);
    const auto took = std::chrono::steady_clock::now() - begun;
    EXPECT_EQ(outcome.status, -1);
    const size_t line = outcome.output.find('\n');
    ASSERT_NE(line, std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.substr(line + 1), "[the child was still running after 300 ms and was ended]\n");
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::milliseconds(VeltraneTest::Patience));
    // Ended and reaped: no such process is left, not even a zombie.
    const pid_t pid = static_cast<pid_t>(std::atol(outcome.output.c_str()));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// The peer runs once the child exists, and the child's output is read once the peer
// returns: a child that waits for its peer ends, and one that the peer waits for was there.
TEST(FatalTest, ThePeerBesideRunsOnceTheChildExistsAndBeforeItsOutputIsRead)
{
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    bool childthere = false;
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild(
        [&] {
            if (write(ready[1], "r", 1) != 1) return;
            if (!Readable(go[0], VeltraneTest::Patience)) return;
            std::printf("heard the peer\n");
        },
        [&] {
            childthere = Readable(ready[0], VeltraneTest::Patience);
            EXPECT_EQ(write(go[1], "g", 1), 1);
        });
    EXPECT_TRUE(childthere);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "heard the peer\n");
    for (const int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// A thread of the test busy as a child is asked for is waited for until it sleeps; one
// busy past the wait makes no child, and the outcome says so, never a child forked beside
// a running thread.
TEST(FatalTest, AThreadOfTheTestIsLetSleepBeforeTheFork)
{
    {
        const Spinner brief(200);
        const VeltraneTest::Outcome outcome =
            VeltraneTest::RunInChild([&] { std::printf(brief.spun ? "after\n" : "during\n"); });
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.output, "after\n");
    }
    const Spinner endless;
    bool ran = false;
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([] { std::printf("made\n"); },
                                                                   [&] { ran = true; }, VeltraneTest::Patience, 200);
    EXPECT_EQ(outcome.status, -1);
    EXPECT_FALSE(ran);
    const std::string front = "[no child was made: spinner (";
    const std::string back = ") still ran after 200 ms]\n";
    EXPECT_EQ(outcome.output.substr(0, front.size()), front) << outcome.output;
    ASSERT_GE(outcome.output.size(), back.size());
    EXPECT_EQ(outcome.output.substr(outcome.output.size() - back.size()), back) << outcome.output;
    EXPECT_FALSE(endless.spun);
}
