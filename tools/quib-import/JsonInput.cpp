/*
 * Turns a JSON file into a document and hands out its fields checked, so that a caller can stop at
 * the first bad value with one printable line. readFile goes from cheap to costly: the file's kind
 * and size, then a scan of the raw text for nesting and estimated memory, and only then the real
 * parse. The field functions share one pattern: find folds absent and null together, the kind is
 * checked, and child builds the path for the message. Pointers handed out lead into the caller's
 * document and last no longer than it does.
 */
#include "JsonInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include <sys/stat.h>

namespace JsonInput {

namespace {

// What a scan of the text outside strings finds: the deepest nesting, and
// about how many bytes the parsed document will take (measured on this
// library: an object some 112 bytes and each of its members 96 more, a list
// 56 and each of its items up to 32 as it grows, a string beyond 15
// characters its length).
struct TextScan {
    int depth = 0;
    long long documentBytes = 0;
};

// Walks the text once and leaves its grammar to the parser. Example: {"a":[1,2,3]} counts 112 for
// the object, 96 for the colon, 56 for the list and 32 for each of the two commas, 328 bytes in
// all.
TextScan scanText(const std::string& text)
{
    TextScan scan;
    int depth = 0;
    bool inString = false;
    size_t stringStart = 0;
    std::vector<char> open; // '{' or '[' per level, up to the deepest allowed
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // An escape takes the next character with it, so that \" does not end the string.
                i++;
            } else if (c == '"') {
                inString = false;
                if (i - stringStart > 15)
                    scan.documentBytes += static_cast<long long>(i - stringStart);
            }
        } else if (c == '"') {
            inString = true;
            stringStart = i;
        } else if (c == '[' || c == '{') {
            depth++;
            scan.depth = std::max(scan.depth, depth);
            // Stopping here keeps `open` within MAX_DEPTH entries; scan.depth is then one above
            // the limit, which is what readFile refuses.
            if (depth > MAX_DEPTH)
                return scan;
            open.push_back(c);
            scan.documentBytes += c == '{' ? 112 : 56;
        } else if (c == ']' || c == '}') {
            depth--;
            // Text such as ]] closes more than it opened. The parser will report that; the scan
            // must only not pop an empty stack.
            if (!open.empty())
                open.pop_back();
        } else if (c == ':') {
            scan.documentBytes += 96;
        } else if (c == ',' && !open.empty() && open.back() == '[') {
            // Commas between object members add nothing, as each member was counted at its colon.
            scan.documentBytes += 32;
        }
    }
    return scan;
}

// Line and column (from 1) of byte `offset`.
std::string placeOf(const std::string& text, size_t offset)
{
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); i++) {
        if (text[i] == '\n') {
            line++;
            column = 1;
        } else {
            column++;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Takes the parser's first complaint without exceptions.
struct ErrorCatcher : nlohmann::json_sax<Json> {
    // Counts the bytes read so far, so it is one more than the offset of the byte complained
    // about; readFile takes the one off again.
    size_t position = 0;
    std::string token;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string& last,
                     const nlohmann::detail::exception&) override
    {
        // Returning false ends the parse, so no later error can overwrite this one.
        position = at;
        token = last;
        return false;
    }
};

// "a list", "an object", ... for messages.
std::string kindName(const Json& value)
{
    if (value.is_array())
        return "a list";
    if (value.is_object())
        return "an object";
    if (value.is_string())
        return "a string";
    if (value.is_boolean())
        return "true or false";
    if (value.is_number())
        return "a number";
    return "null";
}

// Keeps bounds short in messages: 1e3 comes out as 1000 and 1e-3 as 0.001.
std::string shown(double value)
{
    char text[64];
    snprintf(text, sizeof text, "%.9g", value);
    return text;
}

} // namespace

