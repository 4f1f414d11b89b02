/*
 * Collects parts and animations in two private vectors through chained calls, then copies them
 * into a QuibMotion in one go. Order matters: an animation takes its slot count from the parts
 * present when it starts, and the looping, rate and key calls touch only the animation started
 * last. Since the last step copies, one builder can fill several sets.
 */
#include "tests/support/FigureSetBuilder.h"

#include <utility>

FigureSetBuilder::FigureSetBuilder(std::string figure) : figure(std::move(figure)) {}

FigureSetBuilder::Corners FigureSetBuilder::box(glm::vec2 low, glm::vec2 high)
{
    return {glm::vec2(low.x, low.y), glm::vec2(high.x, low.y), glm::vec2(high.x, high.y),
            glm::vec2(low.x, high.y)};
}

std::vector<int> FigureSetBuilder::spacedTimes(int count, int step)
{
    std::vector<int> times;
    // A step of 0 gives equal times and a negative one falling times; a count of 0 or less gives
    // no times.
    for (int k = 0; k < count; k++)
        times.push_back(k * step);
    return times;
}

FigureSetBuilder& FigureSetBuilder::part(glm::vec4 rectangle, const Corners& corners)
{
    SpritePart P;
    P.rectangle = rectangle;
    for (int c = 0; c < 4; c++)
        P.local_points[c] = corners[c];
    P.pivot = -corners[0];
    builtParts.push_back(P);
    return *this;
}

FigureSetBuilder& FigureSetBuilder::parts(int count, const Corners& corners)
{
    for (int i = 0; i < count; i++)
        part(glm::vec4(0.0f), corners);
    return *this;
}

FigureSetBuilder& FigureSetBuilder::animation(const std::string& name,
                                              const std::vector<int>& times)
{
    // The slots are fixed here: parts added later get no key list in this animation.
    const int slots = static_cast<int>(builtParts.size());
    QuibAnimation A;
    A.name = name;
    A.key_count = static_cast<int>(times.size());
    A.times = times;
    A.first_part = 0;
    A.end_part = slots;
    A.keys.resize(slots);
    for (int s = 0; s < slots; s++) {
        Key plain;
        plain.active = true;
        plain.part = s;
        plain.order = s;
        plain.scale = glm::vec2(1.0f, 1.0f);
        plain.alpha = 1.0f;
        A.keys[s].assign(times.size(), plain);
    }
    builtAnimations.push_back(A);
    return *this;
}

QuibAnimation* FigureSetBuilder::last()
{
    // The pointer goes stale once another animation is pushed, so callers use it at once and do
    // not keep it.
    return builtAnimations.empty() ? nullptr : &builtAnimations.back();
}

FigureSetBuilder& FigureSetBuilder::looping(bool on)
{
    if (QuibAnimation* A = last())
        A->looping = on;
    return *this;
}

FigureSetBuilder& FigureSetBuilder::rate(float rate)
{
    if (QuibAnimation* A = last())
        A->rate = rate;
    return *this;
}

FigureSetBuilder& FigureSetBuilder::keys(const KeyEdit& edit)
{
    if (QuibAnimation* A = last())
        for (int s = 0; s < static_cast<int>(A->keys.size()); s++)
            for (int k = 0; k < static_cast<int>(A->keys[s].size()); k++)
                edit(s, k, A->keys[s][k]);
    return *this;
}

void FigureSetBuilder::finish(QuibMotion& set) const
{
    set.parts = builtParts;
    set.animations = builtAnimations;
    set.part_count = static_cast<int>(builtParts.size());
    set.max_parts = set.part_count;
    set.total_animations = static_cast<int>(builtAnimations.size());
    // As the loader registers them: the first of two equal names wins.
    set.dictionary.clear();
    // The two names are joined with no separator: "Fig" and "walk" register as "Figwalk".
    for (int i = 0; i < set.total_animations; i++)
        set.dictionary.emplace(figure + builtAnimations[i].name, i);
}
