// Shader set: compiling from disk or archive, look-up by name, binding and constants.
#include "render/ShaderManager.h"
#include "core/Text.h"
#include "core/Log.h"
#include "render/RenderDevice.h"
#include "render/ResourcePath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace voxra {

using namespace platform;

namespace {

// The folder handed to MakeHostPath to find the shaders on disk. Each disk entry records the next
// constant as its folder, so CompileEntry can read the file again later.
constexpr const char* kShaderFolder = "Data//Shaders";
constexpr const char* kShaderEntryFolder = "Data//Shaders\\";

// Either slash counts as a separator, so paths written with "/" and with "\" compare the same.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Archive names are compared as the archive compares them: "\" and "/" alike, case ignored.
// A separator must follow, so "Data\ShadersOld\x.vsh" is not taken for a shader.
bool BeginsWithFolder(const char* name, const char* folder)
{
    // The loop walks the folder prefix. When it ends, i indexes the character of name just past
    // that prefix.
    size_t i = 0;
    for (; folder[i]; ++i) {
        char a = name[i], b = folder[i];
        // The name ends before the prefix does, so it is too short to lie inside the folder.
        if (!a)
            return false;
        if (IsSeparator(a) && IsSeparator(b))
            continue;
        if (AsciiLower(a) != AsciiLower(b))
            return false;
    }
    // Example with folder "Data\Shaders": "data/shaders/a.vsh" passes, because '/' follows the
    // prefix and 'a' follows that. "Data\Shaders\" fails because nothing follows the separator.
    // "Data\ShadersOld\x.vsh" fails because 'O' is not a separator.
    return IsSeparator(name[i]) && name[i + 1] != '\0';
}

} // namespace

ShaderManager& GetShaderManager()
{
    // Never destroyed: shader objects may outlive the graphics library's own teardown at exit.
    static ShaderManager* manager = new ShaderManager();
    return *manager;
}

// Releases each entry's shader object. The entries themselves go with the vectors.
ShaderManager::~ShaderManager() { ReleaseShaders(); }

void ShaderManager::Init(Window* w)
{
    // The window is stored on every call, even when compiling is skipped, so a later Init can
    // replace it without compiling again.
    window = w;
    // A second Init does not compile. RecompileShaders, or ResetForTests followed by Init, are the
    // ways to compile again.
    if (compiled)
        return;
    // UseArchive is read only here, so it must be set before the first Init.
    if (UseArchive)
        CompileFromArchive();
    else
        CompileFromDisk();
    // This is set even when the folder was not found or nothing compiled, so Init never retries a
    // failed set.
    compiled = true;
}

void ShaderManager::CompileFromDisk()
{
    namespace fs = std::filesystem;
    std::string relative, folder;
    // If either step fails, the set stays empty and every Find returns index -1.
    if (!MakeHostPath(kShaderFolder, "", relative) || !ResolveHostDirectory(relative, folder))
        return;
    // The directory's own order differs between file systems; sorted names keep the indices
    // the same on every machine.
    std::vector<std::string> vertexNames, pixelNames;
    std::error_code ec;
    // The error_code overloads end the loop on an error instead of throwing. Names gathered before
    // the error are kept.
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Directories and other non-regular entries are skipped, and so is any entry whose type
        // check reports an error.
        if (!it->is_regular_file(ec))
            continue;
        std::string name = it->path().filename().string();
        if (EndsWithNoCase(name.c_str(), ".vsh"))
            vertexNames.push_back(name);
        else if (EndsWithNoCase(name.c_str(), ".psh"))
            pixelNames.push_back(name);
    }
    // std::string sorts byte by byte, so upper-case names come first. Example: "Zed.vsh" gets
    // index 0, ahead of "alpha.vsh".
    std::sort(vertexNames.begin(), vertexNames.end());
    std::sort(pixelNames.begin(), pixelNames.end());
    // Pass 0 fills vertexEntries and pass 1 fills pixelEntries. A position in either vector is the
    // index a reference holds.
    for (int pass = 0; pass < 2; ++pass) {
        bool vertex = pass == 0;
        for (const std::string& name : vertex ? vertexNames : pixelNames) {
            ShaderEntry entry;
            CopyName(entry.name, name.c_str());
            CopyName(entry.folder, kShaderEntryFolder);
            // A shader that fails to compile is still pushed with a null shader. Indices therefore
            // never shift, and RecompileShaders can try it again.
            CompileEntry(entry, vertex);
            (vertex ? vertexEntries : pixelEntries).push_back(entry);
        }
    }
}

