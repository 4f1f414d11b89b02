// A skeletal figure's frame: timelines onto the setup pose, the mix, the
// bone tree composed parent to child in one pass over a flat array, the IK
// constraints, and the slots' corners.
#include "anim/QuibSkeletonPose.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"

namespace {

constexpr float PI = 3.14159265358979f;
typedef float Float4 __attribute__((vector_size(16)));
// Lengths and distances below this (design pixels) count as none.
constexpr float TINY = 1e-5f;

// a - b turned into -pi..pi: the short way from b to a.
float shortWay(float a, float b)
{
    float d = a - b;
    if (!std::isfinite(d))
        return 0.0f;
    if (d > PI || d < -PI)
        d = std::remainder(d, 2.0f * PI);
    return d;
}

// Sine and cosine of one angle in one call where the C library has one.
void sinCos(float angle, float& s, float& c)
{
#if defined(__GLIBC__)
    sincosf(angle, &s, &c);
#else
    s = std::sin(angle);
    c = std::cos(angle);
#endif
}

inline glm::mat2 matrixOf(const QuibTransform& L)
{
    if (L.rot == 0.0f && L.shear == 0.0f)
        return glm::mat2(L.sx, 0.0f, 0.0f, L.sy);
    float s = 0.0f, c = 1.0f;
    sinCos(L.rot, s, c);
    float s2 = s, c2 = c;
    if (L.shear != 0.0f)
        sinCos(L.rot + L.shear, s2, c2);
    return glm::mat2(L.sx * c, L.sx * s, -L.sy * s2, L.sy * c2);
}

// Without overflow on the way: a target 1e30 away is 1e30 away.
float lengthOf(glm::vec2 v)
{
    const float squared = v.x * v.x + v.y * v.y;
    if (squared > 1e-30f && squared < 1e30f)
        return std::sqrt(squared);
    return std::hypot(v.x, v.y);
}

// atan2 for the IK's turns, a few times faster than the C library's and
// within about 1e-7 of it: the angle is folded into 0..pi/8 (by octant and,
// above tan(pi/8), a pi/4 step), where atan's series up to z^15 is already
// exact to float precision. Zero, infinite and NaN arguments go to atan2.
float angleOf(float y, float x)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float INF = std::numeric_limits<float>::infinity();
    if (!(ax < INF && ay < INF) || (ax == 0.0f && ay == 0.0f))
        return std::atan2(y, x);
    const float hi = std::max(ax, ay), lo = std::min(ax, ay);
    float z = lo / hi, base = 0.0f;
    if (lo > 0.41421356f * hi) {
        z = (lo - hi) / (lo + hi);
        base = 0.25f * PI;
    }
    // The series' terms in pairs (Estrin's scheme), not one after the other:
    // a short chain of dependent operations instead of a long one.
    const float z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
    const float low =
        (-1.0f / 3.0f + z2 * (1.0f / 5.0f)) + z4 * (-1.0f / 7.0f + z2 * (1.0f / 9.0f));
    const float high = (-1.0f / 11.0f + z2 * (1.0f / 13.0f)) + z4 * (-1.0f / 15.0f);
    const float series = low + z8 * high;
    float r = base + (z + z * z2 * series);
    if (ay > ax)
        r = 0.5f * PI - r;
    if (x < 0.0f)
        r = PI - r;
    return std::signbit(y) ? -r : r;
}

// The angle that turns direction `from` to direction `to`, -pi..pi.
float turn(glm::vec2 from, glm::vec2 to)
{
    return angleOf(from.x * to.y - from.y * to.x, from.x * to.x + from.y * to.y);
}

bool finite(glm::vec2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

template <typename T> void sizeTo(std::vector<T>& v, int n, T value)
{
    v.assign(static_cast<size_t>(std::max(n, 0)), value);
}

void sizeState(QuibSkeletonPose::State& S, int bones, int slots, int constraints)
{
    sizeTo(S.local, bones, QuibTransform());
    sizeTo(S.slot_part, slots, -1);
    sizeTo(S.slot_alpha, slots, 0.0f);
    sizeTo(S.slot_offsets, 4 * slots, glm::vec2(0.0f));
    sizeTo(S.order, slots, 0);
    sizeTo(S.ik_mix, constraints, 0.0f);
    sizeTo(S.ik_bend, constraints, 1);
}

} // namespace

