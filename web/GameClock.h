// The browser's game clock: turns animation-frame callbacks, which come at
// whatever rate the display runs, into game frames at 60 per second of page
// time, so the game covers the same ground per second as on the desktop.
#pragma once

class GameClock {
public:
    static constexpr double FRAME_MS = 1000.0 / 60.0;
    // At most this many frames run in one callback: a display as slow as
    // 15 Hz keeps the game's pace, a slower one slows the game down.
    static constexpr int MAX_CATCH_UP = 4;
    // A longer gap between two callbacks is a pause (a hidden tab, a held
    // loop, a stalled machine): the game goes on where it stopped instead of
    // running the frames it missed.
    static constexpr double PAUSE_MS = 250.0;

    // The number of game frames due at the callback at page time nowMs
    // (milliseconds): 0 when the last callback ran this frame already, up to
    // MAX_CATCH_UP after a long one. The first callback runs one frame.
    int framesDue(double nowMs);

private:
    bool started = false;
    // Page time at which frame 1 of the current count ran.
    double origin = 0.0;
    double lastNow = 0.0;
    // Frames counted since origin, frame 1 included.
    long long counted = 0;
};
