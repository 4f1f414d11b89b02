#include "render/Texture.h"
Texture::~Texture() { Dispose(); }
bool Texture::Load(std::string) { return false; }
void Texture::Dispose() {}
