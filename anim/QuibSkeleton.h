// The skeletal form of a figure as loaded: its bones (parents first), the
// slots that show parts on them, IK constraints and the events its
// animations may fire. What a player makes of them each frame lives in
// QuibSkeletonPose.
#pragma once

#include <string>
#include <vector>

// A local transform: offset, rotation and shear (radians), scale. Its matrix
// has the columns sx (cos r, sin r) and sy (-sin(r + h), cos(r + h)).
struct QuibTransform {
    float x = 0.0f, y = 0.0f;
    float rot = 0.0f, shear = 0.0f;
    float sx = 1.0f, sy = 1.0f;
};

struct QuibBone {
    std::string name;
    int parent = -1; // an earlier bone, -1 for a root
    float length = 0.0f;
    QuibTransform setup;
    bool inherit_rotation = true;
    bool inherit_scale = true;
};

struct QuibSlot {
    std::string name;
    int bone = 0;
    int part = -1; // global part index, -1 shows nothing
    float alpha = 1.0f;
};

// Bends BONE (and CHILD, its direct child, when there is one) so that the
// chain's end reaches TARGET's origin.
struct QuibIkConstraint {
    std::string name;
    int bone = 0;
    int child = -1; // -1: one bone, which turns to point at the target
    int target = 0;
    int bend = 1;
    float mix = 1.0f;
    int line = 0; // where it was declared, for the checks at the figure's end
};

struct QuibEventType {
    std::string name;
    int int_value = 0;
    float float_value = 0.0f;
    std::string text;
};

struct QuibSkeleton {
    std::string figure;
    std::vector<QuibBone> bones;
    std::vector<QuibSlot> slots;
    std::vector<QuibIkConstraint> constraints;
    std::vector<QuibEventType> events;
    // The bones in depth-first order (parents still before children), so
    // that every bone's subtree is one run of it: update_order[i] is a bone,
    // subtree_end[i] the position after the last of its descendants.
    // Made once the figure's lines are read.
    std::vector<int> update_order;
    std::vector<int> subtree_end;
    std::vector<int> position_of;     // per bone: its place in update_order
    std::vector<QuibTransform> setup; // per bone: its setup pose, side by side

    // Fills update_order, subtree_end and position_of from the parents, in
    // linear time and without recursion.
    void Order_Bones();
    // Whether bone a is b or one of b's ancestors (needs Order_Bones).
    bool Contains(int ancestor, int bone) const;
};
