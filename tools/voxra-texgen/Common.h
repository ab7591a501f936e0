// Small pieces the sky, sun and mesh subcommands share: argument checks and writing a file
// beside its target before it replaces it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace texgen {

// "--size N" within [minimum, maximum]; false for anything else.
bool ParseWholeNumber(const char* text, int minimum, int maximum, int& out);
// folder + "/" + name, written through a temporary; prints "voxra-texgen <command>: <reason>".
bool WriteOutput(const char* command, const std::string& folder, const char* name, const std::vector<uint8_t>& bytes);
// The encoders write into memory through this.
void AppendBytes(void* context, void* data, int size);

} // namespace texgen
