// Loads an animation file for a tool, names its figures from the dictionary
// and turns the loader's failure text into "FILE:LINE: text".
#include "tools/animtools/FigureFile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include <unistd.h>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Field 1 of the file's first line: the sheet, without its directories.
std::string sheetFileName(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return std::string();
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

// "Quib file error: FILE line N: text" becomes "FILE:N: text"; any other
// record text is prefixed with the file name.
std::string asFileLine(const std::string& path, const std::string& record)
{
    const std::string head = "Quib file error: " + path + " line ";
    if (record.compare(0, head.size(), head) == 0) {
        const size_t colon = record.find(": ", head.size());
        if (colon != std::string::npos)
            return path + ":" + record.substr(head.size(), colon - head.size()) + ": " +
                   record.substr(colon + 2);
    }
    return path + ": " + record;
}

// Runs `work` with standard output going to a temporary file and returns
// what it printed.
template <typename Work> std::string capturePrinted(Work work)
{
    fflush(stdout);
    FILE* sink = tmpfile();
    const int saved = dup(STDOUT_FILENO);
    if (sink == nullptr || saved < 0) {
        if (sink != nullptr)
            fclose(sink);
        if (saved >= 0)
            close(saved);
        work();
        return std::string();
    }
    dup2(fileno(sink), STDOUT_FILENO);
    work();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    rewind(sink);
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, sink)) > 0)
        text.append(buffer, got);
    fclose(sink);
    return text;
}

// The last non-empty printed line, without the quotes the loader puts around
// a recorded message.
std::string lastLine(const std::string& printed)
{
    size_t end = printed.size();
    while (end > 0 && printed[end - 1] == '\n')
        end--;
    const size_t begin = printed.rfind('\n', end == 0 ? 0 : end - 1);
    std::string line = printed.substr(begin == std::string::npos ? 0 : begin + 1,
                                      end - (begin == std::string::npos ? 0 : begin + 1));
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
        line = line.substr(1, line.size() - 2);
    return line;
}

} // namespace

bool FigureFile::Load(const std::string& path, float scale)
{
    this->path = path;
    figures.clear();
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

    resetErrorRecord();
    bool ok = false;
    printed = capturePrinted([&] { ok = set.Load_TXT(path, glm::vec2(scale, scale)); });
    image_folder = savedFolder;
    sheetLoaded = set.sheet.id != 0;
    if (!ok) {
        // The record keeps the loader's message unless a sheet that did not
        // load took its place first; then the last printed line is the one.
        const bool sheetFailed = errorRecord.compare(0, 11, "Can't load ") == 0;
        if (errorRecordHoldsFailure() && !sheetFailed)
            message = asFileLine(path, errorRecord);
        else if (File_Exists(path) && sheetFailed)
            message = asFileLine(path, lastLine(printed));
        else if (File_Exists(path))
            message = path + ":1: the first line must be SPRITESHEET_FILENAME or COMBO_FILENAME";
        else
            message = path + ": could not open file";
        resetErrorRecord();
        return false;
    }
    resetErrorRecord();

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
    if (!sheetLoaded)
        message = path + ":1: the sheet " + sheetPath + " does not load";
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
    // Only the clock matters here: a copy without slots steps it alone.
    QuibPlayer clock = player;
    clock.slot_count = 0;
    clock.current_key = 0;
    clock.next_key = 1;
    clock.timer = 0.0f;
    clock.finished = false;
    if (!clock.playing)
        return 1;
    int previousKey = -1;
    float previousTimer = -1.0f;
    for (long long k = 1; k < limit; k++) {
        clock.Animate();
        if (clock.finished)
            return k;
        if (clock.current_key == 0 && clock.next_key == 1 && clock.timer == 0.0f)
            return k; // looped
        if (clock.current_key == previousKey && clock.timer == previousTimer)
            return std::max(1LL, k - 1); // standing still
        previousKey = clock.current_key;
        previousTimer = clock.timer;
    }
    return limit;
}
