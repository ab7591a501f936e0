// Fuzz target: lists a fuzzed archive and looks up every listed name (plus one that is not
// there), as the screensaver's loaders would, then reads the entries again in one walk, which
// must give what each lookup gave. Decoding is capped by the sizes the headers claim, so a
// lookup the reader would really run to gigabytes is left out.
#include "archive/MediaArchive.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

struct Result {
    int found = 0;
    std::vector<uint8_t> bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A private copy of exactly `size` bytes, so any read past the end is caught.
    std::vector<uint8_t> copy(data, data + size);
    voxra::MediaArchive archive{copy.data(), static_cast<uint32_t>(copy.size())};
    voxra::ArchiveEntryInfo* list = nullptr;
    voxra::ArchiveWalkStatus status;
    int listed = voxra::ListArchivedFiles(archive, &list, &status);
    if (status.unreached < 0 || (status.end == voxra::ArchiveWalkEnd::Complete && status.offset != size))
        std::abort();

    // A solid archive decodes every earlier file too, so the budget counts them all.
    constexpr uint64_t kBudget = 64u << 20;
    uint64_t total = 0;
    int count = 0;
    std::vector<Result> results;
    std::vector<bool> first;
    std::unordered_set<std::string> keys;
    for (voxra::ArchiveEntryInfo* e = list; e; e = e->next) {
        ++count;
        total += e->unpSize;
        if (total > kBudget)
            break;
        first.push_back(keys.insert(voxra::ArchiveNameKey(e->name)).second);
        Result r;
        uint8_t* out = nullptr;
        uint32_t outSize = 0;
        r.found = voxra::GetArchivedFile(&out, &outSize, e->name, archive, "");
        if (r.found) {
            if (!out)
                std::abort(); // success always hands out a block
            r.bytes.assign(out, out + outSize);
            if (outSize)
                out[outSize - 1] ^= 1; // the whole block is writable
        }
        std::free(out);
        results.push_back(std::move(r));
    }
    if (total <= kBudget && count != listed)
        std::abort();

    // The one-walk reader agrees with every lookup of a name no earlier entry answers.
    voxra::ArchiveFileReader reader(archive);
    for (size_t i = 0; i < results.size(); ++i) {
        if (!reader.Next())
            std::abort();
        if (!first[i])
            continue;
        uint8_t* out = nullptr;
        uint32_t outSize = 0;
        int found = reader.Read(&out, &outSize);
        if (found != results[i].found || (found && std::vector<uint8_t>(out, out + outSize) != results[i].bytes))
            std::abort();
        std::free(out);
    }

    uint8_t* out = nullptr;
    uint32_t outSize = 0;
    if (voxra::GetArchivedFile(&out, &outSize, "no such file", archive, ""))
        std::free(out);
    voxra::FreeArchiveList(list);
    return 0;
}