// After a failed parse `document` holds the parser's discarded value, so use it only when this
// returns true.
bool readFile(const std::string& path, Json& document, std::string& error)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = "cannot open the file";
        return false;
    }
    // The size of a pipe or device does not tell how much reading it would give, so the limit
    // below means something only for a regular file.
    if (!S_ISREG(info.st_mode)) {
        error = "is not a regular file";
        return false;
    }
    if (info.st_size > MAX_FILE_BYTES) {
        error = "is " + std::to_string(static_cast<long long>(info.st_size)) +
                " bytes, more than the " + std::to_string(MAX_FILE_BYTES / (1024 * 1024)) +
                " MiB quib-import reads";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    std::string text;
    text.resize(static_cast<size_t>(info.st_size));
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    // A file that grew while it was read is cut at its size then; one that
    // shrank is read as it is now.
    text.resize(static_cast<size_t>(in.gcount()));
    const TextScan scan = scanText(text);
    if (scan.depth > MAX_DEPTH) {
        error = "nests lists and objects deeper than " + std::to_string(MAX_DEPTH) + " levels";
        return false;
    }
    // Example: a list filled with {}, costs 112 + 32 bytes for every 3 of text, 48 per byte
    // against the 16 allowed, so the base carries such a file only up to about half a MiB.
    const long long budget = MEMORY_PER_BYTE * static_cast<long long>(text.size()) + MEMORY_BASE;
    if (scan.documentBytes > budget) {
        error = "would take about " + std::to_string(scan.documentBytes >> 20) +
                " MiB to read, more than the " + std::to_string(budget >> 20) +
                " MiB quib-import allows a file of its size: it is mostly empty objects or lists";
        return false;
    }
    // The last argument turns exceptions off: bad text gives a discarded value instead of a throw.
    document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        // The discarded value does not say where the text went wrong, so it is parsed a second
        // time just for the position. Only failing files pay for this.
        ErrorCatcher catcher;
        Json::sax_parse(text, &catcher);
        error = "is not well-formed JSON at " +
                placeOf(text, catcher.position > 0 ? catcher.position - 1 : 0) +
                (catcher.token.empty() ? std::string()
                                       : " (near '" + catcher.token.substr(0, 20) + "')");
        return false;
    }
    return true;
}

// An empty path stands for the document itself: width there is named width, and within
// SubTexture[3] it is SubTexture[3].width.
std::string child(const std::string& path, const char* key)
{
    return path.empty() ? std::string(key) : path + "." + key;
}

std::string item(const std::string& path, size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

// A value that is no object gives nullptr too, so callers see it as having no fields.
const Json* find(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto at = object.find(key);
    if (at == object.end() || at->is_null())
        return nullptr;
    return &*at;
}

// The fallback is handed back as it is, without the lo..hi test. On failure `out` keeps its old
// value.
bool number(const Json& object, const std::string& path, const char* key, double fallback,
            double lo, double hi, double& out, std::string& error)
{
    const Json* value = find(object, key);
    if (value == nullptr) {
        out = fallback;
        return true;
    }
    if (!value->is_number()) {
        error = child(path, key) + ": is " + kindName(*value) + ", not a number";
        return false;
    }
    const double v = value->get<double>();
    // NaN compares false with both bounds, so it needs the separate test for being finite.
    if (!std::isfinite(v) || v < lo || v > hi) {
        error =
            child(path, key) + ": " + shown(v) + " is outside " + shown(lo) + " to " + shown(hi);
        return false;
    }
    out = v;
    return true;
}

bool text(const Json& object, const std::string& path, const char* key, const std::string& fallback,
          std::string& out, std::string& error)
{
    const Json* value = find(object, key);
    if (value == nullptr) {
        out = fallback;
        return true;
    }
    if (!value->is_string()) {
        error = child(path, key) + ": is " + kindName(*value) + ", not a string";
        return false;
    }
    out = value->get<std::string>();
    return true;
}

bool flag(const Json& object, const std::string& path, const char* key, bool fallback, bool& out,
          std::string& error)
{
    const Json* value = find(object, key);
    if (value == nullptr) {
        out = fallback;
        return true;
    }
    if (value->is_boolean()) {
        out = value->get<bool>();
        return true;
    }
    // 0 and 1 are taken for false and true.
    if (value->is_number() && (value->get<double>() == 0.0 || value->get<double>() == 1.0)) {
        out = value->get<double>() != 0.0;
        return true;
    }
    // Other numbers end here as well: 2 is reported as a number, not true or false.
    error = child(path, key) + ": is " + kindName(*value) + ", not true or false";
    return false;
}

// `out` is set before the kind is checked, so after a failure it points at the value of the wrong
// kind. Use it only when this returns true, and then still test it for nullptr.
bool list(const Json& object, const std::string& path, const char* key, const Json*& out,
          std::string& error)
{
    out = find(object, key);
    if (out != nullptr && !out->is_array()) {
        error = child(path, key) + ": is " + kindName(*out) + ", not a list";
        return false;
    }
    return true;
}

bool record(const Json& object, const std::string& path, const char* key, const Json*& out,
            std::string& error)
{
    out = find(object, key);
    if (out != nullptr && !out->is_object()) {
        error = child(path, key) + ": is " + kindName(*out) + ", not an object";
        return false;
    }
    return true;
}

} // namespace JsonInput
