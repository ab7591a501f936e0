// voxra-texgen's subcommands. Each lives in its own source file and registers itself from a
// static initialiser, so adding one touches neither main nor the other subcommands.
#pragma once

namespace texgen {

struct Subcommand {
    const char* name;
    const char* usage; // one or more lines, shown by --help
    // argv[0] is the subcommand's name. Exit status: 0 written, 1 not written, 2 bad arguments.
    int (*run)(int argc, char** argv);
};

bool RegisterSubcommand(const Subcommand& command);

} // namespace texgen
