// The sky box: six textured faces around the camera, drawn before everything else.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_SkyBox_Desc final : public TNode_Desc {
public:
    static const TNode_SkyBox_Desc& Instance();
    bool IsCopyable() const override { return true; }
    const char* GetTypeName() const override { return "SkyBox"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return true; }
    bool HasPosition() const override { return false; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override { return "Data\\Editor\\Node GUI\\SkyBox_GUI.txt"; }
    const char* GetCategory() const override { return "Enviroment"; }
    const char* GetLabel() const override { return "SkyBox"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_SkyBox_Desc() = default;
};

class TNode_SkyBox : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
