// Property I/O of the scene file: the writer that produces the file layout byte for byte (CRLF
// line ends, two spaces per indent level, "%f" / "%i" / "1" / "0" values) and the element
// readers every node type uses. Numbers are always written and read with a "." whatever the
// user's locale.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class TiXmlElement;

namespace voxra {

class XmlWriter {
public:
    XmlWriter() = default;
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;
    ~XmlWriter();

    // Starts replacing the file; false when it cannot be created. A regular file (or one that
    // does not exist yet) is written to a new file created beside it (never one that exists, so
    // never through a link planted there) and renamed over the old one by Close, so a write that
    // fails half way leaves the previous file as it was.
    bool Open(const char* path);
    // False when the file was not open or any write failed (a full disk, for instance); the
    // target then keeps its old content.
    bool Close();
    bool IsOpen() const { return file != nullptr; }
    // Why Open or Close failed: "<path>: <reason>".
    const std::string& Error() const { return error; }

    // Two spaces per level, then the formatted text with every "\n" written as CR LF. Nothing
    // happens while no file is open. Numbers use the "C" locale. A line is never cut, so a
    // long value cannot leave an element without its end tag.
    void WriteLine(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    void WriteFloat(int level, const char* name, float value);
    void WriteBool(int level, const char* name, bool value);
    void WriteInt(int level, const char* name, int32_t value);
    // The text is escaped (& < > " and control characters) so that it reads back as written;
    // plain names come out unchanged.
    void WriteText(int level, const char* name, const char* text);

private:
    void Put(const char* text, size_t length);

    std::FILE* file = nullptr;
    bool failed = false;
    std::string target;    // the file being written or replaced
    std::string temporary; // set when writing through a temporary
    std::string error;
};

struct XmlMarkupLimits {
    int maxDepth = 0;
    size_t maxTreeBytes = 0;
    size_t maxAttributesPerElement = 0;
};

// The tree TinyXML would build from a text, found without building it: the deepest element
// nesting (the parser's recursion), the nodes and attributes it would make, and about how many
// bytes of memory they would take. `stopped` names the first limit passed; the walk ends there.
struct XmlMarkupShape {
    enum class Stop { None, Depth, TreeBytes, Attributes };
    int depth = 0;
    size_t nodes = 0;
    size_t attributes = 0;
    size_t treeBytes = 0;
    Stop stopped = Stop::None;
};

// `text` must end with a few NUL bytes beyond its terminator, as the parser's own input must (it
// steps over a UTF-8 character by its lead byte alone).
XmlMarkupShape MeasureXmlMarkup(const char* text, const XmlMarkupLimits& limits);

// Text made safe for an attribute value in double quotes.
std::string EscapeXml(const char* text);

// Leading white space skipped, the longest decimal prefix used ([+-]digits[.digits][e[+-]digits]),
// 0 when there is none. Values beyond the float range are clamped to it; no NaN or infinity.
float ParseFloat(const char* text);
// The same prefix rule for integers ("2.7" gives 2), clamped to the int32 range.
int32_t ParseInt(const char* text);

// The "val" attribute of the first child element named name, or null when there is no such
// child or it has no "val".
const char* FindVal(const TiXmlElement& parent, const char* name);

// Each sets out from the first child element named name and returns true; without that child
// (or its "val") out is unchanged and the result is false.
bool ReadFloat(const TiXmlElement& parent, const char* name, float& out);
bool ReadInt(const TiXmlElement& parent, const char* name, int32_t& out);
bool ReadBool(const TiXmlElement& parent, const char* name, bool& out);
// Copies into a field of capacity bytes, cutting what does not fit.
bool ReadText(const TiXmlElement& parent, const char* name, char* out, size_t capacity);

template <size_t N>
bool ReadText(const TiXmlElement& parent, const char* name, char (&out)[N])
{
    return ReadText(parent, name, out, N);
}

} // namespace voxra
