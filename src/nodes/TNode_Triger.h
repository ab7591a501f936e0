// The trigger: a one-shot timer that sends named commands to other nodes when it fires.
#pragma once
#include "scene/NodeKit.h"

#include <vector>

namespace voxra {

class TNode_Triger;

class TNode_Triger_Desc final : public NodeType<TNode_Triger_Desc, TNode_Triger> {
public:
    TNode_Triger_Desc();
    TNode* Clone(const TNode& source) const override;
};

// One command as the file and the panel hold it; every text is cut to its field.
struct TriggerCommand {
    char node[64] = {};
    char command[32] = {};
    // p1 to p5, one block: the receiver gets the address of the first.
    char parameters[5][32] = {};
};

class TNode_Triger : public KitNode<TNode_Triger_Desc> {
public:
    void Init() override;
    void SetActive(bool flag) override;
    void Update(float seconds) override;
    void SaveProperties(XmlWriter& writer) override;
    void LoadProperties(const TiXmlElement& properties) override;

    // Each command in list order to the node of that name; missing targets are skipped.
    virtual void SendCommands();

    // Appends a command whose texts are cut to the fields.
    void AddCommand(const char* node, const char* command, const char* p1 = "", const char* p2 = "",
                    const char* p3 = "", const char* p4 = "", const char* p5 = "");

    std::vector<TriggerCommand> commands;
    int32_t selectedCommand = -1;
    float TimeToSend = 0.0f; // seconds from activation to sending
    float countdown = 0.0f;
};

} // namespace voxra
