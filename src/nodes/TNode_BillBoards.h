// The billboards node: camera-facing textured squares at fixed points, drawn with one texture.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_BillBoards_Desc final : public TNode_Desc {
public:
    static const TNode_BillBoards_Desc& Instance();
    bool IsCopyable() const override { return false; }
    const char* GetTypeName() const override { return "BillBoards"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return true; }
    bool HasPosition() const override { return false; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override { return "Data\\Editor\\Node GUI\\BillBoards_GUI.txt"; }
    const char* GetCategory() const override { return "Geometry"; }
    const char* GetLabel() const override { return "BillBoards"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_BillBoards_Desc() = default;
};

class TNode_BillBoards : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
