// The scene editor application (mode 0).
#pragma once
#include "app/ICore.h"

namespace voxra {

class C_App : public ICore {
public:
    void SetupRenderStates() override;
    void InitApplication() override;
    void Render() override;
    void OnDestroy() override;
    void Shutdown() override;

private:
    // A scene named on the command line that did not load ends the run, and nothing is saved.
    bool sceneLoadFailed = false;
};

} // namespace voxra
