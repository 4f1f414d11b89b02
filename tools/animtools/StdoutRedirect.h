// Standard output (file descriptor 1, so printf, puts and the runtime's own
// console lines alike) sent into another file while the object lives, or
// nowhere. The tools keep the runtime's lines out of what they print with it:
// the player prints one on every frame whose clock is behind its first key.
#pragma once

class StdoutRedirect {
public:
    // Into the open file descriptor `into`, or into /dev/null when it is -1.
    explicit StdoutRedirect(int into = -1);
    // Flushes what was printed and puts standard output back.
    ~StdoutRedirect();
    StdoutRedirect(const StdoutRedirect&) = delete;
    StdoutRedirect& operator=(const StdoutRedirect&) = delete;

    // False when standard output could not be redirected; it then stays
    // where it was.
    bool Redirected() const;

private:
    int saved = -1;
};
