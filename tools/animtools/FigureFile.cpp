// Loads an animation file for a tool in the loader's checking mode, names its
// figures from the dictionary, and reports what stops it in quib-check's form.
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
#include "base/RegularFile.h"
#include "tools/animtools/DiagnosticText.h"
#include "tools/animtools/SheetCheck.h"

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Field 1 of the file's first line: the sheet, without its directories.
// Read as the loader reads the file, so a path that is no regular file (a
// FIFO would block) or a file past the loader's bound names no sheet.
std::string sheetFileName(const std::string& path)
{
    std::string text;
    if (RegularFile::readAll(path, QuibMotion::MAX_FILE_BYTES, text) != RegularFile::Result::Read)
        return std::string();
    std::string line = text.substr(0, text.find('\n'));
    text.clear();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::vector<std::string> fields;
    QuibMotion::Split(line, ',', fields);
    if (fields.size() < 2)
        return std::string();
    std::string name = fields[1];
    std::string extension;
    QuibMotion::Split_File_Name(name, extension);
    return name + extension;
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

bool FigureFile::Load(const std::string& path, float scale)
{
    this->path = path;
    figures.clear();
    problems.clear();
    message.clear();
    sheetLoaded = false;

    // Sheet folder: the file's own, else its parent.
    const std::string sheet = sheetFileName(path);
    const std::string own = folderOf(path);
    std::string folder = own;
    if (!sheet.empty() && !File_Exists(own + sheet) && File_Exists(own + "../" + sheet))
        folder = own + "../";
    const std::string savedFolder = image_folder;
    image_folder = folder.empty() ? std::string("./") : folder;
    sheetPath = image_folder + sheet;

    // The checking mode gives every failure with its line and keyword; the
    // set it leaves after a clean load is the one the game's path gives.
    QuibDiagnostics diagnostics;
    diagnostics.load_sheet = true;
    resetErrorRecord();
    bool ok = false;
    {
        LogCapture loaderLines;
        ok = set.Load_TXT(path, glm::vec2(scale, scale), &diagnostics);
        printed = loaderLines.stop();
    }
    image_folder = savedFolder;
    resetErrorRecord(); // a sheet that does not load leaves its text there
    sheetLoaded = set.sheet.id != 0;
    bool sheetWarned = false;
    if (!sheetLoaded && !diagnostics.sheet_keyword.empty()) {
        // Why, as quib-check says it; a sheet that decodes but does not
        // become a texture has only the loader's word.
        std::string found;
        int width = 0, height = 0;
        if (diagnostics.sheet_file.empty() ||
            SheetCheck::Run(path, diagnostics, found, width, height, true))
            diagnostics.Add_Warning(1, diagnostics.sheet_keyword,
                                    "sheet \"" + sheetPath + "\" does not load");
        sheetWarned = true;
    }
    diagnostics.Sort_By_Line();
    for (const QuibDiagnostic& d : diagnostics.problems)
        if (d.error || (sheetWarned && d.line == 1 && d.keyword == diagnostics.sheet_keyword))
            problems.push_back(DiagnosticText::Line(path, d));
    // What stops the load comes first on screen, then the sheet, which
    // quib-check counts as an error too (the game does not start without it).
    for (const QuibDiagnostic& d : diagnostics.problems)
        if (d.error && message.empty() && !(d.line == 1 && d.keyword == diagnostics.sheet_keyword))
            message = DiagnosticText::Line(path, d);
    if (message.empty() && !problems.empty())
        message = problems.front();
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

int FigureFile::Find_Figure(const std::string& name) const
{
    for (size_t i = 0; i < figures.size(); i++)
        if (figures[i].name == name)
            return static_cast<int>(i);
    return -1;
}

long long FigureFile::Frames_Per_Play(const QuibPlayer& player, long long limit)
{
    if (!player.playing)
        return 1;
    // Where the clock stops changing counts as the end too: the frame before
    // the one that reads the same.
    const QuibClock::PlayEnd end =
        limit > 1 ? QuibClock::End_Of_Play(player.Playing_Animation(), player.speed, limit - 1)
                  : QuibClock::PlayEnd();
    switch (end.how) {
    case QuibClock::How::UNSEEN:
        return limit;
    case QuibClock::How::STANDS:
        return std::max(1LL, end.frame - 1);
    default:
        return end.frame;
    }
}
