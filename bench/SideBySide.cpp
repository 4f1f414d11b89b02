// One way of drawing the same sprite scene, picked on the command line, timed
// over a number of frames; bench/side-by-side.py runs the ways in turns and
// compares them.
//
//   quib_side_by_side WAY SIZE FRAMES PICTURE
//
// WAY is "spritebatch" (the game's SpriteBatch), "rawgl" (a plain GL batch
// of the same design: 2048 quads per draw, a streamed vertex buffer,
// indexed triangles with indices from client memory), "sdl" (SDL_Renderer,
// opengl driver, batching on) or "sfml" (an SFML VertexArray of quads).
// SIZE is the sprite size in pixels (16 or 1). Each frame clears, draws
// 20,000 sprites from one 256 x 256 atlas at fixed pseudo-random positions,
// shows the frame and waits for the driver (glFinish). Prints the median
// frame time in milliseconds; writes the last frame, read back before it was
// shown, to PICTURE as raw RGBA rows (top row first).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SDL.h>
#include <SFML/Graphics.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "app/Game.h"
#include "render/Shaders.h"

namespace {

constexpr int W = 1024;
constexpr int H = 768;
constexpr int SPRITES = 20000;
constexpr int ATLAS = 256;
constexpr int TILE = 16;

struct Sprite {
    int x, y;   // top-left corner in window pixels
    int tx, ty; // top-left corner of its cell in the atlas
};

// Positions and atlas cells from a fixed linear congruential sequence.
std::vector<Sprite> makeScene(int size)
{
    std::vector<Sprite> sprites(SPRITES);
    uint32_t state = 12345u;
    auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % range);
    };
    for (Sprite& s : sprites) {
        s.x = next(static_cast<uint32_t>(W - size));
        s.y = next(static_cast<uint32_t>(H - size));
        const int cell = next((ATLAS / TILE) * (ATLAS / TILE));
        s.tx = (cell % (ATLAS / TILE)) * TILE;
        s.ty = (cell / (ATLAS / TILE)) * TILE;
    }
    return sprites;
}

// Opaque cells of distinct colours, each with a lighter top-left quarter, so
// a wrong cell or a flipped or shifted sprite shows in the picture.
std::vector<uint8_t> makeAtlas()
{
    std::vector<uint8_t> rgba(static_cast<size_t>(ATLAS) * ATLAS * 4);
    for (int y = 0; y < ATLAS; y++)
        for (int x = 0; x < ATLAS; x++) {
            const int cell = (y / TILE) * (ATLAS / TILE) + x / TILE;
            const bool corner = (x % TILE) < TILE / 2 && (y % TILE) < TILE / 2;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * ATLAS + x) * 4];
            p[0] = static_cast<uint8_t>((cell * 37) % 200 + (corner ? 55 : 0));
            p[1] = static_cast<uint8_t>((cell * 91) % 200 + (corner ? 55 : 0));
            p[2] = static_cast<uint8_t>((cell * 53) % 200 + (corner ? 55 : 0));
            p[3] = 255;
        }
    return rgba;
}

