// The scene file's writer and element readers. The user's locale may use a decimal comma (a GTK
// program takes it from the environment), so formatting runs under the "C" locale for the
// current thread and parsing never goes through the locale-dependent atof.
#include "scene/SceneFile.h"

#include <filesystem>

#include "core/Text.h"

#include <tinyxml.h>

#include <cfloat>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <locale.h>

namespace voxra {

namespace {

locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

class ScopedCLocale {
public:
    ScopedCLocale() : previous(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
    ~ScopedCLocale()
    {
        if (previous) {
            uselocale(previous);
        }
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

XmlWriter::~XmlWriter() { Close(); }

bool XmlWriter::Open(const char* path)
{
    Close();
    failed = false;
    target.clear();
    temporary.clear();
    if (!path)
        return false;
    // Devices, pipes and folders are written (or refused) in place; a regular file is replaced
    // only once its new content is complete. A link is followed to the file it names.
    std::error_code ec;
    std::filesystem::path real(path);
    if (std::filesystem::is_symlink(real, ec)) {
        std::filesystem::path resolved = std::filesystem::canonical(real, ec);
        if (!ec)
            real = resolved;
    }
    std::filesystem::file_status status = std::filesystem::status(real, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        file = std::fopen(path, "wb");
        return file != nullptr;
    }
    target = real.string();
    temporary = target + ".saving";
    file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        target.clear();
        temporary.clear();
    }
    return file != nullptr;
}

bool XmlWriter::Close()
{
    if (!file) {
        return false;
    }
    if (std::fflush(file) != 0 || std::ferror(file)) {
        failed = true;
    }
    if (std::fclose(file) != 0) {
        failed = true;
    }
    file = nullptr;
    if (!temporary.empty()) {
        if (failed || std::rename(temporary.c_str(), target.c_str()) != 0) {
            failed = true;
            std::remove(temporary.c_str());
        }
        target.clear();
        temporary.clear();
    }
    return !failed;
}

void XmlWriter::Put(const char* text, size_t length)
{
    if (length > 0 && std::fwrite(text, 1, length, file) != length) {
        failed = true;
    }
}

void XmlWriter::WriteLine(int level, const char* format, ...)
{
    if (!file || !format) {
        return;
    }
    char buffer[16384];
    std::string large;
    const char* text = buffer;

    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length;
    {
        ScopedCLocale c;
        length = std::vsnprintf(buffer, sizeof(buffer), format, args);
        if (length >= static_cast<int>(sizeof(buffer))) {
            large.resize(static_cast<size_t>(length) + 1);
            std::vsnprintf(large.data(), large.size(), format, again);
            text = large.data();
        }
    }
    va_end(again);
    va_end(args);
    if (length < 0) {
        failed = true;
        return;
    }

    for (int i = 0; i < level; ++i) {
        Put("  ", 2);
    }
    // The file is text in the CR LF convention whatever the platform.
    const char* start = text;
    const char* end = text + length;
    for (const char* p = text; p < end; ++p) {
        if (*p == '\n') {
            Put(start, static_cast<size_t>(p - start));
            Put("\r\n", 2);
            start = p + 1;
        }
    }
    Put(start, static_cast<size_t>(end - start));
}

void XmlWriter::WriteFloat(int level, const char* name, float value)
{
    WriteLine(level, "<%s val=\"%f\">\n</%s>\n", name, static_cast<double>(value), name);
}

void XmlWriter::WriteBool(int level, const char* name, bool value)
{
    WriteLine(level, value ? "<%s val=\"1\">\n</%s>\n" : "<%s val=\"0\">\n</%s>\n", name, name);
}

void XmlWriter::WriteInt(int level, const char* name, int32_t value)
{
    WriteLine(level, "<%s val=\"%i\">\n</%s>\n", name, static_cast<int>(value), name);
}

void XmlWriter::WriteText(int level, const char* name, const char* text)
{
    WriteLine(level, "<%s val=\"%s\">\n</%s>\n", name, EscapeXml(text).c_str(), name);
}

namespace {

// Length of the well-formed UTF-8 sequence at p, or 0 when the byte there does not start one.
int Utf8SequenceLength(const unsigned char* p)
{
    int length = 0;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) {
        length = 2;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        length = 3;
    } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        length = 4;
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

void AppendCharRef(std::string& out, unsigned char c)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += "&#x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
    out += ';';
}

} // namespace

std::string EscapeXml(const char* text)
{
    std::string out;
    if (!text) {
        return out;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char c = *p;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (c < 0x20) {
                // Raw line breaks and tabs would not survive in an attribute value.
                AppendCharRef(out, c);
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (int length = Utf8SequenceLength(p)) {
                out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
                p += length;
                continue;
            } else {
                // A byte that is not UTF-8 (a cut name, a legacy 8-bit name) written raw can make
                // the parser swallow the closing quote and reject the whole file; as a reference
                // it reads back as the character of that code.
                AppendCharRef(out, c);
            }
        }
        ++p;
    }
    return out;
}

float ParseFloat(const char* text)
{
    if (!text) {
        return 0.0f;
    }
    const char* p = text;
    while (IsSpace(*p)) {
        ++p;
    }
    const char* start = p;
    const char* q = p;
    if (*q == '+' || *q == '-') {
        ++q;
    }
    int digits = 0;
    while (IsDigit(*q)) {
        ++q;
        ++digits;
    }
    if (*q == '.') {
        ++q;
        while (IsDigit(*q)) {
            ++q;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0f;
    }
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') {
            ++e;
        }
        if (IsDigit(*e)) {
            while (IsDigit(*e)) {
                ++e;
            }
            q = e;
        }
    }
    std::string prefix(start, static_cast<size_t>(q - start));
    double value = CLocale() ? strtod_l(prefix.c_str(), nullptr, CLocale()) : std::strtod(prefix.c_str(), nullptr);
    if (!(value <= FLT_MAX)) {
        return value < 0.0 ? -FLT_MAX : FLT_MAX;
    }
    if (value < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(value);
}

int32_t ParseInt(const char* text)
{
    if (!text) {
        return 0;
    }
    const char* p = text;
    while (IsSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) {
            value = static_cast<int64_t>(INT32_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT32_MAX) {
        value = INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

const char* FindVal(const TiXmlElement& parent, const char* name)
{
    const TiXmlElement* child = parent.FirstChildElement(name);
    return child ? child->Attribute("val") : nullptr;
}

bool ReadFloat(const TiXmlElement& parent, const char* name, float& out)
{
    const char* val = FindVal(parent, name);
    if (!val) {
        return false;
    }
    out = ParseFloat(val);
    return true;
}

bool ReadInt(const TiXmlElement& parent, const char* name, int32_t& out)
{
    const char* val = FindVal(parent, name);
    if (!val) {
        return false;
    }
    out = ParseInt(val);
    return true;
}

bool ReadBool(const TiXmlElement& parent, const char* name, bool& out)
{
    const char* val = FindVal(parent, name);
    if (!val) {
        return false;
    }
    out = ParseInt(val) != 0;
    return true;
}

bool ReadText(const TiXmlElement& parent, const char* name, char* out, size_t capacity)
{
    const char* val = FindVal(parent, name);
    if (!val || !out || capacity == 0) {
        return false;
    }
    CopyName(out, capacity, val);
    return true;
}

} // namespace voxra
