// The camera track: a camera path that the saver controller plays while the scene runs.
// Until its own behaviour lands this is a plain node that keeps only the base properties; the
// descriptor already answers with the type's final metadata.
#pragma once
#include "scene/Node.h"

namespace voxra {

class TNode_CameraTrack_Desc final : public TNode_Desc {
public:
    static const TNode_CameraTrack_Desc& Instance();
    bool IsCopyable() const override { return true; }
    const char* GetTypeName() const override { return "CameraTrack"; }
    const char* GetListKind() const override { return "GeomObj"; }
    bool IsDrawnWhenRunning() const override { return false; }
    bool HasPosition() const override { return false; }
    bool HasScale() const override { return false; }
    const char* GetGuiFile() const override
    {
        return "Data\\Editor\\Node GUI\\CameraTrack_GUI.txt";
    }
    const char* GetCategory() const override { return "Cameras"; }
    const char* GetLabel() const override { return "TrackCam"; }
    TNode* Create() const override;
    TNode* Clone(const TNode& source) const override;

private:
    TNode_CameraTrack_Desc() = default;
};

class TNode_CameraTrack : public TNode {
public:
    void Init() override;
    void Release() override;
    const TNode_Desc& GetDesc() const override;
};

} // namespace voxra
