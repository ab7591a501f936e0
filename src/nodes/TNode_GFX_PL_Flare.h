// The point-light flare modifier: a camera-facing glow at its light, faded by visibility.
// Until its own behaviour lands this keeps no properties of its own; the descriptor already
// answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_GFX_PL_Flare_Desc final : public TNode_GFX_Desc {
public:
    static const TNode_GFX_PL_Flare_Desc& Instance();
    const char* GetTypeName() const override { return "PtL Flare"; }
    const char* GetGuiFile() const override
    {
        return "Data\\Editor\\Node GUI\\GFX_PL_Flare_GUI.txt";
    }
    TNode_GFX* Create() const override;
    TNode_GFX* Clone(const TNode_GFX& source) const override;

private:
    TNode_GFX_PL_Flare_Desc();
};

class TNode_GFX_PL_Flare : public TNode_GFX {
public:
    void AttachTo(TNode& node) override;
    void Release() override;
    const TNode_GFX_Desc& GetDesc() const override;
};

} // namespace voxra
