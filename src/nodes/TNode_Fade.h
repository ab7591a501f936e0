// The fade node: a full-screen colour overlay drawn last, and the value container that carries
// its colour through the scene file.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

// The Fade node's colour as three float properties "R", "G", "B".
class TValueContainerFade final : public TValueContainer {
public:
    const char* GetPanelName() const override { return "IDD_Fade"; }
    void Declare() override;
    void Bind() override;
};

class TNode_Fade_Desc final : public TNode_Desc {
public:
    static const TNode_Fade_Desc& Instance();
    bool IsCopyable() const override { return false; }
    const char* GetTypeName() const override { return "Fade"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return true; }
    bool HasPosition() const override { return false; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override { return "Data\\Editor\\Node GUI\\Fade_GUI.txt"; }
    const char* GetCategory() const override { return "PostProcess"; }
    const char* GetLabel() const override { return "Fade"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;
    TValueContainer* GetValueContainer() const override { return &container; }

private:
    TNode_Fade_Desc();
    mutable TValueContainerFade container;
};

class TNode_Fade : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;

    // Overlay colour, 0 to 1.
    float R = 1.0f;
    float G = 1.0f;
    float B = 1.0f;
};

} // namespace voxra
