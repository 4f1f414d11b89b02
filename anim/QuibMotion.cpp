// The figure set of the "QuibMotion" text animation format: header, sheet
// image, parts, animations with their keys, and the name dictionary.
// Load_TXT opens the file and hands its text to readQuibText (QuibReader),
// which reads it.
#include "anim/QuibMotion.h"

#include <cstdint>
#include <locale.h>

#include <sys/stat.h>

#include "anim/QuibDiagnostics.h"
#include "anim/QuibFields.h"
#include "anim/QuibReader.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "base/RegularFile.h"

std::string image_folder = "images/";

QuibMotion::QuibMotion()
{
    Clear();
}

QuibMotion::~QuibMotion()
{
    Clear();
}

void QuibMotion::Clear()
{
    max_parts = 0;
    part_count = 0;
    total_animations = 0;
    dictionary.clear();
    mixes.clear();
    skeletons.clear();
    skeletal_animations.clear();
    part_places.clear();
    max_bones = 0;
    max_slots = 0;
    max_constraints = 0;
    max_event_keys = 0;
    if (sheet.id != 0)
        sheet.Dispose();
    parts.clear();
    animations.clear();
}

bool QuibMotion::Load_TXT(std::string FileName, glm::vec2 rescale, QuibDiagnostics* diagnostics)
{
    Clear();
    work = LoadWork();
    if (diagnostics != nullptr)
        diagnostics->Clear();
    // When checking, the failures that end a load are collected instead of
    // recorded and printed.
    auto refuse = [diagnostics](int line, const std::string& keyword, const std::string& message,
                                const std::string& record) {
        diagnostics->Add_Error(line, keyword, message, record);
        return false;
    };

    const size_t dot = FileName.rfind('.');
    const std::string extension = dot == std::string::npos ? FileName : FileName.substr(dot + 1);
    if (extension != "txt" && extension != "TXT") {
        const std::string record = "Load_TXT filename extension must be .txt  file: " + FileName;
        if (diagnostics != nullptr)
            return refuse(0, "FILE", record, record);
        recordError(record);
        logPrint("\"Load_TXT filename extension must be .txt  file: \"+ FileName\n");
        return false;
    }

    // The whole text is read first: its data lines bound what the header and
    // the key counts may declare, its size what the loader may hold. A path
    // that is not a regular file is refused from its stat() alone (a FIFO
    // would block the open), in the words a socket, which cannot be opened,
    // always got; no more than MAX_FILE_BYTES is read: a file beyond it is a
    // read failure.
    std::string text;
    const RegularFile::Result read =
        RegularFile::readAll(FileName, QuibMotion::MAX_FILE_BYTES, text);
    if (read == RegularFile::Result::Missing) {
        const std::string record = "File not found: " + FileName;
        if (diagnostics != nullptr)
            return refuse(0, "FILE", record, record);
        recordError(record);
        logPrint("\"File not found: \" + FileName\n");
        return false;
    }
    if (read == RegularFile::Result::NotRegular || read == RegularFile::Result::CannotOpen) {
        if (diagnostics != nullptr)
            return refuse(0, "FILE", "could not open file", std::string());
        logPrint("\ncould not open file\n");
        return false;
    }
    work.bytes_read = text.size();
    if (text.empty()) {
        if (diagnostics != nullptr)
            return refuse(1, "HEADER", "file read error", "file read error");
        reportError("file read error");
        return false;
    }

    locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0)) {
        const std::string record = "Load_TXT could not create the C locale";
        if (diagnostics != nullptr)
            return refuse(0, "FILE", record, record);
        reportError(record);
        return false;
    }
    const bool ok = readQuibText(*this, FileName, text, rescale, cLocale, diagnostics);
    freelocale(cLocale);
    // A switch then looks its mix time up by name instead of reading every
    // mix line of the figure.
    for (auto& table : mixes)
        table.second.Index();
    return ok;
}

void QuibMotion::Scale_To_Screen(glm::vec2& v, int width, int height)
{
    v.x = static_cast<float>(width) * v.x / 800.0f;
    v.y = static_cast<float>(height) * v.y / 600.0f;
}

int QuibMotion::Get_Animation_Index(std::string figure_name, std::string animation_name)
{
    const auto found = dictionary.find(figure_name + animation_name);
    if (found == dictionary.end()) {
        logPrint("\nAnimation not found in dictionary.\n");
        return 0;
    }
    return found->second;
}

int QuibMotion::Mix_Time(const std::string& figure, const std::string& from,
                         const std::string& to) const
{
    const auto found = mixes.find(figure);
    return found == mixes.end() ? 0 : found->second.Mix_Time(from, to);
}

void QuibMotion::Split(const std::string& line, char separator, std::vector<std::string>& fields)
{
    quibfields::splitFields(line, separator, SIZE_MAX, fields);
}

std::string QuibMotion::File_Base_Name(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    return base;
}

void QuibMotion::Split_File_Name(std::string& name, std::string& extension)
{
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        extension.clear();
    } else {
        extension = name.substr(dot);
        name.erase(dot);
    }
}

bool File_Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