void ShaderManager::CompileFromArchive()
{
    // The list is a chain linked through next. It is walked in both passes and freed once at the
    // end.
    ArchiveEntryInfo* list = nullptr;
    ListArchivedFiles(GetResourceArchive(), &list);
    // Here the archive's own order, not a sorted one, sets each entry's index.
    for (int pass = 0; pass < 2; ++pass) {
        bool vertex = pass == 0;
        for (ArchiveEntryInfo* e = list; e; e = e->next) {
            // Nameless entries, folder entries and names outside Data\Shaders are skipped. Only
            // the prefix is tested, so files in subfolders below it are taken too.
            if (!e->name || IsFolderEntry(*e) || !BeginsWithFolder(e->name, "Data\\Shaders"))
                continue;
            // The suffix is tested without its dot here.
            if (!EndsWithNoCase(e->name, vertex ? "vsh" : "psh"))
                continue;
            std::vector<uint8_t> source;
            // A failed read still records the entry (with no shader), so the indices of later
            // entries stay put.
            bool read = ReadArchivedResource(e->name, source);
            std::string full = e->name;
            // BeginsWithFolder guarantees a separator, so cut is found. Example:
            // "Data\Shaders\sky.psh" gives name "sky.psh" and folder "Data\Shaders\".
            size_t cut = full.find_last_of("\\/");
            ShaderEntry entry;
            CopyName(entry.name, full.substr(cut + 1).c_str());
            CopyName(entry.folder, full.substr(0, cut + 1).c_str());
            // CompileEntry passes this flag to ReadDataFile, so a later RecompileShaders reads the
            // file from the archive again.
            entry.FromArchive = true;
            if (read)
                Compile(entry, vertex, source);
            else
                GetLog().Write("Cannot compile %s", entry.name);
            (vertex ? vertexEntries : pixelEntries).push_back(entry);
        }
    }
    // Entries hold copies of the names, not pointers into the list, so freeing it here leaves them
    // intact.
    FreeArchiveList(list);
}

void ShaderManager::CompileEntry(ShaderEntry& entry, bool vertex)
{
    std::vector<uint8_t> source;
    // When the read fails, Compile is not reached, and any shader the entry already had is kept as
    // it was.
    if (!ReadDataFile(entry.folder, entry.name, entry.FromArchive, source)) {
        GetLog().Write("Cannot compile %s", entry.name);
        return;
    }
    Compile(entry, vertex, source);
}

void ShaderManager::Compile(ShaderEntry& entry, bool vertex, const std::vector<uint8_t>& source)
{
    // The old shader is released first. A recompile therefore does not leak, and a failed compile
    // leaves the entry null.
    SafeRelease(entry.shader);
    GfxDevice* device = GetRenderDevice().Device();
    std::string text(source.begin(), source.end());
    std::string errors;
    // The result starts as a failure, so with no device the entry ends null and the failure is
    // logged.
    HRESULT hr = ERR_INVALIDCALL;
    if (device) {
        if (vertex) {
            VertexShader* vs = nullptr;
            hr = device->CreateVertexShader(text, &vs, &errors);
            entry.shader = Succeeded(hr) ? vs : nullptr;
        } else {
            PixelShader* ps = nullptr;
            hr = device->CreatePixelShader(text, &ps, &errors);
            entry.shader = Succeeded(hr) ? ps : nullptr;
        }
    }
    // A failing result and a null object both count as failure.
    if (Failed(hr) || !entry.shader) {
        entry.shader = nullptr;
        GetLog().Write("Cannot compile %s", entry.name);
        // The log keeps its one line per event; the compiler's own words go to the console.
        if (!errors.empty())
            std::fprintf(stderr, "%s: %s\n", entry.name, errors.c_str());
    }
}

// Only the shader objects go. Entries, names and indices stay, so existing references work again
// after RecompileShaders.
void ShaderManager::ReleaseShaders()
{
    for (ShaderEntry& e : vertexEntries)
        SafeRelease(e.shader);
    for (ShaderEntry& e : pixelEntries)
        SafeRelease(e.shader);
}

void ShaderManager::ResetForTests()
{
    ReleaseShaders();
    vertexEntries.clear();
    pixelEntries.clear();
    compiled = false;
    UseArchive = false;
    // The bound references are cleared because their indices would point into the emptied vectors.
    boundVertex = VertexShaderRef{};
    boundPixel = PixelShaderRef{};
    window = nullptr;
}

// Every entry is read and compiled again in place, keeping its index. Files added since Init are
// not picked up.
void ShaderManager::RecompileShaders()
{
    for (ShaderEntry& e : vertexEntries)
        CompileEntry(e, true);
    for (ShaderEntry& e : pixelEntries)
        CompileEntry(e, false);
}

