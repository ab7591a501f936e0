// The point light: a passive colour and radius record read by per-pixel lighting and flares.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_PointLight_Desc final : public TNode_Desc {
public:
    static const TNode_PointLight_Desc& Instance();
    bool IsCopyable() const override { return true; }
    const char* GetTypeName() const override { return "PointLight"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return false; }
    bool HasPosition() const override { return true; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override { return "Data\\Editor\\Node GUI\\PointLight_GUI.txt"; }
    const char* GetCategory() const override { return "Lighting"; }
    const char* GetLabel() const override { return "Point"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_PointLight_Desc() = default;
};

class TNode_PointLight : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
