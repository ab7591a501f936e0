// The Fade node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_Fade.h"

#include "scene/RenderQueue.h"

namespace voxra {

void TValueContainerFade::Declare()
{
    entries.clear();
    Add(ValueType::Float, "R", "");
    Add(ValueType::Float, "G", "");
    Add(ValueType::Float, "B", "");
}

void TValueContainerFade::Bind()
{
    // The container is the Fade type's own, but a wrong node must bind to nothing, not to
    // someone else's memory.
    auto* fade = dynamic_cast<TNode_Fade*>(boundNode);
    float* fields[3] = {nullptr, nullptr, nullptr};
    if (fade) {
        fields[0] = &fade->R;
        fields[1] = &fade->G;
        fields[2] = &fade->B;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].field = i < 3 ? fields[i] : nullptr;
    }
}

TNode_Fade_Desc::TNode_Fade_Desc() { container.Declare(); }

const TNode_Fade_Desc& TNode_Fade_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_Fade_Desc;
    return *desc;
}

TNode* TNode_Fade_Desc::Create() const
{
    auto* node = new TNode_Fade;
    node->Init();
    return node;
}

TNode* TNode_Fade_Desc::Clone(const TNode& source) const
{
    auto* copy = static_cast<TNode_Fade*>(Create());
    CopyNodeBase(source, *copy);
    if (const auto* from = dynamic_cast<const TNode_Fade*>(&source)) {
        copy->R = from->R;
        copy->G = from->G;
        copy->B = from->B;
    }
    return copy;
}

void TNode_Fade::Init()
{
    renderPriority = 22;
    AddToRenderQueue(this, &TNode::Render, 22);
    R = G = B = 1.0f;
}

void TNode_Fade::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
}

const TNode_Desc& TNode_Fade::GetDesc() const
{
    return TNode_Fade_Desc::Instance();
}

} // namespace voxra
