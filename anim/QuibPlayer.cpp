// The player figure: set-up on a figure set, animation selection by name,
// playback (one fixed step per call, key interpolation into the finals) and
// drawing the finals through the sprite batch.
#include "anim/QuibPlayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "anim/DrawnParts.h"
#include "anim/QuibClock.h"
#include "anim/QuibMotion.h"
#include "render/SpriteBatch.h"

namespace {

float lerp(float a, float b, float f)
{
    return (1.0f - f) * a + f * b;
}

glm::vec2 lerp(glm::vec2 a, glm::vec2 b, float f)
{
    return (1.0f - f) * a + f * b;
}

} // namespace

void QuibPlayer::Init(std::string name, glm::vec2 position, QuibMotion* quib, SpriteBatch* batch)
{
    anim_index = 0;
    slot_count = 0;
    current_key = 0;
    next_key = 1;
    timer = 0.0f;
    speed = 1.0f;
    finals.clear();
    finished = false;
    playing = false;
    mirrored = false;
    this->name = name;
    this->position = position;
    this->batch = batch;
    this->quib = quib;
    const int maxParts = quib != nullptr ? std::max(quib->max_parts, 0) : 0;
    finals.resize(static_cast<size_t>(maxParts) + 1);
}

int QuibPlayer::Find_Animation(std::string animation_name)
{
    if (animation_name == "none" || quib == nullptr)
        return 0;
    return quib->Get_Animation_Index(name, animation_name);
}

void QuibPlayer::Set_Animation(std::string animation_name, bool mirrored)
{
    if (animation_name == "none") {
        playing = false;
        return;
    }
    if (quib == nullptr)
        return;
    anim_index = quib->Get_Animation_Index(name, animation_name);
    slot_count = 0;
    if (anim_index >= 0 && anim_index < static_cast<int>(quib->animations.size())) {
        const QuibAnimation& A = quib->animations[anim_index];
        const long long slots = static_cast<long long>(A.end_part) - A.first_part;
        slot_count = static_cast<int>(std::clamp(slots, 0LL, static_cast<long long>(INT_MAX)));
    }
    this->mirrored = mirrored;
    playing = true;
    current_key = 0;
    next_key = 1;
    timer = 0.0f;
    // Without this a figure whose non-looping animation has ended would hold
    // that pose for good, whatever animation is selected next.
    finished = false;
}

void QuibPlayer::Animate()
{
    if (finished || !playing || quib == nullptr)
        return;

    // Everything below stays inside the stored data, also for a figure set
    // built in code: slots without keys or with a part that does not exist are
    // hidden, and an animation that does not exist or has no key plays nothing.
    const int slots = std::min(slot_count, static_cast<int>(finals.size()));
    if (anim_index < 0 || anim_index >= static_cast<int>(quib->animations.size())) {
        for (int i = 0; i < slots; i++)
            finals[i].hidden = true;
        return;
    }
    const QuibAnimation& A = quib->animations[anim_index];
    const int keyCount = std::min(A.key_count, static_cast<int>(A.times.size()));
    if (keyCount <= 0) {
        for (int i = 0; i < slots; i++)
            finals[i].hidden = true;
        return;
    }

    // The clock's step: timer and key pair, and how far the pair has come.
    const float f = QuibClock::Step(&A, speed, current_key, next_key, timer, finished);

    const int partCount = static_cast<int>(quib->parts.size());
    const int slotsWithKeys = std::min(slots, static_cast<int>(A.keys.size()));
    const size_t lastKey = static_cast<size_t>(std::max(current_key, next_key));

    for (int i = 0; i < slots; i++) {
        Final& out = finals[i];
        if (i >= slotsWithKeys || A.keys[i].size() <= lastKey) {
            out.order = i;
            out.hidden = true;
            continue;
        }
        const Key& KA = A.keys[i][current_key];
        const Key& KB = A.keys[i][next_key];

        out.order = KA.order;
        if (!KA.active || KA.part < 0 || KA.part >= partCount) {
            out.hidden = true;
            continue;
        }
        out.hidden = false;
        out.part = KA.part;

        out.alpha = lerp(KA.alpha, KB.alpha, f);
        if (out.alpha < 0.01f) {
            out.hidden = true;
            continue;
        }
        if (out.alpha > 1.0f)
            out.alpha = 1.0f;

        glm::vec2 P = lerp(KA.pos, KB.pos, f);
        const float R = lerp(KA.rot, KB.rot, f);
        const glm::vec2 S = lerp(KA.scale, KB.scale, f);
        const glm::vec2* M = quib->parts[out.part].local_points;
        P = P + A.offset;

        float cosR = 1.0f, sinR = 0.0f;
        if (R != 0.0f) {
            cosR = std::cos(R);
            sinR = std::sin(R);
        }
        for (int c = 0; c < 4; c++) {
            const glm::vec2 m(M[c].x * S.x, M[c].y * S.y);
            glm::vec2 corner;
            if (R == 0.0f) {
                corner = P + m;
            } else {
                corner.x = m.x * cosR + P.x - m.y * sinR;
                corner.y = m.x * sinR + P.y + m.y * cosR;
            }
            corner = corner + lerp(KA.vert_off[c], KB.vert_off[c], f);
            if (mirrored)
                corner.x = -corner.x;
            out.corners[c] = corner;
        }
    }
}

float QuibPlayer::Key_Fraction() const
{
    if (quib == nullptr || anim_index < 0 ||
        anim_index >= static_cast<int>(quib->animations.size()))
        return 0.0f;
    const QuibAnimation& A = quib->animations[anim_index];
    const int keyCount = std::min(A.key_count, static_cast<int>(A.times.size()));
    // A single key is held: Animate blends nothing.
    if (keyCount <= 1)
        return 0.0f;
    return QuibClock::Key_Fraction(A, std::clamp(current_key, 0, keyCount - 1),
                                   std::clamp(next_key, 0, keyCount - 1), timer);
}

void QuibPlayer::Draw()
{
    if (batch == nullptr)
        return;
    forEachDrawn(*this, [this](int, const Final& F) {
        batch->Draw(quib->parts[F.part].rectangle, position, F.corners[0], F.corners[1],
                    F.corners[2], F.corners[3], glm::vec4(1.0f, 1.0f, 1.0f, F.alpha), 0);
    });
}

bool QuibPlayer::Seek_Frame(long long frame)
{
    if (frame < 0 || !playing)
        return false;

    // How the play-through ends, never looked for beyond `frame`: back at
    // the start (a looping animation; from then on every state repeats with
    // that period), finished (Animate does nothing afterwards), or standing
    // still (every later frame writes the same finals).
    QuibClock clock = QuibClock::Of(*this);
    const QuibClock::PlayEnd end = clock.End_Of_Play(frame);
    clock.Restart();

    long long first = 1;    // first frame to replay with the finals
    long long last = frame; // last frame that changes anything
    if (end.how == QuibClock::How::LOOPS) {
        // Each final field keeps the value of the last frame that wrote it,
        // and every frame's writes repeat one period later: the last period
        // before `frame` holds all the writes that matter.
        first = std::max(1LL, frame - end.frame + 1);
        clock.Advance((first - 1) % end.frame);
    } else if (end.how != QuibClock::How::UNSEEN) {
        last = end.frame;
    }
    clock.Put(*this);
    for (long long k = first; k <= last; k++)
        Animate();
    return true;
}
