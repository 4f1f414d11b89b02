// quib_scenemaker RIG OUTDIR [--flat FILE]: remakes the game's picture and
// character assets under OUTDIR (normally assets/): Images/background.png,
// the sprite sheet images/<sheet> and images/animation/QuibBreath1.txt (the
// character as a skeletal figure), from the character description RIG
// (cider.rig) and the drawing code of this tool. With --flat it also writes
// the same character as a flat figure, every part keyed in figure space in
// every key, to FILE (the tests keep that one to play the flat form against). Previews of
// the animations come from quib-render (tools/make-assets.sh PREVIEWDIR).
// Run it with PIXMAN_DISABLE="sse2 ssse3" (tools/make-assets.sh does) so the
// pictures come out the same byte for byte on every processor.
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "MotionBuilder.h"
#include "MotionWriter.h"
#include "PngWriter.h"
#include "RigDescription.h"
#include "SceneArt.h"
#include "SheetPacker.h"
#include "SkeletonWriter.h"

namespace {

bool Make_Dirs(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/')
            continue;
        const std::string dir = path.substr(0, i);
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 && mkdir(dir.c_str(), 0755) != 0)
            return false;
    }
    return true;
}

int Fail(const std::string& message)
{
    fprintf(stderr, "quib_scenemaker: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool flat = argc == 5 && std::string(argv[3]) == "--flat";
    if (argc != 3 && !flat) {
        fprintf(stderr, "usage: quib_scenemaker RIG OUTDIR [--flat FILE]\n");
        return 2;
    }
    const std::string out = argv[2];

    RigDescription rig;
    std::string error;
    if (!rig.Load(argv[1], error))
        return Fail(error);

    std::vector<BuiltAnimation> animations;
    std::vector<std::string> notes;
    if (!MotionBuilder().Build(rig, animations, error, notes))
        return Fail(error);
    for (const std::string& note : notes)
        fprintf(stderr, "note: %s\n", note.c_str());

    std::vector<std::string> names;
    for (const BoneDef& bone : rig.bones)
        names.push_back(bone.name);
    SheetPacker sheet;
    if (!sheet.Make(names, rig.sheet_scale, error))
        return Fail(error);

    std::vector<uint8_t> scene;
    SceneArt::Paint(scene);

    if (!Make_Dirs(out + "/Images") || !Make_Dirs(out + "/images/animation"))
        return Fail("cannot create the folders under " + out);
    const std::string background = out + "/Images/background.png";
    const std::string sheet_path = out + "/images/" + rig.sheet;
    const std::string motion = out + "/images/animation/QuibBreath1.txt";
    if (!PngWriter::Write(background, SceneArt::WIDTH, SceneArt::HEIGHT, scene, false, error) ||
        !PngWriter::Write(sheet_path, sheet.width, sheet.height, sheet.rgba, true, error) ||
        !SkeletonWriter::Write(motion, rig, sheet.parts, animations, error) ||
        (flat && !MotionWriter::Write(argv[4], rig, sheet.parts, animations, error)))
        return Fail(error);

    printf("wrote %s, %s (%dx%d, %zu parts), %s (%zu animations)%s%s\n", background.c_str(),
           sheet_path.c_str(), sheet.width, sheet.height, sheet.parts.size(), motion.c_str(),
           animations.size(), flat ? ", " : "", flat ? argv[4] : "");
    return 0;
}
