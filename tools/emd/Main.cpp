// voxra-emd: writes a simple EMD shape: a quad, a box or a sphere, with one textured material.
// Arguments are checked before anything is built, and the mesh is read back as the engine
// would read it before it is written, so the tool never leaves a file the engine refuses.
// "voxra-emd info FILE" prints what a mesh, clip or graph file holds, as the engine reads it.
#include "anim/EapFormat.h"
#include "anim/EsaFormat.h"
#include "core/FileIO.h"
#include "render/EmdWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace voxra;

// Sizes are in scene units; anything beyond this is a typing slip, not a marker.
constexpr float kMaxSize = 1000000.0f;
// Bounds for --segments, matching the ranges printed in kUsage.
constexpr long kMinBands = 2, kMinSectors = 3, kMaxSegments = 1024;

// Printed to stdout for --help or -h, and to stderr when fewer than two arguments follow the
// program name.
const char kUsage[] =
    "usage: voxra-emd SHAPE OUT.emd [--texture NAME] [--size X Y Z] [--segments BANDS SECTORS]\n"
    "       voxra-emd info FILE\n"
    "\n"
    "  SHAPE is quad (X by Y), box (X by Y by Z) or sphere (radius X). Sizes default to 1 and\n"
    "  lie above 0 and at most 1000000. A sphere has 2 to 1024 latitude bands and 3 to 1024\n"
    "  longitude sectors (default 9 and 10), and at most 65536 vertices: (BANDS + 1) times\n"
    "  (SECTORS + 1). The texture name (at most 127 bytes) is stored as given and looked up in\n"
    "  \"Data\\Textures\\\".\n"
    "\n"
    "\n"
    "  info prints an EMD mesh's objects, vertices, triangles, bones and bounding box, an ESA\n"
    "  clip's bones, keys and duration, or an EAP graph's nodes and clips.\n"
    "\n"
    "Exit status: 0 written (or described), 1 the file could not be written (or read),\n"
    "2 bad arguments.\n";

// Returns 2, the exit status for bad arguments, so callers can return its result straight from
// main.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "voxra-emd: %s\n", message.c_str());
    std::fputs("Run voxra-emd --help for the options.\n", stderr);
    return 2;
}

// The whole text must be the number: no blanks, no trailing characters, no hexadecimal.
bool ParseSize(const char* text, float& out)
{
    // strtof would skip leading blanks and read hexadecimal floats such as "0x1p3", so blanks and
    // x/p letters are refused first. "nan" and "inf" fail isfinite, and "1e40" sets ERANGE.
    if (!*text || std::strpbrk(text, " \t\n\r\f\vxXpP"))
        return false;
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool ParseCount(const char* text, long& out)
{
    // The first character must be a digit or '-', so strtol cannot skip blanks or take '+'. A lone
    // "-" leaves end on the '-' and fails the end check. Negative values pass here and fail the
    // range check in main.
    if (!*text || (*text != '-' && (*text < '0' || *text > '9')))
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE)
        return false;
    out = v;
    return true;
}

