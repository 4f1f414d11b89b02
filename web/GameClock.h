// The browser's game clock: turns animation-frame callbacks, which come at
// whatever rate the display runs, into game frames at 60 per second of page
// time, so the game covers the same ground per second as on the desktop.
//
// It reads the frame's timestamp (when the display's frame began), not the
// time the callback happens to run, and it lets the game run up to SLACK
// frames ahead of or behind page time before a callback runs one frame more
// or fewer than the display's period asks for. So a display a little off
// 60 Hz runs one frame per callback and makes up the difference with a
// single 0- or 2-frame callback now and then, and callbacks that fall near
// the half-way point between two game frames (a late first callback, a
// little jitter) do not flip between 0 and 2.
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
    // How far, in frames, the game may lead or lag page time before a
    // callback corrects it. More than half a frame, or the correction could
    // be undone by the next callback's jitter.
    static constexpr double SLACK = 0.75;

    // The number of game frames due at the callback of the animation frame
    // with timestamp frameMs (milliseconds of page time): 0 when the game is
    // ahead, up to MAX_CATCH_UP after a long gap. The first callback runs one
    // frame.
    int framesDue(double frameMs);

private:
    bool started = false;
    double lastFrameMs = 0.0;
    // Page time not yet run, in frames; negative while the game is ahead.
    double owed = 0.0;
};
