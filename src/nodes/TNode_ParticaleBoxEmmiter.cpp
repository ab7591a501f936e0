// The ParticaleBoxEmmiter node type's descriptor record.
#include "nodes/TNode_ParticaleBoxEmmiter.h"

namespace voxra {

// The same as the point emitter's record apart from the type name, label, GUI file and hasScale
// being true. Birth uses the scale as the birth box's size when the emitter is set up for box
// births.
TNode_ParticaleBoxEmmiter_Desc::TNode_ParticaleBoxEmmiter_Desc()
    : EmitterType({.typeName = "ParticaleBoxEmmiter",
          .listKind = kListGeomObj,
          .category = "Particals",
          .label = "Box",
          .guiFile = "Data\\Editor\\Node GUI\\ParticaleBoxEmmiter_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = true,
          .hasPosition = true,
          .hasScale = true,
          .drawPriority = DrawPriority::Particles,
          .typeGroup = GroupName::ParticleEmitter})
{
}

} // namespace voxra