// The current GL framebuffer, top row first.
std::vector<uint8_t> readFrame()
{
    std::vector<uint8_t> rows(static_cast<size_t>(W) * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint8_t> flipped(rows.size());
    for (int y = 0; y < H; y++)
        memcpy(&flipped[static_cast<size_t>(y) * W * 4],
               &rows[static_cast<size_t>(H - 1 - y) * W * 4], static_cast<size_t>(W) * 4);
    return flipped;
}

GLuint uploadAtlas(const std::vector<uint8_t>& rgba)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, ATLAS, ATLAS, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

// Runs `frames` frames of draw() then show(), keeps the last picture.
template <typename Draw, typename Show>
double timeFrames(int frames, std::vector<uint8_t>& picture, Draw draw, Show show)
{
    std::vector<double> times;
    for (int i = 0; i < frames; i++) {
        const auto start = std::chrono::steady_clock::now();
        draw();
        if (i == frames - 1)
            picture = readFrame();
        show();
        glFinish();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // The first frames compile shaders and fill caches.
    times.erase(times.begin(), times.begin() + std::min<size_t>(5, times.size() - 1));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool runSpriteBatch(const std::vector<Sprite>& scene, int size, int frames, double& ms,
                    std::vector<uint8_t>& picture)
{
    if (!gfx_window.Init(W, H, "QuibOpenGL Game", false, false))
        return false;
    SDL_GL_SetSwapInterval(0);
    auto batch = std::make_unique<SpriteBatch>();
    if (!batch->Init(W, H))
        return false;
    Texture atlas;
    atlas.id = uploadAtlas(makeAtlas());
    atlas.width = ATLAS;
    atlas.height = ATLAS;
    const glm::vec4 white(1.0f);
    const float s = static_cast<float>(size);
    ms = timeFrames(
        frames, picture,
        [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            batch->Begin(&atlas);
            // The batch shifts by half a unit; +0.5 puts the corners on pixel edges.
            for (const Sprite& sp : scene)
                batch->Draw(glm::vec4(sp.tx, sp.ty, s, s),
                            glm::vec4(sp.x + 0.5f, sp.y + 0.5f, s, s), glm::vec2(0.0f), 0.0f, white,
                            0);
            batch->End();
        },
        [] { gfx_window.swap(); });
    atlas.Dispose();
    batch->Dispose();
    gfx_window.destroy();
    return true;
}

// The batch's design written out plainly: the same vertex layout, program,
// buffer streaming and index pattern, no checks and no helpers.
bool runRawGl(const std::vector<Sprite>& scene, int size, int frames, double& ms,
              std::vector<uint8_t>& picture)
{
    if (!gfx_window.Init(W, H, "QuibOpenGL Game", false, false))
        return false;
    SDL_GL_SetSwapInterval(0);
    GlslProgram program;
    if (!program.compileShadersFromSource(DEFAULT_VERTEX_SHADER, DEFAULT_FRAGMENT_SHADER))
        return false;
    program.addAttribute("position");
    program.addAttribute("color");
    program.addAttribute("UV");
    if (!program.linkShaders())
        return false;
    const GLint transformLoc = glGetUniformLocation(program.programID, "transform");
    const GLint samplerLoc = glGetUniformLocation(program.programID, "sampler");

    constexpr int QUADS = 2048;
    std::vector<Vertex> vertices(QUADS * 4);
    std::vector<GLushort> indices(QUADS * 6);
    for (int q = 0; q < QUADS; q++) {
        const GLushort b = static_cast<GLushort>(q * 4);
        const GLushort quad[6] = {static_cast<GLushort>(b + 2), static_cast<GLushort>(b + 1), b, b,
                                  static_cast<GLushort>(b + 3), static_cast<GLushort>(b + 2)};
        std::copy(quad, quad + 6, &indices[static_cast<size_t>(q) * 6]);
    }
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    for (GLuint i = 0; i < 3; i++)
        glEnableVertexAttribArray(i);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    const GLuint atlas = uploadAtlas(makeAtlas());
    // Pixel edges land on whole window coordinates: no half-unit shift here.
    const glm::mat4 transform = glm::ortho(0.0f, float(W), float(H), 0.0f, -1.0f, 1.0f);
    const float s = static_cast<float>(size);
    const glm::vec4 white(1.0f);

    auto flush = [&](int quads) {
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(quads) * 4 * sizeof(Vertex);
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
        glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, indices.data());
    };
    ms = timeFrames(
        frames, picture,
        [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            glUseProgram(program.programID);
            glUniformMatrix4fv(transformLoc, 1, GL_FALSE, &transform[0][0]);
            glUniform1i(samplerLoc, 0);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, atlas);
            glBindVertexArray(vao);
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            int quads = 0;
            for (const Sprite& sp : scene) {
                const float x = static_cast<float>(sp.x), y = static_cast<float>(sp.y);
                const float u0 = sp.tx / float(ATLAS), v0 = sp.ty / float(ATLAS);
                const float u1 = (sp.tx + s) / float(ATLAS), v1 = (sp.ty + s) / float(ATLAS);
                Vertex* v = &vertices[static_cast<size_t>(quads) * 4];
                v[0] = Vertex{{x, y}, white, {u0, v0}};
                v[1] = Vertex{{x + s, y}, white, {u1, v0}};
                v[2] = Vertex{{x + s, y + s}, white, {u1, v1}};
                v[3] = Vertex{{x, y + s}, white, {u0, v1}};
                if (++quads == QUADS) {
                    flush(quads);
                    quads = 0;
                }
            }
            if (quads > 0)
                flush(quads);
            glBindVertexArray(0);
            glUseProgram(0);
        },
        [] { gfx_window.swap(); });
    glDeleteTextures(1, &atlas);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    program.dispose();
    gfx_window.destroy();
    return true;
}

bool runSdl(const std::vector<Sprite>& scene, int size, int frames, double& ms,
            std::vector<uint8_t>& picture)
{
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return false;
    SDL_Window* window = SDL_CreateWindow("QuibOpenGL Game", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, W, H, SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer == nullptr)
        return false;
    std::vector<uint8_t> pixels = makeAtlas();
    SDL_Texture* atlas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888,
                                           SDL_TEXTUREACCESS_STATIC, ATLAS, ATLAS);
    SDL_UpdateTexture(atlas, nullptr, pixels.data(), ATLAS * 4);
    SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
    ms = timeFrames(
        frames, picture,
        [&] {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            for (const Sprite& sp : scene) {
                const SDL_Rect src{sp.tx, sp.ty, size, size};
                const SDL_Rect dst{sp.x, sp.y, size, size};
                SDL_RenderCopy(renderer, atlas, &src, &dst);
            }
            SDL_RenderFlush(renderer);
        },
        [&] { SDL_RenderPresent(renderer); });
    SDL_DestroyTexture(atlas);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return true;
}

