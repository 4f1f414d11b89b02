// One animated figure on screen: a figure set seen through one figure name,
// its position, the animation it plays, and one drawable record per slot.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

class QuibMotion;
class SpriteBatch;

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
    void Init(std::string name, glm::vec2 position, QuibMotion* quib, SpriteBatch* batch);
    int Find_Animation(std::string animation_name);
    void Set_Animation(std::string animation_name, bool mirrored);
    void Animate();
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
    // while no animation plays.
    bool Seek_Frame(long long frame);
    void Draw();

    glm::vec2 position{0.0f};
    std::string name;
    int anim_index = 0;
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
};