void QuibSkeletonPose::Size(const QuibMotion& set)
{
    sizeState(now, set.max_bones, set.max_slots, set.max_constraints);
    sizeState(kept, set.max_bones, set.max_slots, set.max_constraints);
    sizeTo(solved, set.max_bones, QuibTransform());
    sizeTo(origin, set.max_bones, glm::vec2(0.0f));
    sizeTo(matrix, set.max_bones, glm::mat2(1.0f));
    sizeTo(turns, set.max_bones, Turn());
    sizeTo(turns_solved, set.max_bones, Turn());
    sizeTo(columns, set.max_bones, Columns());
    // The parts' placements as matrices, made once: a frame only applies
    // them.
    const size_t places = set.part_places.size() == set.parts.size() ? set.part_places.size() : 0;
    place_matrix.resize(places);
    place_moves.resize(places);
    for (size_t p = 0; p < places; p++) {
        const QuibTransform& L = set.part_places[p];
        place_matrix[p] = matrixOf(L);
        place_moves[p] = L.x != 0.0f || L.y != 0.0f || L.rot != 0.0f || L.shear != 0.0f ||
                         L.sx != 1.0f || L.sy != 1.0f;
    }
    size_t timelines = 0;
    for (const QuibSkeletalAnimation& S : set.skeletal_animations)
        timelines = std::max(timelines, S.timelines.size());
    near_key.assign(timelines, 0);
    span_key.assign(timelines, 0);
    span_fraction.assign(timelines, 0.0f);
    skeleton = -1;
    kept_skeleton = -1;
}

