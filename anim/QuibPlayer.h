// One animated figure on screen: a figure set seen through one figure name,
// its position, the animation it plays, and one drawable record per slot.
// A switch between animations that the figure's mix table gives a mix time
// blends, for that time, from the pose on screen at the switch into the new
// animation's (see "Mixing" in docs/animation-format.md).
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "anim/QuibEvent.h"
#include "anim/QuibSkeletonPose.h"

class QuibMotion;
class SpriteBatch;
struct QuibAnimation;

// Playback result of one slot for the current frame.
struct Final {
    int order = 0;
    int part = 0;
    float alpha = 0.0f;
    glm::vec2 corners[4]{};
    bool hidden = false;
};

class QuibPlayer {
public:
    // One part of the pose a mix starts from: corners relative to the
    // figure's position, unmirrored.
    struct MixPart {
        int part = 0;
        float alpha = 0.0f;
        glm::vec2 corners[4]{};
    };

    void Init(std::string name, glm::vec2 position, QuibMotion* quib, SpriteBatch* batch);
    int Find_Animation(std::string animation_name);
    // Starts the animation at its first key. When the figure's mix table
    // gives the switch from the animation playing to this one a mix time
    // and a pose is on screen, the next Animate calls blend from that pose
    // (the mixed one, when a mix is under way) into the new animation's for
    // that time. Asked again for the animation a mix is under way into, it
    // restarts that animation and lets the mix go on. "none" stops playing.
    void Set_Animation(std::string animation_name, bool mirrored);
    // One frame: the clock moves on, the finals get the pose of this frame
    // (the mixed pose while mixing).
    void Animate();
    // Whether a mix is under way, and its eased weight: 0 shows the pose at
    // the switch, 1 the new animation's. 1 while not mixing.
    bool Mixing() const { return mix_ms > 0.0f; }
    float Mix_Weight() const;
    // Drawing positions of the finals: slot_count, and while mixing also the
    // fading parts shown only by the pose at the switch, which stand in the
    // finals after the slots.
    int Drawn_Count() const { return slot_count + mix_extra; }
    // Where the timer stands between the current and the next key, the
    // fraction Animate blends their values with (0 at the current key, 1 at
    // the next; 0 while a single key is held, or when the animation does
    // not exist).
    // Taken from the player's state, so after an Animate it is the one that
    // call used.
    float Key_Fraction() const;
    // Restarts the current animation and leaves the player exactly as
    // `frame` calls of Animate after Set_Animation would (finals, key pair,
    // timer, finished), in time bounded by about two loops of the animation
    // whatever `frame` is. False, changing nothing, for a negative frame or
    // while no animation plays. A mix under way is dropped: the animation is
    // sought as played alone.
    bool Seek_Frame(long long frame);
    void Draw();
    // The events of a skeletal figure's animation that the last Animate
    // passed on its clock, in time order, each once (a loop's start again
    // included); none after Seek_Frame or an Animate that did not move.
    const std::vector<QuibEvent>& Events() const { return events; }
    // The animation the player plays, whose key times its clock reads;
    // nullptr while it plays none (or anim_index names none).
    const QuibAnimation* Playing_Animation() const;

    glm::vec2 position{0.0f};
    std::string name;
    int anim_index = 0;
    // The clock's reading: speed, finished, timer and the key pair are the
    // player's own, stepped in place by QuibClock.
    float speed = 1.0f;
    bool finished = false;
    bool mirrored = false;
    bool playing = false;
    float timer = 0.0f;
    int slot_count = 0;
    int current_key = 0;
    int next_key = 1;
    std::vector<Final> finals;
    SpriteBatch* batch = nullptr;
    QuibMotion* quib = nullptr;

    // The mix under way: its length and the playback time since the switch,
    // ms on the animation's clock (speed and rate included). mix_ms is 0
    // while not mixing.
    float mix_ms = 0.0f;
    float mix_elapsed = 0.0f;
    int mix_extra = 0;

    // A skeletal figure's pose of the last frame (bones, world transforms,
    // slots), for tools that draw the bones, and the offset its parts were
    // moved by (the animation's, or between two while mixing).
    QuibSkeletonPose skeleton;
    glm::vec2 Skeleton_Offset() const { return shown_offset; }

private:
    // The skeletal animation being played, nullptr for a flat one.
    const QuibSkeletalAnimation* skeletal() const;
    void animateSkeleton(const QuibSkeletalAnimation& S);
    void poseSkeleton(const QuibSkeletalAnimation& S);
    void pose(int slots);
    void takeSnapshot();
    void mix(int slots);

    // Whether the finals hold a pose Animate wrote (with shown_count
    // drawing positions, mirrored as shown_mirrored): what is on screen.
    bool posed = false;
    bool shown_mirrored = false;
    int shown_count = 0;
    // Whether the figure's mix table can mix at all: only then are the
    // finals and the buffers below sized for mixing.
    bool can_mix = false;
    // The pose at the switch, in its drawing order.
    std::vector<MixPart> mix_from;
    int mix_from_count = 0;
    // Per part of the set: the first entry of mix_from showing it (-1:
    // none); per entry, the next one showing the same part.
    std::vector<int> mix_first_of_part;
    std::vector<int> mix_next_same;
    // Per frame: entries of mix_from matched or drawn, the new pose's drawn
    // records in order, each slot's blended-from entry, the mixed drawing
    // order.
    std::vector<unsigned char> mix_used;
    std::vector<int> mix_records;
    std::vector<int> mix_record_from; // per drawn record: the old entry it took
    std::vector<int> mix_match;
    std::vector<int> mix_order;
    std::vector<QuibEvent> events;
    // A skeletal figure's offset on screen (its animation's, or between two
    // while mixing), and the one a mix starts from.
    glm::vec2 shown_offset{0.0f};
    glm::vec2 mix_offset{0.0f};
    // The next Animate's events include those at the clock's time itself:
    // after Set_Animation, the first frame reports those at 0.
    bool events_from_start = false;
};
