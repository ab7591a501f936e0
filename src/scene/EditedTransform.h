// The transform the scene editor's gizmo edits, as node types see it. A selected node copies its
// transform in (PushEditorTransform) and takes the edited one back every frame
// (PullEditorTransform); the gizmo's handles, drawing and picking belong to the editor, which
// owns this record, so node types never depend on the editor.
#pragma once
#include "core/Math.h"

#include <cstdint>

namespace voxra {

struct EditedTransform {
    Vector3 position{0.0f, 0.0f, 0.0f};
    Matrix rotation;                  // row-major, row vectors
    Vector3 scale{1.0f, 1.0f, 1.0f};
    // 0 uniform scale, 1 x and y independent, 2 x, y and z independent.
    int32_t scaleAxes = 0;
    // Handles shown and active; a type may clear it for a node it cannot transform.
    bool enabled = true;
};

} // namespace voxra
