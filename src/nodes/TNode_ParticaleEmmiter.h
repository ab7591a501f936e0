// The point particle emitter: textured particles born at the node's position.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_ParticaleEmmiter_Desc final : public TNode_Desc {
public:
    static const TNode_ParticaleEmmiter_Desc& Instance();
    bool IsCopyable() const override { return true; }
    const char* GetTypeName() const override { return "ParticaleEmmiter"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return true; }
    bool HasPosition() const override { return true; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override
    {
        return "Data\\Editor\\Node GUI\\ParticaleEmmiter_GUI.txt";
    }
    const char* GetCategory() const override { return "Particals"; }
    const char* GetLabel() const override { return "Point"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_ParticaleEmmiter_Desc() = default;
};

class TNode_ParticaleEmmiter : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
