// The reflection modifier: puts its node into the group the water types mirror.
// Until its own behaviour lands this keeps no properties of its own; the descriptor already
// answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_GFX_Reflection_Desc final : public TNode_GFX_Desc {
public:
    static const TNode_GFX_Reflection_Desc& Instance();
    const char* GetTypeName() const override { return "Reflection"; }
    const char* GetGuiFile() const override
    {
        return "Data\\Editor\\Node GUI\\GFX_Reflection_GUI.txt";
    }
    TNode_GFX* Create() const override;
    TNode_GFX* Clone(const TNode_GFX& source) const override;

private:
    TNode_GFX_Reflection_Desc();
};

class TNode_GFX_Reflection : public TNode_GFX {
public:
    void AttachTo(TNode& node) override;
    void Release() override;
    const TNode_GFX_Desc& GetDesc() const override;
};

} // namespace voxra
