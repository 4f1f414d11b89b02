// The built-in programs as the browser compiles them (rewritten to GLSL ES
// 3.00) build on the desktop driver too, which holds them to the ES rules: no
// implicit int-to-float conversion, a precision for floats.
#include <string>

#include <gtest/gtest.h>

#include "base/ErrorRecord.h"
#include "render/GlCompat.h"
#include "render/GlslProgram.h"
#include "render/Shaders.h"

namespace {

TEST(GlslEsShaders, BuiltInProgramsCompileAndLinkAsGlslEs300)
{
    resetErrorRecord();
    const struct {
        const char* name;
        const char* fragment;
    } programs[] = {
        {"sprite", DEFAULT_FRAGMENT_SHADER},
        {"water", WATER_FRAGMENT_SHADER},
    };
    for (const auto& p : programs) {
        const std::string vertex = glcompat::ToGlslEs300(DEFAULT_VERTEX_SHADER);
        const std::string fragment = glcompat::ToGlslEs300(p.fragment);
        GlslProgram program;
        ASSERT_TRUE(program.compileShadersFromSource(vertex.c_str(), fragment.c_str()))
            << p.name << ": " << errorRecord;
        program.addAttribute("position");
        program.addAttribute("color");
        program.addAttribute("UV");
        ASSERT_TRUE(program.linkShaders()) << p.name;
        program.dispose();
    }
    // The untouched water text is not valid GLSL ES, so the rewrite is what
    // makes it build.
    const std::string raw = std::string(WATER_FRAGMENT_SHADER);
    const std::string esVersionOnly =
        "#version 300 es\nprecision highp float;" + raw.substr(raw.find('\n'));
    const std::string vertex = glcompat::ToGlslEs300(DEFAULT_VERTEX_SHADER);
    GlslProgram program;
    EXPECT_FALSE(program.compileShadersFromSource(vertex.c_str(), esVersionOnly.c_str()));
    program.dispose();
    resetErrorRecord();
}

} // namespace
