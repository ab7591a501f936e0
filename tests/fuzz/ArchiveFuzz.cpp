// Fuzz target: lists a fuzzed archive and looks up every listed name (plus one that is not
// there), as the screensaver's loaders would. Decoding is capped by the sizes the headers
// claim, so a lookup the reader would really run to gigabytes is left out.
#include "archive/MediaArchive.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A private copy of exactly `size` bytes, so any read past the end is caught.
    std::vector<uint8_t> copy(data, data + size);
    voxra::MediaArchive archive{copy.data(), static_cast<uint32_t>(copy.size())};
    voxra::ArchiveEntryInfo* list = nullptr;
    voxra::ListArchivedFiles(archive, &list);

    // A solid archive decodes every earlier file too, so the budget counts them all.
    constexpr uint64_t kBudget = 64u << 20;
    uint64_t total = 0;
    for (voxra::ArchiveEntryInfo* e = list; e; e = e->next) {
        total += e->unpSize;
        if (total > kBudget)
            break;
        uint8_t* out = nullptr;
        uint32_t outSize = 0;
        if (voxra::GetArchivedFile(&out, &outSize, e->name, archive, "")) {
            if (!out)
                std::abort(); // success always hands out a block
            if (outSize)
                out[outSize - 1] ^= 1; // the whole block is writable
        }
        std::free(out);
    }
    uint8_t* out = nullptr;
    uint32_t outSize = 0;
    if (voxra::GetArchivedFile(&out, &outSize, "no such file", archive, ""))
        std::free(out);
    voxra::FreeArchiveList(list);
    return 0;
}
