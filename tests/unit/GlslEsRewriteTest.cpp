// The browser's rewrite of the game's GLSL 3.30 text into GLSL ES 3.00: the
// version line and float literals where GLSL ES would refuse an int.
#include <string>

#include <gtest/gtest.h>

#include "render/GlCompat.h"
#include "render/Shaders.h"

namespace {

const std::string HEADER = "#version 300 es\nprecision highp float;";

TEST(GlslEsRewrite, VersionLineGetsTheEsVersionAndAPrecision)
{
    EXPECT_EQ(glcompat::ToGlslEs300("#version 330\nvoid main() {}\n"),
              HEADER + "\nvoid main() {}\n");
    EXPECT_EQ(glcompat::ToGlslEs300("  #version 330 core"), HEADER);
    // Without a version line nothing is added.
    EXPECT_EQ(glcompat::ToGlslEs300("float a = 2;"), "float a = 2.0;");
}

TEST(GlslEsRewrite, IntegerLiteralsAmongFloatsBecomeFloats)
{
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"cos(timer + uv.x * 3) * 0.01f", "cos(timer + uv.x * 3.0) * 0.01f"},
        {"(1 - (uv.y - waterTop) * 2) + 0.5", "(1.0 - (uv.y - waterTop) * 2.0) + 0.5"},
        {"x*10+20", "x*10.0+20.0"},
        // Numbers that already are floats, names with digits, subscripts,
        // exponents and hexadecimal stay as written.
        {"128.0 / 600.0 + .5", "128.0 / 600.0 + .5"},
        {"vec4 a; mat4 b; sampler2D c; x2 = y_3;", "vec4 a; mat4 b; sampler2D c; x2 = y_3;"},
        {"a[2] + 1e5 + 0x1F", "a[2] + 1e5 + 0x1F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glcompat::ToGlslEs300(c.code), c.expected) << c.code;
}

TEST(GlslEsRewrite, PreprocessorLinesAndLineEndsStayAsWritten)
{
    EXPECT_EQ(glcompat::ToGlslEs300("#version 330\n#define N 4\nfloat a = N * 2;\n\n"),
              HEADER + "\n#define N 4\nfloat a = N * 2.0;\n\n");
}

TEST(GlslEsRewrite, TheDesktopHandsTheShaderTextOverUnchanged)
{
    for (const char* source :
         {DEFAULT_VERTEX_SHADER, DEFAULT_FRAGMENT_SHADER, WATER_FRAGMENT_SHADER})
        EXPECT_EQ(glcompat::ShaderSourceForContext(source), source);
}

} // namespace
