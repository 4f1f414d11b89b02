// Shader programs on the real driver: building, attribute binding, uniform
// look-up, every failure path with its console line and error record, release.
#include <string>

#include <gtest/gtest.h>

#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "render/GlslProgram.h"
#include "render/Shaders.h"
#include "tests/support/GlReadBack.h"
#include "tests/support/PriorRecord.h"
#include "tests/support/TempFolder.h"

namespace {

// The version line is accepted and the body is not, so the failure falls in the compile step of
// whichever stage gets this text. The compile failure test also compares against this pointer to
// tell its two cases apart.
const char* const BROKEN_SOURCE = "#version 330\nvoid main() { this is not glsl }\n";

// Compiles, but calls a function that no stage defines: the link fails.
const char* const UNLINKABLE_FRAGMENT = R"(#version 330
out vec4 color;
vec4 missing();
void main() { color = missing(); }
)";

// Declares a uniform that does not reach the output; the linker drops it.
const char* const UNUSED_UNIFORM_FRAGMENT = R"(#version 330
uniform float unused;
in vec4 fragColor;
in vec2 fragUV;
out vec4 color;
void main() { color = fragColor; }
)";

// Stops at a failed compile, before any attribute is added. The names go in between compile and
// link because GL applies attribute bindings at link time, and their order here is what the
// location checks below count on.
bool buildDefault(GlslProgram& program, const char* fragment = DEFAULT_FRAGMENT_SHADER)
{
    if (!program.compileShadersFromSource(DEFAULT_VERTEX_SHADER, fragment))
        return false;
    program.addAttribute("position");
    program.addAttribute("color");
    program.addAttribute("UV");
    return program.linkShaders();
}

// Reads the state of the vertex array bound at the moment of the call. `enabled` starts at 0, so a
// query that writes nothing reads as a disabled array.
bool arrayEnabled(GLuint index)
{
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled != 0;
}

// Starts at -1 so that a query that writes nothing can't pass for 0, which means no program is in
// use.
GLint currentProgram()
{
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

} // namespace

TEST(GlslProgram, BuildsWithAttributesInCallOrderAndUseEnablesExactlyThoseArrays)
{
    resetErrorRecord();
    GlslProgram program;
    // Capturing starts before the build, so anything the compile or the link prints would show up
    // in the check for empty output.
    LogCapture out;
    ASSERT_TRUE(buildDefault(program));
    EXPECT_EQ(out.stop(), "");
    EXPECT_EQ(errorRecord, "0 errors");

    EXPECT_NE(program.programID, 0u);
    EXPECT_EQ(program.attributeCount, 3);
    // The expected numbers follow the order of the calls in `buildDefault`: "position" first gives
    // 0, "color" 1 and "UV" 2.
    EXPECT_EQ(glGetAttribLocation(program.programID, "position"), 0);
    EXPECT_EQ(glGetAttribLocation(program.programID, "color"), 1);
    EXPECT_EQ(glGetAttribLocation(program.programID, "UV"), 2);
    // After a link only the program remains.
    EXPECT_FALSE(glIsShader(program.vertexShaderID));
    EXPECT_FALSE(glIsShader(program.fragmentShaderID));

    program.use();
    EXPECT_EQ(currentProgram(), static_cast<GLint>(program.programID));
    EXPECT_TRUE(arrayEnabled(0));
    EXPECT_TRUE(arrayEnabled(1));
    EXPECT_TRUE(arrayEnabled(2));
    // Index 3 is the first one past the three attributes; it catches a loop that runs one step too
    // far.
    EXPECT_FALSE(arrayEnabled(3));

    program.unuse();
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_FALSE(arrayEnabled(0));
    EXPECT_FALSE(arrayEnabled(1));
    EXPECT_FALSE(arrayEnabled(2));
}

