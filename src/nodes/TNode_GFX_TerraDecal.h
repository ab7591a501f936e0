// The terrain decal modifier: textured rectangles laid on a terrain, following its relief.
// Until its own behaviour lands this keeps no properties of its own; the descriptor already
// answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_GFX_TerraDecal_Desc final : public TNode_GFX_Desc {
public:
    static const TNode_GFX_TerraDecal_Desc& Instance();
    const char* GetTypeName() const override { return "Decals"; }
    const char* GetGuiFile() const override
    {
        return "Data\\Editor\\Node GUI\\GFX_TerraDecals_GUI.txt";
    }
    TNode_GFX* Create() const override;
    TNode_GFX* Clone(const TNode_GFX& source) const override;

private:
    TNode_GFX_TerraDecal_Desc();
};

class TNode_GFX_TerraDecal : public TNode_GFX {
public:
    void AttachTo(TNode& node) override;
    void Release() override;
    const TNode_GFX_Desc& GetDesc() const override;
};

} // namespace voxra
