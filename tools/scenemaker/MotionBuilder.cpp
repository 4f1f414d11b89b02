// Builds the played keys from the description: channels, feet, kinematics.
#include "MotionBuilder.h"

#include <cmath>
#include <cstdio>

#include "PlaybackClock.h"

namespace {

// Both numbers are passed to snprintf even when the format uses only the first, since surplus
// arguments are ignored. Text beyond 159 characters is cut off.
std::string Format(const char* fmt, double a, double b = 0.0)
{
    char text[160];
    snprintf(text, sizeof text, fmt, a, b);
    return text;
}

// Build uses this to refuse angle and move channels on bones whose rotation Pose works out from
// the foot's target.
bool Is_Leg_Bone(const RigDescription& rig, int bone)
{
    for (const LegDef& leg : rig.legs)
        if (leg.thigh == bone || leg.shin == bone || leg.foot == bone)
            return true;
    return false;
}

// Since y grows downwards, 0 points along +x and a bone hanging straight down has pi/2.
double Angle_Of(Vec2 v)
{
    return std::atan2(v.y, v.x);
}

} // namespace

// Steps keep the x they were given; each slide gets its x from the key before it. Pose reads the
// plans as finished, so this must run first.
bool MotionBuilder::Resolve_Feet(const RigDescription& rig, const AnimationDef& anim,
                                 std::vector<std::vector<BoneState>>& states, std::string& error)
{
    const int count = static_cast<int>(anim.keys.size());
    // Design px a planted foot travels backwards per animation millisecond.
    const double speed = rig.ground_speed / (anim.rate * rig.frame_ms);
    // Animation milliseconds between the last key and the frame on which the
    // game wraps back to the first key (it drops the time beyond the last key,
    // so the first key stands for this much later than the last), counted by
    // the game's own clock.
    std::vector<int> times;
    for (const KeyDef& key : anim.keys)
        times.push_back(key.time);
    // Example: at 20 animation ms per frame, a wrap after 10 frames and a last key at 190 ms leave
    // a gap of 200 - 190 = 10 ms.
    const double gap = PlaybackClock::Frames_To_Wrap(times, anim.rate) * anim.rate * rig.frame_ms -
                       anim.keys.back().time;

    for (const LegDef& leg : rig.legs) {
        const std::string& foot = rig.bones[leg.foot].name;
        int first = -1;
        for (int k = 0; k < count; k++) {
            const FootPlan& plan = states[k][leg.foot].foot;
            // Plans do not carry over from key to key, so every key has to say what each foot
            // does.
            if (!plan.set) {
                error = anim.name + " key " + std::to_string(anim.keys[k].time) +
                        ": no step or slide for " + foot;
                return false;
            }
            if (!plan.slide && first < 0)
                first = k;
        }
        if (first < 0) {
            error = anim.name + ": " + foot + " needs at least one step to slide from";
            return false;
        }
        // A first step after key 0 means key 0 slides. A loop can take that slide's start from the
        // end of the previous round, but an animation played once has nothing before it.
        if (!anim.looping && first > 0 && states[0][leg.foot].foot.slide) {
            error = anim.name + ": " + foot + " slides before its first step";
            return false;
        }
        // Walk forward from the first placed key, around the loop if it loops.
        for (int i = 1; i < count; i++) {
            // Starting behind a step means the previous key is always resolved already. With 4
            // keys and first = 2 the order is 3, 0, 1, reading from 2, 3, 0.
            const int k = (first + i) % count;
            const int prev = (k + count - 1) % count;
            FootPlan& plan = states[k][leg.foot].foot;
            if (!plan.slide)
                continue;
            // Only key 0 has a previous key with a higher index. Its span runs over the wrap: with
            // a gap of 10 ms and key 0 at 0 ms, dt is 10.
            const double dt =
                k > prev ? anim.keys[k].time - anim.keys[prev].time : gap + anim.keys[k].time;
            // The figure faces -x, so sliding backwards adds to x. At 0.1 px per ms, a span of 50
            // ms moves the foot 5 px.
            plan.x = states[prev][leg.foot].foot.x + speed * dt;
            plan.lift = 0.0;
            plan.angle = 0.0;
        }
    }
    return true;
}

