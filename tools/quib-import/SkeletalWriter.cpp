/*
 * Builds the text of an animation file in one string, line by line, from figures that are already
 * in the game's units. write makes a first pass for the totals that the opening line needs, then
 * prints one figure after another, leaving the keys of each timeline to writeTimeline. Part and
 * animation numbers run on through the whole file, while bones are referred to by name. The
 * indexes inside a figure are used without checks, so they must be valid when it arrives here.
 * Names are printed unquoted between commas, so a comma or line break in one would look like the
 * end of a field or line.
 */
#include "SkeletalWriter.h"

#include <cstdio>

#include "anim/KeyCurve.h"

namespace SkeletalWriter {

namespace {

// Nine significant digits: a float read back is the float written.
std::string num(double value)
{
    // Negative zero equals 0.0, so the test prints it as 0 rather than -0.
    char text[40];
    snprintf(text, sizeof text, "%.9g", value == 0.0 ? 0.0 : value);
    return text;
}

// Keys after the start are written this much early: the game's clock is a
// float that gains 16.666666 ms a frame, so a frame that lands on a key's
// time (every other 30 fps key, say) may read a hair before it; early, the
// key shows on that frame whatever the rounding. Far below a pixel of motion.
constexpr double KEY_LEAD_MS = 0.01;

// Example: a key at 500 ms is written at 499.99. A key at 0, or up to the lead itself, keeps its
// time, so none becomes negative.
double keyTime(double ms)
{
    return ms > KEY_LEAD_MS ? ms - KEY_LEAD_MS : ms;
}

std::string transformFields(const LocalTransform& t)
{
    return num(t.x) + "," + num(t.y) + "," + num(t.rot) + "," + num(t.shear) + "," + num(t.sx) +
           "," + num(t.sy);
}

void line(std::string& out, const std::string& text)
{
    out += text;
    out += '\n';
}

// A linear ease has no line of its own, hence the empty string; writeTimeline filters those keys
// out first, as printing it would leave a blank line.
std::string easeLine(const KeyEase& ease)
{
    switch (ease.kind) {
    case KeyEase::STEPPED:
        return quibLineStart(QuibKeyword::TCurve) + KeyCurve::KIND_NAMES[KeyCurve::STEPPED];
    case KeyEase::BEZIER:
        return quibLineStart(QuibKeyword::TCurve) + KeyCurve::KIND_NAMES[KeyCurve::BEZIER] + "," +
               num(ease.x1) + "," + num(ease.y1) + "," + num(ease.x2) + "," + num(ease.y2);
    case KeyEase::LINEAR:
        break;
    }
    return std::string();
}

void writeTimeline(std::string& out, const Timeline& timeline)
{
    // Keys of these three kinds never get a curve line, whatever ease they carry.
    const bool stepped = timeline.keyword == QuibKeyword::TPart ||
                         timeline.keyword == QuibKeyword::TOrder ||
                         timeline.keyword == QuibKeyword::TEvent;
    for (size_t k = 0; k < timeline.keys.size(); k++) {
        const TimelineKey& key = timeline.keys[k];
        std::string text(quibKeywordName(timeline.keyword));
        // An event key must bring at least two values, which are read here unchecked. Its line
        // names the event where the other timelines name their target.
        if (timeline.keyword == QuibKeyword::TEvent) {
            text += "," + num(keyTime(key.time)) + "," + key.name + "," + num(key.values[0]) + "," +
                    num(key.values[1]) + "," + key.text;
        } else {
            // The order timeline has no target, so its time follows the keyword directly.
            if (!timeline.target.empty())
                text += "," + timeline.target;
            text += "," + num(keyTime(key.time));
            for (double v : key.values)
                text += "," + num(v);
        }
        line(out, text);
        // A curve on the last key has no span to ease.
        if (!stepped && k + 1 < timeline.keys.size() && key.ease.kind != KeyEase::LINEAR)
            line(out, easeLine(key.ease));
    }
}

} // namespace

std::string write(const std::vector<ImportedFigure>& figures, const std::string& sheet)
{
    // The opening line gives the totals over all figures, so they must be known before anything is
    // printed.
    size_t parts = 0, animations = 0;
    for (const ImportedFigure& figure : figures) {
        parts += figure.parts.size();
        animations += figure.animations.size();
    }
    std::string out;
    line(out, quibLineStart(QuibKeyword::ComboFilename) + sheet + ",-,-," + std::to_string(parts) +
                  "," + std::to_string(animations));
    line(out, quibLineStart(QuibKeyword::Note) + "imported by quib-import");
    // Number of the current figure's first part. Example: if the first figure has 3 parts they are
    // 0 to 2, and the second figure starts at 3.
    size_t base = 0;
    size_t animationNumber = 0;
    for (const ImportedFigure& figure : figures) {
        // This line carries the figure's name; the picture that holds its parts is `sheet`, named
        // on the first line.
        line(out, quibLineStart(QuibKeyword::SpritesheetFilename) + figure.name + ".png");
        line(out, quibLineStart(QuibKeyword::TotalNumParts) + std::to_string(figure.parts.size()));
        line(out, quibLineStart(QuibKeyword::RootIndex) + "0");
        for (size_t p = 0; p < figure.parts.size(); p++) {
            const ImportedPart& part = figure.parts[p];
            line(out, quibLineStart(QuibKeyword::PartIndex) + std::to_string(base + p));
            line(out, quibLineStart(QuibKeyword::PartName) + part.name);
            line(out, quibLineStart(QuibKeyword::PartRectangle) + std::to_string(part.x) + "," +
                          std::to_string(part.y) + "," + std::to_string(part.width) + "," +
                          std::to_string(part.height));
            // Starts from the bare keyword because the loop puts a comma before each of the eight
            // numbers.
            std::string corners = std::string(quibKeywordName(QuibKeyword::LocalPoints));
            for (double c : part.corners)
                corners += "," + num(c);
            line(out, corners);
            line(out, quibLineStart(QuibKeyword::PartPlace) + transformFields(part.place));
        }
        // Parents stand earlier in the list than their children, so a parent's line comes before
        // any line that names it.
        for (const ImportedBone& bone : figure.bones) {
            const std::string parent =
                bone.parent < 0 ? "-" : figure.bones[static_cast<size_t>(bone.parent)].name;
            line(out, quibLineStart(QuibKeyword::Bone) + bone.name + "," + parent + "," +
                          num(bone.length) + "," + transformFields(bone.setup));
            // Left out when both are inherited. Otherwise both flags are printed, rotation first:
            // a bone that inherits only scale gets 0,1.
            if (!bone.inheritRotation || !bone.inheritScale)
                line(out, quibLineStart(QuibKeyword::BoneInherit) +
                              (bone.inheritRotation ? "1" : "0") + "," +
                              (bone.inheritScale ? "1" : "0"));
        }
        // slot.part is printed as it is, counted within the figure and without `base`; -1 stands
        // for no part.
        for (const ImportedSlot& slot : figure.slots)
            line(out, quibLineStart(QuibKeyword::Slot) + slot.name + "," +
                          figure.bones[static_cast<size_t>(slot.bone)].name + "," +
                          std::to_string(slot.part) + "," + num(slot.alpha));
        for (const ImportedIk& ik : figure.iks) {
            const std::string child =
                ik.child < 0 ? "-" : figure.bones[static_cast<size_t>(ik.child)].name;
            line(out, quibLineStart(QuibKeyword::Ik) + ik.name + "," +
                          figure.bones[static_cast<size_t>(ik.bone)].name + "," + child + "," +
                          figure.bones[static_cast<size_t>(ik.target)].name + "," +
                          std::to_string(ik.bend) + "," + num(ik.mix));
        }
        // Declares the event with two zeros and an empty text, in the order in which its keys give
        // their own values.
        for (const ImportedEvent& event : figure.events)
            line(out, quibLineStart(QuibKeyword::Event) + event.name + ",0,0,");
        // A fade of 0 ms still gets its line; only a negative one means there is none.
        for (const ImportedAnimation& animation : figure.animations)
            if (animation.fadeInMs >= 0)
                line(out, quibLineStart(QuibKeyword::Mix) + "*," + animation.name + "," +
                              std::to_string(animation.fadeInMs));
        for (const ImportedAnimation& animation : figure.animations) {
            line(out, quibLineStart(QuibKeyword::AnimationName) + animation.name);
            line(out,
                 quibLineStart(QuibKeyword::AnimationNumber) + std::to_string(animationNumber++));
            line(out, quibLineStart(QuibKeyword::AnimationKeyCount) + "0");
            if (animation.looping)
                line(out, quibLineStart(QuibKeyword::Looping) + "1");
            // The duration is printed without the lead that keys get: a key at the end of a 1000
            // ms animation is at 999.99.
            line(out, quibLineStart(QuibKeyword::AnimationDuration) + num(animation.durationMs));
            for (const Timeline& timeline : animation.timelines)
                writeTimeline(out, timeline);
        }
        // Moves on only after the figure's parts are numbered, as base + p relies on the old
        // value.
        base += figure.parts.size();
    }
    return out;
}

} // namespace SkeletalWriter
