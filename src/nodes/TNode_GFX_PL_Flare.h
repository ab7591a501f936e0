// The point-light flare modifier: a camera-facing glow at its light, faded by visibility.
#pragma once
#include "render/BufferPool.h"
#include "render/Mesh.h"
#include "render/OcclusionQueries.h"
#include "render/TextureManager.h"
#include "scene/NodeKit.h"

namespace voxra {

class TNode_GFX_PL_Flare;

class TNode_GFX_PL_Flare_Desc final : public GfxType<TNode_GFX_PL_Flare_Desc, TNode_GFX_PL_Flare> {
public:
    TNode_GFX_PL_Flare_Desc();
};

class TNode_GFX_PL_Flare : public KitGfx<TNode_GFX_PL_Flare_Desc> {
public:
    void AttachTo(TNode& node) override;
    void LoadProperties(const TiXmlElement& properties) override;
    void Render() override;
    void Release() override;

    void LoadFlareTexture();
    // The visibility the last Render drew with, 0 to 1.
    float LastVisibility() const { return visibility; }

    int vertexBuffer = -1;
    char TexName[128] = "particle.jpg";
    TextureRef texture;
    MeshRef occlusionMesh;
    // Edge length of the glow in world units.
    float Size = 3.0f;
    OcclusionQueries queries;
    VertexLit quadTemplate[6] = {};

private:
    float visibility = 1.0f;
};

} // namespace voxra
