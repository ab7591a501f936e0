// The ParticaleEmmiter node type's descriptor record.
#include "nodes/TNode_ParticaleEmmiter.h"

namespace voxra {

TNode_ParticaleEmmiter_Desc::TNode_ParticaleEmmiter_Desc()
    : NodeType({.typeName = "ParticaleEmmiter",
          .listKind = kListGeomObj,
          .category = "Particals",
          .label = "Point",
          .guiFile = "Data\\Editor\\Node GUI\\ParticaleEmmiter_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = true,
          .hasPosition = true,
          .hasScale = false,
          .drawPriority = DrawPriority::Particles,
          .typeGroup = GroupName::ParticleEmitter})
{
}

} // namespace voxra
