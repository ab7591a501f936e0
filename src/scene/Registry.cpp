// The node and modifier registries. Static constructors run in an order the language leaves
// open across files, so the built-in types are not registered by their own constructors: the
// first call into this file registers them all, in start-up order, from one function.
#include "scene/Registry.h"

#include "scene/Node.h"

#include <cstring>

namespace voxra {

namespace {

// Plain arrays with constant initialisation: usable from any static constructor, and never
// destroyed before code that runs at exit.
constinit DescTable<const TNode_Desc> nodeRegistry;
constinit DescTable<const TNode_GFX_Desc> gfxRegistry;

enum class BuiltinState { NotDone, Registering, Done };
constinit BuiltinState builtinState = BuiltinState::NotDone;

void EnsureBuiltins()
{
    if (builtinState != BuiltinState::NotDone) {
        return;
    }
    builtinState = BuiltinState::Registering;
    RegisterBuiltinNodeTypes();
    builtinState = BuiltinState::Done;
}

bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

} // namespace

bool RegisterNodeDesc(const TNode_Desc& desc)
{
    EnsureBuiltins();
    return nodeRegistry.Add(&desc);
}

bool RegisterGfxDesc(const TNode_GFX_Desc& desc)
{
    EnsureBuiltins();
    return gfxRegistry.Add(&desc);
}

const TNode_Desc* FindNodeDesc(const char* typeName)
{
    EnsureBuiltins();
    for (int i = 0; i < nodeRegistry.Count(); ++i) {
        if (SameName(nodeRegistry.At(i)->GetTypeName(), typeName)) {
            return nodeRegistry.At(i);
        }
    }
    return nullptr;
}

TNode* CreateNode(const char* typeName)
{
    const TNode_Desc* desc = FindNodeDesc(typeName);
    return desc ? desc->Create() : nullptr;
}

TNode* CloneNode(const TNode& node)
{
    TNode* copy = node.GetDesc().Clone(node);
    if (copy) {
        copy->dirtyCount = 2;
    }
    return copy;
}

int NodeDescCount()
{
    EnsureBuiltins();
    return nodeRegistry.Count();
}

const TNode_Desc* NodeDescAt(int i)
{
    EnsureBuiltins();
    return nodeRegistry.At(i);
}

const TNode_GFX_Desc* FindGfxDesc(const char* typeName)
{
    EnsureBuiltins();
    for (int i = 0; i < gfxRegistry.Count(); ++i) {
        if (SameName(gfxRegistry.At(i)->GetTypeName(), typeName)) {
            return gfxRegistry.At(i);
        }
    }
    return nullptr;
}

TNode_GFX* CreateGfx(const char* typeName)
{
    const TNode_GFX_Desc* desc = FindGfxDesc(typeName);
    return desc ? desc->Create() : nullptr;
}

bool CanAttachGfx(const char* nodeTypeName, const char* gfxTypeName)
{
    const TNode_GFX_Desc* desc = FindGfxDesc(gfxTypeName);
    if (!desc) {
        return false;
    }
    for (int i = 0; i < desc->GetAttachableTypeCount(); ++i) {
        if (SameName(desc->GetAttachableType(i), nodeTypeName)) {
            return true;
        }
    }
    return false;
}

void CopyGfxProperties(const TNode_GFX& from, TNode_GFX& to) { from.GetDesc().CopyProperties(from, to); }

int GfxDescCount()
{
    EnsureBuiltins();
    return gfxRegistry.Count();
}

const char* GfxTypeNameAt(int i)
{
    const TNode_GFX_Desc* desc = GfxDescAt(i);
    return desc ? desc->GetTypeName() : "";
}

const TNode_GFX_Desc* GfxDescAt(int i)
{
    EnsureBuiltins();
    return gfxRegistry.At(i);
}

} // namespace voxra
