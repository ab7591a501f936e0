// voxra-texgen: generates the textures we ship, one subcommand per family of pictures.
#include "Subcommand.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace texgen {

namespace {

// A function-local static, so the vector exists before the first RegisterSubcommand call made from
// another file's static initializer.
std::vector<Subcommand>& Commands()
{
    static std::vector<Subcommand> commands;
    return commands;
}

void PrintUsage(std::FILE* out)
{
    std::fputs("usage: voxra-texgen SUBCOMMAND ARGS...\n\n", out);
    for (const Subcommand& c : Commands())
        std::fprintf(out, "%s\n", c.usage);
    std::fputs("Exit status: 0 written, 1 a file could not be written, 2 bad arguments.\n", out);
}

} // namespace

// Returning true lets each subcommand file keep the call in a namespace-scope constant, so it runs
// at startup; the list order follows initialization order across files, which the language leaves
// unspecified.
bool RegisterSubcommand(const Subcommand& command)
{
    Commands().push_back(command);
    return true;
}

} // namespace texgen

int main(int argc, char** argv)
{
    using namespace texgen;
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    // Run gets argv shifted by one, so its argv[0] is the subcommand name; if two share a name,
    // the first registered wins.
    for (const Subcommand& c : Commands())
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "voxra-texgen: unknown subcommand \"%s\"\nRun voxra-texgen --help for the subcommands.\n",
                 argv[1]);
    return 2;
}
