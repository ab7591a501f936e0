// A node or modifier type's property table: one row per property, naming its element in the
// scene file, its kind, the editor panel's control, and the field it lives in. The scene
// reader and writer, Clone and the value container all walk this one table, so adding a
// property is one row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

class TiXmlElement;

namespace voxra {

class TNode;
class TNode_GFX;
class XmlWriter;

enum class PropertyKind : int32_t { Bool, Int, Float, Text };

struct PropertyDef {
    const char* name = "";
    PropertyKind kind = PropertyKind::Float;
    const char* controlId = "";
    // The field in a node (or modifier) of the table's type; null for an object of any other
    // type, so a table can never reach into the wrong memory.
    void* (*nodeField)(TNode&) = nullptr;
    void* (*gfxField)(TNode_GFX&) = nullptr;
    size_t capacity = 0; // Text: the field's size in bytes, terminating zero included

    void* Field(TNode& node) const { return nodeField ? nodeField(node) : nullptr; }
    void* Field(TNode_GFX& gfx) const { return gfxField ? gfxField(gfx) : nullptr; }
};

using PropertyList = std::span<const PropertyDef>;

namespace property_detail {

template <class T> struct MemberOf;
template <class C, class T> struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

template <class T> constexpr PropertyKind KindOf()
{
    if constexpr (std::is_same_v<T, bool>)
        return PropertyKind::Bool;
    else if constexpr (std::is_same_v<T, int32_t>)
        return PropertyKind::Int;
    else if constexpr (std::is_same_v<T, float>)
        return PropertyKind::Float;
    else {
        static_assert(std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>,
                      "a property is a bool, int32_t, float or fixed char array");
        return PropertyKind::Text;
    }
}

} // namespace property_detail

// One row: Prop<&TNode_Fade::R>("R") or, with a panel control, Prop<&T::x>("Speed", "IDC_SPEED").
template <auto Member>
PropertyDef Prop(const char* name, const char* controlId = "")
{
    using M = property_detail::MemberOf<decltype(Member)>;
    using Class = typename M::Class;
    using Type = typename M::Type;
    PropertyDef def;
    def.name = name;
    def.kind = property_detail::KindOf<Type>();
    def.controlId = controlId;
    def.capacity = std::is_array_v<Type> ? sizeof(Type) : 0;
    if constexpr (std::is_base_of_v<TNode, Class>) {
        def.nodeField = [](TNode& node) -> void* {
            auto* typed = dynamic_cast<Class*>(&node);
            return typed ? static_cast<void*>(&(typed->*Member)) : nullptr;
        };
    } else {
        static_assert(std::is_base_of_v<TNode_GFX, Class>, "properties belong to nodes or modifiers");
        def.gfxField = [](TNode_GFX& gfx) -> void* {
            auto* typed = dynamic_cast<Class*>(&gfx);
            return typed ? static_cast<void*>(&(typed->*Member)) : nullptr;
        };
    }
    return def;
}

// Writes every property of the table as an element at the given indent level.
void WriteProperties(XmlWriter& writer, int level, PropertyList properties, TNode& node);
void WriteProperties(XmlWriter& writer, int level, PropertyList properties, TNode_GFX& gfx);
// Reads what the element holds; properties it lacks keep their values.
void ReadProperties(const TiXmlElement& element, PropertyList properties, TNode& node);
void ReadProperties(const TiXmlElement& element, PropertyList properties, TNode_GFX& gfx);
// Copies every property of the table from one object of the type to another.
void CopyProperties(PropertyList properties, const TNode& from, TNode& to);
void CopyProperties(PropertyList properties, const TNode_GFX& from, TNode_GFX& to);

} // namespace voxra
