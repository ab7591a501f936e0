// The saver controller: plays the scene's camera tracks one after another while the scene runs.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_SaverController_Desc final : public TNode_Desc {
public:
    static const TNode_SaverController_Desc& Instance();
    bool IsCopyable() const override { return false; }
    const char* GetTypeName() const override { return "SaverController"; }
    const char* GetListKind() const override { return "SceneController"; }
    bool IsDrawnWhenRunning() const override { return true; }
    bool HasPosition() const override { return false; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override
    {
        return "Data\\Editor\\Node GUI\\SaverController_GUI.txt";
    }
    const char* GetCategory() const override { return "Screen Saver"; }
    const char* GetLabel() const override { return "Controller"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_SaverController_Desc() = default;
};

class TNode_SaverController : public TNode {
public:
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