void QuibSkeletonPose::Sample(const QuibSkeleton& K, const QuibSkeletalAnimation& S, float t)
{
    const int bones = std::min(static_cast<int>(K.bones.size()), static_cast<int>(origin.size()));
    const int slots =
        std::min(static_cast<int>(K.slots.size()), static_cast<int>(now.order.size()));
    const int constraints =
        std::min(static_cast<int>(K.constraints.size()), static_cast<int>(now.ik_mix.size()));
    if (K.setup.size() == K.bones.size()) {
        std::copy(K.setup.begin(), K.setup.begin() + bones, now.local.begin());
    } else {
        for (int b = 0; b < bones; b++)
            now.local[b] = K.bones[b].setup;
    }
    for (int s = 0; s < slots; s++) {
        now.slot_part[s] = K.slots[s].part;
        now.slot_alpha[s] = K.slots[s].alpha;
        now.order[s] = s;
    }
    for (int c = 0; c < constraints; c++) {
        now.ik_mix[c] = K.constraints[c].mix;
        now.ik_bend[c] = K.constraints[c].bend;
    }

    now.offsets = false;
    float v[8];
    const int timelines = static_cast<int>(S.timelines.size());
    // Without room for this animation's timelines (a set changed after
    // Size), each is searched from its start.
    const bool near = timelines <= static_cast<int>(near_key.size());
    for (int n = 0; n < timelines; n++) {
        const QuibTimeline& T = S.timelines[n];
        if (T.times.empty())
            continue;
        // The key and eased fraction at t: those of the earlier timeline
        // with the same keys, or found from the key of the frame before.
        int k = 0;
        float f = 0.0f;
        if (!near) {
            if (T.Stepped())
                k = T.Step_Key(t);
            else
                k = T.Span(t, f);
        } else {
            const int same = T.same_keys;
            if (same >= 0 && same < n && !S.timelines[same].times.empty()) {
                k = span_key[same];
                f = span_fraction[same];
            } else {
                k = T.Step_Key_Near(t, near_key[n]);
                near_key[n] = k;
                if (!T.Stepped())
                    f = T.Fraction(k, t);
            }
            span_key[n] = k;
            span_fraction[n] = f;
        }
        const int i = T.target;
        switch (T.kind) {
        case QuibTimeline::ROTATE:
        case QuibTimeline::TRANSLATE:
        case QuibTimeline::SCALE: {
            if (i >= bones)
                break;
            // The bones' two values, blended here rather than through
            // Blend: every frame takes this for every bone.
            const float* a = &T.values[2 * static_cast<size_t>(k)];
            const float* b = f != 0.0f ? a + 2 : a;
            const float v0 = (1.0f - f) * a[0] + f * b[0];
            const float v1 = (1.0f - f) * a[1] + f * b[1];
            QuibTransform& L = now.local[i];
            if (T.kind == QuibTimeline::ROTATE) {
                L.rot += v0;
                L.shear += v1;
            } else if (T.kind == QuibTimeline::TRANSLATE) {
                L.x += v0;
                L.y += v1;
            } else {
                L.sx *= v0;
                L.sy *= v1;
            }
            break;
        }
        case QuibTimeline::ALPHA:
            if (i >= slots)
                break;
            T.Blend(k, f, v);
            now.slot_alpha[i] = v[0];
            break;
        case QuibTimeline::CORNERS:
            if (i >= slots)
                break;
            T.Blend(k, f, v);
            if (!now.offsets) // the other slots' offsets are 0 from now on
                std::fill(now.slot_offsets.begin(), now.slot_offsets.end(), glm::vec2(0.0f));
            for (int c = 0; c < 4; c++)
                now.slot_offsets[4 * i + c] = glm::vec2(v[2 * c], v[2 * c + 1]);
            now.offsets = true;
            break;
        case QuibTimeline::IK:
            if (i >= constraints)
                break;
            T.Blend(k, f, v);
            now.ik_mix[i] = v[0];
            now.ik_bend[i] = T.values[2 * static_cast<size_t>(k) + 1] < 0.0f ? -1 : 1;
            break;
        case QuibTimeline::PART:
            if (i < slots)
                now.slot_part[i] = T.steps[k];
            break;
        case QuibTimeline::ORDER:
            if (T.width == slots) {
                const int* order = &T.steps[static_cast<size_t>(k) * T.width];
                std::copy(order, order + slots, now.order.begin());
            }
            break;
        }
    }
}

void QuibSkeletonPose::Keep()
{
    // Copied element by element: the sizes stay, nothing is allocated.
    std::copy(now.local.begin(), now.local.end(), kept.local.begin());
    std::copy(now.slot_part.begin(), now.slot_part.end(), kept.slot_part.begin());
    std::copy(now.slot_alpha.begin(), now.slot_alpha.end(), kept.slot_alpha.begin());
    if (now.offsets)
        std::copy(now.slot_offsets.begin(), now.slot_offsets.end(), kept.slot_offsets.begin());
    std::copy(now.order.begin(), now.order.end(), kept.order.begin());
    std::copy(now.ik_mix.begin(), now.ik_mix.end(), kept.ik_mix.begin());
    std::copy(now.ik_bend.begin(), now.ik_bend.end(), kept.ik_bend.begin());
    kept.offsets = now.offsets;
    kept_skeleton = skeleton;
}

