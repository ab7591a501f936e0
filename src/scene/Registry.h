// The two type registries: fixed tables of the node and modifier descriptors, searched by exact,
// case-sensitive type name. The built-in types are registered in one fixed order by the node
// types' layer (RegisterBuiltinNodeTypes), into a section of their own at the front, so indices
// (and the editor's palette order) never depend on the order in which the linker happens to
// run static constructors.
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
    // The same, stored at position at; later entries move up one.
    bool Insert(int at, Desc* desc)
    {
        if (!desc || count >= kRegistrySize || at < 0 || at > count) {
            return false;
        }
        for (int i = count; i > at; --i) {
            entries[i] = entries[i - 1];
        }
        entries[at] = desc;
        ++count;
        return true;
    }
    int Count() const { return count; }
    Desc* At(int i) const { return (i >= 0 && i < count) ? entries[i] : nullptr; }

private:
    Desc* entries[kRegistrySize] = {};
    int count = 0;
};

// Builtin entries come first, in their registration order, whenever they were registered; Added
// entries follow.
enum class RegistrySection { Builtin, Added };

// Adds a descriptor to its section; false when the registry is full.
bool RegisterNodeDesc(const TNode_Desc& desc, RegistrySection section = RegistrySection::Added);
bool RegisterGfxDesc(const TNode_GFX_Desc& desc, RegistrySection section = RegistrySection::Added);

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

} // namespace voxra
