// The sun: a corona and lens-flare sprites, faded by how much of the sun is visible.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_Sun_Desc final : public TNode_Desc {
public:
    static const TNode_Sun_Desc& Instance();
    bool IsCopyable() const override { return true; }
    const char* GetTypeName() const override { return "Sun"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return true; }
    bool HasPosition() const override { return true; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override { return "Data\\Editor\\Node GUI\\Sun_GUI.txt"; }
    const char* GetCategory() const override { return "Enviroment"; }
    const char* GetLabel() const override { return "Sun"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_Sun_Desc() = default;
};

class TNode_Sun : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
