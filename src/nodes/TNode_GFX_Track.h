// The track modifier: makes its node follow a named track while the scene runs.
// Until its own behaviour lands this keeps no properties of its own; the descriptor already
// answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_GFX_Track_Desc final : public TNode_GFX_Desc {
public:
    static const TNode_GFX_Track_Desc& Instance();
    const char* GetTypeName() const override { return "Track"; }
    const char* GetGuiFile() const override { return "Data\\Editor\\Node GUI\\GFX_Track_GUI.txt"; }
    TNode_GFX* Create() const override;
    TNode_GFX* Clone(const TNode_GFX& source) const override;

private:
    TNode_GFX_Track_Desc();
};

class TNode_GFX_Track : public TNode_GFX {
public:
    const TNode_GFX_Desc& GetDesc() const override;
};

} // namespace voxra
