// Walking a property table: the scene file's writer and reader and the copy Clone makes.
#include "scene/Property.h"

#include "core/Text.h"
#include "scene/Node.h"
#include "scene/SceneFile.h"

#include <cstring>

namespace voxra {
namespace {

// Elements come out in table order. A row whose accessor gives null for this object (the wrong
// class, or a node row on a modifier) writes nothing.
template <class Object>
void Write(XmlWriter& writer, int level, PropertyList properties, Object& object)
{
    for (const PropertyDef& p : properties) {
        void* field = p.Field(object);
        if (!field)
            continue;
        switch (p.kind) {
        case PropertyKind::Bool: writer.WriteBool(level, p.name, *static_cast<bool*>(field)); break;
        case PropertyKind::Int: writer.WriteInt(level, p.name, *static_cast<int32_t*>(field)); break;
        case PropertyKind::Float: writer.WriteFloat(level, p.name, *static_cast<float*>(field)); break;
        case PropertyKind::Text: writer.WriteText(level, p.name, static_cast<const char*>(field)); break;
        }
    }
}

template <class Object>
void Read(const TiXmlElement& element, PropertyList properties, Object& object)
{
    for (const PropertyDef& p : properties) {
        void* field = p.Field(object);
        if (!field)
            continue;
        switch (p.kind) {
        case PropertyKind::Bool: ReadBool(element, p.name, *static_cast<bool*>(field)); break;
        case PropertyKind::Int: ReadInt(element, p.name, *static_cast<int32_t*>(field)); break;
        case PropertyKind::Float: ReadFloat(element, p.name, *static_cast<float*>(field)); break;
        // p.capacity is sizeof the char array, so the read is bounded by the field's own size.
        case PropertyKind::Text: ReadText(element, p.name, static_cast<char*>(field), p.capacity); break;
        }
    }
}

// The number of bytes Copy moves for a row. For Text this is the whole array, including any bytes
// after the terminating zero.
size_t FieldSize(const PropertyDef& p)
{
    switch (p.kind) {
    case PropertyKind::Bool: return sizeof(bool);
    case PropertyKind::Int: return sizeof(int32_t);
    case PropertyKind::Float: return sizeof(float);
    case PropertyKind::Text: return p.capacity;
    }
    // Not reached for the four kinds; a zero size would make memcpy copy nothing.
    return 0;
}

// Each row is resolved on both objects. If either one is not of the table's class, the accessor
// gives null and that row is skipped.
template <class Object>
void Copy(PropertyList properties, const Object& from, Object& to)
{
    // The accessors hand out writable fields; the source is only read.
    auto& source = const_cast<Object&>(from);
    for (const PropertyDef& p : properties) {
        const void* in = p.Field(source);
        void* out = p.Field(to);
        // The in != out test skips copying an object onto itself, since memcpy with overlapping
        // ranges is undefined.
        if (in && out && in != out)
            std::memcpy(out, in, FieldSize(p));
    }
}

} // namespace

// Overload resolution picks each row's nodeField or gfxField; rows of the other kind have a null
// accessor and are skipped.
void WriteProperties(XmlWriter& writer, int level, PropertyList properties, TNode& node)
{
    Write(writer, level, properties, node);
}
void WriteProperties(XmlWriter& writer, int level, PropertyList properties, TNode_GFX& gfx)
{
    Write(writer, level, properties, gfx);
}
void ReadProperties(const TiXmlElement& element, PropertyList properties, TNode& node)
{
    Read(element, properties, node);
}
void ReadProperties(const TiXmlElement& element, PropertyList properties, TNode_GFX& gfx)
{
    Read(element, properties, gfx);
}
void CopyProperties(PropertyList properties, const TNode& from, TNode& to) { Copy(properties, from, to); }
void CopyProperties(PropertyList properties, const TNode_GFX& from, TNode_GFX& to) { Copy(properties, from, to); }

} // namespace voxra
