// Reading and writing ".eap" graph files with TinyXML. Numbers are read and written without the
// user's locale (a GTK program may run under one with a decimal comma).
#include "anim/EapFormat.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace voxra {

namespace {

// Graph files nest four levels; the parser recurses once per level, so a deeply nested file must
// be refused before it sees it.
constexpr int kMaxEapDepth = 32;

// An upper bound on the element nesting TinyXML would reach: element starts and ends are
// counted outside quoted attribute values, comments, CDATA and declarations, and every start
// that is not closed counts as one level deeper.
int NestingDepth(const std::string& text)
{
    int depth = 0, deepest = 0;
    size_t i = 0, n = text.size();
    auto skipPast = [&](const char* end) {
        size_t at = text.find(end, i);
        i = at == std::string::npos ? n : at + std::strlen(end);
    };
    while (i < n) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (text.compare(i, 4, "<!--") == 0) {
            skipPast("-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            skipPast("]]>");
        } else if (text.compare(i, 2, "<?") == 0 || text.compare(i, 2, "<!") == 0) {
            skipPast(">");
        } else if (text.compare(i, 2, "</") == 0) {
            depth = depth > 0 ? depth - 1 : 0;
            skipPast(">");
        } else {
            deepest = std::max(deepest, ++depth);
            // The start tag: quoted values may hold '>' or "/>".
            ++i;
            char quote = 0;
            while (i < n) {
                char c = text[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    if (text[i - 1] == '/')
                        --depth;
                    ++i;
                    break;
                }
                ++i;
            }
        }
    }
    return deepest;
}

const char* Val(const TiXmlElement& parent, const char* name)
{
    const TiXmlElement* child = parent.FirstChildElement(name);
    return child ? child->Attribute("val") : nullptr;
}

void ReadString(const TiXmlElement& parent, const char* name, std::string& out)
{
    if (const char* v = Val(parent, name))
        out = v;
}

void ReadInt(const TiXmlElement& parent, const char* name, int32_t& out)
{
    const char* v = Val(parent, name);
    if (!v)
        return;
    while (*v == ' ' || *v == '\t')
        ++v;
    if (*v == '+')
        ++v;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(v, v + std::strlen(v), value);
    if (ec == std::errc::result_out_of_range)
        value = *v == '-' ? INT32_MIN : INT32_MAX;
    else if (ec != std::errc())
        value = 0;
    out = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void ReadBool(const TiXmlElement& parent, const char* name, bool& out)
{
    if (!Val(parent, name))
        return;
    int32_t v = 0;
    ReadInt(parent, name, v);
    out = v != 0;
}

void ReadFloat(const TiXmlElement& parent, const char* name, float& out)
{
    const char* v = Val(parent, name);
    if (!v)
        return;
    while (*v == ' ' || *v == '\t')
        ++v;
    if (*v == '+')
        ++v;
    float value = 0.0f;
    auto [end, ec] = std::from_chars(v, v + std::strlen(v), value, std::chars_format::fixed);
    // Out-of-range, NaN and infinite values are no use as a time or a position.
    out = ec == std::errc() && std::isfinite(value) ? value : 0.0f;
}

std::string Fixed3(float value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0.000");
}

class Writer {
public:
    void Line(int level, const std::string& text)
    {
        out.append(size_t(2 * level), ' ');
        out += text;
        out += "\r\n";
    }
    // A value element: opening line, then the closing tag at the start of the next line.
    void Value(int level, const char* name, const std::string& value)
    {
        Line(level, std::string("<") + name + " val=\"" + value + "\">");
        Line(0, std::string("</") + name + ">");
    }
    void Text(int level, const char* name, const std::string& value) { Value(level, name, EscapeEapText(value)); }
    void Int(int level, const char* name, int32_t value) { Value(level, name, std::to_string(value)); }

    std::string out;
};

} // namespace

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0.
size_t Utf8Length(const std::string& text, size_t i)
{
    auto c = static_cast<unsigned char>(text[i]);
    size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

std::string EscapeEapText(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    auto reference = [&](unsigned char c) {
        out += "&#x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
        out += ';';
    };
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (c < 0x20) {
                reference(c);
            } else if (c < 0x80) {
                out += char(c);
            } else if (size_t length = Utf8Length(text, i)) {
                out.append(text, i, length);
                i += length - 1;
            } else {
                // A byte that is not UTF-8 written raw can make the parser swallow the closing
                // quote; as a reference it reads back as the character of that code.
                reference(c);
            }
        }
    }
    return out;
}

