#include "render/GlslProgram.h"
// Placeholder bodies, replaced by the real implementation.
GlslProgram::~GlslProgram() { dispose(); }
bool GlslProgram::compileShadersFromSource(const char*, const char*) { return false; }
bool GlslProgram::compileShaders(const std::string&, const std::string&) { return false; }
void GlslProgram::addAttribute(const std::string&) {}
bool GlslProgram::linkShaders() { return false; }
GLint GlslProgram::getUniformLocation(const std::string&) { return 0; }
void GlslProgram::use() {}
void GlslProgram::unuse() {}
void GlslProgram::dispose() {}
bool GlslProgram::compileShader(const char*, const std::string&, GLuint) { return false; }
bool readFileToBuffer(const std::string&, std::string&) { return false; }
