// The loader's reading of the skeletal lines of a figure: bones, slots, part
// placements, IK constraints, events, and the timelines of its animations.
// The loader (QuibReader) finds the keyword and hands the line over; what it
// shares with every other line (failing with file and line, reading numbers,
// the memory budget) comes through QuibLineHost.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

class QuibMotion;

// What a line handler needs from the loader reading the line.
class QuibLineHost {
public:
    virtual ~QuibLineHost() = default;
    // The current line, whole, and cut into fields (at most 16).
    virtual std::string_view Line() const = 0;
    virtual const std::vector<std::string_view>& Fields() const = 0;
    virtual int Line_Number() const = 0;
    // Each returns false after failing the line with its message.
    virtual bool Fail(const std::string& what) = 0;
    // A failure found later, of an earlier line.
    virtual bool Fail_At(int line, const std::string& keyword, const std::string& what) = 0;
    virtual bool Need_Values(size_t count) = 0;
    virtual bool Read_Int(size_t i, int& value) = 0;
    virtual bool Read_Float(size_t i, float& value) = 0;
    virtual bool Hold(long long bytes) = 0;
    // Whether problems are collected (checking) rather than the first one
    // ending the load.
    virtual bool Checking() const = 0;
};

enum class SkeletonLine {
    Bone,
    BoneInherit,
    Slot,
    PartPlace,
    Ik,
    Event,
    AnimationDuration,
    TRotate,
    TTranslate,
    TScale,
    TPart,
    TAlpha,
    TCorners,
    TOrder,
    TIk,
    TEvent,
    TCurve,
};

class QuibSkeletonReader {
public:
    QuibSkeletonReader(QuibMotion& set, QuibLineHost& host, glm::vec2 rescale)
        : set(set), host(host), rescale(rescale)
    {
    }

    // A "SPRITESHEET_FILENAME" of the body: the figure before it is done.
    bool Begin_Figure(const std::string& figure);
    // The figure's first part, the base its part numbers count from.
    void Set_Block_Base(int base) { blockBase = base; }
    // An "ANIMATION_NUMBER": the animation (index into the set's
    // animations) is skeletal when its figure has bones. False when it
    // fails (its budget).
    bool Begin_Animation(int animation);
    // The current part, for "PART_PLACE".
    void Set_Part(int part) { currentPart = part; }
    bool Read(SkeletonLine line);
    // After the last line: the last figure is done, durations are set.
    bool Finish();

private:
    bool bone();
    bool boneInherit();
    bool slot();
    bool partPlace();
    bool ik();
    bool event();
    bool duration();
    bool timelineKey(SkeletonLine line);
    bool order();
    bool eventKey();
    bool curve();
    bool endFigure();

    bool needSkeleton();
    bool needAnimation();
    bool readFinite(size_t i, float& value);
    bool readLength(size_t i, float scale, float& value);
    bool readTransform(size_t at, float* values);
    bool readTime(size_t i, float& time);
    bool readPart(size_t i, int& part);
    bool name(size_t i, std::string& out);
    int find(const std::unordered_map<std::string, int>& names, size_t i, const char* what);
    bool addKeyTime(int timeline, float time);

    QuibMotion& set;
    QuibLineHost& host;
    glm::vec2 rescale;
    int blockBase = 0;
    int currentPart = 0;
    std::string figureName;
    int skeleton = -1;  // of the current figure, -1 while it has no BONE
    int animation = -1; // index into the set's skeletal animations, -1: none
    bool lastBoneRead = false;
    // The timeline and key of the last key line, which a "T_CURVE" eases
    // (-1: none, or that line failed).
    int lastTimeline = -1;
    int lastKey = -1;
    std::unordered_map<std::string, int> bones, slots, constraints, events;
    // Per animation: the timeline of each (kind, target).
    std::unordered_map<long long, int> timelines;
    std::vector<int> slotLines; // per slot of the figure: its line
    std::vector<std::string_view> orderFields;
    std::vector<long long> orderSeen; // per slot: the last T_ORDER listing it
    long long orderStamp = 0;
};
