// The start-up sequence of the built-in node and modifier types. Registry indices, the editor's
// palette order and the modifier list all follow this one function, so the order is the same
// in every build whatever order the linker gives static constructors.
#include "nodes/NodeTypes.h"

#include "nodes/TNode_AmbientLight.h"
#include "nodes/TNode_BillBoards.h"
#include "nodes/TNode_CameraTrack.h"
#include "nodes/TNode_DirectionLight.h"
#include "nodes/TNode_Fade.h"
#include "nodes/TNode_FlatOcean.h"
#include "nodes/TNode_GFX_PL_Flare.h"
#include "nodes/TNode_GFX_PerPixelLighting.h"
#include "nodes/TNode_GFX_Reflection.h"
#include "nodes/TNode_GFX_TerraDecal.h"
#include "nodes/TNode_GFX_TerraGrass.h"
#include "nodes/TNode_GFX_Track.h"
#include "nodes/TNode_Model.h"
#include "nodes/TNode_Music.h"
#include "nodes/TNode_Ocean.h"
#include "nodes/TNode_ParticaleBoxEmmiter.h"
#include "nodes/TNode_ParticaleEmmiter.h"
#include "nodes/TNode_ParticaleModelBoxEmmiter.h"
#include "nodes/TNode_ParticaleModelEmmiter.h"
#include "nodes/TNode_PointLight.h"
#include "nodes/TNode_SaverController.h"
#include "nodes/TNode_SkyBox.h"
#include "nodes/TNode_Sound.h"
#include "nodes/TNode_Sun.h"
#include "nodes/TNode_Terra.h"
#include "nodes/TNode_Track.h"
#include "nodes/TNode_Triger.h"
#include "scene/Registry.h"

namespace voxra {

// Every entry goes to RegistrySection::Builtin in the order of the lines below, and that order
// sets the registry indices, so moving, adding or removing a line shifts the index of every type
// after it.
void RegisterBuiltinNodeTypes()
{
    // The flag is function-local and static, so it is shared by every call for the life of the
    // program.
    static bool registered = false;
    if (registered)
        return;
    // The flag is set before the first registration, so a call that reaches this function again
    // while the list below is still being registered also returns at once.
    registered = true;
    // Node and modifier types interleaved as one sequence; the Fade descriptor brings its
    // value container with it.
    RegisterNodeDesc(TNode_BillBoards_Desc::Instance(), RegistrySection::Builtin);
    // Fade is registered with RegisterNodeDesc like the plain nodes, although its descriptor also
    // brings a value container.
    RegisterNodeDesc(TNode_Fade_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_Model_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_SaverController_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_AmbientLight_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_DirectionLight_Desc::Instance(), RegistrySection::Builtin);
    // The two lighting modifiers sit right after the ambient and direction lights and ahead of
    // PointLight; RegisterGfxDesc puts them in the same sequence and index order as the node
    // types.
    RegisterGfxDesc(TNode_GFX_PerPixelLighting_Desc::Instance(), RegistrySection::Builtin);
    RegisterGfxDesc(TNode_GFX_PL_Flare_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_PointLight_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_SkyBox_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_Sun_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_ParticaleBoxEmmiter_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_ParticaleEmmiter_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_ParticaleModelBoxEmmiter_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_ParticaleModelEmmiter_Desc::Instance(), RegistrySection::Builtin);
    // The terrain decal and grass modifiers come directly before Terra itself.
    RegisterGfxDesc(TNode_GFX_TerraDecal_Desc::Instance(), RegistrySection::Builtin);
    RegisterGfxDesc(TNode_GFX_TerraGrass_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_Terra_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_FlatOcean_Desc::Instance(), RegistrySection::Builtin);
    // The reflection modifier lies between FlatOcean and Ocean.
    RegisterGfxDesc(TNode_GFX_Reflection_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_Ocean_Desc::Instance(), RegistrySection::Builtin);
    // The track modifier comes just before Track.
    RegisterGfxDesc(TNode_GFX_Track_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_Track_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_CameraTrack_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_Triger_Desc::Instance(), RegistrySection::Builtin);
    RegisterNodeDesc(TNode_Music_Desc::Instance(), RegistrySection::Builtin);
    // Sound is last, so a new built-in type added after it leaves every existing index where it
    // was.
    RegisterNodeDesc(TNode_Sound_Desc::Instance(), RegistrySection::Builtin);
}

} // namespace voxra
