// The GLSL sources compiled into the game. Both programs share the vertex
// stage; the water fragment shader ripples everything below a waving
// waterline and blends a squeezed mirror image of the picture above it into a
// band under the line.
#include "render/Shaders.h"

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

// v runs from 0 at the top of the screen to 1 at the bottom in the water pass.
// texHeight is one 128-pixel tile of a 600-pixel screen, in texture units.
#ifdef __EMSCRIPTEN__
// The browser's versions compute the same colours. The textures have no
// mipmaps and filter linearly both ways, so level 0 is what texture() reads;
// textureLod() spares software WebGL the derivatives it would work out per
// pixel, and the water samples the picture at most twice per pixel instead
// of three times (the undistorted read above the waterline was thrown away
// below it).
const char* const DEFAULT_FRAGMENT_SHADER = R"(#version 330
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

const char* const WATER_FRAGMENT_SHADER = R"(#version 330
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
    bool wet = uv.y > waterTop + cos(timer + uv.x * 3) * 0.01f;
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
#else
const char* const DEFAULT_FRAGMENT_SHADER = R"(#version 330
uniform sampler2D sampler;
in vec4 fragColor;
in vec2 fragUV;
out vec4 color;

void main()
{
    vec4 textureColor = texture(sampler, fragUV);
    color = fragColor * textureColor;
}
)";

const char* const WATER_FRAGMENT_SHADER = R"(#version 330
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
    vec4 texcolor = texture(sampler, uv);

    if (uv.y > waterTop + cos(timer + uv.x * 3) * 0.01f) {
        uv.x += sin(timer + uv.x * 10) * 0.004f;
        uv.y += cos(timer + uv.y * 20) * 0.004f;
        texcolor = texture(sampler, uv);

        if (!justDistort && uv.y < waterBottom) {
            float percentDown = (uv.y - waterTop) / texHeight;
            float alpha = 1.0 - percentDown;
            uv.x = (uv.x - 0.5) * (1 - (uv.y - waterTop) * 2) + 0.5;
            uv.y = waterTop - (uv.y - waterTop) * 2;
            texcolor = texture(sampler, uv) * alpha + texcolor * percentDown;
        }
    }

    color = fragColor * texcolor;
}
)";
#endif
