/*
 * Starts a child process, collects its output through a non-blocking descriptor and learns of its
 * end by polling. Only running() records an exit code; waitForExit() calls it repeatedly. Both it
 * and output() go through drain(), which appends to the same text.
 */
#include "tests/e2e/GameProcess.h"

#include "tests/support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

GameProcess::GameProcess(const std::string& workdir, const std::vector<std::string>& env,
                         const std::vector<std::string>& command)
{
    pid = spawnGame(workdir, env, false, true, outFd, command);
    if (pid < 0)
        return;
    // Otherwise drain() would hang whenever the child is alive but silent.
    fcntl(outFd, F_SETFL, fcntl(outFd, F_GETFL) | O_NONBLOCK);
}

GameProcess::~GameProcess()
{
    // Once running() has reaped the child, its pid may belong to another process.
    if (pid > 0 && !ended) {
        kill(pid, SIGKILL);
        int s = 0;
        waitpid(pid, &s, 0);
    }
    if (outFd >= 0)
        close(outFd);
}

bool GameProcess::running()
{
    drain();
    if (pid <= 0 || ended)
        return false;
    int s = 0;
    if (waitpid(pid, &s, WNOHANG) == pid) {
        ended = true;
        status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
        // The child may have written more between the first drain and its exit.
        drain();
        return false;
    }
    return true;
}

bool GameProcess::waitForExit(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // running() is also false when nothing was started.
    return pid > 0;
}

const std::string& GameProcess::output()
{
    drain();
    return text;
}

void GameProcess::drain()
{
    if (outFd < 0)
        return;
    char buf[4096];
    ssize_t n;
    while ((n = read(outFd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
}
