/*
 * Turns the pose a player holds into plain line segments, passed one at a time to the caller's
 * callback, with nothing kept between calls. Joints and tips are worked out in figure space and go
 * through Placed only at the end, so mirroring needs no special case elsewhere. Bone lines come
 * first, then joints, then IK targets, so a callback that draws in call order puts the targets on
 * top.
 */
#include "tools/quib-view/BoneOverlay.h"

#include <cmath>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"

namespace {

const glm::vec4 LINK_COLOUR(0.85f, 0.85f, 0.85f, 0.8f);
const glm::vec4 BONE_COLOUR(1.0f, 0.85f, 0.2f, 0.95f);
const glm::vec4 JOINT_COLOUR(1.0f, 1.0f, 1.0f, 1.0f);
const glm::vec4 TARGET_COLOUR(1.0f, 0.3f, 0.9f, 1.0f);

} // namespace

glm::vec2 BoneOverlay::Placed(const QuibPlayer& player, glm::vec2 figure)
{
    // The offset is added before the flip and the position after it: figure x 10, offset 2 and
    // position 100 give 112, or 88 mirrored.
    glm::vec2 p = figure + player.Skeleton_Offset();
    if (player.mirrored)
        p.x = -p.x;
    return player.position + p;
}

bool BoneOverlay::Draw(const QuibPlayer& player, float pixel, const Line& line)
{
    const QuibSkeletonPose& pose = player.skeleton;
    if (!player.playing || player.quib == nullptr || pose.skeleton < 0 ||
        pose.skeleton >= static_cast<int>(player.quib->skeletons.size()))
        return false;
    const QuibSkeleton& K = player.quib->skeletons[pose.skeleton];
    const size_t bones = std::min(K.bones.size(), pose.origin.size());
    // Checked before the first line is emitted, so false means that nothing was drawn.
    if (pose.matrix.size() < bones)
        return false;
    for (size_t b = 0; b < bones; b++) {
        const QuibBone& bone = K.bones[b];
        const glm::vec2 at = Placed(player, pose.origin[b]);
        if (bone.parent >= 0 && static_cast<size_t>(bone.parent) < bones)
            line(Placed(player, pose.origin[bone.parent]), at, 1.0f * pixel, LINK_COLOUR);
        if (bone.length > 0.0f) {
            const glm::vec2 tip = pose.origin[b] + pose.matrix[b] * glm::vec2(bone.length, 0.0f);
            line(at, Placed(player, tip), 3.0f * pixel, BONE_COLOUR);
        }
    }
    // Joints last, over the lines: a small square each.
    for (size_t b = 0; b < bones; b++) {
        const glm::vec2 at = Placed(player, pose.origin[b]);
        line(at - glm::vec2(2.5f * pixel, 0.0f), at + glm::vec2(2.5f * pixel, 0.0f), 5.0f * pixel,
             JOINT_COLOUR);
    }
    for (const QuibIkConstraint& C : K.constraints) {
        if (C.target < 0 || static_cast<size_t>(C.target) >= bones || C.bone < 0 ||
            static_cast<size_t>(C.bone) >= bones)
            continue;
        const glm::vec2 target = Placed(player, pose.origin[C.target]);
        const float r = 7.0f * pixel;
        const int segments = 12;
        for (int i = 0; i < segments; i++) {
            // Each step spans 30 degrees; the last ends at a full turn and closes the ring.
            const float a0 = 6.2831853f * i / segments, a1 = 6.2831853f * (i + 1) / segments;
            line(target + r * glm::vec2(std::cos(a0), std::sin(a0)),
                 target + r * glm::vec2(std::cos(a1), std::sin(a1)), 2.0f * pixel, TARGET_COLOUR);
        }
        // From the end of the chain: the child's tip, or the bone's own.
        const int end = C.child >= 0 && static_cast<size_t>(C.child) < bones ? C.child : C.bone;
        // With length 0 the tip is the joint itself.
        const glm::vec2 tip =
            pose.origin[end] + pose.matrix[end] * glm::vec2(K.bones[end].length, 0.0f);
        line(Placed(player, tip), target, 1.0f * pixel, TARGET_COLOUR);
    }
    return true;
}