// The link succeeds without added attributes because GL then picks the locations itself.
// `attributeCount` stays 0, so no array may be switched on even though the vertex shader has
// inputs.
TEST(GlslProgram, UseAndUnuseWithoutAttributesOnlySwitchTheProgram)
{
    GlslProgram program;
    ASSERT_TRUE(program.compileShadersFromSource(DEFAULT_VERTEX_SHADER, DEFAULT_FRAGMENT_SHADER));
    ASSERT_TRUE(program.linkShaders());
    EXPECT_EQ(program.attributeCount, 0);

    program.use();
    EXPECT_EQ(currentProgram(), static_cast<GLint>(program.programID));
    EXPECT_FALSE(arrayEnabled(0));
    program.unuse();
    EXPECT_EQ(currentProgram(), 0);
}

TEST(GlslProgram, CompileFailurePrintsTheLogAndOverwritesTheRecord)
{
    const struct {
        const char* vertex;
        const char* fragment;
        const char* record;
    } cases[] = {
        {BROKEN_SOURCE, BROKEN_SOURCE, "Shader Vertex Shader failed to compile.\n"},
        {DEFAULT_VERTEX_SHADER, BROKEN_SOURCE, "Shader Fragment Shader failed to compile.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // A compile failure replaces whatever the record held, unlike the link failure tested
        // below. Starting from an earlier text is what shows that.
        errorRecord = "earlier failure";
        GlslProgram program;
        LogCapture out;
        EXPECT_FALSE(program.compileShadersFromSource(c.vertex, c.fragment));
        const std::string printed = out.stop();

        EXPECT_EQ(errorRecord, c.record);
        // The driver's log and a newline; the record text is not printed.
        EXPECT_NE(printed.find("error"), std::string::npos) << printed;
        // An assertion that ends the test, because `back()` on an empty string is undefined.
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(printed.back(), '\n');
        EXPECT_EQ(printed.find("failed to compile"), std::string::npos);

        EXPECT_TRUE(glIsProgram(program.programID));
        // The first case fails in the vertex stage and leaves a fragment shader without source;
        // the second fails in the fragment stage and leaves a compiled vertex shader. Either way
        // the test deletes the survivor, so that it does not outlast the case.
        if (c.vertex == BROKEN_SOURCE) {
            EXPECT_FALSE(glIsShader(program.vertexShaderID));
            // The fragment shader never got its source.
            GLint sourceLength = -1;
            glGetShaderiv(program.fragmentShaderID, GL_SHADER_SOURCE_LENGTH, &sourceLength);
            EXPECT_EQ(sourceLength, 0);
            glDeleteShader(program.fragmentShaderID);
        } else {
            EXPECT_FALSE(glIsShader(program.fragmentShaderID));
            EXPECT_TRUE(glIsShader(program.vertexShaderID));
            glDeleteShader(program.vertexShaderID);
        }
    }
}

TEST(GlslProgram, LinkFailurePrintsTheLogAndOnlyAFirstFailureIsRecordedAndQuoted)
{
    for (const PriorRecord& prior : PriorRecord::all()) {
        SCOPED_TRACE(prior.text);
        prior.set();
        GlslProgram program;
        // Compiling succeeds because `missing` is declared; its absent body matters first at the
        // link.
        ASSERT_TRUE(program.compileShadersFromSource(DEFAULT_VERTEX_SHADER, UNLINKABLE_FRAGMENT));
        // Copied before the link, so that the checks below can ask GL about the old names whatever
        // the link does to the fields.
        const GLuint programName = program.programID;
        const GLuint vertexName = program.vertexShaderID;
        LogCapture out;
        EXPECT_FALSE(program.linkShaders());
        const std::string printed = out.stop();

        EXPECT_EQ(errorRecord, prior.afterFirstFailure("Shaders failed to link."));
        const std::string quoted = "\"Shaders failed to link.\"\n";
        // The size test comes first because the subtraction would wrap round for shorter output,
        // and it also demands some text before the quote. The quoted line has 26 characters, so
        // with 100 characters printed the comparison starts at 74.
        const bool endsQuoted =
            printed.size() > quoted.size() &&
            printed.compare(printed.size() - quoted.size(), quoted.size(), quoted) == 0;
        EXPECT_EQ(endsQuoted, !prior.earlierFailure) << printed;
        // The driver's log names the undefined function, whether or not the quoted line follows
        // it.
        EXPECT_NE(printed.find("missing"), std::string::npos) << printed;

        // Program and shaders are gone; the fields keep the stale names.
        EXPECT_EQ(program.programID, programName);
        EXPECT_EQ(program.vertexShaderID, vertexName);
        EXPECT_FALSE(glIsProgram(programName));
        EXPECT_FALSE(glIsShader(vertexName));
        // Release must not delete the dead name again (that raises a GL error).
        program.dispose();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(program.programID, 0u);
    }
}

TEST(GlslProgram, UniformLookUp)
{
    GlslProgram program;
    ASSERT_TRUE(buildDefault(program, UNUSED_UNIFORM_FRAGMENT));

    resetErrorRecord();
    const GLint transform = program.getUniformLocation("transform");
    EXPECT_EQ(transform, glGetUniformLocation(program.programID, "transform"));
    EXPECT_GE(transform, 0);
    EXPECT_EQ(errorRecord, "0 errors");

    // Absent and optimised-away names both give 0 and overwrite the record.
    for (const char* name : {"nothere", "unused"}) {
        errorRecord = "earlier failure";
        LogCapture out;
        // GL itself answers -1 for a missing name. Here a miss gives 0, which is also a valid
        // location, so the record is what tells the two apart.
        EXPECT_EQ(program.getUniformLocation(name), 0);
        EXPECT_EQ(out.stop(), "");
        EXPECT_EQ(errorRecord, std::string("Uniform ") + name + " not found in shader.");
    }
}

TEST(GlslProgram, DisposeDeletesOnceAndNeverCallsGlWithoutAContext)
{
    GlslProgram never;
    never.dispose();
    EXPECT_EQ(never.programID, 0u);

    GlslProgram program;
    ASSERT_TRUE(buildDefault(program));
    const GLuint name = program.programID;
    program.dispose();
    EXPECT_FALSE(glIsProgram(name));
    EXPECT_EQ(program.programID, 0u);
    program.dispose(); // the destructor repeats this too
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    GlslProgram orphan;
    ASSERT_TRUE(buildDefault(orphan));
    const GLuint orphanName = orphan.programID;
    {
        // The inner block ends `noContext` before the checks below, which need to ask GL again.
        ScopedNoGlContext noContext;
        orphan.dispose();
    }
    EXPECT_EQ(orphan.programID, 0u);
    EXPECT_TRUE(glIsProgram(orphanName)); // still alive: nothing was deleted
    // `orphan` has already forgotten the name, so nothing but this call would delete the program.
    glDeleteProgram(orphanName);
}

TEST(GlslProgram, CompilesFromFilesAndAMissingFileCreatesNothing)
{
    TempDir dir;
    writeFile(dir.file("sprite.vert"), DEFAULT_VERTEX_SHADER);
    writeFile(dir.file("sprite.frag"), DEFAULT_FRAGMENT_SHADER);

    resetErrorRecord();
    GlslProgram fromFiles;
    EXPECT_TRUE(fromFiles.compileShaders(dir.file("sprite.vert"), dir.file("sprite.frag")));
    EXPECT_TRUE(fromFiles.linkShaders());
    EXPECT_EQ(errorRecord, "0 errors");

    GlslProgram missing;
    // The vertex file exists and the fragment file doesn't. Both ids staying 0 shows that the
    // absence is noticed before any GL object is made.
    const std::string absent = dir.file("absent.frag");
    EXPECT_FALSE(missing.compileShaders(dir.file("sprite.vert"), absent));
    EXPECT_EQ(missing.programID, 0u);
    EXPECT_EQ(missing.vertexShaderID, 0u);
    EXPECT_EQ(errorRecord, "Failed to open file: " + absent + " \n");
}
