// The process-wide set of vertex (".vsh") and pixel (".psh") shaders, compiled once from the
// GLSL files of "Data\Shaders" (or from the media archive) and handed out by base name, letter
// case ignored. A shader that does not compile keeps its entry, binds no shader and ignores its
// constants. Constants are set by their name in the source.
#pragma once
#include "platform/Gfx.h"
#include "core/Math.h"

#include <cstdint>
#include <vector>

namespace voxra {

namespace platform {
class Window;
}

struct VertexShaderRef {
    char name[128] = "";
    int index = -1;
};

// Only the index is kept: the constants are reached through the entry, so a reference taken
// before a device reset still works after the shaders are compiled again.
struct PixelShaderRef {
    char name[128] = "";
    int index = -1;
};

struct ShaderEntry {
    char name[256] = "";   // file name with extension
    char folder[256] = ""; // ending in a backslash
    platform::Shader* shader = nullptr;
    bool FromArchive = false;
};

class ShaderManager {
public:
    ShaderManager() = default;
    ~ShaderManager();
    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    // Stores the window and compiles the set unless it is compiled already.
    void Init(platform::Window* window);
    void ReleaseShaders();
    void RecompileShaders();
    // Releases and forgets every entry, so the next Init compiles again (tests).
    void ResetForTests();

    VertexShaderRef FindVertexShader(const char* baseName) const;
    PixelShaderRef FindPixelShader(const char* baseName) const;

    // Null or index -1 sets no shader of that kind.
    void SetShaders(const VertexShaderRef* vertex, const PixelShaderRef* pixel);
    const VertexShaderRef& BoundVertexShader() const { return boundVertex; }
    const PixelShaderRef& BoundPixelShader() const { return boundPixel; }
    // True when the bound vertex reference has a compiled shader.
    bool HasBoundVertexShader() const;

    // Vertex constants. Each returns false (and does nothing) for index -1, a shader that did
    // not compile or a name the shader does not have.
    bool SetFloat(const VertexShaderRef& ref, const char* name, float value);
    bool SetFloatArray(const VertexShaderRef& ref, const char* name, const float* values, uint32_t count);
    bool SetVector(const VertexShaderRef& ref, const char* name, const Vector4& value);
    bool SetMatrix(const VertexShaderRef& ref, const char* name, const Matrix& value);
    bool SetMatrixArray(const VertexShaderRef& ref, const char* name, const Matrix* values, uint32_t count);
    // Pixel constants.
    bool SetFloatArray(const PixelShaderRef& ref, const char* name, const float* values, uint32_t count);
    bool SetVector(const PixelShaderRef& ref, const char* name, const Vector4& value);

    const std::vector<ShaderEntry>& VertexEntries() const { return vertexEntries; }
    const std::vector<ShaderEntry>& PixelEntries() const { return pixelEntries; }
    bool IsCompiled() const { return compiled; }

    bool UseArchive = false;

private:
    void CompileFromDisk();
    void CompileFromArchive();
    // Compiles one source into entry.shader; logs "Cannot compile" on failure.
    void Compile(ShaderEntry& entry, bool vertex, const std::vector<uint8_t>& source);
    void CompileEntry(ShaderEntry& entry, bool vertex);
    bool SetConstant(platform::Shader* shader, const char* name, const float* values, uint32_t count);
    platform::Shader* VertexShaderOf(const VertexShaderRef& ref) const;
    platform::Shader* PixelShaderOf(const PixelShaderRef& ref) const;

    std::vector<ShaderEntry> vertexEntries;
    std::vector<ShaderEntry> pixelEntries;
    platform::Window* window = nullptr;
    bool compiled = false;
    VertexShaderRef boundVertex;
    PixelShaderRef boundPixel;
};

// The process's shader set.
ShaderManager& GetShaderManager();

} // namespace voxra
