// The player figure: set-up on a figure set, animation selection by name,
// playback (one fixed step per call, key interpolation into the finals, the
// mix from the pose at a switch) and drawing the finals through the sprite
// batch.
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

// Below this a part is not drawn (as Animate has always hidden it).
constexpr float MIN_ALPHA = 0.01f;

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
    // A skeletal figure's finals are its slots, which may be more than its
    // parts.
    const int maxParts = quib != nullptr ? std::max({quib->max_parts, quib->max_slots, 0}) : 0;
    const size_t records = static_cast<size_t>(maxParts) + 1;

    // Everything a mix needs is sized here, so neither Set_Animation nor
    // Animate allocates. The finals get room for as many fading parts as
    // there are slots; a figure without mixes keeps them as they always were.
    mix_ms = 0.0f;
    mix_elapsed = 0.0f;
    mix_extra = 0;
    posed = false;
    shown_mirrored = false;
    shown_count = 0;
    mix_from_count = 0;
    can_mix = false;
    if (quib != nullptr) {
        const auto table = quib->mixes.find(name);
        if (table != quib->mixes.end()) {
            can_mix = table->second.has_default && table->second.default_ms > 0;
            for (const QuibMixPair& pair : table->second.pairs)
                can_mix = can_mix || pair.ms > 0;
        }
    }
    const size_t drawn = can_mix ? 2 * records : records;
    finals.resize(drawn);
    const size_t snapshot = can_mix ? drawn : 0;
    const size_t partCount = can_mix ? quib->parts.size() : 0;
    mix_from.assign(snapshot, MixPart());
    mix_next_same.assign(snapshot, -1);
    mix_used.assign(snapshot, 0);
    mix_order.assign(snapshot, -1);
    mix_records.assign(snapshot, 0);
    mix_record_from.assign(snapshot, -1);
    mix_match.assign(snapshot, -1);
    mix_first_of_part.assign(partCount, -1);

    events.clear();
    events_from_start = false;
    if (quib != nullptr) {
        skeleton.Size(*quib);
        events.reserve(static_cast<size_t>(std::max(quib->max_event_keys, 0)));
    }
}

const QuibSkeletalAnimation* QuibPlayer::skeletal() const
{
    if (quib == nullptr || anim_index < 0 ||
        anim_index >= static_cast<int>(quib->animations.size()))
        return nullptr;
    const int s = quib->animations[anim_index].skeletal;
    if (s < 0 || s >= static_cast<int>(quib->skeletal_animations.size()))
        return nullptr;
    const QuibSkeletalAnimation& S = quib->skeletal_animations[s];
    if (S.skeleton < 0 || S.skeleton >= static_cast<int>(quib->skeletons.size()))
        return nullptr;
    return &S;
}

