// Builds one shader program from a vertex and a fragment source, binds the
// vertex inputs, looks up uniforms and reports every failure through the error
// record. Also reads whole files into a string.
#include "render/GlslProgram.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "platform/GfxWindow.h"
#include "render/GlCompat.h"

GlslProgram::~GlslProgram()
{
    dispose();
}

// Makes the program object and both shader objects, then compiles them in turn. A failure returns
// at once but leaves programID set, so dispose still deletes the program. After success come the
// addAttribute calls, then linkShaders, and only then getUniformLocation.
bool GlslProgram::compileShadersFromSource(const char* vertexSource, const char* fragmentSource)
{
    programID = glCreateProgram();
    // A new program name needs deleting again, even if an earlier failed link had set this flag.
    programDeleted = false;

    vertexShaderID = glCreateShader(GL_VERTEX_SHADER);
    if (vertexShaderID == 0) {
        reportError("glCreateShader(vertexShader) FAIL");
        return false;
    }

    fragmentShaderID = glCreateShader(GL_FRAGMENT_SHADER);
    if (fragmentShaderID == 0) {
        reportError("glCreateShader(fragmentShader) FAIL");
        return false;
    }

    if (!compileShader(vertexSource, "Vertex Shader", vertexShaderID))
        return false;
    if (!compileShader(fragmentSource, "Fragment Shader", fragmentShaderID))
        return false;
    return true;
}

// Both files are read before any GL object is made, so an unreadable one leaves programID and the
// shader names as they were.
bool GlslProgram::compileShaders(const std::string& vertexShaderFilePath,
                                 const std::string& fragmentShaderFilePath)
{
    std::string vertexSource;
    if (!readFileToBuffer(vertexShaderFilePath, vertexSource))
        return false;
    std::string fragmentSource;
    if (!readFileToBuffer(fragmentShaderFilePath, fragmentSource))
        return false;
    return compileShadersFromSource(vertexSource.c_str(), fragmentSource.c_str());
}

bool GlslProgram::compileShader(const char* source, const std::string& name, GLuint id)
{
    // Kept in a named local because textStart points into it until glShaderSource has copied the
    // text. The null length array there means the text ends at its terminating zero.
    const std::string text = glcompat::ShaderSourceForContext(source);
    const char* textStart = text.c_str();
    glShaderSource(id, 1, &textStart, nullptr);
    glCompileShader(id);

    GLint success = 0;
    glGetShaderiv(id, GL_COMPILE_STATUS, &success);
    if (success != 0)
        return true;

    GLint logLength = 0;
    glGetShaderiv(id, GL_INFO_LOG_LENGTH, &logLength);
    // One byte more than reported, so an empty log is still a terminated text.
    std::vector<char> log(static_cast<size_t>(logLength > 0 ? logLength : 0) + 1, '\0');
    // The log has to be fetched before glDeleteShader, since the unattached shader is gone right
    // after that call.
    glGetShaderInfoLog(id, static_cast<GLsizei>(log.size()), nullptr, log.data());
    glDeleteShader(id);
    logPrint("%s\n", log.data());

    overwriteError("Shader " + name + " failed to compile.\n");
    return false;
}

// Gives the inputs locations 0, 1, 2 and so on in call order, which must match the caller's vertex
// layout. Call it after compiling and before linkShaders, because a binding takes effect only at
// the next link.
void GlslProgram::addAttribute(const std::string& attributeName)
{
    glBindAttribLocation(programID, static_cast<GLuint>(attributeCount), attributeName.c_str());
    attributeCount++;
}

bool GlslProgram::linkShaders()
{
    glAttachShader(programID, vertexShaderID);
    glAttachShader(programID, fragmentShaderID);
    glLinkProgram(programID);

    GLint linked = 0;
    glGetProgramiv(programID, GL_LINK_STATUS, &linked);
    if (linked != 0) {
        // The linked program keeps its own executable, so the shaders are no longer needed.
        // Detaching them first lets glDeleteShader free them at once instead of only marking them
        // until the program goes.
        glDetachShader(programID, vertexShaderID);
        glDetachShader(programID, fragmentShaderID);
        glDeleteShader(vertexShaderID);
        glDeleteShader(fragmentShaderID);
        return true;
    }

    GLint logLength = 0;
    glGetProgramiv(programID, GL_INFO_LOG_LENGTH, &logLength);
    std::vector<char> log(static_cast<size_t>(logLength > 0 ? logLength : 0) + 1, '\0');
    glGetProgramInfoLog(programID, static_cast<GLsizei>(log.size()), nullptr, log.data());
    glDeleteProgram(programID);
    programDeleted = true;
    glDeleteShader(vertexShaderID);
    glDeleteShader(fragmentShaderID);
    logPrint("%s\n", log.data());

    if (recordFirstError("Shaders failed to link."))
        logPrint("\"Shaders failed to link.\"\n");
    return false;
}

// Needs a linked program. A uniform that is declared but has no effect on the output may be
// dropped by the linker and then counts as not found. As 0 can also be a real location, the return
// value alone does not show a miss.
GLint GlslProgram::getUniformLocation(const std::string& uniformName)
{
    const GLint location = glGetUniformLocation(programID, uniformName.c_str());
    if (location == -1) {
        // Zero, not -1: callers learn of the miss from the error record.
        overwriteError("Uniform " + uniformName + " not found in shader.");
        return 0;
    }
    return location;
}

// Enables arrays 0 to attributeCount - 1, exactly the locations addAttribute handed out. The
// enabled state belongs to the vertex array object bound at the time, so unuse should run with the
// same one bound.
void GlslProgram::use()
{
    glUseProgram(programID);
    for (int i = 0; i < attributeCount; i++)
        glEnableVertexAttribArray(static_cast<GLuint>(i));
}

void GlslProgram::unuse()
{
    glUseProgram(0);
    for (int i = 0; i < attributeCount; i++)
        glDisableVertexAttribArray(static_cast<GLuint>(i));
}

// Zeroing programID makes a repeated call do nothing, so an explicit dispose may be followed by
// the destructor.
void GlslProgram::dispose()
{
    if (programID == 0)
        return;
    // Without a context (global destructors after the window is gone) the
    // context's own deletion has already freed the program.
    if (!programDeleted && GfxWindow::contextIsCurrent())
        glDeleteProgram(programID);
    programID = 0;
    programDeleted = false;
}

// Opening failure leaves buffer untouched. The size is the end position minus the start position,
// for example 300 - 0 = 300 bytes, and binary mode keeps that equal to the bytes read.
bool readFileToBuffer(const std::string& filePath, std::string& buffer)
{
    std::ifstream file(filePath, std::ios::in | std::ios::binary | std::ios::ate);
    if (file.fail()) {
        perror(filePath.c_str());
        overwriteError("Failed to open file: " + filePath + " \n");
        return false;
    }

    long long fileSize = 0;
    file.seekg(0, std::ios::end);
    if (file.good())
        fileSize = static_cast<long long>(file.tellg());
    file.seekg(0, std::ios::beg);
    if (file.good())
        fileSize -= static_cast<long long>(file.tellg());

    // An empty file gives an empty buffer and still counts as success.
    if (fileSize <= 0) {
        buffer.clear();
    } else {
        buffer.resize(static_cast<size_t>(fileSize));
        file.read(&buffer[0], static_cast<std::streamsize>(fileSize));
    }
    file.close();
    return true;
}
