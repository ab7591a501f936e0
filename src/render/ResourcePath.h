// Where the resource managers find their files. Stored names mix "\", "/" and "//" and are
// relative to the working directory, starting with the Data folder; here they become host
// paths (disk) or archive names (the media archive). A name that would leave the Data folder
// is treated as missing.
#pragma once
#include "archive/MediaArchive.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

// Joins folder and name and normalises the separators: runs of "\" and "/" become one "/",
// a leading separator is dropped ("\Data\Meshes\" addresses the working directory's Data
// folder), "." parts vanish. False, with `out` empty, when the result is empty, has a ".."
// part or a drive letter, or does not begin with the Data folder (any letter case).
bool MakeHostPath(const char* folder, const char* name, std::string& out);

// The same name as the archive stores it: "\" between parts.
bool MakeArchivePath(const char* folder, const char* name, std::string& out);

// Finds a relative host path on disk. Data made on Windows names files in any letter case,
// so a part that does not exist as spelt is matched ignoring case. False when nothing matches.
bool ResolveHostFile(const std::string& relative, std::string& found);
bool ResolveHostDirectory(const std::string& relative, std::string& found);

// Reads a whole file named by a relative host path (see ResolveHostFile). The cap keeps a
// stray huge file from taking all memory; larger files count as unreadable.
constexpr size_t kMaxResourceFileSize = size_t(256) << 20;
bool ReadHostFile(const std::string& relative, std::vector<uint8_t>& out);

// The archive the managers read while their UseArchive flag is set: the program's own
// "MediaData" resource unless one was set (the shell and tests set theirs).
const MediaArchive& GetResourceArchive();
void SetResourceArchive(const MediaArchive& archive);

// One file of the resource archive by its archive name. False when absent or damaged.
bool ReadArchivedResource(const std::string& archiveName, std::vector<uint8_t>& out);

// folder + name from the resource archive (useArchive, the screensaver) or from disk below the
// working directory (the editors). Every loader reads its files through here, so this is the
// one place that chooses between the two.
bool ReadDataFile(const char* folder, const char* name, bool useArchive, std::vector<uint8_t>& out);

} // namespace voxra