// Places all bones in one pass over rig.bones. A parent must come before its children there,
// because its finished placement is read from world.
void MotionBuilder::Pose(const RigDescription& rig, const AnimationDef& anim, int time,
                         const std::vector<BoneState>& state, std::vector<Placement>& world,
                         std::vector<std::string>& notes)
{
    const size_t n = rig.bones.size();
    world.assign(n, Placement());
    std::vector<bool> done(n, false);

    for (size_t b = 0; b < n; b++) {
        // A shin or foot already placed by its thigh must not be placed again from its own angle.
        if (done[b])
            continue;
        const BoneDef& bone = rig.bones[b];
        Placement& p = world[b];
        p.scale = state[b].scale;
        p.visible = state[b].visible;

        Vec2 joint_pos = bone.joint + state[b].move;
        double parent_rot = 0.0;
        if (bone.parent >= 0) {
            const Placement& parent = world[bone.parent];
            // The parent's scale stretches the distance to the joint but is not passed on to the
            // child's own scale. A joint at (0, 10) under a y scale of 2 sits 20 px from the
            // parent. The move is added after the rotation, so it follows the figure's axes and
            // not the parent's.
            const Vec2 offset{bone.joint.x * parent.scale.x, bone.joint.y * parent.scale.y};
            joint_pos = parent.pos + rotated(offset, parent.rot) + state[b].move;
            parent_rot = parent.rot;
        }
        p.pos = joint_pos;
        p.rot = parent_rot + state[b].angle;
        done[b] = true;

        // A thigh places its whole leg: knee bent forward (towards -x) so the
        // ankle reaches the foot's target.
        for (const LegDef& leg : rig.legs) {
            if (leg.thigh != static_cast<int>(b))
                continue;
            const FootPlan& plan = state[leg.foot].foot;
            const Vec2 knee_rest = rig.bones[leg.shin].joint;
            const Vec2 ankle_rest = rig.bones[leg.foot].joint;
            // The lengths come from the unscaled rest joints, so scaling a thigh or shin changes
            // its picture but not where the knee and ankle go.
            const double l1 = length(knee_rest);
            const double l2 = length(ankle_rest);
            // The target is for the ankle, which stays a sole's height above the ground. With
            // ground 100, sole 6 and lift 10 its y is 84.
            const Vec2 target{plan.x, rig.ground - rig.sole - plan.lift};
            Vec2 to = target - p.pos;
            double d = length(to);
            // Slightly less than the full length, so the knee never straightens completely. Two 50
            // px bones reach 99.95 px, which leaves a bend of about 0.03 radians at the hip.
            const double reach = (l1 + l2) * 0.9995;
            if (d > reach) {
                notes.push_back(anim.name + " at " + std::to_string(time) +
                                " ms: " + rig.bones[leg.foot].name +
                                Format(" is %.2f px out of reach", d - reach));
                // The direction is kept and only the distance shortened, so the foot stops short
                // of its target. The build goes on with a note.
                to = to * (reach / d);
                d = reach;
            }
            // Law of cosines for the angle at the hip between the thigh and the line to the ankle.
            // With l1 = l2 = 50 and d = 60 it gives 0.6, a bend of about 53 degrees.
            const double cos_hip = (l1 * l1 + d * d - l2 * l2) / (2.0 * l1 * d);
            // A target closer than the difference of the two lengths gives a cosine outside -1 to
            // 1, for which acos has no result. With 50, 30 and d = 10 it is 1.7, clamped to 1.
            const double bend = std::acos(std::fmax(-1.0, std::fmin(1.0, cos_hip)));
            // Positive turns swing a hanging bone towards -x, the way the figure faces.
            const double thigh_dir = Angle_Of(to) + bend;
            // The rest direction is taken off because the joints need not hang straight down. This
            // replaces the rotation set above, so the parent moves the hip but does not turn the
            // leg.
            p.rot = thigh_dir - Angle_Of(knee_rest);
            const Vec2 knee = p.pos + rotated(knee_rest, p.rot);
            Placement& shin = world[leg.shin];
            shin.pos = knee;
            shin.rot = Angle_Of((p.pos + to) - knee) - Angle_Of(ankle_rest);
            shin.scale = state[leg.shin].scale;
            shin.visible = state[leg.shin].visible;
            Placement& foot = world[leg.foot];
            // Measured from the knee with the shin's own length, so the ankle stays attached even
            // when the target cannot be met.
            foot.pos = knee + rotated(ankle_rest, shin.rot);
            // The foot's angle is absolute, so a sliding foot with angle 0 stays level however the
            // shin leans.
            foot.rot = plan.angle;
            foot.scale = state[leg.foot].scale;
            foot.visible = state[leg.foot].visible;
            done[leg.shin] = true;
            done[leg.foot] = true;
        }
    }

    // The game adds the animation's offset (screen px) to every position.
    for (Placement& p : world) {
        // Done after all bones are placed, since a child built on an already shifted parent would
        // be shifted twice. An offset of 10 screen px at a rescale of 0.5 is 20 design px.
        p.pos.x -= anim.offset.x / rig.rescale;
        p.pos.y -= anim.offset.y / rig.rescale;
    }
}