float QuibPlayer::Mix_Weight() const
{
    if (!Mixing())
        return 1.0f;
    float w = mix_elapsed / mix_ms;
    if (!(w > 0.0f))
        return 0.0f;
    if (w >= 1.0f)
        return 1.0f;
    // Smoothstep: the blend starts and ends at rest.
    return w * w * (3.0f - 2.0f * w);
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
        posed = false;
        mix_ms = 0.0f;
        mix_extra = 0;
        return;
    }
    if (quib == nullptr)
        return;

    const int target = quib->Get_Animation_Index(name, animation_name);

    // Asked again for the animation a mix is under way into (the game does
    // that every frame while a key is held): its clock restarts and the mix
    // goes on from the pose at the switch, so the figure eases into the
    // first key within one mix time instead of creeping towards it.
    if (Mixing() && playing && anim_index >= 0 &&
        anim_index < static_cast<int>(quib->animations.size()) && target == anim_index) {
        this->mirrored = mirrored;
        QuibClock::Restart(*this);
        events_from_start = true;
        return;
    }

    // The mix time from what plays to what is asked for; a mix needs a
    // pose on screen to start from.
    int ms = 0;
    if (can_mix && playing && posed && anim_index >= 0 &&
        anim_index < static_cast<int>(quib->animations.size()))
        ms = quib->Mix_Time(name, quib->animations[anim_index].name, animation_name);
    const int from = anim_index;
    anim_index = target;
    const QuibSkeletalAnimation* S = skeletal();
    if (ms > 0 && S != nullptr) {
        // A skeletal figure mixes its bones, from the pose on screen, which
        // must be of the same figure; anything else cuts.
        anim_index = from;
        const QuibSkeletalAnimation* shown = skeletal();
        anim_index = target;
        if (shown != nullptr && shown->skeleton == S->skeleton &&
            skeleton.skeleton == S->skeleton) {
            skeleton.Keep();
            mix_offset = shown_offset;
        } else
            ms = 0;
    } else if (ms > 0) {
        takeSnapshot();
    }
    mix_ms = static_cast<float>(ms);
    mix_elapsed = 0.0f;
    mix_extra = 0;

    slot_count = 0;
    if (S != nullptr) {
        slot_count = static_cast<int>(quib->skeletons[S->skeleton].slots.size());
    } else if (anim_index >= 0 && anim_index < static_cast<int>(quib->animations.size())) {
        const QuibAnimation& A = quib->animations[anim_index];
        const long long slots = static_cast<long long>(A.end_part) - A.first_part;
        slot_count = static_cast<int>(std::clamp(slots, 0LL, static_cast<long long>(INT_MAX)));
    }
    events_from_start = true;
    this->mirrored = mirrored;
    playing = true;
    // Restarting clears `finished` too: without that a figure whose
    // non-looping animation has ended would hold that pose for good,
    // whatever animation is selected next.
    QuibClock::Restart(*this);
}

const QuibAnimation* QuibPlayer::Playing_Animation() const
{
    if (!playing || quib == nullptr || anim_index < 0 ||
        anim_index >= static_cast<int>(quib->animations.size()))
        return nullptr;
    return &quib->animations[anim_index];
}

void QuibPlayer::Animate()
{
    events.clear();
    if (!playing || quib == nullptr || (finished && !Mixing()))
        return;
    if (const QuibSkeletalAnimation* S = skeletal()) {
        animateSkeleton(*S);
        return;
    }
    skeleton.skeleton = -1; // the pose on screen is a flat one
    const int slots = std::min(slot_count, static_cast<int>(finals.size()));
    pose(slots);
    posed = true;
    shown_mirrored = mirrored;
    if (Mixing())
        mix(slots);
    shown_count = slots + mix_extra;
}

// One frame of a skeletal animation: the clock, the events it passed, the
// pose at the clock's time.
void QuibPlayer::animateSkeleton(const QuibSkeletalAnimation& S)
{
    const QuibAnimation& A = quib->animations[anim_index];
    const float before = timer;
    const bool moving = !finished;
    const bool wrapped = QuibClock::Step_Time(A, speed, timer, finished);
    if (moving) {
        const QuibSkeleton& K = quib->skeletons[S.skeleton];
        if (wrapped) {
            // To the end, then the start again (the events at 0 once, when
            // the first part has not just reported them).
            QuibSkeletonPose::Collect(K, S, before, events_from_start, A.duration, events);
            if (!(events_from_start && before <= 0.0f))
                QuibSkeletonPose::Collect(K, S, 0.0f, true, 0.0f, events);
        } else {
            QuibSkeletonPose::Collect(K, S, before, events_from_start, timer, events);
        }
    }
    events_from_start = false;
    poseSkeleton(S);
}

