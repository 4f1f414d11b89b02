// The GLSL sources compiled into the game. Both programs share the vertex
// stage; the water fragment shader ripples everything below a waving
// waterline and blends a squeezed mirror image of the picture above it into a
// band under the line.
//
// One text per program serves both builds. The texel reads are written as
// the browser makes them: textureLod at level 0, which is what texture()
// reads from these textures (no mipmaps, linear both ways) and spares
// software WebGL the derivatives it would work out per pixel. The browser
// compiles the text as GLSL ES 3.00 (glcompat::ToGlslEs300), where GL_ES is
// defined; everywhere else a macro turns each read back into the texture()
// the desktop has always drawn with.
#include "render/Shaders.h"

#define QUIB_GLSL_TEXT_OF(x) #x
#define QUIB_GLSL_TEXT(x) QUIB_GLSL_TEXT_OF(x)

// Put after the version line of each fragment shader.
#define QUIB_TEXEL_READ                                                                            \
    "#ifndef GL_ES\n"                                                                              \
    "#define textureLod(s, uv, level) texture(s, uv)\n"                                            \
    "#endif\n"

const char* const DEFAULT_VERTEX_SHADER = R"(#version 330
uniform mat4 transform;
in vec2 position;
in vec4 color;
in vec2 UV;
out vec4 fragColor;
out vec2 fragUV;

void main()
{
    gl_Position = transform * vec4(position.x, position.y, 0.0, 1.0);
    fragColor = color;
    fragUV = UV;
}
)";

const char* const DEFAULT_FRAGMENT_SHADER = "#version 330\n" QUIB_TEXEL_READ R"(
uniform sampler2D sampler;
in vec4 fragColor;
in vec2 fragUV;
out vec4 color;

void main()
{
    vec4 textureColor = textureLod(sampler, fragUV, 0.0);
    color = fragColor * textureColor;
}
)";

// texHeight is one 128-pixel tile of a 600-pixel screen, in texture units.
// The picture is read once where it is dry or only rippled, twice in the
// reflection band.
const char* const WATER_FRAGMENT_SHADER =
    "#version 330\n" QUIB_TEXEL_READ "#define WAVE_HEIGHT " QUIB_GLSL_TEXT(QUIB_WAVE_HEIGHT) R"(
uniform sampler2D sampler;
uniform float timer;
uniform float waterTop;
uniform bool justDistort;
in vec4 fragColor;
in vec2 fragUV;
out vec4 color;

void main()
{
    float texHeight = 128.0 / 600.0;
    vec2 uv = fragUV;
    float waterBottom = waterTop + texHeight;
    bool wet = uv.y > waterTop + cos(timer + uv.x * 3) * WAVE_HEIGHT;
    if (wet) {
        uv.x += sin(timer + uv.x * 10) * 0.004f;
        uv.y += cos(timer + uv.y * 20) * 0.004f;
    }
    vec4 texcolor = textureLod(sampler, uv, 0.0);

    if (wet && !justDistort && uv.y < waterBottom) {
        float percentDown = (uv.y - waterTop) / texHeight;
        float alpha = 1.0 - percentDown;
        uv.x = (uv.x - 0.5) * (1 - (uv.y - waterTop) * 2) + 0.5;
        uv.y = waterTop - (uv.y - waterTop) * 2;
        texcolor = textureLod(sampler, uv, 0.0) * alpha + texcolor * percentDown;
    }

    color = fragColor * texcolor;
}
)";
