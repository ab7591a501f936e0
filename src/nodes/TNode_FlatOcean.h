// The flat ocean: a water plane at y = 0 with a bump texture and a reflection image.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_FlatOcean_Desc final : public TNode_Desc {
public:
    static const TNode_FlatOcean_Desc& Instance();
    bool IsCopyable() const override { return false; }
    const char* GetTypeName() const override { return "FlatOcean"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return true; }
    bool HasPosition() const override { return false; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override { return "Data\\Editor\\Node GUI\\FlatOcean_GUI.txt"; }
    const char* GetCategory() const override { return "Enviroment"; }
    const char* GetLabel() const override { return "FlatOcean"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_FlatOcean_Desc() = default;
};

class TNode_FlatOcean : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