void QuibSkeletonPose::Blend(float w)
{
    const float k = 1.0f - w;
    const bool second = w >= 0.5f;
    for (size_t b = 0; b < now.local.size(); b++) {
        const QuibTransform& A = kept.local[b];
        QuibTransform& B = now.local[b];
        B.x = k * A.x + w * B.x;
        B.y = k * A.y + w * B.y;
        B.rot = A.rot + w * shortWay(B.rot, A.rot);
        B.shear = A.shear + w * shortWay(B.shear, A.shear);
        B.sx = k * A.sx + w * B.sx;
        B.sy = k * A.sy + w * B.sy;
    }
    for (size_t s = 0; s < now.slot_alpha.size(); s++) {
        now.slot_alpha[s] = k * kept.slot_alpha[s] + w * now.slot_alpha[s];
        if (!second) {
            now.slot_part[s] = kept.slot_part[s];
            now.order[s] = kept.order[s];
        }
    }
    if (now.offsets || kept.offsets) {
        if (!now.offsets)
            std::fill(now.slot_offsets.begin(), now.slot_offsets.end(), glm::vec2(0.0f));
        for (size_t c = 0; c < now.slot_offsets.size(); c++) {
            const glm::vec2 from = kept.offsets ? kept.slot_offsets[c] : glm::vec2(0.0f);
            now.slot_offsets[c] = k * from + w * now.slot_offsets[c];
        }
        now.offsets = true;
    }
    for (size_t c = 0; c < now.ik_mix.size(); c++) {
        now.ik_mix[c] = k * kept.ik_mix[c] + w * now.ik_mix[c];
        if (!second)
            now.ik_bend[c] = kept.ik_bend[c];
    }
}

