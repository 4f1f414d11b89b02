// The figure set: everything one text animation file holds (sprite sheet,
// parts, animations, and the dictionary from figure + animation name to index).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "anim/QuibAnimation.h"
#include "anim/QuibMix.h"
#include "anim/QuibSkeleton.h"
#include "anim/QuibTimeline.h"
#include "anim/SpritePart.h"
#include "render/Texture.h"

class QuibDiagnostics;

class QuibMotion {
public:
    // Longest file Load_TXT reads: 32 MiB, over 500 times the game's. A
    // longer one (also one that grows past it while it is read) is a read
    // failure.
    static constexpr size_t MAX_FILE_BYTES = size_t(32) << 20;

    QuibMotion();
    ~QuibMotion();
    QuibMotion(const QuibMotion&) = delete;
    QuibMotion& operator=(const QuibMotion&) = delete;

    void Clear();
    // With diagnostics, the file is checked rather than loaded for the game:
    // nothing is recorded or printed, every problem goes into diagnostics,
    // reading goes on past a bad line where the file's structure allows, and
    // the result is false when any error was found.
    bool Load_TXT(std::string FileName, glm::vec2 rescale, QuibDiagnostics* diagnostics = nullptr);
    void Scale_To_Screen(glm::vec2& v, int width, int height);
    int Get_Animation_Index(std::string figure_name, std::string animation_name);
    // How long a switch of `figure` from animation `from` to `to` mixes, ms:
    // the figure's mix table's answer, 0 (a cut) for a figure without one.
    int Mix_Time(const std::string& figure, const std::string& from, const std::string& to) const;

    // Loader helpers.
    static void Split(const std::string& line, char separator, std::vector<std::string>& fields);
    static std::string File_Base_Name(const std::string& path);
    static void Split_File_Name(std::string& name, std::string& extension);

    // What the last Load_TXT did, so tests and tools can see its cost in
    // steps: bytes read from the file, lines read, key records (slot x key)
    // sized, and the bytes it allotted for what the file declares, which
    // never pass the most the file's size allows.
    struct LoadWork {
        long long bytes_read = 0;
        int lines_read = 0;
        long long key_records = 0;
        long long held_bytes = 0;
        long long allowed_bytes = 0;
    };

    Texture sheet;
    int part_count = 0;
    int max_parts = 0;
    int total_animations = 0;
    std::vector<SpritePart> parts;
    std::vector<QuibAnimation> animations;
    std::unordered_map<std::string, int> dictionary;
    // Figure name -> its "MIX_DEFAULT" and "MIX" lines; figures without any
    // have no entry.
    std::unordered_map<std::string, QuibMixTable> mixes;
    // Figures with bones, and the timelines of their animations (see
    // QuibAnimation::skeletal).
    std::vector<QuibSkeleton> skeletons;
    std::vector<QuibSkeletalAnimation> skeletal_animations;
    // Per part: where it sits in the space of the bone of a slot showing
    // it. Empty while no "PART_PLACE" line was read (every part at the
    // bone's origin, unturned).
    std::vector<QuibTransform> part_places;
    // The most bones, slots and constraints of any figure, and the most
    // events of any animation: what a player sizes its buffers for.
    int max_bones = 0;
    int max_slots = 0;
    int max_constraints = 0;
    int max_event_keys = 0;
    LoadWork work;
};

bool File_Exists(const std::string& path);

// Folder the sheet named by an animation file is loaded from ("images/").
extern std::string image_folder;
