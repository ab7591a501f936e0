// The ambient light: a passive colour record that per-pixel lighting reads from its type group.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_AmbientLight_Desc final : public TNode_Desc {
public:
    static const TNode_AmbientLight_Desc& Instance();
    bool IsCopyable() const override { return false; }
    const char* GetTypeName() const override { return "AmbientLight"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return false; }
    bool HasPosition() const override { return true; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override
    {
        return "Data\\Editor\\Node GUI\\AmbientLight_GUI.txt";
    }
    const char* GetCategory() const override { return "Lighting"; }
    const char* GetLabel() const override { return "Ambient"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_AmbientLight_Desc() = default;
};

class TNode_AmbientLight : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
