// Reads the character description: one statement per line, words separated
// by blanks, '#' starts a comment. See cider.rig for the statements.
#include "RigDescription.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Turns the text of a character description into the lists and settings of a RigDescription. Load
// reads line by line and keeps track of the open block: outside one it takes definitions, inside a
// pose or animation it collects channels through Parse_Channel into the list that target points
// to. Bone and pose names are looked up at once, so they must be defined before they are used,
// while animation names in mixes are checked after the last line. Bones are stored as indices into
// the bone list, and angles become radians. The first error ends the load with the path and line
// number in the message.
const double PI = 3.14159265358979323846;

// Without a '#', find gives npos and substr keeps the whole line. A '#' also cuts inside a word:
// "arm#2" gives "arm". Blank and comment lines give an empty list, which Load skips.
std::vector<std::string> Split_Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text.substr(0, text.find('#')));
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// The whole word has to be a number: "12ms" fails because strtod stops at the 'm'. The finite
// check refuses "inf", "nan" and overflows such as "1e999". value is overwritten even on failure.
bool To_Number(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(value);
}

// Goes through To_Number, so "40", "40.0" and "4e1" all give 40, while "40.5" fails because its
// floor differs. On failure value keeps what it had.
bool To_Int(const std::string& text, int& value)
{
    double d = 0.0;
    if (!To_Number(text, d) || d != std::floor(d))
        return false;
    value = static_cast<int>(d);
    return true;
}

} // namespace

