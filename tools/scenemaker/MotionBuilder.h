// Turns the description's keys into what the game plays: for every key, each
// part's absolute position, rotation, scale and visibility, with the key's
// curve and events. Does the forward
// kinematics of the bone tree, bends the legs to reach their feet, lets planted
// feet slide back at the ground speed, and takes the game's per-animation
// offset back out so that every animation stands on the same ground line.
#pragma once

#include <string>
#include <vector>

#include "RigDescription.h"
#include "Vec2.h"

struct Placement {
    Vec2 pos;         // the part's origin (its joint), design px from the figure origin
    double rot = 0.0; // radians, clockwise on screen
    Vec2 scale{1.0, 1.0};
    bool visible = true;
};

struct BuiltKey {
    int time = 0;
    CurveDef curve;                  // eases the span to the next key
    std::vector<Placement> parts;    // one per bone, in bone order
    std::vector<std::string> events; // as the description names them
};

struct BuiltAnimation {
    std::string name;
    bool looping = false;
    double rate = 1.0;
    Vec2 offset; // screen px, already taken back out of the placements
    std::vector<BuiltKey> keys;
};

class MotionBuilder {
public:
    // False with a message when the description cannot be built; notes gets
    // advice for the animator (feet out of reach, keys too close together).
    bool Build(const RigDescription& rig, std::vector<BuiltAnimation>& out, std::string& error,
               std::vector<std::string>& notes);

private:
    struct FootPlan {
        bool set = false;
        bool slide = false;
        double x = 0.0;
        double lift = 0.0;
        double angle = 0.0;
    };
    struct BoneState {
        Vec2 move;
        double angle = 0.0;
        Vec2 scale{1.0, 1.0};
        bool visible = true;
        FootPlan foot;
    };

    bool Resolve_Feet(const RigDescription& rig, const AnimationDef& anim,
                      std::vector<std::vector<BoneState>>& states, std::string& error);
    void Pose(const RigDescription& rig, const AnimationDef& anim, int time,
              const std::vector<BoneState>& state, std::vector<Placement>& world,
              std::vector<std::string>& notes);
};
