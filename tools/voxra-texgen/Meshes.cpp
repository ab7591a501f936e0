// voxra-texgen meshes: the editor's icon meshes for the lights and the sun, built from boxes,
// spheres and a cone with our EMD writer and read back as the engine reads them before they are
// written: Lamp.EMD (a bulb on a socket: point lights), fonar.EMD (a lantern: ambient lights)
// and arrow.EMD (pointing down -y, the way a directional light and the sun turn it). White and
// untextured; about a unit tall.
#include "Common.h"
#include "Subcommand.h"

#include "render/EmdFormat.h"
#include "render/EmdWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace voxra;

// The shape's only object, moved by `offset`.
EmdWriteObject Placed(const EmdDocument& shape, Vector3 offset, const char* name)
{
    EmdWriteObject o = shape.objects.at(0);
    o.name = name;
    for (EmdWriteVertex& v : o.vertices)
        v.position = v.position + offset;
    return o;
}

// A cone along y from a base ring of `radius` at baseY to the tip at tipY, with its base closed.
EmdWriteObject Cone(float radius, float baseY, float tipY, int sectors)
{
    EmdWriteObject o;
    o.name = "Head";
    const float pi = 3.14159265f;
    const float height = tipY - baseY;
    const float slope = radius / std::fabs(height);
    EmdWriteGroup g;
    g.material = 0;
    g.channelIndex.resize(1);
    auto add = [&](Vector3 p, Vector3 n, float u, float v) {
        EmdWriteVertex w;
        w.position = p;
        w.normals = {n};
        w.channels = {{{u, v}}};
        o.vertices.push_back(w);
        g.vertexIndex.push_back(int32_t(o.vertices.size() - 1));
        g.normalIndex.push_back(0);
        g.channelIndex[0].push_back(0);
    };
    const float up = height > 0.0f ? 1.0f : -1.0f;
    for (int s = 0; s < sectors; ++s) {
        float a0 = 2.0f * pi * float(s) / float(sectors), a1 = 2.0f * pi * float(s + 1) / float(sectors);
        Vector3 p0{radius * std::cos(a0), baseY, radius * std::sin(a0)};
        Vector3 p1{radius * std::cos(a1), baseY, radius * std::sin(a1)};
        Vector3 n0 = Vec3Normalize({std::cos(a0), slope * up, std::sin(a0)});
        Vector3 n1 = Vec3Normalize({std::cos(a1), slope * up, std::sin(a1)});
        Vector3 nTip = Vec3Normalize({std::cos((a0 + a1) / 2.0f), slope * up, std::sin((a0 + a1) / 2.0f)});
        // Side, then the base facing away from the tip; both wound as the sphere's faces are.
        add(p1, n1, 1.0f, 1.0f);
        add(p0, n0, 0.0f, 1.0f);
        add({0.0f, tipY, 0.0f}, nTip, 0.5f, 0.0f);
        add(p0, {0.0f, -up, 0.0f}, 0.0f, 0.0f);
        add(p1, {0.0f, -up, 0.0f}, 1.0f, 0.0f);
        add({0.0f, baseY, 0.0f}, {0.0f, -up, 0.0f}, 0.5f, 0.5f);
    }
    o.groups.push_back(g);
    return o;
}

EmdDocument Combine(std::vector<EmdWriteObject> objects)
{
    EmdDocument doc;
    doc.materials.push_back(MakeEmdMaterial(""));
    doc.objects = std::move(objects);
    return doc;
}

int Run(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs("voxra-texgen meshes: give the output folder, and nothing else\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    struct Icon {
        const char* file;
        EmdDocument document;
    } icons[] = {
        {"Lamp.EMD", Combine({Placed(MakeSphereEmd(0.3f, 10, 16, ""), {0.0f, 0.15f, 0.0f}, "Bulb"),
                              Placed(MakeBoxEmd(0.22f, 0.25f, 0.22f, ""), {0.0f, -0.25f, 0.0f}, "Socket")})},
        {"fonar.EMD", Combine({Placed(MakeBoxEmd(0.35f, 0.45f, 0.35f, ""), {0.0f, 0.0f, 0.0f}, "Body"),
                               Placed(MakeBoxEmd(0.45f, 0.06f, 0.45f, ""), {0.0f, 0.26f, 0.0f}, "Roof"),
                               Placed(MakeSphereEmd(0.08f, 6, 8, ""), {0.0f, 0.36f, 0.0f}, "Handle")})},
        {"arrow.EMD", Combine({Placed(MakeBoxEmd(0.08f, 0.7f, 0.08f, ""), {0.0f, 0.15f, 0.0f}, "Shaft"),
                               Cone(0.2f, -0.2f, -0.6f, 16)})},
    };
    for (const Icon& icon : icons) {
        std::vector<uint8_t> bytes = WriteEmd(icon.document);
        EmdFile check;
        std::string error;
        if (!ParseEmd(bytes.data(), bytes.size(), check, &error)) {
            std::fprintf(stderr, "voxra-texgen meshes: %s does not read back: %s\n", icon.file, error.c_str());
            return 1;
        }
        if (!texgen::WriteOutput("meshes", folder, icon.file, bytes))
            return 1;
    }
    return 0;
}

const bool kRegistered = texgen::RegisterSubcommand(
    {"meshes",
     "  meshes FOLDER\n"
     "      Writes the editor's icon meshes into FOLDER: Lamp.EMD (point light), fonar.EMD\n"
     "      (ambient light) and arrow.EMD (directional light and sun, pointing down -y).\n",
     Run});

} // namespace
