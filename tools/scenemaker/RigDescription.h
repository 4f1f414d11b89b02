// The readable description of the character: its bones (joints, parents and
// the part each one shows), leg chains for foot placement, the draw order,
// named poses and the animations as timed keys of channel settings.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Vec2.h"

struct BoneDef {
    std::string name;
    int parent = -1;     // index into bones, -1 for a bone placed in figure space
    Vec2 joint;          // joint relative to the parent's joint at rest, design px
    bool hidden = false; // hidden unless a key shows it
};

// Thigh, shin and foot bones of one leg; the tool places the foot and bends
// the knee to reach it.
struct LegDef {
    int thigh = -1;
    int shin = -1;
    int foot = -1;
};

// One channel setting of a pose or key, as written in the description.
struct Channel {
    enum Kind { Move, Angle, Scale, Step, Slide, Show, Hide };
    Kind kind = Move;
    int bone = -1;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    int line = 0;
};

// How the span from a key to the next is eased ("curve" in a key).
struct CurveDef {
    enum Kind { Linear, Stepped, Bezier };
    Kind kind = Linear;
    bool set = false; // written to the file only when the key names one
    double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 1.0; // Bezier control points
};

struct KeyDef {
    int time = 0;
    std::vector<Channel> channels; // poses expanded in order, then the key's own lines
    CurveDef curve;
    std::vector<std::string> events; // names of the events at this key's time, in order
    int line = 0;
};

// A mix time between two animations ("*" for any), or the default.
struct MixDef {
    std::string from;
    std::string to;
    int ms = 0;
    int line = 0;
};

struct AnimationDef {
    std::string name;
    bool looping = false;
    double rate = 1.0; // playback rate the game sets after loading
    Vec2 offset;       // position offset the game adds after loading, screen px
    std::vector<KeyDef> keys;
};

class RigDescription {
public:
    // Reads the description; on failure fills error with "file:line: what".
    bool Load(const std::string& path, std::string& error);
    int Find_Bone(const std::string& name) const;
    const LegDef* Find_Leg_Of_Foot(int bone) const;

    std::string figure;
    std::string sheet;
    double rescale = 1.0;      // design px to screen px, as the game loads the file
    double sheet_scale = 1.0;  // sheet px per design px
    double ground = 0.0;       // sole line below the figure origin, design px
    double ground_speed = 0.0; // design px the game moves the figure per frame at speed 1
    double frame_ms = 16.666666;
    double sole = 0.0; // ankle joint to sole, design px
    std::vector<BoneDef> bones;
    std::vector<LegDef> legs;
    std::vector<int> draw_order; // bones, back to front
    std::vector<AnimationDef> animations;
    bool has_mix_default = false;
    int mix_default = 0;       // ms
    std::vector<MixDef> mixes; // in the order written

private:
    bool Parse_Curve(const std::vector<std::string>& words, CurveDef& curve,
                     std::string& what) const;
    bool Parse_Channel(const std::vector<std::string>& words, int line, Channel& channel,
                       std::string& what) const;

    std::map<std::string, std::vector<Channel>> poses;
};
