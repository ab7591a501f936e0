// The two type registries: fixed tables of the node and modifier descriptors, searched by exact,
// case-sensitive type name. The built-in types are registered in one fixed order the first time
// any registry function runs, so indices (and the editor's palette order) never depend on the
// order in which the linker happens to run static constructors.
#pragma once
#include <cstddef>

namespace voxra {

class TNode;
class TNode_GFX;
class TNode_Desc;
class TNode_GFX_Desc;

constexpr int kRegistrySize = 100;

// A fixed table of descriptor pointers that only grows.
template <class Desc>
class DescTable {
public:
    // False (and nothing stored) when the table is full or desc is null.
    bool Add(Desc* desc)
    {
        if (!desc || count >= kRegistrySize) {
            return false;
        }
        entries[count++] = desc;
        return true;
    }
    int Count() const { return count; }
    Desc* At(int i) const { return (i >= 0 && i < count) ? entries[i] : nullptr; }

private:
    Desc* entries[kRegistrySize] = {};
    int count = 0;
};

// Appends a descriptor after the built-in ones; false when the registry is full. Used by the
// built-in registration and by tests that add their own types.
bool RegisterNodeDesc(const TNode_Desc& desc);
bool RegisterGfxDesc(const TNode_GFX_Desc& desc);

const TNode_Desc* FindNodeDesc(const char* typeName);
// Create of the descriptor with that type name (node constructed and Init done), or null.
TNode* CreateNode(const char* typeName);
// The descriptor's Clone with the copy's dirtyCount set to 2; null when the type does not
// clone.
TNode* CloneNode(const TNode& node);
int NodeDescCount();
// Null outside 0 to count - 1.
const TNode_Desc* NodeDescAt(int i);

const TNode_GFX_Desc* FindGfxDesc(const char* typeName);
TNode_GFX* CreateGfx(const char* typeName);
// True when the modifier type exists and lists nodeTypeName exactly among its attachable types.
bool CanAttachGfx(const char* nodeTypeName, const char* gfxTypeName);
void CopyGfxProperties(const TNode_GFX& from, TNode_GFX& to);
int GfxDescCount();
// "" outside 0 to count - 1.
const char* GfxTypeNameAt(int i);
const TNode_GFX_Desc* GfxDescAt(int i);

// Defined with the node types: registers every built-in node and modifier type in start-up
// order. Called once, by the registry itself.
void RegisterBuiltinNodeTypes();

} // namespace voxra