bool runSfml(const std::vector<Sprite>& scene, int size, int frames, double& ms,
             std::vector<uint8_t>& picture)
{
    sf::RenderWindow window(sf::VideoMode(W, H), "QuibOpenGL Game", sf::Style::Titlebar);
    window.setVerticalSyncEnabled(false);
    std::vector<uint8_t> pixels = makeAtlas();
    sf::Texture atlas;
    if (!atlas.create(ATLAS, ATLAS))
        return false;
    atlas.update(pixels.data());
    atlas.setSmooth(false);
    sf::VertexArray quads(sf::Quads, static_cast<size_t>(SPRITES) * 4);
    const float s = static_cast<float>(size);
    ms = timeFrames(
        frames, picture,
        [&] {
            window.clear(sf::Color::Black);
            size_t i = 0;
            for (const Sprite& sp : scene) {
                const float x = static_cast<float>(sp.x), y = static_cast<float>(sp.y);
                const float tx = static_cast<float>(sp.tx), ty = static_cast<float>(sp.ty);
                quads[i++] = sf::Vertex({x, y}, {tx, ty});
                quads[i++] = sf::Vertex({x + s, y}, {tx + s, ty});
                quads[i++] = sf::Vertex({x + s, y + s}, {tx + s, ty + s});
                quads[i++] = sf::Vertex({x, y + s}, {tx, ty + s});
            }
            window.draw(quads, sf::RenderStates(&atlas));
            glFlush();
        },
        [&] { window.display(); });
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 5) {
        fprintf(stderr, "usage: %s spritebatch|rawgl|sdl|sfml SIZE FRAMES PICTURE\n", argv[0]);
        return 2;
    }
    const std::string way = argv[1];
    const int size = atoi(argv[2]);
    const int frames = std::max(atoi(argv[3]), 6);
    const std::vector<Sprite> scene = makeScene(size);
    double ms = 0.0;
    std::vector<uint8_t> picture;
    bool ok = false;
    if (way == "spritebatch")
        ok = runSpriteBatch(scene, size, frames, ms, picture);
    else if (way == "rawgl")
        ok = runRawGl(scene, size, frames, ms, picture);
    else if (way == "sdl")
        ok = runSdl(scene, size, frames, ms, picture);
    else if (way == "sfml")
        ok = runSfml(scene, size, frames, ms, picture);
    if (!ok) {
        fprintf(stderr, "%s: could not set up (%s)\n", way.c_str(), SDL_GetError());
        return 1;
    }
    FILE* out = fopen(argv[4], "wb");
    if (out == nullptr || fwrite(picture.data(), 1, picture.size(), out) != picture.size()) {
        fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    fclose(out);
    printf("%.3f\n", ms);
    return 0;
}
