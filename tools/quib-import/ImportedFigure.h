// A figure as quib-import reads it from the other editor's files, already in
// this game's units and terms: lengths in design pixels, angles in radians,
// times in milliseconds, bone timelines relative to the setup pose. The
// writer (SkeletalWriter) prints it line for line in the skeletal form of an
// animation file.
#pragma once

#include <string>
#include <vector>

#include "anim/QuibKeywords.h"

// A local transform: offset, rotation, shear (the y axis turned by rot +
// shear), scale.
struct LocalTransform {
    double x = 0.0, y = 0.0, rot = 0.0, shear = 0.0, sx = 1.0, sy = 1.0;
};

struct ImportedBone {
    std::string name;
    int parent = -1; // index into the figure's bones, always an earlier one
    double length = 0.0;
    LocalTransform setup;
    bool inheritRotation = true;
    bool inheritScale = true;
};

// One picture: a sheet rectangle and its four corners M1..M4 (the corners
// showing the rectangle's top-left, top-right, bottom-right and bottom-left
// sheet pixels), placed in the space of the showing slot's bone.
struct ImportedPart {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    double corners[8] = {};
    LocalTransform place;
};

struct ImportedSlot {
    std::string name;
    int bone = 0;
    int part = -1; // figure part of the setup display, -1 none
    double alpha = 1.0;
    std::vector<int> displayParts; // display index -> figure part, -1 shows nothing
};

struct ImportedIk {
    std::string name;
    int bone = 0;
    int child = -1; // -1: one-bone constraint
    int target = 0;
    int bend = 1;
    double mix = 1.0;
};

struct KeyEase {
    enum Kind { LINEAR, STEPPED, BEZIER };
    Kind kind = LINEAR;
    double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 1.0;
};

struct TimelineKey {
    double time = 0.0;
    std::vector<double> values;
    std::string name, text; // events: the event's name and its text value
    KeyEase ease;
};

// One timeline: its keyword (T_ROTATE, T_ORDER, ...), the bone, slot or
// constraint it drives ("" for the order and the events), its keys in time
// order.
struct Timeline {
    QuibKeyword keyword = QuibKeyword::TRotate;
    std::string target;
    std::vector<TimelineKey> keys;
};

struct ImportedEvent {
    std::string name;
};

struct ImportedAnimation {
    std::string name;
    bool looping = false;
    double durationMs = 0.0;
    int fadeInMs = -1; // -1: no mix line
    std::vector<Timeline> timelines;
};

struct ImportedFigure {
    std::string name;
    std::vector<ImportedBone> bones;
    std::vector<ImportedSlot> slots;
    std::vector<ImportedPart> parts;
    std::vector<ImportedIk> iks;
    std::vector<ImportedEvent> events;
    std::vector<ImportedAnimation> animations;
};
