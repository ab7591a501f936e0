// The track: a path of points that Track modifiers make their nodes follow.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_Track_Desc final : public TNode_Desc {
public:
    static const TNode_Track_Desc& Instance();
    bool IsCopyable() const override { return true; }
    const char* GetTypeName() const override { return "Track"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return false; }
    bool HasPosition() const override { return true; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override { return "Data\\Editor\\Node GUI\\Track_GUI.txt"; }
    const char* GetCategory() const override { return "Track"; }
    const char* GetLabel() const override { return "Track"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_Track_Desc() = default;
};

class TNode_Track : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
