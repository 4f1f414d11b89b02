#include "tests/e2e/GameProcess.h"

#include "tests/support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

GameProcess::GameProcess(const std::string& workdir, const std::vector<std::string>& env)
{
    start(workdir, env, {QUIB_GAME_BINARY});
}

GameProcess::GameProcess(const std::string& workdir, const std::vector<std::string>& env,
                         const std::vector<std::string>& command)
{
    start(workdir, env, command);
}

void GameProcess::start(const std::string& workdir, const std::vector<std::string>& env,
                        const std::vector<std::string>& command)
{
    if (command.empty())
        return;
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        return;
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        close(STDIN_FILENO);
        if (chdir(workdir.c_str()) != 0)
            _exit(126);
        applyEnvironment(env);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return;
    }
    pid = child;
    outFd = fds[0];
    fcntl(outFd, F_SETFL, fcntl(outFd, F_GETFL) | O_NONBLOCK);
}

GameProcess::~GameProcess()
{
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
