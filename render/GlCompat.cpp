// Browser counterparts of the desktop GL calls (see GlCompat.h) and the
// GLSL ES rewrite of the shader texts.
#include "render/GlCompat.h"

#include <cctype>
#include <cstring>

namespace glcompat {

namespace {

bool isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Copies one line of shader text (without its line feed), making float
// literals of its integer literals.
void rewriteCodeLine(const std::string& line, std::string& out)
{
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            out += c;
            ++i;
            continue;
        }
        // A run of digits that is a literal of its own only when it does not
        // continue an identifier or a number with a point or an exponent.
        size_t end = i;
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) != 0)
            ++end;
        const bool inName = i > 0 && (isIdentifierChar(line[i - 1]) || line[i - 1] == '.');
        const bool continues =
            end < line.size() && (isIdentifierChar(line[end]) || line[end] == '.');
        const bool subscript = i > 0 && line[i - 1] == '[';
        out.append(line, i, end - i);
        if (!inName && !continues && !subscript)
            out += ".0";
        i = end;
    }
}

} // namespace

std::string ToGlslEs300(const char* source)
{
    std::string out;
    const std::string text = source != nullptr ? source : "";
    size_t start = 0;
    bool firstLine = true;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        size_t lead = 0;
        while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t'))
            ++lead;
        if (firstLine && line.compare(lead, 8, "#version") == 0) {
            out += "#version 300 es\nprecision highp float;";
        } else if (lead < line.size() && line[lead] == '#') {
            out += line;
        } else {
            rewriteCodeLine(line, out);
        }
        firstLine = false;
        if (last)
            break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

#ifdef __EMSCRIPTEN__

GLuint MakeIndexBuffer(GLuint vao, const void* indices, GLsizeiptr bytes)
{
    GLuint buffer = 0;
    glBindVertexArray(vao);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, indices, GL_STATIC_DRAW);
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return buffer;
}

void ReadTextureRgba(GLuint id, int width, int height, unsigned char* pixels)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
}

#else

GLuint MakeIndexBuffer(GLuint, const void*, GLsizeiptr)
{
    return 0;
}

void ReadTextureRgba(GLuint, int, int, unsigned char* pixels)
{
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

#endif

} // namespace glcompat
