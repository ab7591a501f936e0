// The trigger: a one-shot timer that sends named commands to other nodes when it fires.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_Triger_Desc final : public TNode_Desc {
public:
    static const TNode_Triger_Desc& Instance();
    bool IsCopyable() const override { return true; }
    const char* GetTypeName() const override { return "Triger"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return false; }
    bool HasPosition() const override { return true; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override { return "Data\\Editor\\Node GUI\\Triger_GUI.txt"; }
    const char* GetCategory() const override { return "Logic"; }
    const char* GetLabel() const override { return "Triger"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_Triger_Desc() = default;
};

class TNode_Triger : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
