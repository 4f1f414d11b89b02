// Checks an animation file as quib-check does, keeps the set the check
// loaded for the tool, names its figures from the dictionary, and lists its
// problems in quib-check's lines.
#include "tools/animtools/FigureFile.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include <sys/stat.h>

#include "anim/QuibClock.h"
#include "anim/QuibDiagnostics.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tools/animtools/DiagnosticText.h"

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool FigureFile::Stamp::operator==(const Stamp& other) const
{
    return present == other.present && device == other.device && inode == other.inode &&
           size == other.size && modified == other.modified && changed == other.changed;
}

FigureFile::Stamp FigureFile::Stamp_Of(const std::string& path)
{
    Stamp stamp;
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.present = true;
    stamp.device = static_cast<unsigned long long>(info.st_dev);
    stamp.inode = static_cast<unsigned long long>(info.st_ino);
    stamp.size = static_cast<long long>(info.st_size);
    stamp.modified =
        static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    stamp.changed =
        static_cast<long long>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
    return stamp;
}

bool FigureFile::Load(const std::string& path, float scale, bool texture)
{
    this->path = path;
    figures.clear();
    problems.clear();
    errorAt.clear();
    message.clear();
    sheetLoaded = false;

    LogCapture loaderLines;
    check.expected = expected;
    bool ok = check.Run(path);
    const QuibDiagnostics& diagnostics = check.diagnostics;
    errors = diagnostics.Error_Count();
    warnings = diagnostics.Warning_Count();
    for (const QuibDiagnostic& d : diagnostics.problems) {
        problems.push_back(DiagnosticText::Line(path, d));
        errorAt.push_back(d.error);
    }
    sheetPath =
        !check.sheet_found.empty() ? check.sheet_found : folderOf(path) + diagnostics.sheet_file;

    // Lengths at another scale come from the loader, as in the game; the
    // checked set makes room for them first.
    if (ok && scale != 1.0f) {
        QuibDiagnostics scaled;
        ok = set.Load_TXT(path, glm::vec2(scale, scale), &scaled);
        if (!ok) {
            QuibDiagnostic changed;
            changed.error = true;
            changed.keyword = "FILE";
            changed.message = "the file changed while it was read";
            problems.push_back(DiagnosticText::Line(path, changed));
            errorAt.push_back(true);
            errors++;
        }
    }
    if (texture && check.sheet_loaded) {
        set.sheet.Load(sheetPath);
        sheetLoaded = set.sheet.id != 0;
        if (!sheetLoaded) {
            // It decodes but does not become a texture: the loader's word
            // is all there is.
            QuibDiagnostic failed;
            failed.line = 1;
            failed.keyword = diagnostics.sheet_keyword;
            failed.message = "sheet \"" + sheetPath + "\" does not load";
            problems.push_back(DiagnosticText::Line(path, failed));
            errorAt.push_back(false);
            warnings++;
        }
    }
    resetErrorRecord(); // a sheet that does not load leaves its text there
    printed = loaderLines.stop();

    // What stops the load comes first on screen, then the sheet.
    for (const QuibDiagnostic& d : diagnostics.problems)
        if (d.error && message.empty() && !(d.line == 1 && d.keyword == diagnostics.sheet_keyword))
            message = DiagnosticText::Line(path, d);
    for (size_t i = 0; i < problems.size() && message.empty(); i++)
        if (errorAt[i] || i + 1 == problems.size())
            message = errorAt[i] || !sheetLoaded ? problems[i] : std::string();
    if (!ok)
        return false;

    // Figures by their first animation; the dictionary key is the figure
    // name followed by the animation's own name.
    std::map<int, std::pair<std::string, std::string>> byIndex;
    for (const auto& entry : set.dictionary) {
        const int index = entry.second;
        if (index < 0 || index >= set.total_animations)
            continue;
        const std::string& animation = set.animations[index].name;
        const std::string& key = entry.first;
        if (key.size() < animation.size())
            continue;
        byIndex[index] = {key.substr(0, key.size() - animation.size()), animation};
    }
    for (const auto& entry : byIndex) {
        const std::string& figure = entry.second.first;
        int f = Find_Figure(figure);
        if (f < 0) {
            figures.push_back(FigureEntry{figure, {}});
            f = static_cast<int>(figures.size()) - 1;
        }
        figures[f].animations.push_back(entry.second.second);
    }
    return true;
}

void FigureFile::Drop_Check_Records()
{
    std::vector<QuibDiagnostics::PartLines>().swap(check.diagnostics.parts);
    std::vector<QuibDiagnostics::AnimationLines>().swap(check.diagnostics.animations);
    std::vector<QuibDiagnostic>().swap(check.diagnostics.problems);
    check.overlaps = RectangleOverlaps();
}

int FigureFile::Find_Figure(const std::string& name) const
{
    for (size_t i = 0; i < figures.size(); i++)
        if (figures[i].name == name)
            return static_cast<int>(i);
    return -1;
}

long long FigureFile::Frames_Per_Play(const QuibPlayer& player, long long limit)
{
    if (!player.playing || limit <= 1)
        return player.playing ? limit : 1;
    // A play not seen within the limit counts as the limit.
    const QuibClock::Play play =
        QuibClock(player.Playing_Animation(), player.speed).Frames_Per_Play(limit - 1);
    return play.how == QuibClock::How::UNSEEN ? limit : play.frames;
}
