// The scene file: loading and saving the scene, the writer and the element readers. Loading is
// defensive: the file may come from anyone, so it is size- and depth-checked before the XML
// parser sees it, and every node or modifier it names is created only through the registries.
// The user's locale may use a decimal comma (a GTK program takes it from the environment), so
// formatting runs under the "C" locale for the current thread and parsing never goes through the
// locale-dependent atof.
#include "scene/SceneFile.h"

#include "core/FileIO.h"
#include "core/Text.h"
#include "scene/Registry.h"
#include "scene/Scene.h"

#include <tinyxml.h>

#include <cfloat>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Real scenes stay far below this; it only keeps a damaged or hostile file from exhausting
// memory (the parser needs several times the file size).
constexpr size_t kMaxSceneFileBytes = 128u * 1024u * 1024u;

// The parser recurses once per nesting level. Scene files nest seven levels deep; anything
// near this limit is not a scene file, and far deeper nesting would overflow the stack.
constexpr int kMaxNesting = 256;

constexpr size_t kParserPadding = 16;


bool IsAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

size_t FindFrom(const std::string& text, const char* what, size_t from)
{
    size_t pos = text.find(what, from);
    return pos == std::string::npos ? text.size() : pos + std::strlen(what);
}

bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i) {
        if (at + i >= text.size() || AsciiLower(text[at + i]) != AsciiLower(prefix[i])) {
            return false;
        }
    }
    return true;
}

// Mirrors how the XML parser tells markup apart closely enough to bound its recursion: only a
// start tag the parser would read as an element opens a level, and only there is a quoted
// attribute value skipped. Where the two could disagree this errs towards counting deeper.
bool NestingWithinLimit(const std::string& text)
{
    int depth = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (StartsWithNoCase(text, i, "<!--")) {
            i = FindFrom(text, "-->", i + 4);
            continue;
        }
        if (StartsWithNoCase(text, i, "<![CDATA[")) {
            i = FindFrom(text, "]]>", i + 9);
            continue;
        }
        unsigned char next = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (next == '/') {
            if (depth > 0) {
                --depth;
            }
            i = FindFrom(text, ">", i + 2);
            continue;
        }
        if (!(IsAsciiAlpha(next) || next == '_' || next >= 0x80)) {
            // Declarations, document types and anything else the parser skips up to '>'.
            i = FindFrom(text, ">", i + 1);
            continue;
        }
        size_t j = i + 1;
        char quote = 0;
        bool afterEquals = false;
        while (j < n) {
            char c = text[j];
            if (quote) {
                if (c == quote) {
                    quote = 0;
                }
            } else if (c == '>') {
                break;
            } else if (afterEquals && (c == '"' || c == '\'')) {
                quote = c;
                afterEquals = false;
            } else if (c == '=') {
                afterEquals = true;
            } else if (!(c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
                afterEquals = false;
            }
            ++j;
        }
        bool selfClosing = j < n && text[j - 1] == '/';
        if (!selfClosing && ++depth > kMaxNesting) {
            return false;
        }
        i = j < n ? j + 1 : n;
    }
    return true;
}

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

int32_t Scene::Load(const char* path)
{
    RecordLocation(path);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!path || !ReadWholeFile(path, bytes, error, {.maxBytes = kMaxSceneFileBytes})) {
        return kSceneFail;
    }
    return LoadFromMemory(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

int32_t Scene::LoadFromMemory(const char* data, size_t size)
{
    if (!data || size > kMaxSceneFileBytes) {
        return kSceneFail;
    }
    // The parser wants a terminated string; text after a NUL byte is not read. It also steps
    // over a UTF-8 character by its lead byte alone, so a lead byte just before the end takes
    // it up to three bytes past the terminator: trailing NULs keep those reads inside the
    // buffer and end the parse there.
    std::string bytes(data, size);
    if (!NestingWithinLimit(bytes)) {
        return kSceneFail;
    }
    bytes.append(kParserPadding, '\0');
    TiXmlDocument doc;
    doc.Parse(bytes.c_str());
    if (doc.Error()) {
        return kSceneFail;
    }
    const TiXmlElement* root = doc.FirstChildElement("Scene");
    if (!root) {
        return kSceneFail;
    }
    // The expected total only; the lists do not depend on it.
    int32_t expectedNodes = 0;
    ReadInt(*root, "NumofNodes", expectedNodes);
    ReadFloat(*root, "xc", SceneCamera.xc);
    ReadFloat(*root, "yc", SceneCamera.yc);
    ReadFloat(*root, "zc", SceneCamera.zc);
    ReadFloat(*root, "alpha", SceneCamera.alpha);
    ReadFloat(*root, "betta", SceneCamera.betta);
    if (const TiXmlElement* list = root->FirstChildElement("SceneObjects")) {
        LoadNodeList(*list, objects);
    }
    if (const TiXmlElement* list = root->FirstChildElement("SceneControllers")) {
        LoadNodeList(*list, controllers);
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
    XmlWriter writer;
    if (!writer.Open(path)) {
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
    return writer.Close() ? 0 : kSceneFail;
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
