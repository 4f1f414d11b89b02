// The pose of a skeletal figure in one frame, kept by the player that shows
// it: each bone's local transform (setup pose plus the timelines) and world
// transform, each slot's part, alpha and corner offsets, the drawing order
// and the constraints' mix and bend; and the same state at the start of a
// mix, which Blend goes from. Sized once, so a frame allocates nothing.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "anim/QuibEvent.h"
#include "anim/QuibSkeleton.h"
#include "anim/QuibTimeline.h"

class QuibMotion;
struct Final;

class QuibSkeletonPose {
public:
    // What the state is of, before the constraints are solved.
    struct State {
        std::vector<QuibTransform> local;
        std::vector<int> slot_part;
        std::vector<float> slot_alpha;
        std::vector<glm::vec2> slot_offsets; // four per slot
        std::vector<int> order;              // per drawing position: the slot drawn
        std::vector<float> ik_mix;
        std::vector<int> ik_bend;
        // Whether slot_offsets holds the offsets; while false they are all 0
        // (and the list is not kept up to date).
        bool offsets = false;
    };

    // Room for the largest figure of the set.
    void Size(const QuibMotion& set);
    // The setup pose with the animation's timelines sampled at time t.
    void Sample(const QuibSkeleton& K, const QuibSkeletalAnimation& S, float t);
    // The state now becomes the start of a mix.
    void Keep();
    // Blends the start of the mix into the state by w (0: the start, 1: the
    // state as sampled): transforms, with angles the short way round, alpha,
    // corner offsets and the constraints' mix; parts, drawing order and bend
    // switch at w = 0.5.
    void Blend(float w);
    // World transforms parent to child, each constraint solved in turn
    // (into `solved`: the state keeps the pose without them).
    void Solve(const QuibSkeleton& K);
    // The slots' finals (corners relative to the figure's position, moved
    // by offset, mirrored about the position).
    void Write(const QuibSkeleton& K, const QuibMotion& set, glm::vec2 offset, bool mirrored,
               Final* finals) const;
    // Appends to out the events of S with times in (from, to], or [from, to]
    // when `including` is set, in time order.
    static void Collect(const QuibSkeleton& K, const QuibSkeletalAnimation& S, float from,
                        bool including, float to, std::vector<QuibEvent>& out);

    int skeleton = -1; // the figure the state is of (index into the set's skeletons)
    int kept_skeleton = -1;
    State now;
    State kept;
    // The local transforms with the constraints solved (filled only for a
    // figure with constraints; without, they are now.local), and the world
    // transforms they give: origin and matrix (columns: the bone's x and y
    // axes), in figure space before the animation's offset and mirroring.
    std::vector<QuibTransform> solved;
    std::vector<glm::vec2> origin;
    std::vector<glm::mat2> matrix;

private:
    // Per part of the set, when it has placements: its placement's matrix,
    // and whether it moves the part at all.
    std::vector<glm::mat2> place_matrix;
    std::vector<unsigned char> place_moves;
    // Per timeline of the animation sampled: the key it stood at in the
    // frame before (where the next frame's search starts), and this frame's
    // key and eased fraction (which timelines with the same keys take).
    // Sized for the set's longest list of timelines.
    std::vector<int> near_key;
    std::vector<int> span_key;
    std::vector<float> span_fraction;
    // The locals the world transforms are made from: solved, or now.local.
    const std::vector<QuibTransform>* source = &solved;
    // Per bone, the sines and cosines of the rotation (and rotation plus
    // shear) its matrix was last made with, and of which: a bone whose
    // angles did not change takes them again. Two per bone: its angles as
    // sampled, and as a constraint turned them. (The first values are those
    // of angles 0.)
    struct Turn {
        float rot = 0.0f, shear = 0.0f;
        float s = 0.0f, c = 1.0f, s2 = 0.0f, c2 = 1.0f;
    };
    std::vector<Turn> turns;
    std::vector<Turn> turns_solved;
    // Per bone as a parent: the lengths of its matrix's columns, and the
    // matrix with them made unit long, for the children that leave out its
    // scale or rotation, and the matrix they are of (at first: the lengths
    // and unit matrix a matrix of 0s gives).
    struct Columns {
        glm::mat2 of{0.0f};
        float l0 = 0.0f, l1 = 0.0f;
        glm::mat2 unit{1.0f};
    };
    std::vector<Columns> columns;

    void worldOf(const QuibSkeleton& K, int bone, Turn& turn);
    const Columns& columnsOf(int bone);
    void solve(const QuibSkeleton& K, const QuibIkConstraint& C, float mix, int bend);
    // Whether no constraint of the first `constraints` reads a bone that
    // one before it moves.
    bool apartConstraints(const QuibSkeleton& K, int constraints) const;
    void placeAgain(const QuibSkeleton& K, const QuibIkConstraint& C);
};
