// Pieces several node types share: the rotation block of the scene file, the editor icon that
// lights and the sun place like a model, names from scene files that must stay inside Data, and
// the "appear" / "vanish" fade commands.
#pragma once
#include "core/Math.h"
#include "render/Mesh.h"

#include <cstddef>
#include <vector>

class TiXmlElement;

namespace voxra {

class TNode;
class XmlWriter;

namespace nodeshared {

// m11 .. m33 of the rotation at level 5, as every type that keeps a rotation writes them first.
void WriteRotationBlock(XmlWriter& writer, const Matrix& rotation);
// Sets only the elements present.
void ReadRotationBlock(const TiXmlElement& properties, Matrix& rotation);

// An editor icon: a shared mesh the node places at its own transform, with the box corners the
// editor picks and outlines with.
struct IconMesh {
    MeshRef mesh;
    std::vector<float> workBuffer;

    void Load(const char* name);
    // The rebuild a model does while dirtyCount is above 0; with `rotateBounds` the mesh box is
    // turned by the node's rotation, otherwise taken as it is.
    void Rebuild(TNode& node, bool rotateBounds);
    // Draws the mesh at the node's world with AlphaRef 100 and no shader.
    void Draw(const TNode& node) const;
};

// A texture or mesh name read from a scene file: false when it would leave the folder it is
// looked up in (an absolute path, a drive letter or a ".." part), so it counts as missing.
bool IsPlainResourceName(const char* name);

// The fade commands of Fade and BillBoards. Returns false for another command (the caller
// passes it on to the base). With count below 1 nothing changes. `minimumSeconds` bounds the
// parsed duration from below; 0 leaves it unbounded except that a duration that is not above
// 0 makes the fade immediate (rate: infinity is avoided, a full step per update is used).
bool FadeCommand(const char* name, int count, const char* parameter, float minimumSeconds, bool& appearing,
                 float& fadeRate);

// One fade step towards 1 (appearing) or 0.
float FadeStep(float level, bool appearing, float seconds, float fadeRate);

} // namespace nodeshared
} // namespace voxra
