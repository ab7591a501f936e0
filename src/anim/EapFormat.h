// The ".eap" animation-graph file: XML with the root "AnimGraph", every value in a "val"
// attribute. The reader looks children up by name and takes defaults for what is missing; the
// writer produces the layout the animation-graph editor writes, with names escaped so that any
// text reads back as written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

// Blend time of a link that names none.
constexpr float kDefaultBlendTime = 0.2f;

struct EapLink {
    std::string command;
    std::string target; // node name
    float blendTime = kDefaultBlendTime; // seconds
};

struct EapNode {
    std::string name;
    int32_t defLink = -1;
    int32_t startFrame = -1;
    int32_t endFrame = -1;
    int32_t sequence = 0; // position among the file's sequences
    bool looped = false;
    bool logicNode = false;
    bool randomLinkMove = false;
    float x = 0.0f, y = 0.0f; // editor view, 0..1
    std::vector<EapLink> links;
};

struct EapSequence {
    std::string name; // clip file name
    std::string path; // folder, e.g. "\Data\Meshes\"
};

struct EapGraph {
    std::string startNode;
    int32_t counter = 0;
    std::vector<EapNode> nodes;
    std::vector<EapSequence> sequences;
};

// Graph files are a few kilobytes; larger input is refused before it is parsed.
constexpr size_t kMaxEapBytes = 1u << 20;

// False, with a reason, for text that is not XML, lacks "AnimGraph", nests deeper than any graph
// file does or is larger than kMaxEapBytes. Text after a NUL byte is not read.
bool ParseEap(const char* text, size_t size, EapGraph& out, std::string* error = nullptr);

// The file's text: CRLF line ends, two spaces per level, values unit-independent of the locale.
std::string WriteEap(const EapGraph& graph);

// Attribute-safe text: & < > " and control bytes as references.
std::string EscapeEapText(const std::string& text);

} // namespace voxra
