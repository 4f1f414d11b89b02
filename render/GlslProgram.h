// A linked shader program of one vertex and one fragment shader, with the
// uniform locations the sprite batch drives; plus reading a file into a string.
#pragma once

#include <string>

#include <GL/glew.h>

class GlslProgram {
public:
    GlslProgram() = default;
    ~GlslProgram();
    GlslProgram(const GlslProgram&) = delete;
    GlslProgram& operator=(const GlslProgram&) = delete;

    bool compileShadersFromSource(const char* vertexSource, const char* fragmentSource);
    bool compileShaders(const std::string& vertexShaderFilePath,
                        const std::string& fragmentShaderFilePath);
    void addAttribute(const std::string& attributeName);
    bool linkShaders();
    GLint getUniformLocation(const std::string& uniformName);
    void use();
    void unuse();
    void dispose();

    GLint samplerLocation = 0;
    GLint secondSamplerLocation = 0;
    GLint transformLocation = 0;
    GLuint programID = 0;
    GLuint vertexShaderID = 0;
    GLuint fragmentShaderID = 0;
    int attributeCount = 0;

private:
    bool compileShader(const char* source, const std::string& name, GLuint id);

    // A failed link deletes the program but leaves its name in programID;
    // this stops dispose from deleting that name a second time.
    bool programDeleted = false;
};

// Replaces buffer with the bytes of the file; false when it cannot be opened.
bool readFileToBuffer(const std::string& filePath, std::string& buffer);
