#pragma once

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "Support/Await.h"

namespace VeltraneTest
{
    struct Outcome
    {
        int status = -1;  // exit status, or -1 when the child did not exit normally
        std::string output;  // everything the child wrote to standard output
    };

    // The threads of this process but the caller that are running, by name and id, or ""
    // while each is asleep or stopped. A thread forked in the middle of an allocation leaves
    // the child an allocator whose lock nobody will ever release (the sanitizers' allocator
    // keeps no lock safe across a fork), so the engine's own workers (a physics step, a tile
    // build, the sound mixer) are let finish what they are doing first.
    inline std::string RunningThreads()
    {
        DIR* const tasks = opendir("/proc/self/task");
        if (!tasks) return "";
        const std::string self = std::to_string(static_cast<long>(syscall(SYS_gettid)));
        std::string running;
        while (const dirent* const entry = readdir(tasks))
        {
            const std::string id = entry->d_name;
            if (id == "." || id == ".." || id == self) continue;
            std::FILE* const stat = std::fopen(("/proc/self/task/" + id + "/stat").c_str(), "r");
            if (!stat) continue;  // ended meanwhile
            // The state follows the name, which is in parentheses and may hold anything.
            char line[512] = {};
            const size_t n = std::fread(line, 1, sizeof(line) - 1, stat);
            std::fclose(stat);
            const std::string text(line, n);
            const size_t open = text.find('(');
            const size_t close = text.rfind(')');
            const char state = close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 'S';
            if (state == 'S' || state == 't' || state == 'T') continue;
            const std::string name = open < close ? text.substr(open + 1, close - open - 1) : "?";
            running += (running.empty() ? "" : ", ") + name + " (" + id + ")";
        }
        closedir(tasks);
        return running;
    }

    // Runs the body in a child process and collects its standard output and exit status,
    // so that fatal errors (which print through the log and end the process) can be
    // asserted exactly. A body that returns ends the child with status 0.
    //
    // No thread of the test may run while it forks: a peer the child talks to (a debugger,
    // a server) is started by `beside`, which runs in this process once the child exists and
    // before its output is read. A thread still running after `quiet` milliseconds (as long
    // as any wait in the tests) is a fault of the test: no child is made, and the outcome
    // says which threads ran. The child gets `milliseconds`; one still running then is
    // ended, and its outcome is what it printed with a last line saying so.
    inline Outcome RunInChild(const std::function<void()>& body, const std::function<void()>& beside = {},
                              const int milliseconds = Patience, const int quiet = Patience)
    {
        std::string running;
        const bool asleep = Await([&running] { return (running = RunningThreads()).empty(); }, quiet);
        if (!asleep)
        {
            Outcome refused;
            refused.output = "[no child was made: " + running + " still ran after " + std::to_string(quiet) + " ms]\n";
            return refused;
        }
        int pipefd[2];
        if (pipe(pipefd) != 0) return {};
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0)
        {
            close(pipefd[0]);
            dup2(pipefd[1], STDOUT_FILENO);
            close(pipefd[1]);
            body();
            std::fflush(stdout);
            _exit(0);
        }
        close(pipefd[1]);
        if (beside) beside();
        Outcome outcome;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        const auto left = [&] {
            const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            return static_cast<int>(std::max<long long>(0, rest.count()));
        };
        bool open = true;
        int status = 0;
        pid_t ended = 0;
        while (ended == 0 && left() > 0)
        {
            if (!open)
            {
                ended = waitpid(pid, &status, WNOHANG);
                if (ended < 0 && errno == EINTR) ended = 0;
                if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            pollfd readable = {pipefd[0], POLLIN, 0};
            if (poll(&readable, 1, left()) <= 0) continue;  // the time is up, or a signal came
            char buffer[4096];
            const ssize_t n = read(pipefd[0], buffer, sizeof(buffer));
            if (n > 0) outcome.output.append(buffer, static_cast<size_t>(n));
            else open = false;
        }
        close(pipefd[0]);
        if (ended != pid)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            outcome.output += "[the child was still running after " + std::to_string(milliseconds) + " ms and was ended]\n";
        }
        else if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
        return outcome;
    }
}