// The index is how parents, legs, channels and the draw order refer to a bone, so the list must
// not be reordered once they are filled. -1 means no such name.
int RigDescription::Find_Bone(const std::string& name) const
{
    for (size_t i = 0; i < bones.size(); i++)
        if (bones[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// The pointer leads into the legs list, and adding a leg may make it invalid, so use it at once.
const LegDef* RigDescription::Find_Leg_Of_Foot(int bone) const
{
    for (const LegDef& leg : legs)
        if (leg.foot == bone)
            return &leg;
    return nullptr;
}

// Finds the statement's row in the table, then checks word count, bone, numbers and leg in that
// order, so words[1] isn't read before the count is known. words must not be empty; what is set on
// failure.
bool RigDescription::Parse_Channel(const std::vector<std::string>& words, int line,
                                   Channel& channel, std::string& what) const
{
    struct Form {
        const char* word;
        Channel::Kind kind;
        size_t numbers;
    };
    // The last column counts the numbers after the bone, so 'step' needs five words in all. It
    // must not exceed 3, the size of the values array below.
    static const Form forms[] = {
        {"move", Channel::Move, 2}, {"angle", Channel::Angle, 1}, {"scale", Channel::Scale, 2},
        {"step", Channel::Step, 3}, {"slide", Channel::Slide, 0},
    };
    channel.line = line;
    for (const Form& form : forms) {
        if (words[0] != form.word)
            continue;
        if (words.size() != 2 + form.numbers) {
            what = "'" + words[0] + "' takes a bone and " + std::to_string(form.numbers) +
                   " number(s)";
            return false;
        }
        channel.kind = form.kind;
        channel.bone = Find_Bone(words[1]);
        if (channel.bone < 0) {
            what = "unknown bone '" + words[1] + "'";
            return false;
        }
        // Numbers a statement doesn't take stay 0, so a 'slide' leaves a, b and c at 0.
        double values[3] = {0.0, 0.0, 0.0};
        for (size_t i = 0; i < form.numbers; i++)
            if (!To_Number(words[2 + i], values[i])) {
                what = "not a number: '" + words[2 + i] + "'";
                return false;
            }
        channel.a = values[0];
        channel.b = values[1];
        channel.c = values[2];
        // The file gives degrees. 'angle' has its angle in the first number and 'step' in the
        // third, so 90 is stored as about 1.571 in a or c.
        if (channel.kind == Channel::Angle)
            channel.a *= PI / 180.0;
        if (channel.kind == Channel::Step)
            channel.c *= PI / 180.0;
        // Works from the legs read so far, so a 'leg' line has to precede the poses and keys that
        // step or slide its foot.
        if ((channel.kind == Channel::Step || channel.kind == Channel::Slide) &&
            Find_Leg_Of_Foot(channel.bone) == nullptr) {
            what = "'" + words[1] + "' is not the foot of a leg";
            return false;
        }
        return true;
    }
    what = "unknown statement '" + words[0] + "'";
    return false;
}

// Starts from a fresh CurveDef, so a second 'curve' line for a key replaces the first entirely.
// set marks that the key names a curve, which matters for 'linear', as that leaves the rest at its
// defaults.
bool RigDescription::Parse_Curve(const std::vector<std::string>& words, CurveDef& curve,
                                 std::string& what) const
{
    curve = CurveDef();
    curve.set = true;
    const std::string kind = words.size() > 1 ? words[1] : "";
    if (kind == "linear" && words.size() == 2)
        return true;
    if (kind == "stepped" && words.size() == 2) {
        curve.kind = CurveDef::Stepped;
        return true;
    }
    if (kind == "bezier" && words.size() == 6) {
        double v[4];
        for (int i = 0; i < 4; i++)
            if (!To_Number(words[2 + i], v[i])) {
                what = "not a number: '" + words[2 + i] + "'";
                return false;
            }
        // With both x values in 0..1 the curve can't run backwards in x, so a point in time has
        // one value. The y values are free, which lets a curve overshoot.
        if (v[0] < 0.0 || v[0] > 1.0 || v[2] < 0.0 || v[2] > 1.0) {
            what = "a bezier's x1 and x2 lie in 0..1";
            return false;
        }
        curve.kind = CurveDef::Bezier;
        curve.x1 = v[0];
        curve.y1 = v[1];
        curve.x2 = v[2];
        curve.y2 = v[3];
        return true;
    }
    what = "'curve' takes linear, stepped or bezier X1 Y1 X2 Y2";
    return false;
}

// Adds to the lists without clearing them, so it needs a fresh object: loading the same file twice
// would fail on the first bone as defined twice. After a failure the object is left partly filled.
bool RigDescription::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }

    enum Block { None, InPose, InAnimation };
    Block block = None;
    // Points at the open pose's channels or at the latest key's. It is null outside blocks and
    // between 'animation' and its first key, which is how lines before a key are caught.
    std::vector<Channel>* target = nullptr; // where channel lines go
    std::string text;
    int line = 0;
    std::string what;

    // Returns false so callers can write "return fail(...)". It reads line by reference, so the
    // checks after the loop set line first when they want to point back at an earlier one.
    auto fail = [&](const std::string& message) {
        error = path + ":" + std::to_string(line) + ": " + message;
        return false;
    };
    auto number = [&](const std::vector<std::string>& w, size_t i, double& v) {
        if (i >= w.size() || !To_Number(w[i], v)) {
            what = "expected a number after '" + w[0] + "'";
            return false;
        }
        return true;
    };

    while (std::getline(in, text)) {
        line++;
        const std::vector<std::string> w = Split_Words(text);
        if (w.empty())
            continue;
        const std::string& word = w[0];

        if (word == "end") {
            if (block == None)
                return fail("'end' outside a pose or animation");
            block = None;
            target = nullptr;
            continue;
        }

        // These words have a meaning in animations only; in a pose they go on to Parse_Channel,
        // which refuses them as unknown statements.
        if (block == InAnimation &&
            (word == "loop" || word == "rate" || word == "offset" || word == "key")) {
            AnimationDef& anim = animations.back();
            if (word == "loop") {
                anim.looping = true;
            } else if (word == "rate") {
                if (!number(w, 1, anim.rate))
                    return fail(what);
            } else if (word == "offset") {
                if (!number(w, 1, anim.offset.x) || !number(w, 2, anim.offset.y))
                    return fail(what);
            } else {
                KeyDef key;
                key.line = line;
                if (w.size() < 2 || !To_Int(w[1], key.time))
                    return fail("'key' needs a whole number of milliseconds");
                // The poses' channels are copied in the order named: 'key 100 a b' starts with
                // those of a, then b, and the lines below the key follow them.
                for (size_t i = 2; i < w.size(); i++) {
                    auto pose = poses.find(w[i]);
                    if (pose == poses.end())
                        return fail("unknown pose '" + w[i] + "'");
                    key.channels.insert(key.channels.end(), pose->second.begin(),
                                        pose->second.end());
                }
                anim.keys.push_back(key);
                // Taken after push_back, because the key is stored as a copy and a growing vector
                // may move the earlier keys. The old target isn't used again.
                target = &anim.keys.back().channels;
            }
            continue;
        }

        if (block == InAnimation && word == "event") {
            AnimationDef& anim = animations.back();
            if (anim.keys.empty())
                return fail("'event' before the first key");
            if (w.size() != 2 || w[1].find(',') != std::string::npos)
                return fail("'event' takes one name without commas");
            anim.keys.back().events.push_back(w[1]);
            continue;
        }

        if (block == InAnimation && word == "curve") {
            AnimationDef& anim = animations.back();
            if (anim.keys.empty())
                return fail("'curve' before the first key");
            if (!Parse_Curve(w, anim.keys.back().curve, what))
                return fail(what);
            continue;
        }

        if (block != None) {
            if (word == "show" || word == "hide") {
                if (target == nullptr)
                    return fail("'" + word + "' before the first key");
                // A line may name several bones; they become one channel each, all carrying this
                // line number.
                for (size_t i = 1; i < w.size(); i++) {
                    Channel c;
                    c.kind = word == "show" ? Channel::Show : Channel::Hide;
                    c.bone = Find_Bone(w[i]);
                    c.line = line;
                    if (c.bone < 0)
                        return fail("unknown bone '" + w[i] + "'");
                    target->push_back(c);
                }
                continue;
            }
            Channel channel;
            if (target == nullptr)
                return fail("channel line before the first key");
            if (!Parse_Channel(w, line, channel, what))
                return fail(what);
            target->push_back(channel);
            continue;
        }

        // Statements outside blocks.
        if (word == "figure" || word == "sheet") {
            if (w.size() != 2)
                return fail("'" + word + "' takes one name");
            (word == "figure" ? figure : sheet) = w[1];
        } else if (word == "rescale" || word == "sheet_scale" || word == "ground" ||
                   word == "ground_speed" || word == "frame_ms" || word == "sole") {
            double v = 0.0;
            if (!number(w, 1, v))
                return fail(what);
            if (word == "rescale")
                rescale = v;
            else if (word == "sheet_scale")
                sheet_scale = v;
            else if (word == "ground")
                ground = v;
            else if (word == "ground_speed")
                ground_speed = v;
            else if (word == "frame_ms")
                frame_ms = v;
            else
                sole = v;
        } else if (word == "mix_default" || word == "mix") {
            // at is the position of the time: 'mix a b 120' has it at 3 of four words,
            // 'mix_default 120' at 1 of two. The count is tested first, so w[at] exists when it is
            // read.
            const size_t at = word == "mix" ? 3 : 1;
            int ms = 0;
            if (w.size() != at + 1 || !To_Int(w[at], ms) || ms < 0)
                return fail("'" + word + "' takes " +
                            (at == 3 ? "two animations (or *) and " : "") +
                            "a whole number of milliseconds, 0 or more");
            if (word == "mix_default") {
                // The flag tells a given default of 0 from none given.
                has_mix_default = true;
                mix_default = ms;
            } else {
                mixes.push_back(MixDef{w[1], w[2], ms, line});
            }
        } else if (word == "bone") {
            if (w.size() < 5 || w.size() > 6 || (w.size() == 6 && w[5] != "hidden"))
                return fail("'bone' takes name, parent, joint x, joint y [hidden]");
            BoneDef bone;
            bone.name = w[1];
            if (Find_Bone(bone.name) >= 0)
                return fail("bone '" + bone.name + "' defined twice");
            // '-' makes a root bone. A parent must already be in the list, so its index is lower
            // than its children's, and a walk from front to back meets parents first.
            if (w[2] != "-") {
                bone.parent = Find_Bone(w[2]);
                if (bone.parent < 0)
                    return fail("parent '" + w[2] + "' must be defined before its children");
            }
            if (!number(w, 3, bone.joint.x) || !number(w, 4, bone.joint.y))
                return fail(what);
            bone.hidden = w.size() == 6;
            bones.push_back(bone);
        } else if (word == "leg") {
            if (w.size() != 4)
                return fail("'leg' takes thigh, shin and foot bones");
            // The tests for -1 come before the parent checks, which use the indices on the bone
            // list.
            LegDef leg{Find_Bone(w[1]), Find_Bone(w[2]), Find_Bone(w[3])};
            if (leg.thigh < 0 || leg.shin < 0 || leg.foot < 0 ||
                bones[leg.shin].parent != leg.thigh || bones[leg.foot].parent != leg.shin)
                return fail("'leg' needs a thigh, its child shin and the shin's child foot");
            legs.push_back(leg);
        } else if (word == "order") {
            for (size_t i = 1; i < w.size(); i++) {
                const int b = Find_Bone(w[i]);
                if (b < 0)
                    return fail("unknown bone '" + w[i] + "' in order");
                draw_order.push_back(b);
            }
        } else if (word == "pose") {
            if (w.size() != 2 && !(w.size() == 4 && w[2] == "like"))
                return fail("'pose' takes a name [like OTHER]");
            if (poses.count(w[1]))
                return fail("pose '" + w[1] + "' defined twice");
            // This creates the pose's entry before 'like' is looked up, so 'pose a like a' would
            // find itself; the comparison of names below refuses that.
            std::vector<Channel>& channels = poses[w[1]];
            if (w.size() == 4) {
                auto base = poses.find(w[3]);
                if (base == poses.end() || base->first == w[1])
                    return fail("unknown pose '" + w[3] + "'");
                // A copy, so the lines that follow add to this pose and leave the other as it was.
                channels = base->second;
            }
            block = InPose;
            target = &channels;
        } else if (word == "animation") {
            if (w.size() != 2)
                return fail("'animation' takes a name");
            AnimationDef anim;
            anim.name = w[1];
            animations.push_back(anim);
            block = InAnimation;
            target = nullptr;
        } else {
            return fail("unknown statement '" + word + "'");
        }
    }

    if (block != None)
        return fail("missing 'end'");
    if (figure.empty() || sheet.empty() || bones.empty() || animations.empty())
        return fail("needs a figure, a sheet, bones and at least one animation");
    // The right count and no repeats together prove that all bones are listed once. With three
    // bones, 'a b b' passes this test and is caught by the seen list below.
    if (draw_order.size() != bones.size())
        return fail("'order' must name every bone exactly once");
    std::vector<bool> seen(bones.size(), false);
    for (int b : draw_order) {
        if (seen[b])
            return fail("'order' names '" + bones[b].name + "' twice");
        seen[b] = true;
    }
    for (const AnimationDef& anim : animations) {
        if (anim.keys.size() < 2)
            return fail("animation '" + anim.name + "' needs at least two keys");
        if (anim.keys[0].time != 0)
            return fail("animation '" + anim.name + "' must start with a key at 0 ms");
        // Equal times are refused as well, so 0, 80, 80 fails at the third key. The message gets
        // that key's line, not the last line of the file.
        for (size_t k = 1; k < anim.keys.size(); k++)
            if (anim.keys[k].time <= anim.keys[k - 1].time) {
                line = anim.keys[k].line;
                return fail("key times must rise");
            }
        if (anim.rate <= 0.0)
            return fail("animation '" + anim.name + "' needs a positive rate");
    }
    // '*' is accepted as a name in a mix without being an animation.
    auto known = [this](const std::string& name) {
        if (name == "*")
            return true;
        for (const AnimationDef& anim : animations)
            if (anim.name == name)
                return true;
        return false;
    };
    // Done after the whole file is read, so a 'mix' may stand before the animations it names; its
    // stored line number puts the message in the right place.
    for (const MixDef& mix : mixes)
        for (const std::string& name : {mix.from, mix.to})
            if (!known(name)) {
                line = mix.line;
                return fail("'mix' names no animation '" + name + "'");
            }
    return true;
}