// The bits of the four numbers of a matrix, compared: equal bits, equal
// results of anything made from them.
bool sameBits(const glm::mat2& a, const glm::mat2& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The lengths of a parent's columns and its matrix with them unit long,
// made again only when the parent's matrix changed: the children that leave
// out its scale share them.
inline const QuibSkeletonPose::Columns& QuibSkeletonPose::columnsOf(int p)
{
    Columns& C = columns[p];
    const glm::mat2& Q = matrix[p];
    if (sameBits(C.of, Q))
        return C;
    C.of = Q;
    C.l0 = lengthOf(Q[0]);
    C.l1 = lengthOf(Q[1]);
    const bool keep0 = C.l0 > TINY && std::isfinite(C.l0);
    const bool keep1 = C.l1 > TINY && std::isfinite(C.l1);
    C.unit = glm::mat2(keep0 ? Q[0][0] / C.l0 : 1.0f, keep0 ? Q[0][1] / C.l0 : 0.0f,
                       keep1 ? Q[1][0] / C.l1 : 0.0f, keep1 ? Q[1][1] / C.l1 : 1.0f);
    return C;
}

// Written out in scalars, and inline: every frame takes it for every bone.
[[gnu::always_inline]] inline void QuibSkeletonPose::worldOf(const QuibSkeleton& K, int b, Turn& T)
{
    const QuibBone& B = K.bones[b];
    const QuibTransform& L = (*source)[b];
    // The local matrix as matrixOf makes it, its sines and cosines taken
    // again while the angles stay.
    float m00 = L.sx, m01 = 0.0f, m10 = 0.0f, m11 = L.sy;
    if (L.rot != 0.0f || L.shear != 0.0f) {
        if (!sameBits(T.rot, L.rot) || !sameBits(T.shear, L.shear)) {
            T.rot = L.rot;
            T.shear = L.shear;
            sinCos(L.rot, T.s, T.c);
            T.s2 = T.s, T.c2 = T.c;
            if (L.shear != 0.0f)
                sinCos(L.rot + L.shear, T.s2, T.c2);
        }
        m00 = L.sx * T.c, m01 = L.sx * T.s, m10 = -L.sy * T.s2, m11 = L.sy * T.c2;
    }
    if (B.parent < 0) {
        origin[b] = glm::vec2(L.x, L.y);
        matrix[b] = glm::mat2(m00, m01, m10, m11);
        return;
    }
    const glm::vec2 O = origin[B.parent];
    const glm::mat2& Q = matrix[B.parent];
    origin[b] = glm::vec2(O.x + Q[0][0] * L.x + Q[1][0] * L.y, O.y + Q[0][1] * L.x + Q[1][1] * L.y);
    // The parent's matrix as the bone inherits it: whole; its columns
    // made unit long (the scale left out); their lengths alone (the
    // rotation left out); or nothing.
    Float4 P;
    std::memcpy(&P, &Q, sizeof P);
    if (!B.inherit_scale || !B.inherit_rotation) {
        if (B.inherit_rotation) {
            std::memcpy(&P, &columnsOf(B.parent).unit, sizeof P);
        } else if (B.inherit_scale) {
            const Columns& C = columnsOf(B.parent);
            P = Float4{C.l0, 0.0f, 0.0f, C.l1};
        } else {
            P = Float4{1.0f, 0.0f, 0.0f, 1.0f};
        }
    }
    // The product's four numbers at once: column j of the result is
    // p0 * m0j + p1 * m1j, with p0 and p1 the inherited matrix's columns.
    const Float4 W = Float4{P[0], P[1], P[0], P[1]} * Float4{m00, m00, m10, m10} +
                     Float4{P[2], P[3], P[2], P[3]} * Float4{m01, m01, m11, m11};
    matrix[b] = glm::mat2(W[0], W[1], W[2], W[3]);
}

void QuibSkeletonPose::Solve(const QuibSkeleton& K)
{
    const int bones =
        std::min(static_cast<int>(K.update_order.size()), static_cast<int>(origin.size()));
    if (bones < static_cast<int>(K.bones.size()))
        return; // not sized for this figure
    // Without constraints the sampled locals are the solved ones: no copy.
    source = K.constraints.empty() ? &now.local : &solved;
    if (source == &solved)
        std::copy(now.local.begin(), now.local.begin() + bones, solved.begin());
    for (int i = 0; i < bones; i++) {
        const int b = K.update_order[i];
        worldOf(K, b, turns[b]);
    }
    const int constraints =
        std::min(static_cast<int>(K.constraints.size()), static_cast<int>(now.ik_mix.size()));
    // Each constraint is solved on the world transforms the ones before it
    // left. When none reads a bone that an earlier one moves (the legs of a
    // figure: each its own chain, its target elsewhere), all are solved
    // first and then placed again, which gives the same numbers and lets
    // the solutions' work overlap.
    const bool apart = constraints > 1 && constraints <= 8 && apartConstraints(K, constraints);
    for (int c = 0; c < constraints; c++) {
        const QuibIkConstraint& C = K.constraints[c];
        const float mix = now.ik_mix[c];
        if (!(mix != 0.0f) || !std::isfinite(mix))
            continue; // 0 (or not a number): the pose without the constraint, bit for bit
        solve(K, C, mix, now.ik_bend[c]);
        if (!apart)
            placeAgain(K, C);
    }
    if (!apart)
        return;
    for (int c = 0; c < constraints; c++) {
        const float mix = now.ik_mix[c];
        if (mix != 0.0f && std::isfinite(mix))
            placeAgain(K, K.constraints[c]);
    }
}

bool QuibSkeletonPose::apartConstraints(const QuibSkeleton& K, int constraints) const
{
    for (int j = 1; j < constraints; j++) {
        const QuibIkConstraint& D = K.constraints[j];
        const int parent = K.bones[D.bone].parent;
        for (int i = 0; i < j; i++) {
            const int moved = K.constraints[i].bone;
            if (K.Contains(moved, D.bone) || K.Contains(moved, D.target) ||
                (D.child >= 0 && K.Contains(moved, D.child)) ||
                (parent >= 0 && K.Contains(moved, parent)))
                return false;
        }
    }
    return true;
}

// The bent chain and everything below it move. The bones below the chain
// keep their angles: their sines and cosines are the first pass's.
void QuibSkeletonPose::placeAgain(const QuibSkeleton& K, const QuibIkConstraint& C)
{
    const int from = K.position_of[C.bone];
    for (int i = from; i < K.subtree_end[from]; i++) {
        const int b = K.update_order[i];
        worldOf(K, b, b == C.bone || b == C.child ? turns_solved[b] : turns[b]);
    }
}

// Turns the constrained bones' local rotations towards the solution, by mix.
// World angles become local ones one for one (turning a bone turns its
// world matrix by the same angle when its parent's matrix is a turn and an
// even scale), the other way round under a mirroring parent.
void QuibSkeletonPose::solve(const QuibSkeleton& K, const QuibIkConstraint& C, float mix, int bend)
{
    const glm::vec2 target = origin[C.target];
    if (!finite(target))
        return;
    // Whether the bone's parent mirrors it: the inherited matrix's
    // determinant has the parent's sign (normalising columns keeps it;
    // without the rotation the matrix is a positive diagonal).
    auto sense = [this, &K](int b) {
        const QuibBone& B = K.bones[b];
        return B.parent >= 0 && B.inherit_rotation && glm::determinant(matrix[B.parent]) < 0.0f
                   ? -1.0f
                   : 1.0f;
    };
    const int P = C.bone;
    const glm::vec2 Op = origin[P];
    const glm::vec2 to = target - Op;

    if (C.child < 0) {
        // One bone: its x axis points at the target.
        if (!(lengthOf(to) > TINY) || !finite(to))
            return;
        solved[P].rot += mix * turn(matrix[P][0], to) * sense(P);
        return;
    }

    const int Ch = C.child;
    const glm::vec2 J = origin[Ch];
    const glm::vec2 toJoint = J - Op;
    const float a = lengthOf(toJoint);
    const glm::vec2 axis = matrix[Ch][0]; // the child's x axis, its length the scale
    const float b = K.bones[Ch].length * lengthOf(axis);
    const float d = lengthOf(to);
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(d))
        return;

    // u: along the line from the parent's origin to the target; with the
    // target on that origin, along the line to the joint as it is.
    glm::vec2 u(1.0f, 0.0f);
    if (d > TINY)
        u = to / d;
    else if (a > TINY)
        u = toJoint / a;
    // Where the chain's end goes: the target, or the nearest point the
    // chain reaches on the line to it (stretched out or folded up).
    float reach = d;
    float deltaP = 0.0f;
    glm::vec2 joint = J;        // where the solved parent puts the joint
    glm::vec2 childAxis = axis; // and the child's axis, turned with it
    if (a > TINY) {
        reach = std::clamp(d, std::fabs(a - b), a + b);
        // The joint's direction: u turned by the triangle's angle at the
        // parent's origin, to the side BEND names.
        glm::vec2 toward = u;
        if (b > TINY) {
            const float r = std::max(reach, TINY);
            const float cosA = std::clamp((a * a + r * r - b * b) / (2.0f * a * r), -1.0f, 1.0f);
            const float sinA =
                static_cast<float>(bend) * std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
            toward = glm::vec2(u.x * cosA - u.y * sinA, u.x * sinA + u.y * cosA);
        }
        // The parent turns from the joint as it is to that direction.
        const float cross = toJoint.x * toward.y - toJoint.y * toward.x;
        const float dot = toJoint.x * toward.x + toJoint.y * toward.y;
        const float worldTurn = angleOf(cross, dot);
        deltaP = worldTurn * sense(P);
        joint = Op + a * toward;
        const float c = dot / a, s = cross / a; // cos and sin of worldTurn
        childAxis = glm::vec2(axis.x * c - axis.y * s, axis.x * s + axis.y * c);
    }

    // The child points from the joint at the point the chain reaches.
    float deltaC = 0.0f;
    const glm::vec2 fromJoint = Op + reach * u - joint;
    if (b > TINY && lengthOf(fromJoint) > TINY && finite(fromJoint))
        deltaC = turn(childAxis, fromJoint) * sense(Ch);

    solved[P].rot += mix * deltaP;
    solved[Ch].rot += mix * deltaC;
}