VertexShaderRef ShaderManager::FindVertexShader(const char* baseName) const
{
    VertexShaderRef ref;
    // ref.name keeps the base name even when nothing matches. In that case index stays -1.
    CopyName(ref.name, baseName ? baseName : "");
    // Example: "Water" becomes "Water.vsh", which is compared with EqualsNoCase against each
    // entry's name.
    std::string wanted = std::string(ref.name) + ".vsh";
    for (size_t i = 0; i < vertexEntries.size(); ++i)
        if (EqualsNoCase(vertexEntries[i].name, wanted.c_str())) {
            ref.index = int(i);
            // The first match wins, so duplicate names (possible from archive subfolders) resolve
            // to the lower index.
            break;
        }
    return ref;
}

PixelShaderRef ShaderManager::FindPixelShader(const char* baseName) const
{
    PixelShaderRef ref;
    CopyName(ref.name, baseName ? baseName : "");
    std::string wanted = std::string(ref.name) + ".psh";
    for (size_t i = 0; i < pixelEntries.size(); ++i)
        if (EqualsNoCase(pixelEntries[i].name, wanted.c_str())) {
            ref.index = int(i);
            break;
        }
    return ref;
}

Shader* ShaderManager::VertexShaderOf(const VertexShaderRef& ref) const
{
    // The range check makes -1, and any index beyond the current entries, give null.
    return ref.index >= 0 && ref.index < int(vertexEntries.size()) ? vertexEntries[size_t(ref.index)].shader : nullptr;
}

Shader* ShaderManager::PixelShaderOf(const PixelShaderRef& ref) const
{
    return ref.index >= 0 && ref.index < int(pixelEntries.size()) ? pixelEntries[size_t(ref.index)].shader : nullptr;
}

void ShaderManager::SetShaders(const VertexShaderRef* vertex, const PixelShaderRef* pixel)
{
    // The references are copied, so the caller's references need not outlive the call.
    boundVertex = vertex ? *vertex : VertexShaderRef{};
    boundPixel = pixel ? *pixel : PixelShaderRef{};
    GfxDevice* device = GetRenderDevice().Device();
    // The bound references are recorded even when there is no device to bind them on.
    if (!device)
        return;
    // A null shader unbinds that stage of the pipeline.
    device->SetVertexShader(static_cast<VertexShader*>(VertexShaderOf(boundVertex)));
    device->SetPixelShader(static_cast<PixelShader*>(PixelShaderOf(boundPixel)));
}

bool ShaderManager::HasBoundVertexShader() const { return VertexShaderOf(boundVertex) != nullptr; }

bool ShaderManager::SetConstant(Shader* shader, const char* name, const float* values, uint32_t count)
{
    // HasConstant is asked first, so a name the shader lacks returns false without touching the
    // shader.
    if (!shader || !name || !values || count == 0 || !shader->HasConstant(name))
        return false;
    return Succeeded(shader->SetConstant(name, values, count));
}

bool ShaderManager::SetFloat(const VertexShaderRef& ref, const char* name, float value)
{
    return SetConstant(VertexShaderOf(ref), name, &value, 1);
}

bool ShaderManager::SetFloatArray(const VertexShaderRef& ref, const char* name, const float* values, uint32_t count)
{
    return SetConstant(VertexShaderOf(ref), name, values, count);
}

bool ShaderManager::SetVector(const VertexShaderRef& ref, const char* name, const Vector4& value)
{
    // x is taken as the first of four adjacent floats.
    return SetConstant(VertexShaderOf(ref), name, &value.x, 4);
}

bool ShaderManager::SetMatrix(const VertexShaderRef& ref, const char* name, const Matrix& value)
{
    return SetConstant(VertexShaderOf(ref), name, value.Data(), 16);
}

bool ShaderManager::SetMatrixArray(const VertexShaderRef& ref, const char* name, const Matrix* values, uint32_t count)
{
    if (!values || count == 0)
        return false;
    // Reads count * 16 floats starting at values[0]. Example: 3 matrices send 48 floats.
    return SetConstant(VertexShaderOf(ref), name, values[0].Data(), count * 16);
}

bool ShaderManager::SetFloatArray(const PixelShaderRef& ref, const char* name, const float* values, uint32_t count)
{
    return SetConstant(PixelShaderOf(ref), name, values, count);
}

bool ShaderManager::SetVector(const PixelShaderRef& ref, const char* name, const Vector4& value)
{
    return SetConstant(PixelShaderOf(ref), name, &value.x, 4);
}

} // namespace voxra
