#include "anim/QuibPlayer.h"
void QuibPlayer::Init(std::string, glm::vec2, QuibMotion*, SpriteBatch*) {}
int QuibPlayer::Find_Animation(std::string) { return 0; }
void QuibPlayer::Set_Animation(std::string, bool) {}
void QuibPlayer::Animate() {}
void QuibPlayer::Draw() {}