void QuibSkeletonPose::Write(const QuibSkeleton& K, const QuibMotion& set, glm::vec2 offset,
                             bool mirrored, Final* finals) const
{
    const int slots =
        std::min(static_cast<int>(K.slots.size()), static_cast<int>(now.order.size()));
    const int partCount = static_cast<int>(set.parts.size());
    const bool placed = place_matrix.size() == set.parts.size();
    const float side = mirrored ? -1.0f : 1.0f;
    for (int s = 0; s < slots; s++) {
        Final& F = finals[s];
        F.order = now.order[s];
        const int part = now.slot_part[s];
        float alpha = now.slot_alpha[s];
        if (part < 0 || part >= partCount || !(alpha >= 0.01f)) {
            F.hidden = true;
            continue;
        }
        F.hidden = false;
        F.part = part;
        F.alpha = std::min(alpha, 1.0f);
        const int b = K.slots[s].bone;
        // corner = O + M (Op + Lp Mk + Vk) = (O + M Op) + (M Lp) Mk + M Vk
        glm::vec2 O = origin[b] + offset;
        const glm::mat2& M = matrix[b];
        glm::mat2 A = M;
        if (placed && place_moves[part]) {
            const QuibTransform& L = set.part_places[part];
            const glm::mat2& Lp = place_matrix[part];
            O += glm::vec2(M[0][0] * L.x + M[1][0] * L.y, M[0][1] * L.x + M[1][1] * L.y);
            A = glm::mat2(
                M[0][0] * Lp[0][0] + M[1][0] * Lp[0][1], M[0][1] * Lp[0][0] + M[1][1] * Lp[0][1],
                M[0][0] * Lp[1][0] + M[1][0] * Lp[1][1], M[0][1] * Lp[1][0] + M[1][1] * Lp[1][1]);
        }
        const glm::vec2* points = set.parts[part].local_points;
        const glm::vec2* offsets = &now.slot_offsets[4 * static_cast<size_t>(s)];
        // Two corners at a time, x and y side by side (a GCC and Clang vector
        // type): each lane adds and multiplies in the same order as one
        // corner's scalars would, so the results are theirs bit for bit.
        const Float4 o{O.x, O.y, O.x, O.y};
        const Float4 ax{A[0][0], A[0][1], A[0][0], A[0][1]};
        const Float4 ay{A[1][0], A[1][1], A[1][0], A[1][1]};
        const Float4 sides{side, 1.0f, side, 1.0f};
        if (!now.offsets) {
            // No corner offsets this frame: the common case, in half the work.
            for (int c = 0; c < 4; c += 2) {
                const glm::vec2 p = points[c], q = points[c + 1];
                const Float4 corners =
                    (o + ax * Float4{p.x, p.x, q.x, q.x} + ay * Float4{p.y, p.y, q.y, q.y}) * sides;
                std::memcpy(&F.corners[c], &corners, sizeof corners);
            }
            continue;
        }
        const Float4 mx{M[0][0], M[0][1], M[0][0], M[0][1]};
        const Float4 my{M[1][0], M[1][1], M[1][0], M[1][1]};
        for (int c = 0; c < 4; c += 2) {
            const glm::vec2 p = points[c], q = points[c + 1];
            const glm::vec2 v = offsets[c], w = offsets[c + 1];
            const Float4 corners =
                (o + ax * Float4{p.x, p.x, q.x, q.x} + ay * Float4{p.y, p.y, q.y, q.y} +
                 mx * Float4{v.x, v.x, w.x, w.x} + my * Float4{v.y, v.y, w.y, w.y}) *
                sides;
            std::memcpy(&F.corners[c], &corners, sizeof corners);
        }
    }
}

void QuibSkeletonPose::Collect(const QuibSkeleton& K, const QuibSkeletalAnimation& S, float from,
                               bool including, float to, std::vector<QuibEvent>& out)
{
    const auto first =
        including ? std::lower_bound(S.events.begin(), S.events.end(), from,
                                     [](const QuibEventKey& e, float t) { return e.time < t; })
                  : std::upper_bound(S.events.begin(), S.events.end(), from,
                                     [](float t, const QuibEventKey& e) { return t < e.time; });
    for (auto e = first; e != S.events.end() && e->time <= to; ++e) {
        QuibEvent E;
        E.name = K.events[e->type].name;
        E.int_value = e->int_value;
        E.float_value = e->float_value;
        E.text = e->text;
        E.time = e->time;
        out.push_back(E);
    }
}
