// The real game binary running in the background while a test plays it:
// standard input closed, standard output collected, ended by the test or
// killed when the object goes away.
#pragma once

#include <string>
#include <vector>

class GameProcess {
public:
    // Starts the game (or `command`: a program's path and arguments) in
    // `workdir` with the environment entries "NAME=value" added to this
    // process's own ("NAME" alone removes one).
    GameProcess(const std::string& workdir, const std::vector<std::string>& env,
                const std::vector<std::string>& command = {});
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool started() const { return pid > 0; }
    // True until the process has ended.
    bool running();
    // Waits up to timeoutMs for the end; true when the process ended.
    bool waitForExit(int timeoutMs);
    // The exit code once it ended normally, -1 otherwise.
    int exitStatus() const { return status; }
    // Everything the game wrote to standard output so far.
    const std::string& output();

private:
    void drain();

    int pid = -1;
    int outFd = -1;
    bool ended = false;
    int status = -1;
    std::string text;
};
