// Test helper: prints the entries of the MediaData archive the running program carries
// ("none" without one), so a test can run an embedded copy and see what it finds.
#include "archive/MediaArchive.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    voxra::MediaArchive archive = voxra::LoadMediaData();
    if (!archive.base) {
        std::puts("none");
        return 3;
    }
    std::printf("archive %u bytes\n", archive.size);
    // With a name given, print that file's contents through GetArchivedFile.
    if (argc > 1) {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!voxra::GetArchivedFile(&data, &size, argv[1], archive, ""))
            return 4;
        std::fwrite(data, 1, size, stdout);
        std::free(data);
        return 0;
    }
    voxra::ArchiveEntryInfo* list = nullptr;
    voxra::ListArchivedFiles(archive, &list);
    for (voxra::ArchiveEntryInfo* e = list; e; e = e->next)
        std::printf("%s %u\n", e->name, e->unpSize);
    voxra::FreeArchiveList(list);
    return 0;
}
