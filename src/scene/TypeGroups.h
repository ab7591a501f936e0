// Type groups: named lists of nodes ("Model", "PointLight", "ReflectedGeometry" ...) through
// which node types find each other. Members stay ordered by render priority, ties in insertion
// order; a group stays once created, even when empty.
#pragma once
#include <cstddef>
#include <deque>
#include <vector>

namespace voxra {

class TNode;

constexpr size_t kTypeGroupNameSize = 128;

struct TypeGroup {
    // Names longer than 127 characters are cut, here and in every look-up alike.
    char name[kTypeGroupNameSize] = {};
    std::vector<TNode*> members;
};

class TypeGroups {
public:
    void Add(TNode* node, const char* name);
    // Case-sensitive; null when there is no such group.
    TypeGroup* Find(const char* name);
    void Remove(TNode* node, const char* name);
    // Removes the node from every group (used when a node is destroyed).
    void RemoveAll(const TNode* node);
    const std::deque<TypeGroup>& Groups() const { return groups; }
    void Clear() { groups.clear(); }

private:
    // A deque keeps pointers returned by Find valid when later groups are added.
    std::deque<TypeGroup> groups;
};

// The process-wide groups.
TypeGroups& GetTypeGroups();

inline void AddToTypeGroup(TNode* node, const char* name) { GetTypeGroups().Add(node, name); }
inline TypeGroup* FindTypeGroup(const char* name) { return GetTypeGroups().Find(name); }
inline void RemoveFromTypeGroup(TNode* node, const char* name) { GetTypeGroups().Remove(node, name); }

} // namespace voxra
