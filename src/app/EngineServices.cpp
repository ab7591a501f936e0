// The services' order of bringing up, resetting and letting go.
#include "app/EngineServices.h"

#include "core/Log.h"
#include "render/BufferPool.h"
#include "render/Mesh.h"
#include "render/RenderDevice.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "sound/SoundSystem.h"

namespace voxra {

// Built on the first call and kept until the process exits, so every caller shares one instance.
EngineServices& GetEngineServices()
{
    static EngineServices services;
    return services;
}

int EngineServices::CreateDevice(platform::Window* window)
{
    RenderDevice& device = GetRenderDevice();
    int result = device.CreateDevice(window);
    // The original logged success whatever happened; a failed creation is logged as such.
    GetLog().Write(result == 0 ? "Creating D3DDevice successfull" : "Creating D3DDevice failed");
    GetLog().Write("%s", "");
    // Without a device no manager is brought up and the device's result goes back unchanged. The
    // texture manager comes first because it takes the back-buffer format.
    if (!device.HasDevice())
        return result;
    GetTextureManager().Init(device.BackBufferFormat(), window);
    GetBufferPool().Init(window);
    GetShaderManager().Init(window);
    GetMeshManager().Init(window);
    GetSoundSystem().Init(window);
    return result;
}

// Called before ResetDevice, with AfterReset after it, so render targets and shaders are remade on
// the reset device.
void EngineServices::BeforeReset()
{
    GetTextureManager().ReleaseRenderTargets();
    GetShaderManager().ReleaseShaders();
}

void EngineServices::ResetDevice(platform::Window* window) { GetRenderDevice().Reset(window); }

void EngineServices::AfterReset()
{
    GetTextureManager().RecreateRenderTargets();
    GetShaderManager().RecompileShaders();
}

// Only the texture manager, buffer pool and shader manager are called here.
void EngineServices::Rebind(platform::Window* window)
{
    GetTextureManager().Init(GetRenderDevice().BackBufferFormat(), window);
    GetBufferPool().Init(window);
    GetShaderManager().Init(window);
}

// The device is released before the sound system unloads.
void EngineServices::Shutdown()
{
    GetRenderDevice().Release();
    GetSoundSystem().Unload();
}

} // namespace voxra
