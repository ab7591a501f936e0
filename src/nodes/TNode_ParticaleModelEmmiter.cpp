// The ParticaleModelEmmiter node type's descriptor record.
#include "nodes/TNode_ParticaleModelEmmiter.h"

namespace voxra {

TNode_ParticaleModelEmmiter_Desc::TNode_ParticaleModelEmmiter_Desc()
    : NodeType({.typeName = "ParticaleModelEmmiter",
          .listKind = kListGeomObj,
          .category = "Particals",
          .label = "EMD Point",
          .guiFile = "Data\\Editor\\Node GUI\\ParticaleModelEmmiter_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = true,
          .hasPosition = true,
          .hasScale = false,
          .drawPriority = DrawPriority::Particles,
          .typeGroup = GroupName::ParticleEmitter})
{
}

} // namespace voxra
