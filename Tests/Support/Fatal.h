#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace VeltraneTest
{
    struct Outcome
    {
        int status = -1;  // exit status, or -1 when the child did not exit normally
        std::string output;  // everything the child wrote to standard output
    };

    // Runs the body in a child process and collects its standard output and exit status,
    // so that fatal errors (which print through the log and end the process) can be
    // asserted exactly. A body that returns ends the child with status 0.
    inline Outcome RunInChild(const std::function<void()>& body)
    {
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
        Outcome outcome;
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipefd[0], buffer, sizeof(buffer))) > 0) outcome.output.append(buffer, static_cast<size_t>(n));
        close(pipefd[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
        return outcome;
    }
}
