/*
 * Loads the imported file through the game's loader, then steps the game's player beside a clock
 * kept here by the same arithmetic. Each step calls Animate first and only then reads the player's
 * timer, events and finals, while the evaluator is asked for the source's events and pose at the
 * local clock's time. A difference is noted but does not stop the run, so the worst offsets cover
 * later frames too; only a differing slot count ends it early. The result matches when no
 * difference was noted.
 */
#include "ImportComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/TempFolder.h"

namespace {

std::string folderOf(const std::string& path)
{
    // "out/a.txt" gives "out"; a bare "a.txt" gives ".", the folder already current.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The arguments are all doubles, so a format may use only floating conversions (a corner's index
// prints with %.0f). It may use fewer than three, as snprintf ignores the rest; text past 199
// characters is cut.
std::string text(const char* format, double a, double b = 0, double c = 0)
{
    char out[200];
    snprintf(out, sizeof out, format, a, b, c);
    return out;
}

} // namespace

ComparisonResult compareImport(const std::string& importedFile, const DragonBonesEvaluator& source,
                               const std::string& armature, const std::string& animation,
                               double keyTolerance, double betweenTolerance)
{
    ComparisonResult result;
    QuibMotion set;
    {
        ScopedChdir cd(folderOf(importedFile));
        LogCapture quiet;
        resetErrorRecord();
        // The file is opened by its bare name from inside its own folder. Without a slash rfind
        // gives npos, and npos + 1 is 0, so the whole name is passed.
        result.loaded =
            set.Load_TXT(importedFile.substr(importedFile.rfind('/') + 1), glm::vec2(1.0f));
        resetErrorRecord();
    }
    if (!result.loaded) {
        result.firstMismatch = "the file does not load";
        return result;
    }
    // -1 stands for no such figure; if two skeletons carried the name, the last would be taken.
    int skeleton = -1;
    for (size_t k = 0; k < set.skeletons.size(); k++)
        if (set.skeletons[k].figure == armature)
            skeleton = static_cast<int>(k);
    if (skeleton < 0) {
        result.firstMismatch = "no skeletal figure " + armature;
        return result;
    }
    // K refers into `set` and the player is given its address, so `set` has to stay unchanged
    // until the function returns.
    const QuibSkeleton& K = set.skeletons[static_cast<size_t>(skeleton)];
    QuibPlayer player;
    player.Init(armature, glm::vec2(0.0f), &set, nullptr);
    {
        LogCapture quiet;
        player.Set_Animation(animation, false);
    }

    const std::vector<double> keys = source.keyTimes(armature, animation);
    const double duration = source.durationMs(armature, animation);
    const bool loops = source.loops(armature, animation);
    // The game's clock: a float that gains one 60 Hz frame each step and,
    // past the duration, starts again at 0 (looping) or holds the duration.
    float clock = 0.0f;
    int wraps = 0;
    bool held = false;
    bool first = true;
    // Keeps the first message only; later calls change nothing, so callers may go on comparing
    // after a failure.
    auto fail = [&](const std::string& why) {
        if (result.firstMismatch.empty())
            result.firstMismatch = "frame " + std::to_string(result.frames) + " (" +
                                   text("%.3f ms", clock) + "): " + why;
    };
    // The bound ends the loop for very long animations: 100000 steps are about 28 minutes of play.
    for (long long frame = 1; frame <= 100000; frame++) {
        const float before = clock;
        bool wrapped = false;
        if (!held) {
            clock += 16.666666f;
            // For 100 ms, the sixth step lands just under 100 and the seventh, near 116.67, starts
            // again at 0. The 16.67 ms overshoot is dropped, not carried into the next play.
            if (clock > static_cast<float>(duration)) {
                if (loops) {
                    clock = 0.0f;
                    wrapped = true;
                    wraps++;
                } else {
                    clock = static_cast<float>(duration);
                    held = true;
                }
            }
        }
        player.Animate();
        result.frames = frame;
        if (std::fabs(player.timer - clock) > 1e-3f)
            fail(text("the player's clock reads %.4f ms", player.timer));

        // Events of the frame: those passed since the last one; the first
        // frame includes those at 0, a wrap those up to the end and at 0.
        std::vector<std::string> expected;
        // Once the end is held no time passes, so no event is expected. The frame that arrives at
        // the end still moves the clock and is looked up.
        if (!held || before < clock) {
            // The evaluator leaves out the start of the interval, so -1 is what lets an event at 0
            // in. After a wrap `before` is 0, which keeps the events at 0 from being expected
            // twice.
            const double from = first ? -1.0 : before;
            const double to = wrapped ? duration : clock;
            expected = source.events(armature, animation, from, to);
            if (wrapped) {
                const std::vector<std::string> atStart =
                    source.events(armature, animation, -1.0, 0.0);
                expected.insert(expected.end(), atStart.begin(), atStart.end());
            }
        }
        std::vector<std::string> got;
        for (const QuibEvent& e : player.Events())
            got.emplace_back(e.name);
        // Names and order both count, but the message gives only the numbers: "events 1 instead of
        // 1" means a different name.
        if (got != expected)
            fail("events " + std::to_string(got.size()) + " instead of " +
                 std::to_string(expected.size()));
        first = false;

        bool atKey = false;
        // The clock's rounding can miss a key slightly (99.99999 for one at 100), hence the 0.01
        // ms margin.
        for (double k : keys)
            atKey = atKey || std::fabs(k - clock) < 0.01;
        const double tolerance = atKey ? keyTolerance : betweenTolerance;
        const std::vector<EvaluatedSlot> pose = source.pose(armature, animation, clock);
        // The loop below uses one index for the pose, K.slots and the player's finals, so it
        // cannot run on differing counts.
        if (pose.size() != K.slots.size()) {
            fail("slot count");
            break;
        }
        for (size_t s = 0; s < pose.size(); s++) {
            const EvaluatedSlot& want = pose[s];
            if (K.slots[s].name != want.name) {
                fail("slot " + std::to_string(s) + " is " + K.slots[s].name);
                continue;
            }
            const Final& got = player.finals[s];
            // A slot fainter than 0.01 counts as not drawn, and the player is expected to hide it.
            const bool shown = want.shown && want.alpha >= 0.01;
            if (got.hidden == shown) {
                fail(want.name + (shown ? " is hidden" : " is drawn"));
                continue;
            }
            int position = -1;
            // finals[p].order is the slot drawn at place p, so the slot's own place has to be
            // searched for: with orders 2, 0, 1, slot 0 is at place 1. It stays -1 when no place
            // names the slot.
            for (size_t p = 0; p < pose.size(); p++)
                if (player.finals[p].order == static_cast<int>(s))
                    position = static_cast<int>(p);
            if (position != want.drawPosition)
                fail(want.name + " is drawn at " + std::to_string(position) + ", not " +
                     std::to_string(want.drawPosition));
            if (!shown)
                continue;
            if (std::fabs(got.alpha - want.alpha) > 0.002)
                fail(want.name + text(" alpha %.4f, not %.4f", got.alpha, want.alpha));
            // Each image corner must be drawn by the corner that shows the
            // same atlas pixel.
            const glm::vec4 r = set.parts[static_cast<size_t>(got.part)].rectangle;
            // A rectangle at 10, 20 sized 30 by 40 gives (10,20), (40,20), (40,60), (10,60). This
            // must be the order of the player's corners, since the index found here picks one of
            // them.
            const double pixels[8] = {r.x,       r.y,       r.x + r.z, r.y,
                                      r.x + r.z, r.y + r.w, r.x,       r.y + r.w};
            for (int k = 0; k < 4; k++) {
                int c = -1;
                for (int m = 0; m < 4; m++)
                    if (std::fabs(pixels[2 * m] - want.atlas[2 * k]) < 0.01 &&
                        std::fabs(pixels[2 * m + 1] - want.atlas[2 * k + 1]) < 0.01)
                        c = m;
                if (c < 0) {
                    fail(want.name + " shows another picture than " + want.picture);
                    break;
                }
                const double off = std::hypot(got.corners[c].x - want.corners[2 * k],
                                              got.corners[c].y - want.corners[2 * k + 1]);
                double& worst = atKey ? result.worstAtKeys : result.worstBetween;
                worst = std::max(worst, off);
                // Written as a negation so that a NaN distance fails too; `off > tolerance` would
                // let it pass. std::max above keeps the old worst value for a NaN.
                if (!(off <= tolerance))
                    fail(want.name +
                         text(" corner %.0f is %.3f px off (%.3f allowed)", k, off, tolerance));
            }
        }
        // The second wrap's frame is itself compared before leaving. Without looping, the first
        // frame on which the held clock did not move is the last.
        if ((loops && wraps >= 2) || (!loops && held && before == clock))
            break;
    }
    result.matches = result.firstMismatch.empty();
    return result;
}
