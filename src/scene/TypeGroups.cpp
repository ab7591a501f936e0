// Type groups, searched by exact name; members kept in ascending render priority.
#include "scene/TypeGroups.h"

#include "scene/Node.h"
#include "core/Text.h"

#include <algorithm>
#include <cstring>

namespace voxra {

namespace {

// Looks names up as they are stored, cut to the field, so an overlong name always finds the
// group it created.
bool SameGroupName(const TypeGroup& group, const char* name)
{
    char key[kTypeGroupNameSize];
    CopyName(key, name);
    return std::strcmp(group.name, key) == 0;
}

} // namespace

TypeGroup* TypeGroups::Find(const char* name)
{
    for (TypeGroup& group : groups) {
        if (SameGroupName(group, name)) {
            return &group;
        }
    }
    return nullptr;
}

void TypeGroups::Add(TNode* node, const char* name)
{
    if (!node) {
        return;
    }
    TypeGroup* group = Find(name);
    if (!group) {
        TypeGroup& created = groups.emplace_back();
        CopyName(created.name, name);
        created.members.push_back(node);
        return;
    }
    auto& members = group->members;
    if (std::find(members.begin(), members.end(), node) != members.end()) {
        return;
    }
    auto later = std::find_if(members.begin(), members.end(), [node](const TNode* m) {
        return m->renderPriority > node->renderPriority;
    });
    members.insert(later, node);
}

void TypeGroups::Remove(TNode* node, const char* name)
{
    TypeGroup* group = Find(name);
    if (!group) {
        return;
    }
    auto it = std::find(group->members.begin(), group->members.end(), node);
    if (it != group->members.end()) {
        group->members.erase(it);
    }
}

void TypeGroups::RemoveAll(const TNode* node)
{
    for (TypeGroup& group : groups) {
        std::erase(group.members, node);
    }
}

TypeGroups& GetTypeGroups()
{
    static TypeGroups* groups = new TypeGroups;
    return *groups;
}

} // namespace voxra