// The pose at the clock's time, mixed while a mix is under way, into the
// finals.
void QuibPlayer::poseSkeleton(const QuibSkeletalAnimation& S)
{
    const QuibAnimation& A = quib->animations[anim_index];
    const QuibSkeleton& K = quib->skeletons[S.skeleton];
    skeleton.Sample(K, S, timer);
    skeleton.skeleton = S.skeleton;
    // The animations' offsets mix too, so that a part both place alike
    // stays where it is.
    shown_offset = A.offset;
    if (Mixing()) {
        mix_elapsed += QuibClock::Frame_Step(&A, speed);
        if (mix_elapsed >= mix_ms) {
            mix_ms = 0.0f; // done: this frame is the new animation's own pose
        } else {
            const float w = Mix_Weight();
            skeleton.Blend(w);
            shown_offset = (1.0f - w) * mix_offset + w * A.offset;
        }
    }
    skeleton.Solve(K);
    const int slots = std::min(slot_count, static_cast<int>(finals.size()));
    if (slots >= static_cast<int>(K.slots.size()))
        skeleton.Write(K, *quib, shown_offset, mirrored, finals.data());
    mix_extra = 0;
    posed = true;
    shown_mirrored = mirrored;
    shown_count = slots;
}

// The animation's own pose of this frame into the finals of the slots.
void QuibPlayer::pose(int slots)
{
    // Everything below stays inside the stored data, also for a figure set
    // built in code: slots without keys or with a part that does not exist are
    // hidden, and an animation that does not exist or has no key plays nothing.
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

    // The clock's step: timer and key pair, and how far the pair has come,
    // eased by the current key's curve (a linear one leaves it untouched).
    float f = QuibClock::Step(&A, *this);
    if (static_cast<size_t>(current_key) < A.curves.size() &&
        A.curves[current_key].kind != KeyCurve::LINEAR)
        f = A.curves[current_key].Ease(f);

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
        if (out.alpha < MIN_ALPHA) {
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
    const QuibAnimation* A = Playing_Animation();
    const QuibClock::PlayEnd end = QuibClock::End_Of_Play(A, speed, frame);
    QuibClock::Restart(*this);
    events.clear();
    events_from_start = frame == 0;

    if (const QuibSkeletalAnimation* S = skeletal()) {
        // A skeletal pose depends on the clock's time alone: the clock is
        // walked to the frame (within one play) and posed once.
        long long steps = frame;
        if (end.how == QuibClock::How::LOOPS)
            steps = frame % end.frame;
        else if (end.how != QuibClock::How::UNSEEN)
            steps = std::min(frame, end.frame);
        QuibClock::Advance(A, *this, steps);
        mix_ms = 0.0f;
        mix_extra = 0;
        if (frame > 0)
            poseSkeleton(*S);
        return true;
    }

    long long first = 1;    // first frame to replay with the finals
    long long last = frame; // last frame that changes anything
    if (end.how == QuibClock::How::LOOPS) {
        // Each final field keeps the value of the last frame that wrote it,
        // and every frame's writes repeat one period later: the last period
        // before `frame` holds all the writes that matter.
        first = std::max(1LL, frame - end.frame + 1);
        QuibClock::Advance(A, *this, (first - 1) % end.frame);
    } else if (end.how != QuibClock::How::UNSEEN) {
        last = end.frame;
    }
    mix_ms = 0.0f;
    mix_extra = 0;
    for (long long k = first; k <= last; k++)
        Animate();
    return true;
}

// What is on screen, the finals as the last Animate left them, becomes the
// pose the mix starts from: in its drawing order, unmirrored, each part
// linked to the next entry that shows the same part.
void QuibPlayer::takeSnapshot()
{
    for (int s = 0; s < mix_from_count; s++)
        mix_first_of_part[mix_from[s].part] = -1;
    mix_from_count = 0;
    const int count = std::min(shown_count, static_cast<int>(finals.size()));
    const int capacity = static_cast<int>(mix_from.size());
    const int partCount = static_cast<int>(mix_first_of_part.size());
    for (int i = 0; i < count && mix_from_count < capacity; i++) {
        const int j = finals[i].order;
        if (j < 0 || j >= count)
            continue;
        const Final& F = finals[j];
        if (F.hidden || F.part < 0 || F.part >= partCount)
            continue;
        MixPart& P = mix_from[mix_from_count++];
        P.part = F.part;
        P.alpha = F.alpha;
        for (int c = 0; c < 4; c++) {
            P.corners[c] = F.corners[c];
            if (shown_mirrored)
                P.corners[c].x = -P.corners[c].x;
        }
    }
    for (int s = mix_from_count - 1; s >= 0; s--) {
        int& first = mix_first_of_part[mix_from[s].part];
        mix_next_same[s] = first;
        first = s;
    }
}

// Blends the new pose in the finals with the pose at the switch. A part
// both show moves from its old corners and alpha to its new ones. A part
// only one pose shows (one picture of a swap: an open eye, the closed one)
// switches at half weight instead of fading, so two pictures are never seen
// half-transparent together: one only the old pose showed stays where it
// was, drawn just above the part it was drawn above before, until then;
// one only the new pose shows appears where it is from then on. The drawing
// order is the new pose's with the old-only parts put in.
void QuibPlayer::mix(int slots)
{
    mix_elapsed += QuibClock::Frame_Step(Playing_Animation(), speed);
    mix_extra = 0;
    if (mix_elapsed >= mix_ms) {
        // Done: this frame is the new animation's own pose.
        mix_ms = 0.0f;
        return;
    }
    const float w = Mix_Weight();
    const float keep = 1.0f - w;
    // The snapshot is unmirrored; times -1 is exact.
    const float side = mirrored ? -1.0f : 1.0f;
    const int records = std::min(slots, static_cast<int>(mix_match.size()));
    const int partCount = static_cast<int>(mix_first_of_part.size());

    // The new pose's drawn records in drawing order, each matched to the
    // first unmatched old entry showing its part, and blended.
    for (int s = 0; s < mix_from_count; s++)
        mix_used[s] = 0;
    for (int r = 0; r < records; r++)
        mix_match[r] = -2;
    int drawn = 0;
    for (int i = 0; i < records; i++) {
        const int r = finals[i].order;
        if (r < 0 || r >= records)
            continue;
        Final& F = finals[r];
        if (F.hidden || F.part < 0 || F.part >= partCount)
            continue;
        // A record drawn at several positions takes an old entry at each
        // (the old pose drew its part as often) but is blended once.
        int s = mix_first_of_part[F.part];
        while (s >= 0 && mix_used[s] != 0)
            s = mix_next_same[s];
        if (s >= 0)
            mix_used[s] = 1;
        mix_records[drawn] = r;
        mix_record_from[drawn++] = s;
        if (mix_match[r] != -2)
            continue;
        mix_match[r] = s;
        if (s < 0) {
            if (w < 0.5f)
                F.hidden = true; // appears at half weight
        } else {
            const MixPart& O = mix_from[s];
            for (int c = 0; c < 4; c++) {
                const glm::vec2 from(side * O.corners[c].x, O.corners[c].y);
                F.corners[c] = keep * from + w * F.corners[c];
            }
            F.alpha = keep * O.alpha + w * F.alpha;
        }
        if (F.alpha < MIN_ALPHA)
            F.hidden = true;
    }

    // The mixed drawing order, with the old-only parts after the records
    // they followed before (the lowest of them first).
    const int room = static_cast<int>(finals.size()) - slots;
    int placed = 0;
    auto putOldAfter = [&](int s) {
        for (; s < mix_from_count && mix_used[s] == 0; s++) {
            mix_used[s] = 2;
            if (mix_extra >= room)
                continue; // no room left: this part is cut
            const MixPart& O = mix_from[s];
            const int at = slots + mix_extra++;
            Final& E = finals[at];
            E.part = O.part;
            E.alpha = O.alpha;
            E.hidden = w >= 0.5f || E.alpha < MIN_ALPHA; // goes at half weight
            for (int c = 0; c < 4; c++)
                E.corners[c] = glm::vec2(side * O.corners[c].x, O.corners[c].y);
            mix_order[placed++] = at;
        }
    };
    putOldAfter(0);
    for (int k = 0; k < drawn; k++) {
        mix_order[placed++] = mix_records[k];
        if (mix_record_from[k] >= 0)
            putOldAfter(mix_record_from[k] + 1);
    }
    const int positions = slots + mix_extra;
    for (int i = 0; i < positions; i++)
        finals[i].order = i < placed ? mix_order[i] : -1;
}
