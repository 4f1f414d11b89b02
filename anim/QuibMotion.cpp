#include "anim/QuibMotion.h"
QuibMotion::QuibMotion() { Clear(); }
QuibMotion::~QuibMotion() { Clear(); }
void QuibMotion::Clear() {}
bool QuibMotion::Load_TXT(std::string, glm::vec2) { return false; }
void QuibMotion::Scale_To_Screen(glm::vec2&, int, int) {}
int QuibMotion::Get_Animation_Index(std::string, std::string) { return 0; }
void QuibMotion::Split(const std::string&, char, std::vector<std::string>&) {}
std::string QuibMotion::File_Base_Name(const std::string& p) { return p; }
void QuibMotion::Split_File_Name(std::string&, std::string&) {}
bool File_Exists(const std::string&) { return false; }
