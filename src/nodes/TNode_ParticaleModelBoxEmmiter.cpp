// The ParticaleModelBoxEmmiter node type's descriptor record.
#include "nodes/TNode_ParticaleModelBoxEmmiter.h"

namespace voxra {

// hasScale true is what makes this the box variant: EmitterNode::Init passes it to InitEmitter as
// the box flag, so births spread over the node's scale, centred on it, instead of starting at its
// position.
TNode_ParticaleModelBoxEmmiter_Desc::TNode_ParticaleModelBoxEmmiter_Desc()
    : EmitterType({.typeName = "ParticaleModelBoxEmmiter",
          .listKind = kListGeomObj,
          .category = "Particals",
          .label = "EMD Box",
          .guiFile = "Data\\Editor\\Node GUI\\ParticaleModelBoxEmmiter_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = true,
          .hasPosition = true,
          .hasScale = true,
          .drawPriority = DrawPriority::Particles,
          .typeGroup = GroupName::ParticleEmitter})
{
}

} // namespace voxra