int Info(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // Reads at most 256 MiB (256 << 20 bytes).
    if (!ReadWholeFile(path, bytes, error, {.maxBytes = size_t(256) << 20})) {
        std::fprintf(stderr, "voxra-emd: %s\n", error.c_str());
        return 1;
    }
    const char* file = path.c_str();
    // The four compared bytes include the terminating NUL of the literal. The file type is chosen
    // by this magic, and anything that is neither a mesh nor a clip is tried as a graph.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "emd", 4) == 0) {
        EmdFile emd;
        if (!ParseEmd(bytes.data(), bytes.size(), emd, &error)) {
            std::fprintf(stderr, "voxra-emd: %s: not a mesh the engine reads: %s\n", file, error.c_str());
            return 1;
        }
        size_t vertices = 0, triangles = 0;
        Vector3 mn, mx;
        // any makes the first vertex seed both corners of the box, so the extremes come only from
        // real positions.
        bool any = false;
        for (const EmdObject& o : emd.objects) {
            vertices += o.vertices.size();
            for (const EmdFaceGroup& g : o.groups)
                triangles += g.faceCount;
            for (const EmdVertex& v : o.vertices) {
                mn = any ? Vec3Minimize(mn, v.position) : v.position;
                mx = any ? Vec3Maximize(mx, v.position) : v.position;
                any = true;
            }
        }
        std::printf("%s: mesh version 0x%04x, %zu objects, %zu vertices, %zu triangles, %zu materials, %zu bones, "
                    "box (%g %g %g) to (%g %g %g)\n",
                    file, emd.version, emd.objects.size(), vertices, triangles, emd.materials.size(), emd.bones.size(),
                    double(mn.x), double(mn.y), double(mn.z), double(mx.x), double(mx.y), double(mx.z));
        for (const EmdObject& o : emd.objects) {
            size_t faces = 0;
            for (const EmdFaceGroup& g : o.groups)
                faces += g.faceCount;
            std::printf("  object \"%s\": %zu vertices, %zu triangles\n", o.name, o.vertices.size(), faces);
        }
        for (const EmdMaterial& m : emd.materials)
            std::printf("  material: texture \"%s\", light map \"%s\"\n", m.texture, m.secondTexture);
        return 0;
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "esa", 4) == 0) {
        EsaClip clip;
        if (!ParseEsa(bytes.data(), bytes.size(), clip, &error)) {
            std::fprintf(stderr, "voxra-emd: %s: not a clip the engine reads: %s\n", file, error.c_str());
            return 1;
        }
        size_t keys = 0;
        for (const EsaTrack& t : clip.tracks)
            keys = std::max(keys, t.positions.size());
        std::printf("%s: clip, %zu bones, %zu keys per bone, every %d ms, %.3f s\n", file, clip.tracks.size(), keys,
                    clip.interval, clip.length / 1000.0);
        return 0;
    }
    EapGraph graph;
    // A graph is parsed from text, so the bytes are handed over as characters.
    if (!ParseEap(reinterpret_cast<const char*>(bytes.data()), bytes.size(), graph, &error)) {
        std::fprintf(stderr, "voxra-emd: %s: neither a mesh, a clip nor a graph: %s\n", file, error.c_str());
        return 1;
    }
    std::printf("%s: graph, %zu nodes, %zu clips, starts at \"%s\"\n", file, graph.nodes.size(),
                graph.sequences.size(), graph.startNode.c_str());
    for (const EapSequence& s : graph.sequences)
        std::printf("  clip %s%s\n", s.path.c_str(), s.name.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Dispatch order: info with exactly one file, then info with any other count (status 2), then
    // help, then too few arguments for a shape.
    if (argc == 3 && std::strcmp(argv[1], "info") == 0)
        return Info(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "info") == 0)
        return UsageError("info takes one file");
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string shape = argv[1], out = argv[2], texture;
    if (shape != "quad" && shape != "box" && shape != "sphere")
        return UsageError("unknown shape \"" + shape + "\" (quad, box or sphere)");
    float size[3] = {1.0f, 1.0f, 1.0f};
    long bands = 9, sectors = 10;
    // Each option consumes its own values by advancing i. The i + N < argc guards send an option
    // without enough values to the "missing values" branch, and a repeated option overwrites the
    // earlier one.
    for (int i = 3; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--texture" && i + 1 < argc) {
            texture = argv[++i];
            // The material keeps 127 bytes of it; a longer name would be cut without a word.
            if (texture.size() >= sizeof(EmdMaterial::texture))
                return UsageError("--texture: the name is longer than 127 bytes");
        } else if (option == "--size" && i + 3 < argc) {
            // --size always takes three numbers. A quad uses the first two, a box all three, and a
            // sphere only the first as its radius.
            for (float& s : size) {
                const char* text = argv[++i];
                if (!ParseSize(text, s))
                    return UsageError(std::string("--size: \"") + text + "\" is not a number");
                if (!(s > 0.0f && s <= kMaxSize))
                    return UsageError(std::string("--size: ") + text + " is out of range (above 0, at most 1000000)");
            }
        } else if (option == "--segments" && i + 2 < argc) {
            // Refused for any shape other than sphere before its values are read; the shape is
            // always known by now, since it is argv[1].
            if (shape != "sphere")
                return UsageError("--segments applies to a sphere only");
            const char* bandsText = argv[++i];
            const char* sectorsText = argv[++i];
            if (!ParseCount(bandsText, bands) || !ParseCount(sectorsText, sectors))
                return UsageError(std::string("--segments: \"") + bandsText + "\" \"" + sectorsText +
                                  "\" are not two whole numbers");
            // Both counts are checked only after both have parsed, so the message can show the two
            // values.
            if (bands < kMinBands || bands > kMaxSegments || sectors < kMinSectors || sectors > kMaxSegments)
                return UsageError("--segments: " + std::to_string(bands) + " " + std::to_string(sectors) +
                                  " is out of range (2 to 1024 bands, 3 to 1024 sectors)");
        } else if (option == "--texture" || option == "--size" || option == "--segments") {
            return UsageError(option + ": missing values");
        } else {
            return UsageError("unknown option \"" + option + "\"");
        }
    }
    // Every vertex of the sphere is used, each with one normal and one coordinate pair.
    long vertices = (bands + 1) * (sectors + 1);
    // Counts are at most 1024, so the product cannot overflow: the defaults give 10 * 11 = 110
    // vertices, and 1024 by 1024 gives 1025 * 1025 = 1050625, which is refused. The count is
    // worked out for every shape but limits only a sphere.
    if (shape == "sphere" && vertices > long(kMaxRenderVertices))
        return UsageError("--segments: " + std::to_string(bands) + " by " + std::to_string(sectors) + " makes " +
                          std::to_string(vertices) + " vertices; a mesh holds at most " +
                          std::to_string(kMaxRenderVertices));

    // Sizes, counts and the texture name have all passed their checks before any shape is built.
    EmdDocument doc;
    if (shape == "quad")
        doc = MakeQuadEmd(size[0], size[1], texture.c_str());
    else if (shape == "box")
        doc = MakeBoxEmd(size[0], size[1], size[2], texture.c_str());
    else
        doc = MakeSphereEmd(size[0], static_cast<int>(bands), static_cast<int>(sectors), texture.c_str());

    // Read back as the engine reads it: a file it would refuse is never written.
    std::vector<uint8_t> bytes = WriteEmd(doc);
    EmdFile file;
    std::string error;
    bool loads = ParseEmd(bytes.data(), bytes.size(), file, &error);
    // Each object is welded as well as parsed. The loop stops at the first failure, leaving its
    // message in error.
    for (size_t i = 0; loads && i < file.objects.size(); ++i) {
        WeldedObject welded;
        loads = WeldEmdObject(file.objects[i], welded, &error);
    }
    if (!loads) {
        std::fprintf(stderr, "voxra-emd: %s: not written: the mesh would not load (%s)\n", out.c_str(), error.c_str());
        return 1;
    }
    // Reached only when the bytes parsed and welded, so a failed check returns 1 with nothing
    // written.
    if (!WriteFileReplacing(out, bytes, error)) {
        std::fprintf(stderr, "voxra-emd: %s: cannot write: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
