// The model box emitter: instances of a named model born at random points of a box.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_ParticaleModelBoxEmmiter_Desc final : public TNode_Desc {
public:
    static const TNode_ParticaleModelBoxEmmiter_Desc& Instance();
    bool IsCopyable() const override { return true; }
    const char* GetTypeName() const override { return "ParticaleModelBoxEmmiter"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return true; }
    bool HasPosition() const override { return true; }
    bool HasScale() const override { return true; }
    const char* GetGuiFile() const override
    {
        return "Data\\Editor\\Node GUI\\ParticaleModelBoxEmmiter_GUI.txt";
    }
    const char* GetCategory() const override { return "Particals"; }
    const char* GetLabel() const override { return "EMD Box"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_ParticaleModelBoxEmmiter_Desc() = default;
};

class TNode_ParticaleModelBoxEmmiter : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
