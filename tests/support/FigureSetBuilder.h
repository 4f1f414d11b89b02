// Builds a figure set in code, shaped as Load_TXT leaves one read from a file:
// parts with their sheet rectangles and corner points, animations with one
// time per key and one key list per slot, and the dictionary from figure name
// + animation name to the animation's index. For the tests and benchmarks
// that need a set of exact numbers without writing a file.
//
//   FigureSetBuilder("Fig")
//       .parts(2, FigureSetBuilder::box({-1, -2}, {3, 4}))
//       .animation("walk", {0, 100}).looping()
//       .keys([](int slot, int k, Key& key) { key.pos = glm::vec2(slot, k); })
//       .finish(set);
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "anim/QuibMotion.h"

class FigureSetBuilder {
public:
    // M1..M4 of a part, as LOCAL_POINTS_M1M2M3M4 lists them.
    using Corners = std::array<glm::vec2, 4>;
    using KeyEdit = std::function<void(int slot, int k, Key& key)>;

    // The figure name the animations are registered under ("" for a file
    // whose animations name no figure).
    explicit FigureSetBuilder(std::string figure = std::string());

    // The corners of an upright box from `low` to `high`, in the order
    // (low.x, low.y), (high.x, low.y), (high.x, high.y), (low.x, high.y).
    static Corners box(glm::vec2 low, glm::vec2 high);
    // `count` key times `step` milliseconds apart, the first at 0.
    static std::vector<int> spacedTimes(int count, int step);

    // One part cut from `rectangle` (x, y, width, height in sheet pixels) with
    // the given corner points; its pivot is minus M1, as the loader sets it.
    FigureSetBuilder& part(glm::vec4 rectangle, const Corners& corners);
    // `count` parts with the same corners and an empty rectangle.
    FigureSetBuilder& parts(int count, const Corners& corners);

    // Starts an animation over the parts added so far, one key per time.
    // Every key of slot s shows part s at draw position s, active, at scale 1
    // and alpha 1, with no turn, offset or corner offsets.
    FigureSetBuilder& animation(const std::string& name, const std::vector<int>& times);
    // These change the animation last started (nothing before the first).
    FigureSetBuilder& looping(bool on = true);
    FigureSetBuilder& rate(float rate);
    // Calls `edit` on every key of every slot, slot by slot, key by key.
    FigureSetBuilder& keys(const KeyEdit& edit);

    // Replaces the parts, animations, counts and dictionary of `set` with what
    // was built; the sheet is left as it is.
    void finish(QuibMotion& set) const;

private:
    QuibAnimation* last();

    std::string figure;
    std::vector<SpritePart> builtParts;
    std::vector<QuibAnimation> builtAnimations;
};
