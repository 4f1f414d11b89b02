// The game's own playback clock for the tool's timing checks: the frames the
// game plays an animation with these key times for, counted by the
// runtime's QuibClock, the clock QuibPlayer::Animate steps.
#pragma once

#include <vector>

class PlaybackClock {
public:
    // Frames the game plays, looping at `rate` (as the game sets it after
    // loading) and speed 1, from the first key until the frame on which it
    // wraps back to the first key; 0 when it never wraps (fewer than two
    // keys, or no time passing).
    static int Frames_To_Wrap(const std::vector<int>& times, double rate);
};
