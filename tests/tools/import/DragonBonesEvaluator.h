// An independent reading of a DragonBones 5.5 JSON export for the import
// tests: from the skeleton and atlas files alone it poses an armature at any
// time of an animation and says, for each slot, where the four corners of its
// picture lie in figure space, which atlas pixel each corner shows, its
// alpha and its drawing position. It shares no code with quib-import or the
// game's player, so an import that plays like this reading carried the
// figure over.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct EvaluatedSlot {
    std::string name;
    bool shown = false;
    std::string picture; // the atlas region shown
    // The image's corners (top-left, top-right, bottom-right, bottom-left as
    // the image stands), figure space, and the atlas pixel each one shows.
    double corners[8] = {};
    double atlas[8] = {};
    double alpha = 1.0;
    int drawPosition = 0; // 0 is drawn first
};

class DragonBonesEvaluator {
public:
    // False with a reason when the files do not read.
    bool load(const std::string& skeletonFile, const std::string& atlasFile, std::string& error);
    // The armatures' names and those of one armature's animations.
    std::vector<std::string> armatures() const;
    std::vector<std::string> animations(const std::string& armature) const;
    double durationMs(const std::string& armature, const std::string& animation) const;
    bool loops(const std::string& armature, const std::string& animation) const;
    // Every key time of the animation's timelines, ms.
    std::vector<double> keyTimes(const std::string& armature, const std::string& animation) const;
    // The slots at `ms` from the animation's start ("" for the setup pose).
    std::vector<EvaluatedSlot> pose(const std::string& armature, const std::string& animation,
                                    double ms) const;
    // The names of the frame events at times in (fromMs, toMs].
    std::vector<std::string> events(const std::string& armature, const std::string& animation,
                                    double fromMs, double toMs) const;

private:
    const nlohmann::json* findArmature(const std::string& name) const;
    const nlohmann::json* findAnimation(const nlohmann::json& armature,
                                        const std::string& name) const;
    double frameRate(const nlohmann::json& armature) const;
    // Where `ms` of playback stands in the animation's own frames.
    double framePosition(const nlohmann::json& armature, const nlohmann::json* animation,
                         double ms) const;

    nlohmann::json skeleton, atlas;
};
