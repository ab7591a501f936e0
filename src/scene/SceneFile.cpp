// The scene file: loading and saving the scene, the writer and the element readers. Loading is
// defensive: the file may come from anyone, so its size, nesting and the size of the tree it
// would make are checked before the XML parser sees it, and every node or modifier it names is
// created only through the registries.
// The user's locale may use a decimal comma (a GTK program takes it from the environment), so
// formatting runs under the "C" locale for the current thread and parsing never goes through the
// locale-dependent atof.
#include "scene/SceneFile.h"

#include "core/FileIO.h"
#include "core/Text.h"
#include "scene/Registry.h"
#include "scene/Scene.h"

#include <tinyxml.h>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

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

// Real scenes stay far below these; they only keep a damaged or hostile file from exhausting
// memory. The parser's tree takes about 60 times the text of small elements (a 32 MB file of
// "<a/>" took 2 GB), so the tree is bounded by its own size, measured before it is built: a file
// at both limits, its tree and the nodes made from it stay under 512 MB with the editor running.
constexpr size_t kMaxSceneFileBytes = 64u * 1024u * 1024u;
constexpr XmlMarkupLimits kSceneMarkupLimits{
    // The parser recurses once per nesting level. Scene files nest seven levels deep; anything
    // near this limit is not a scene file, and far deeper nesting would overflow the stack.
    .maxDepth = 256,
    .maxTreeBytes = 256u * 1024u * 1024u,
    // The parser looks for a repeated attribute name by walking the element's list, so a
    // start tag with a vast number of attributes takes quadratic time. Scene elements have one.
    .maxAttributesPerElement = 64,
};
// Nodes and modifiers made from one file (40,000 nodes each carrying modifiers stay below).
constexpr size_t kMaxSceneObjects = 200000;

constexpr size_t kParserPadding = 16;

// TinyXML's own lexical steps, protected members of its base class: the measurement below reads
// names, white space and the start of each construct exactly as the parser does.
class TinyXmlLexer : public TiXmlBase {
public:
    using TiXmlBase::IsAlpha;
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

// The parser drops a text that is only white space; whether it is, is its own protected test.
class MeasuredText : public TiXmlText {
public:
    MeasuredText() : TiXmlText("") {}
    using TiXmlText::Blank;
};

// What glibc's malloc takes for a block of `request` bytes.
size_t HeapBlock(size_t request) { return std::max<size_t>(32, (request + 8 + 15) & ~size_t(15)); }
// A std::string's own block, beyond the short strings kept inside the object.
size_t StringHeap(const std::string& s) { return s.capacity() > 15 ? HeapBlock(s.capacity() + 1) : 0; }

// Walks the text the way TiXmlDocument::Parse does, without keeping a tree: the document loop,
// the classification of each "<" and the element's start tag, content and end tag are written
// out here (the parser's recursion is what must be bounded), and every construct that does not
// nest (declaration, comment, CDATA, text, unknown, attribute) is read by the parser's own code
// on a throw-away object. So quoted values in a declaration, entities and UTF-8 lead bytes that
// swallow markup, case-sensitive headers and the encoding a declaration selects all count as
// they do in the parse. Stops as soon as a limit is passed.
class MarkupMeasure {
public:
    explicit MarkupMeasure(const XmlMarkupLimits& l) : limits(l) {}

    XmlMarkupShape Run(const char* text)
    {
        Document(text);
        return shape;
    }

private:
    enum class Kind { None, Declaration, Comment, CData, Unknown, Element };
    using Lex = TinyXmlLexer;

    void Add(size_t bytes, size_t nodes, size_t attributes)
    {
        shape.treeBytes += bytes;
        shape.nodes += nodes;
        shape.attributes += attributes;
        if (shape.treeBytes > limits.maxTreeBytes) {
            Stop(XmlMarkupShape::Stop::TreeBytes);
        }
    }
    void Stop(XmlMarkupShape::Stop why)
    {
        if (shape.stopped == XmlMarkupShape::Stop::None) {
            shape.stopped = why;
        }
    }
    bool Stopped() const { return shape.stopped != XmlMarkupShape::Stop::None; }

