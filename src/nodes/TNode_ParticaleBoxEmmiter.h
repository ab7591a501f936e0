// The box particle emitter: textured particles born at random points of a box around the node.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_ParticaleBoxEmmiter_Desc final : public TNode_Desc {
public:
    static const TNode_ParticaleBoxEmmiter_Desc& Instance();
    bool IsCopyable() const override { return true; }
    const char* GetTypeName() const override { return "ParticaleBoxEmmiter"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return true; }
    bool HasPosition() const override { return true; }
    bool HasScale() const override { return true; }
    const char* GetGuiFile() const override
    {
        return "Data\\Editor\\Node GUI\\ParticaleBoxEmmiter_GUI.txt";
    }
    const char* GetCategory() const override { return "Particals"; }
    const char* GetLabel() const override { return "Box"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_ParticaleBoxEmmiter_Desc() = default;
};

class TNode_ParticaleBoxEmmiter : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
