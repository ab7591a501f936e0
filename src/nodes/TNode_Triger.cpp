// The Triger node: counting down from its activation, then sending its command list by name and
// going inactive; scenes chain triggers into timelines this way.
#include "nodes/TNode_Triger.h"

#include "core/Text.h"
#include "scene/Scene.h"

#include <tinyxml.h>

namespace voxra {
namespace {

// The five parameter element names, shared by save and load.
constexpr const char* kParameterNames[5] = {"p1", "p2", "p3", "p4", "p5"};

} // namespace

TNode_Triger_Desc::TNode_Triger_Desc()
    : NodeType({.typeName = "Triger",
          .listKind = kListGeomObj,
          .category = "Logic",
          .label = "Triger",
          .guiFile = "Data\\Editor\\Node GUI\\Triger_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = false,
          .hasPosition = true,
          .hasScale = false,
          .typeGroup = GroupName::Trigger},
          {Prop<&TNode_Triger::TimeToSend>("TimeToSend", "IDTRG_Delay")})
{
}

// The current countdown is copied too, so a copy made mid-countdown fires after the same remaining
// time.
TNode* TNode_Triger_Desc::Clone(const TNode& source) const
{
    TNode* copy = NodeType::Clone(source);
    auto* from = dynamic_cast<const TNode_Triger*>(&source);
    auto* to = dynamic_cast<TNode_Triger*>(copy);
    if (from && to) {
        to->commands = from->commands;
        to->selectedCommand = from->selectedCommand;
        to->countdown = from->countdown;
    }
    return copy;
}

// Starts active with no delay, so on a running scene it fires on the first update with positive
// seconds.
void TNode_Triger::Init()
{
    KitNode::Init();
    renderPriority = 0;
    dirtyCount = 2;
    activeOnStartUp = true;
    selectedCommand = -1;
    TimeToSend = 0.0f;
    countdown = 0.0f;
}

// Sets active directly, without TNode::SetActive.
void TNode_Triger::SetActive(bool flag)
{
    active = flag;
    // Activating re-arms, even a trigger already counting down.
    if (flag)
        countdown = TimeToSend;
}

// With TimeToSend 2 and 0.5 s updates, the countdown runs 1.5, 1.0, 0.5, 0.0 and fires on the
// fifth update, since only a value below zero fires.
void TNode_Triger::Update(float seconds)
{
    if (dirtyCount > 0)
        --dirtyCount;
    if (!active || !IsSceneRunning())
        return;
    countdown -= seconds;
    if (countdown < 0.0f) {
        countdown = 0.0f;
        // Deactivating before sending means a command that reactivates this trigger re-arms it and
        // is not undone afterwards.
        SetActive(false);
        SendCommands();
    }
}

void TNode_Triger::SendCommands()
{
    // Indices: a command may reach this very trigger (an "Activate" of itself).
    for (size_t i = 0; i < commands.size(); ++i) {
        // Copied by value, so a command that changes this list cannot leave a dangling reference.
        const TriggerCommand command = commands[i];
        // Commands naming a node that is not found are skipped.
        if (TNode* target = FindNodeByName(command.node))
            target->Command(command.command, 5, command.parameters[0]);
    }
}

// Each string is cut to its field by CopyName, and the command is appended at the end of the list.
void TNode_Triger::AddCommand(const char* node, const char* command, const char* p1, const char* p2, const char* p3,
                              const char* p4, const char* p5)
{
    TriggerCommand c;
    CopyName(c.node, node);
    CopyName(c.command, command);
    const char* parameters[5] = {p1, p2, p3, p4, p5};
    for (int i = 0; i < 5; ++i)
        CopyName(c.parameters[i], parameters[i]);
    commands.push_back(c);
}

// Each command is written as one command block holding Node, command and p1 to p5.
void TNode_Triger::SaveProperties(XmlWriter& writer)
{
    for (const TriggerCommand& c : commands) {
        writer.WriteLine(5, "<command>\n");
        writer.WriteText(6, "Node", c.node);
        writer.WriteText(6, "command", c.command);
        for (int i = 0; i < 5; ++i)
            writer.WriteText(6, kParameterNames[i], c.parameters[i]);
        writer.WriteLine(5, "</command>\n");
    }
}

void TNode_Triger::LoadProperties(const TiXmlElement& properties)
{
    // Loading replaces the whole list and clears the selection.
    commands.clear();
    selectedCommand = -1;
    for (const TiXmlElement* e = properties.FirstChildElement("command"); e; e = e->NextSiblingElement("command")) {
        TriggerCommand c;
        // A missing child element leaves that field at its default.
        ReadText(*e, "Node", c.node);
        ReadText(*e, "command", c.command);
        for (int i = 0; i < 5; ++i)
            ReadText(*e, kParameterNames[i], c.parameters[i]);
        commands.push_back(c);
    }
}

} // namespace voxra
