// Reading the other editor's JSON files: the whole file (bounded in size and
// nesting), and typed fields of its objects, each failure one line that
// names the value's path in the document, such as
// "armature[0].bone[12].parent: names no bone 'arm'".
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace JsonInput {

using Json = nlohmann::json;

// Larger files are refused before they are read, so that the document the
// parser builds (some 20 bytes for each byte of the text at most) stays
// bounded.
constexpr long long MAX_FILE_BYTES = 16LL * 1024 * 1024;
// Deeper nesting is refused before parsing.
constexpr int MAX_DEPTH = 64;
// A text whose parsed document would take more than this many bytes per
// byte of text, plus the base, is refused before parsing: so reading a file
// takes at most about 16 times its size and 16 MiB (the exports of real
// figures take about 10 times their size).
constexpr long long MEMORY_PER_BYTE = 16;
constexpr long long MEMORY_BASE = 16LL * 1024 * 1024;

// Reads and parses `path`; false with one line in `error` when the file
// cannot be read, is too large, too deep or not well-formed JSON.
bool readFile(const std::string& path, Json& document, std::string& error);

// `path` + "." + key, or path + "[index]".
std::string child(const std::string& path, const char* key);
std::string item(const std::string& path, size_t index);

// The value of `key` in `object`, nullptr when absent or null.
const Json* find(const Json& object, const char* key);

// Optional fields: absent or null gives `fallback`. A value of the wrong
// kind, not finite, or outside lo..hi fails with the field's path.
bool number(const Json& object, const std::string& path, const char* key, double fallback,
            double lo, double hi, double& out, std::string& error);
bool text(const Json& object, const std::string& path, const char* key, const std::string& fallback,
          std::string& out, std::string& error);
bool flag(const Json& object, const std::string& path, const char* key, bool fallback, bool& out,
          std::string& error);
// An optional list: absent or null gives nullptr (and true); not a list fails.
bool list(const Json& object, const std::string& path, const char* key, const Json*& out,
          std::string& error);
// An optional object: the same.
bool record(const Json& object, const std::string& path, const char* key, const Json*& out,
            std::string& error);

} // namespace JsonInput