    const char* Document(const char* p)
    {
        if (!p || !*p) {
            return nullptr;
        }
        TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN;
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
            encoding = TIXML_ENCODING_UTF8;
        }
        p = Lex::SkipWhiteSpace(p, encoding);
        while (p && *p && !Stopped()) {
            Kind kind = Identify(p, encoding);
            if (kind == Kind::None) {
                break;
            }
            std::string declared;
            p = Node(kind, p, encoding, &declared);
            if (encoding == TIXML_ENCODING_UNKNOWN && kind == Kind::Declaration) {
                const char* e = declared.c_str();
                encoding = !*e || Lex::StringEqual(e, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                                   Lex::StringEqual(e, "UTF8", true, TIXML_ENCODING_UNKNOWN)
                               ? TIXML_ENCODING_UTF8
                               : TIXML_ENCODING_LEGACY;
            }
            p = Lex::SkipWhiteSpace(p, encoding);
        }
        return p;
    }

    static Kind Identify(const char* p, TiXmlEncoding encoding)
    {
        p = Lex::SkipWhiteSpace(p, encoding);
        if (!p || *p != '<') {
            return Kind::None;
        }
        if (Lex::StringEqual(p, "<?xml", true, encoding)) {
            return Kind::Declaration;
        }
        if (Lex::StringEqual(p, "<!--", false, encoding)) {
            return Kind::Comment;
        }
        if (Lex::StringEqual(p, "<![CDATA[", false, encoding)) {
            return Kind::CData;
        }
        if (Lex::StringEqual(p, "<!", false, encoding)) {
            return Kind::Unknown;
        }
        if (Lex::IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_') {
            return Kind::Element;
        }
        return Kind::Unknown;
    }

    // One node the parser makes and links into the tree, whether its own parse succeeds or not.
    const char* Node(Kind kind, const char* p, TiXmlEncoding encoding, std::string* declared = nullptr)
    {
        switch (kind) {
        case Kind::Declaration: {
            TiXmlDeclaration node;
            p = node.Parse(p, nullptr, encoding);
            if (declared) {
                *declared = node.Encoding();
            }
            size_t strings = 0;
            for (const char* value : {node.Version(), node.Encoding(), node.Standalone()}) {
                size_t length = std::strlen(value);
                strings += length > 15 ? HeapBlock(2 * length + 1) : 0;
            }
            Add(HeapBlock(sizeof node) + strings, 1, 0);
            return p;
        }
        case Kind::Comment: {
            TiXmlComment node;
            p = node.Parse(p, nullptr, encoding);
            Add(HeapBlock(sizeof node) + StringHeap(node.ValueStr()), 1, 0);
            return p;
        }
        case Kind::CData: {
            TiXmlText node("");
            node.SetCDATA(true);
            p = node.Parse(p, nullptr, encoding);
            Add(HeapBlock(sizeof node) + StringHeap(node.ValueStr()), 1, 0);
            return p;
        }
        case Kind::Unknown: {
            TiXmlUnknown node;
            p = node.Parse(p, nullptr, encoding);
            Add(HeapBlock(sizeof node) + StringHeap(node.ValueStr()), 1, 0);
            return p;
        }
        case Kind::Element: return Element(p, encoding);
        case Kind::None: break;
        }
        return nullptr;
    }

