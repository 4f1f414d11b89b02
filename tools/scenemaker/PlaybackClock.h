// The game's own playback clock for one animation, for the tool's timing
// checks: a figure set of one slot whose keys carry only the animation's
// times, played frame by frame by the runtime's QuibPlayer, so the checks
// count the frames the game plays.
#pragma once

#include <vector>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"

class PlaybackClock {
public:
    // Keys at these animation times (ms), played at `rate` as the game sets
    // it after loading, at speed 1.
    PlaybackClock(const std::vector<int>& times, bool looping, double rate);
    PlaybackClock(const PlaybackClock&) = delete;
    PlaybackClock& operator=(const PlaybackClock&) = delete;

    // One frame of the game's frame loop.
    void Step();

    // Frames the game plays, looping, from the first key until the frame on
    // which it wraps back to the first key; 0 when it never wraps (fewer than
    // two keys, or no time passing).
    static int Frames_To_Wrap(const std::vector<int>& times, double rate);

private:
    QuibMotion set;
    QuibPlayer player;
};
