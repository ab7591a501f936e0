// Writes the image fuzzer's seed files into the folder given on the command line.
#include "DdsSeedWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    int n = 0;
    for (const auto& seed : ddsseed::Seeds()) {
        std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".dds";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return 1;
        std::fwrite(seed.data(), 1, seed.size(), f);
        std::fclose(f);
    }
    return 0;
}