    const char* Element(const char* p, TiXmlEncoding encoding)
    {
        struct Level {
            explicit Level(MarkupMeasure& m) : measure(m)
            {
                measure.shape.depth = std::max(measure.shape.depth, ++measure.depthNow);
            }
            ~Level() { --measure.depthNow; }
            MarkupMeasure& measure;
        } level(*this);
        if (depthNow > limits.maxDepth) {
            Stop(XmlMarkupShape::Stop::Depth);
            return nullptr;
        }
        std::string name;
        p = Lex::SkipWhiteSpace(p, encoding);
        if (!p || *p != '<') {
            Add(HeapBlock(sizeof(TiXmlElement)), 1, 0);
            return nullptr;
        }
        p = Lex::ReadName(Lex::SkipWhiteSpace(p + 1, encoding), &name, encoding);
        Add(HeapBlock(sizeof(TiXmlElement)) + StringHeap(name), 1, 0);
        if (!p || !*p) {
            return nullptr;
        }
        const std::string endTag = "</" + name;
        std::vector<std::string> attributeNames;
        while (p && *p && !Stopped()) {
            p = Lex::SkipWhiteSpace(p, encoding);
            if (!p || !*p) {
                return nullptr;
            }
            if (*p == '/') {
                ++p;
                return *p == '>' ? p + 1 : nullptr;
            }
            if (*p == '>') {
                p = Content(p + 1, encoding);
                if (!p || !*p || !Lex::StringEqual(p, endTag.c_str(), false, encoding)) {
                    return nullptr;
                }
                p = Lex::SkipWhiteSpace(p + endTag.size(), encoding);
                return p && *p == '>' ? p + 1 : nullptr;
            }
            TiXmlAttribute attribute;
            p = attribute.Parse(p, nullptr, encoding);
            if (!p || !*p) {
                return nullptr;
            }
            // A repeated name ends the parse with an error.
            for (const std::string& other : attributeNames) {
                if (other == attribute.NameTStr()) {
                    return nullptr;
                }
            }
            if (attributeNames.size() == limits.maxAttributesPerElement) {
                Stop(XmlMarkupShape::Stop::Attributes);
                return nullptr;
            }
            attributeNames.push_back(attribute.NameTStr());
            Add(HeapBlock(sizeof attribute) + StringHeap(attribute.NameTStr()) + StringHeap(attribute.ValueStr()), 0,
                1);
        }
        return p;
    }

    // TiXmlElement::ReadValue: text and child nodes up to an end tag.
    const char* Content(const char* p, TiXmlEncoding encoding)
    {
        const char* withWhiteSpace = p;
        p = Lex::SkipWhiteSpace(p, encoding);
        while (p && *p && !Stopped()) {
            if (*p != '<') {
                MeasuredText text;
                p = text.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr, encoding);
                if (!text.Blank()) {
                    Add(HeapBlock(sizeof(TiXmlText)) + StringHeap(text.ValueStr()), 1, 0);
                }
            } else {
                if (Lex::StringEqual(p, "</", false, encoding)) {
                    return p;
                }
                p = Node(Identify(p, encoding), p, encoding);
            }
            withWhiteSpace = p;
            p = Lex::SkipWhiteSpace(p, encoding);
        }
        return Stopped() ? nullptr : p;
    }

    XmlMarkupLimits limits;
    XmlMarkupShape shape;
    int depthNow = 0;
};

bool HasModifierOfType(const TNode& node, const char* typeName)
{
    for (const TNode_GFX* gfx : node.modifiers) {
        if (std::strcmp(gfx->GetDesc().GetTypeName(), typeName) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

XmlWriter::~XmlWriter() { Close(); }

namespace {

// Creates a new file for writing beside `target`, never opening one that already exists: with
// O_EXCL a link planted under the temporary's name is refused, not followed. The first name is
// "<target>.saving"; when that is taken, other suffixes are tried. They need not be hard to
// guess: a planted name is only skipped, never written through.
int CreateTemporaryBeside(const std::string& target, std::string& name, std::string& error)
{
    uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (static_cast<uint64_t>(::getpid()) << 32);
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = target + ".saving";
        if (attempt > 0) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "-%08x", static_cast<unsigned>(seed >> 32));
            name += suffix;
        }
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            error = target + ": cannot create a file beside it: " + std::strerror(errno);
            return -1;
        }
    }
    error = target + ": cannot create a file beside it: every temporary name is taken";
    return -1;
}

} // namespace

