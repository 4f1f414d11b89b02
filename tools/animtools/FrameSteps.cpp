/*
 * Advances a player through a frame range one call at a time, either seeking to the first frame or
 * stepping up to it, then stepping once per call until the last frame or a stop request.
 */
#include "tools/animtools/FrameSteps.h"

#include "anim/QuibPlayer.h"

FrameSteps::FrameSteps(QuibPlayer& player, long long first, long long last)
    : player(player), first(first), last(last)
{
}

bool FrameSteps::Next()
{
    if (stopped || (started && frame >= last) || first > last)
        return false;
    if (stop && stop()) {
        stopped = true;
        return false;
    }
    if (!started && !seek) {
        for (long long i = 0; i < first; i++) {
            // Asked once per 1024 steps, first at i = 1023, so a long run-up can still be
            // cancelled.
            if (stop && (i & 1023) == 1023 && stop()) {
                stopped = true;
                return false;
            }
            player.Animate();
            steps++;
        }
        frame = first;
        started = true;
    } else if (!started) {
        // Seek_Frame leaves the player exactly as that many Animate calls
        // would, so stepping on from here gives every later frame's pose.
        const bool stepIn = step_to_first && first >= 1;
        // With first = 5 and stepIn set, this seeks to 4 and steps once onto 5.
        if (!stepIn || first > 1) {
            player.Seek_Frame(stepIn ? first - 1 : first);
            seeks++;
        }
        if (stepIn) {
            player.Animate();
            steps++;
        }
        frame = first;
        started = true;
    } else {
        player.Animate();
        steps++;
        frame++;
    }
    return true;
}