bool ParseEap(const char* text, size_t size, EapGraph& out, std::string* error)
{
    out = EapGraph{};
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        out = EapGraph{};
        return false;
    };
    if (!text)
        return fail("no data");
    if (size > kMaxEapBytes)
        return fail("larger than " + std::to_string(kMaxEapBytes) + " bytes");
    std::string copy(text, strnlen(text, size));
    if (NestingDepth(copy) > kMaxEapDepth)
        return fail("elements nested deeper than any graph file");
    // The parser steps over a UTF-8 character by its lead byte alone; trailing NULs keep it in.
    copy.append(8, '\0');
    TiXmlDocument doc;
    doc.Parse(copy.c_str());
    if (doc.Error())
        return fail(std::string("not a valid XML file (") + doc.ErrorDesc() + ")");
    const TiXmlElement* root = doc.FirstChildElement("AnimGraph");
    if (!root)
        return fail("no AnimGraph element");
    ReadString(*root, "StartNode", out.startNode);
    ReadInt(*root, "counter", out.counter);
    for (const TiXmlElement* e = root->FirstChildElement("AnimNode"); e; e = e->NextSiblingElement("AnimNode")) {
        EapNode node;
        ReadString(*e, "Name", node.name);
        ReadInt(*e, "DefLink", node.defLink);
        ReadInt(*e, "StartFrame", node.startFrame);
        ReadInt(*e, "EndFrame", node.endFrame);
        ReadInt(*e, "AnimSequence", node.sequence);
        ReadBool(*e, "Looped", node.looped);
        ReadBool(*e, "LogicNode", node.logicNode);
        ReadBool(*e, "RNDLinkMove", node.randomLinkMove);
        ReadFloat(*e, "x", node.x);
        ReadFloat(*e, "y", node.y);
        for (const TiXmlElement* l = e->FirstChildElement("AnimLink"); l; l = l->NextSiblingElement("AnimLink")) {
            EapLink link;
            ReadString(*l, "command", link.command);
            ReadString(*l, "AnimNode", link.target);
            ReadFloat(*l, "BlendTime", link.blendTime);
            node.links.push_back(std::move(link));
        }
        out.nodes.push_back(std::move(node));
    }
    for (const TiXmlElement* e = root->FirstChildElement("AnimSequence"); e;
         e = e->NextSiblingElement("AnimSequence")) {
        EapSequence sequence;
        ReadString(*e, "Name", sequence.name);
        ReadString(*e, "Path", sequence.path);
        out.sequences.push_back(std::move(sequence));
    }
    return true;
}

std::string WriteEap(const EapGraph& graph)
{
    Writer w;
    w.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    w.Line(1, "<AnimGraph>");
    w.Text(2, "StartNode", graph.startNode);
    w.Int(3, "counter", graph.counter);
    for (const EapNode& node : graph.nodes) {
        w.Line(2, "<AnimNode>");
        w.Text(3, "Name", node.name);
        w.Int(3, "DefLink", node.defLink);
        w.Int(3, "StartFrame", node.startFrame);
        w.Int(3, "EndFrame", node.endFrame);
        w.Int(3, "AnimSequence", node.sequence);
        w.Int(3, "Looped", node.looped ? 1 : 0);
        w.Int(3, "LogicNode", node.logicNode ? 1 : 0);
        w.Int(3, "RNDLinkMove", node.randomLinkMove ? 1 : 0);
        w.Value(3, "x", Fixed3(node.x));
        w.Value(3, "y", Fixed3(node.y));
        for (const EapLink& link : node.links) {
            w.Line(3, "<AnimLink>");
            w.Text(4, "command", link.command);
            w.Text(4, "AnimNode", link.target);
            w.Value(4, "BlendTime", Fixed3(link.blendTime));
            w.Line(3, "</AnimLink>");
        }
        w.Line(2, "</AnimNode>");
    }
    for (const EapSequence& sequence : graph.sequences) {
        w.Line(2, "<AnimSequence>");
        w.Text(3, "Name", sequence.name);
        w.Text(3, "Path", sequence.path);
        w.Line(2, "</AnimSequence>");
    }
    w.Line(1, "</AnimGraph>");
    return w.out;
}

} // namespace voxra