// Each animation goes through channels, then feet, then poses. On failure out still holds the
// animations finished before the faulty one.
bool MotionBuilder::Build(const RigDescription& rig, std::vector<BuiltAnimation>& out,
                          std::string& error, std::vector<std::string>& notes)
{
    out.clear();
    for (const AnimationDef& anim : rig.animations) {
        std::vector<std::vector<BoneState>> states(anim.keys.size());
        for (size_t k = 0; k < anim.keys.size(); k++) {
            std::vector<BoneState>& state = states[k];
            state.resize(rig.bones.size());
            // Every key starts from the rest state, so a channel set in one key does not last into
            // the next.
            for (size_t b = 0; b < rig.bones.size(); b++)
                state[b].visible = !rig.bones[b].hidden;
            for (const Channel& c : anim.keys[k].channels) {
                BoneState& s = state[c.bone];
                // Scale, show and hide remain allowed on leg bones, because Pose takes those from
                // the state.
                if ((c.kind == Channel::Angle || c.kind == Channel::Move) &&
                    Is_Leg_Bone(rig, c.bone)) {
                    error = "line " + std::to_string(c.line) + ": " + rig.bones[c.bone].name +
                            " is placed by its foot; use step or slide";
                    return false;
                }
                switch (c.kind) {
                case Channel::Move:
                    s.move = {c.a, c.b};
                    break;
                case Channel::Angle:
                    s.angle = c.a;
                    break;
                case Channel::Scale:
                    s.scale = {c.a, c.b};
                    break;
                case Channel::Step:
                    s.foot = {true, false, c.a, c.b, c.c};
                    break;
                // The zeros are placeholders that Resolve_Feet replaces.
                case Channel::Slide:
                    s.foot = {true, true, 0.0, 0.0, 0.0};
                    break;
                case Channel::Show:
                    s.visible = true;
                    break;
                case Channel::Hide:
                    s.visible = false;
                    break;
                }
            }
        }
        if (!rig.legs.empty() && !Resolve_Feet(rig, anim, states, error))
            return false;

        // The game moves the key pair by one key per frame at most; at speed 2
        // keys closer than two frames of animation time would be skipped.
        const double fastest_step = 2.0 * anim.rate * rig.frame_ms;
        // With rate 1 and 20 ms frames the limit is 40 ms, and keys exactly 40 ms apart are
        // reported too.
        for (size_t k = 1; k < anim.keys.size(); k++)
            if (anim.keys[k].time - anim.keys[k - 1].time <= fastest_step)
                notes.push_back(
                    anim.name +
                    Format(": keys at %.0f and %.0f ms are closer than a frame at speed 2",
                           anim.keys[k - 1].time, anim.keys[k].time));

        BuiltAnimation built;
        built.name = anim.name;
        built.looping = anim.looping;
        built.rate = anim.rate;
        built.offset = anim.offset;
        for (size_t k = 0; k < anim.keys.size(); k++) {
            BuiltKey key;
            key.time = anim.keys[k].time;
            key.curve = anim.keys[k].curve;
            key.events = anim.keys[k].events;
            // A planted foot slides back at the ground speed, which only a
            // straight span keeps: an eased one makes it skate.
            const bool eased = key.curve.kind != CurveDef::Linear;
            // The last key's span leads back to key 0, which counts only when the animation loops.
            const size_t next = (k + 1) % anim.keys.size();
            for (const LegDef& leg : rig.legs)
                if (eased && (k + 1 < anim.keys.size() || anim.looping) &&
                    states[k][leg.foot].foot.slide && states[next][leg.foot].foot.slide)
                    notes.push_back(anim.name +
                                    Format(": the curve of the key at %.0f ms makes ", key.time) +
                                    rig.bones[leg.foot].name + " skate while it slides");
            Pose(rig, anim, key.time, states[k], key.parts, notes);
            built.keys.push_back(key);
        }
        out.push_back(built);
    }
    return true;
}