bool XmlWriter::Open(const char* path)
{
    Close();
    failed = false;
    error.clear();
    target.clear();
    temporary.clear();
    if (!path || !*path) {
        error = "no file named";
        return false;
    }
    // Devices, pipes and folders are written (or refused) in place; a regular file is replaced
    // only once its new content is complete. A link is followed to the file it names.
    std::error_code ec;
    std::filesystem::path real(path);
    if (std::filesystem::is_symlink(real, ec)) {
        std::filesystem::path resolved = std::filesystem::canonical(real, ec);
        if (!ec)
            real = resolved;
    }
    struct stat existing {};
    bool exists = ::stat(real.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        target = path;
        file = std::fopen(path, "wb");
        if (!file) {
            error = target + ": " + std::strerror(errno);
            target.clear();
        }
        return file != nullptr;
    }
    target = real.string();
    int fd = CreateTemporaryBeside(target, temporary, error);
    if (fd >= 0) {
        // The replacement keeps the permissions of the file it replaces.
        if (exists)
            ::fchmod(fd, existing.st_mode & 07777);
        file = ::fdopen(fd, "wb");
        if (!file) {
            error = target + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
        }
    }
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
    // The first failure is the one reported.
    auto fault = [this](const char* what) {
        if (!failed)
            error = target + ": " + what + std::strerror(errno);
        failed = true;
    };
    if (std::fflush(file) != 0 || std::ferror(file)) {
        fault("");
    } else if (!temporary.empty() && ::fsync(fileno(file)) != 0) {
        fault("");
    }
    if (std::fclose(file) != 0) {
        fault("");
    }
    file = nullptr;
    if (!temporary.empty()) {
        if (!failed && std::rename(temporary.c_str(), target.c_str()) != 0) {
            fault("cannot replace it: ");
        }
        if (failed) {
            std::remove(temporary.c_str());
        }
    }
    target.clear();
    temporary.clear();
    return !failed;
}

