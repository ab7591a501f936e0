// The sound node: a sound effect played at its position in the scene.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_Sound_Desc final : public TNode_Desc {
public:
    static const TNode_Sound_Desc& Instance();
    bool IsCopyable() const override { return true; }
    const char* GetTypeName() const override { return "Sound"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return false; }
    bool HasPosition() const override { return true; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override { return "Data\\Editor\\Node GUI\\Sound_GUI.txt"; }
    const char* GetCategory() const override { return "Sound"; }
    const char* GetLabel() const override { return "SFX"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_Sound_Desc() = default;
};

class TNode_Sound : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
