// Walks a player through frames first..last of its current animation in one
// pass: a seek to the first frame, then one Animate call for each frame
// after it (frame N is the pose after N steps, as Seek_Frame counts). A range
// of N frames costs one seek and N - 1 steps; seeking to every frame anew
// would cost up to N * N / 2 steps for an animation that runs long.
// Without `seek` frame N is N Animate calls on from where the player stands
// (a switch to another animation, whose blend from the last pose a seek
// would throw away), and the first frame costs `first` steps.
#pragma once

#include <functional>

class QuibPlayer;

class FrameSteps {
public:
    FrameSteps(QuibPlayer& player, long long first, long long last);

    // Puts the player on the next frame of the range, the first one on the
    // first call. False once the range is done, or when `stop` (asked before
    // every frame) says so; then `stopped` is set.
    bool Next();

    QuibPlayer& player;
    const long long first;
    const long long last;
    long long frame = 0; // the frame the player shows after Next
    long long seeks = 0; // Seek_Frame calls made
    long long steps = 0; // Animate calls made
    std::function<bool()> stop;
    bool stopped = false;
    bool seek = true;
    // With the seek: a first frame from 1 on is reached by an Animate call
    // too (a seek to the frame before it, then a step), so that what a step
    // reports, the events its clock passed, is there for every frame.
    bool step_to_first = false;

private:
    bool started = false;
};