void XmlWriter::Put(const char* text, size_t length)
{
    if (length > 0 && std::fwrite(text, 1, length, file) != length) {
        if (!failed) {
            error = target + ": " + std::strerror(errno);
        }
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

void Scene::RecordLocation(const char* path)
{
    std::string p = path ? path : "";
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    std::string rest = p;
    // Only a path that really lies below the working directory loses it; anything else keeps
    // its own folder rather than being cut at an arbitrary length.
    if (!ec && !cwd.empty() && p.size() > cwd.size() && p.compare(0, cwd.size(), cwd) == 0 &&
        (p[cwd.size()] == '/' || p[cwd.size()] == '\\' || cwd.back() == '/' || cwd.back() == '\\')) {
        rest = p.substr(cwd.size());
    }
    size_t sep = rest.find_last_of("\\/");
    if (sep == std::string::npos) {
        folder.clear();
        fileName = rest;
    } else {
        folder = rest.substr(0, sep + 1);
        fileName = rest.substr(sep + 1);
    }
}

XmlMarkupShape MeasureXmlMarkup(const char* text, const XmlMarkupLimits& limits)
{
    return MarkupMeasure(limits).Run(text);
}

int32_t Scene::Load(const char* path)
{
    RecordLocation(path);
    fileError.clear();
    if (!path) {
        fileError = "no file named";
        return kSceneFail;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, fileError, {.maxBytes = kMaxSceneFileBytes})) {
        return kSceneFail;
    }
    // The padding goes into the buffer read, not a copy of it: the file's text is held once
    // while its tree is built.
    size_t size = bytes.size();
    bytes.reserve(size + kParserPadding);
    bytes.resize(size + kParserPadding, 0);
    return LoadText(reinterpret_cast<const char*>(bytes.data()), path);
}

int32_t Scene::LoadFromMemory(const char* data, size_t size)
{
    fileError.clear();
    if (!data || size > kMaxSceneFileBytes) {
        fileError = data ? "larger than " + std::to_string(kMaxSceneFileBytes) + " bytes" : "no data";
        return kSceneFail;
    }
    // The parser wants a terminated string; text after a NUL byte is not read. It also steps
    // over a UTF-8 character by its lead byte alone, so a lead byte just before the end takes
    // it up to three bytes past the terminator: trailing NULs keep those reads inside the
    // buffer and end the parse there.
    std::string bytes(data, size);
    bytes.append(kParserPadding, '\0');
    return LoadText(bytes.c_str(), nullptr);
}

int32_t Scene::LoadText(const char* text, const char* path)
{
    auto fail = [&](const std::string& why) {
        fileError = path ? std::string(path) + ": " + why : why;
        return kSceneFail;
    };
    XmlMarkupShape shape = MeasureXmlMarkup(text, kSceneMarkupLimits);
    switch (shape.stopped) {
    case XmlMarkupShape::Stop::None: break;
    case XmlMarkupShape::Stop::Depth:
        return fail("elements nested deeper than " + std::to_string(kSceneMarkupLimits.maxDepth) + " levels");
    case XmlMarkupShape::Stop::TreeBytes:
        return fail("too many elements: reading them would take more than " +
                    std::to_string(kSceneMarkupLimits.maxTreeBytes >> 20) + " MB");
    case XmlMarkupShape::Stop::Attributes:
        return fail("an element with more than " + std::to_string(kSceneMarkupLimits.maxAttributesPerElement) +
                    " attributes");
    }
    TiXmlDocument doc;
    doc.Parse(text);
    if (doc.Error()) {
        // Row 0 means the parser did not record where (an error found at the end of the text).
        if (doc.ErrorRow() > 0) {
            return fail("not a valid XML file (line " + std::to_string(doc.ErrorRow()) + ", column " +
                        std::to_string(doc.ErrorCol()) + ": " + doc.ErrorDesc() + ")");
        }
        return fail(std::string("not a valid XML file (") + doc.ErrorDesc() + ")");
    }
    const TiXmlElement* root = doc.FirstChildElement("Scene");
    if (!root) {
        return fail("no Scene element");
    }
    const TiXmlElement* lists[] = {root->FirstChildElement("SceneObjects"),
                                   root->FirstChildElement("SceneControllers")};
    size_t objectsToMake = 0;
    for (const TiXmlElement* list : lists) {
        for (const TiXmlElement* e = list ? list->FirstChildElement("Node") : nullptr; e;
             e = e->NextSiblingElement("Node")) {
            ++objectsToMake;
            for (const TiXmlElement* g = e->FirstChildElement("GFX"); g; g = g->NextSiblingElement("GFX")) {
                ++objectsToMake;
            }
        }
    }
    if (objectsToMake > kMaxSceneObjects) {
        return fail("more than " + std::to_string(kMaxSceneObjects) + " nodes and modifiers");
    }
    // The expected total only; the lists do not depend on it.
    int32_t expectedNodes = 0;
    ReadInt(*root, "NumofNodes", expectedNodes);
    ReadFloat(*root, "xc", SceneCamera.xc);
    ReadFloat(*root, "yc", SceneCamera.yc);
    ReadFloat(*root, "zc", SceneCamera.zc);
    ReadFloat(*root, "alpha", SceneCamera.alpha);
    ReadFloat(*root, "betta", SceneCamera.betta);
    if (lists[0]) {
        LoadNodeList(*lists[0], objects);
    }
    if (lists[1]) {
        LoadNodeList(*lists[1], controllers);
    }
    Update(0.0f);
    return 0;
}

void Scene::LoadNodeList(const TiXmlElement& list, std::vector<TNode*>& target)
{
    for (const TiXmlElement* element = list.FirstChildElement("Node"); element;
         element = element->NextSiblingElement("Node")) {
        const char* typeName = FindVal(*element, "Type");
        TNode* node = CreateNode(typeName ? typeName : "");
        if (!node) {
            continue;
        }
        const TNode_Desc& desc = node->GetDesc();
        if (const char* nodeName = FindVal(*element, "Name")) {
            node->SetName(nodeName);
        }
        if (const TiXmlElement* props = element->FirstChildElement("Properties")) {
            ReadBool(*props, "ActiveOnStartUp", node->activeOnStartUp);
            ReadBool(*props, "ShowOnStartUp", node->showOnStartUp);
            if (desc.HasPosition()) {
                ReadFloat(*props, "x", node->position.x);
                ReadFloat(*props, "y", node->position.y);
                ReadFloat(*props, "z", node->position.z);
            }
            if (desc.HasScale()) {
                ReadFloat(*props, "sx", node->scale.x);
                ReadFloat(*props, "sy", node->scale.y);
                ReadFloat(*props, "sz", node->scale.z);
            }
            ReadProperties(*props, desc.Properties(), *node);
            node->LoadProperties(*props);
        }
        node->dirtyCount = 2;

        const char* nodeType = desc.GetTypeName();
        for (const TiXmlElement* gfxElement = element->FirstChildElement("GFX"); gfxElement;
             gfxElement = gfxElement->NextSiblingElement("GFX")) {
            const char* gfxType = FindVal(*gfxElement, "Type");
            const TNode_GFX_Desc* gfxDesc = FindGfxDesc(gfxType ? gfxType : "");
            // A modifier the node's type does not accept, or a second one of a kind that
            // allows only one, would be attached to a node that cannot carry it.
            if (!gfxDesc || !CanAttachGfx(nodeType, gfxDesc->GetTypeName()) ||
                (!gfxDesc->AllowsSeveral() && HasModifierOfType(*node, gfxDesc->GetTypeName()))) {
                continue;
            }
            TNode_GFX* gfx = gfxDesc->Create();
            if (!gfx) {
                continue;
            }
            gfx->AttachTo(*node);
            if (const TiXmlElement* props = gfxElement->FirstChildElement("Properties")) {
                ReadProperties(*props, gfxDesc->Properties(), *gfx);
                gfx->LoadProperties(*props);
            }
            node->modifiers.push_back(gfx);
        }
        target.push_back(node);
    }
}

int32_t Scene::Save(const char* path)
{
    RecordLocation(path);
    fileError.clear();
    XmlWriter writer;
    if (!writer.Open(path)) {
        fileError = writer.Error();
        return kSceneFail;
    }
    writer.WriteLine(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    writer.WriteLine(1, "<Scene>\n");
    writer.WriteLine(2, "<NumofNodes val=\"%i\">\n</NumofNodes>\n", static_cast<int>(CountNodes()));
    writer.WriteFloat(2, "xc", SceneCamera.xc);
    writer.WriteFloat(2, "yc", SceneCamera.yc);
    writer.WriteFloat(2, "zc", SceneCamera.zc);
    writer.WriteFloat(2, "alpha", SceneCamera.alpha);
    writer.WriteFloat(2, "betta", SceneCamera.betta);
    writer.WriteLine(2, "<SceneObjects>\n");
    for (TNode* node : objects) {
        SaveNode(writer, *node);
    }
    writer.WriteLine(2, "</SceneObjects>\n");
    writer.WriteLine(2, "<SceneControllers>\n");
    for (TNode* node : controllers) {
        SaveNode(writer, *node);
    }
    writer.WriteLine(2, "</SceneControllers>\n");
    writer.WriteLine(1, "</Scene>\n");
    if (!writer.Close()) {
        fileError = writer.Error();
        return kSceneFail;
    }
    return 0;
}

void Scene::SaveNode(XmlWriter& writer, TNode& node)
{
    const TNode_Desc& desc = node.GetDesc();
    writer.WriteLine(3, "<Node>\n");
    writer.WriteText(4, "Name", node.GetName());
    writer.WriteText(4, "Type", desc.GetTypeName());
    writer.WriteLine(4, "<Properties>\n");
    writer.WriteBool(5, "ActiveOnStartUp", node.activeOnStartUp);
    writer.WriteBool(5, "ShowOnStartUp", node.showOnStartUp);
    if (desc.HasPosition()) {
        writer.WriteFloat(5, "x", node.position.x);
        writer.WriteFloat(5, "y", node.position.y);
        writer.WriteFloat(5, "z", node.position.z);
    }
    if (desc.HasScale()) {
        writer.WriteFloat(5, "sx", node.scale.x);
        writer.WriteFloat(5, "sy", node.scale.y);
        writer.WriteFloat(5, "sz", node.scale.z);
    }
    WriteProperties(writer, 5, desc.Properties(), node);
    node.SaveProperties(writer);
    writer.WriteLine(4, "</Properties>\n");
    for (TNode_GFX* gfx : node.modifiers) {
        writer.WriteLine(4, "<GFX>\n");
        writer.WriteText(5, "Type", gfx->GetDesc().GetTypeName());
        writer.WriteLine(5, "<Properties>\n");
        WriteProperties(writer, 6, gfx->GetDesc().Properties(), *gfx);
        gfx->SaveProperties(writer);
        writer.WriteLine(5, "</Properties>\n");
        writer.WriteLine(4, "</GFX>\n");
    }
    writer.WriteLine(3, "</Node>\n");
}

} // namespace voxra
