// The animation-graph editor application (mode 1).
#pragma once
#include "app/ICore.h"

namespace voxra {

class CAnimGraphEditor : public ICore {
public:
    void SetupRenderStates() override;
    void Render() override;
};

} // namespace voxra
