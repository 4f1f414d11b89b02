// The figure set: everything one text animation file holds (sprite sheet,
// parts, animations, and the dictionary from figure + animation name to index).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "anim/QuibAnimation.h"
#include "anim/SpritePart.h"
#include "render/Texture.h"

class QuibDiagnostics;

class QuibMotion {
public:
    QuibMotion();
    ~QuibMotion();
    QuibMotion(const QuibMotion&) = delete;
    QuibMotion& operator=(const QuibMotion&) = delete;

    void Clear();
    // With diagnostics, the file is checked rather than loaded for the game:
    // nothing is recorded or printed, every problem goes into diagnostics,
    // reading goes on past a bad line where the file's structure allows, and
    // the result is false when any error was found.
    bool Load_TXT(std::string FileName, glm::vec2 rescale,
                  QuibDiagnostics* diagnostics = nullptr);
    void Scale_To_Screen(glm::vec2& v, int width, int height);
    int Get_Animation_Index(std::string figure_name, std::string animation_name);

    // Loader helpers.
    static void Split(const std::string& line, char separator, std::vector<std::string>& fields);
    static std::string File_Base_Name(const std::string& path);
    static void Split_File_Name(std::string& name, std::string& extension);

    Texture sheet;
    int part_count = 0;
    int max_parts = 0;
    int total_animations = 0;
    std::vector<SpritePart> parts;
    std::vector<QuibAnimation> animations;
    std::unordered_map<std::string, int> dictionary;
};

bool File_Exists(const std::string& path);

// Folder the sheet named by an animation file is loaded from ("images/").
extern std::string image_folder;
