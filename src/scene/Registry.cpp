// The node and modifier registries. Static constructors run in an order the language leaves
// open across files, so the built-in types are not registered by their own constructors: the
// layer that defines them registers them all, in start-up order, from one function, and they
// stay ahead of any type added earlier (a test's, from its own static constructor).
#include "scene/Registry.h"

#include "scene/Node.h"

#include <cstring>

namespace voxra {

namespace {

// Plain arrays with constant initialisation: usable from any static constructor, and never
// destroyed before code that runs at exit.
constinit DescTable<const TNode_Desc> nodeRegistry;
constinit DescTable<const TNode_GFX_Desc> gfxRegistry;
constinit int builtinNodes = 0;
constinit int builtinGfx = 0;

bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

} // namespace

bool RegisterNodeDesc(const TNode_Desc& desc, RegistrySection section)
{
    if (section == RegistrySection::Added)
        return nodeRegistry.Add(&desc);
    if (!nodeRegistry.Insert(builtinNodes, &desc))
        return false;
    ++builtinNodes;
    return true;
}

bool RegisterGfxDesc(const TNode_GFX_Desc& desc, RegistrySection section)
{
    if (section == RegistrySection::Added)
        return gfxRegistry.Add(&desc);
    if (!gfxRegistry.Insert(builtinGfx, &desc))
        return false;
    ++builtinGfx;
    return true;
}

const TNode_Desc* FindNodeDesc(const char* typeName)
{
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
    return nodeRegistry.Count();
}

const TNode_Desc* NodeDescAt(int i)
{
    return nodeRegistry.At(i);
}

const TNode_GFX_Desc* FindGfxDesc(const char* typeName)
{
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
    return gfxRegistry.Count();
}

const char* GfxTypeNameAt(int i)
{
    const TNode_GFX_Desc* desc = GfxDescAt(i);
    return desc ? desc->GetTypeName() : "";
}

const TNode_GFX_Desc* GfxDescAt(int i)
{
    return gfxRegistry.At(i);
}

} // namespace voxra
