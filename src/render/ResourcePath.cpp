// Stored resource names to host paths and archive names, and reading the files behind them.
#include "render/ResourcePath.h"
#include "core/FileIO.h"
#include "core/Text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace voxra {

namespace {

// Joins folder and name with nothing between them, so a folder must end in a separator for its
// last part to stay separate. It then splits on either slash into parts. Example: "\Data\\GUI\" +
// "font.png" gives Data, GUI, font.png. It fails on a ".." part, a colon, no parts at all, a first
// part other than Data, or Data alone.
bool SplitParts(const char* folder, const char* name, std::vector<std::string>& parts)
{
    parts.clear();
    std::string joined;
    if (folder)
        joined += folder;
    if (name)
        joined += name;
    std::string part;
    // Ends the current part. Empty parts (from a leading separator or a run of separators) and "."
    // parts are dropped; a ".." part fails the whole name rather than stepping up.
    auto flush = [&]() -> bool {
        if (part.empty() || part == ".") {
            part.clear();
            return true;
        }
        if (part == "..")
            return false;
        parts.push_back(part);
        part.clear();
        return true;
    };
    for (char c : joined) {
        if (c == '\\' || c == '/') {
            if (!flush())
                return false;
        } else if (c == '\0') {
            break;
        } else {
            part.push_back(c);
        }
    }
    if (!flush())
        return false;
    if (parts.empty())
        return false;
    // A drive letter or any other colon names a place outside the working directory.
    for (const std::string& p : parts)
        if (p.find(':') != std::string::npos)
            return false;
    // At least one part must follow Data, since the Data folder by itself names no resource.
    return EqualsNoCase(parts[0].c_str(), "Data") && parts.size() > 1;
}

bool MakePath(const char* folder, const char* name, char separator, std::string& out)
{
    // Cleared first so `out` is empty whenever false is returned.
    out.clear();
    std::vector<std::string> parts;
    if (!SplitParts(folder, name, parts))
        return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out.push_back(separator);
        out += parts[i];
    }
    return true;
}

// A function-local static, so the archive object is built on first use.
MediaArchive& ArchiveSlot()
{
    static MediaArchive archive;
    return archive;
}

// Tells GetResourceArchive whether the slot already holds a chosen archive, so the default is
// loaded at most once and never replaces one given to SetResourceArchive.
bool archiveChosen = false;

} // namespace

bool MakeHostPath(const char* folder, const char* name, std::string& out) { return MakePath(folder, name, '/', out); }

bool MakeArchivePath(const char* folder, const char* name, std::string& out)
{
    return MakePath(folder, name, '\\', out);
}

namespace {

bool IsWanted(const std::filesystem::path& p, bool directory)
{
    // The error_code overloads make an unreadable path count as not wanted instead of throwing.
    std::error_code ec;
    return directory ? std::filesystem::is_directory(p, ec) : std::filesystem::is_regular_file(p, ec);
}

// Tries the path as spelt first, then walks it part by part from ".". Example: "Data/gui/Font.png"
// on a disk holding Data/GUI/font.png. Data exists as spelt, "gui" is found as GUI by scanning,
// and "Font.png" as font.png. The result is "Data/GUI/font.png".
bool Resolve(const std::string& relative, std::string& found, bool directory)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    found.clear();
    if (relative.empty())
        return false;
    if (IsWanted(relative, directory)) {
        found = relative;
        return true;
    }
    fs::path current = ".";
    fs::path rel(relative);
    auto end = rel.end();
    for (auto it = rel.begin(); it != end; ++it) {
        const std::string want = it->string();
        fs::path exact = current / want;
        // An error from exists counts as absent and falls through to the case-insensitive scan.
        if (fs::exists(exact, ec)) {
            current = exact;
            continue;
        }
        bool matched = false;
        fs::directory_iterator dir(current, ec);
        if (ec)
            return false;
        for (; dir != fs::directory_iterator(); dir.increment(ec)) {
            if (ec)
                return false;
            std::string have = dir->path().filename().string();
            if (EqualsNoCase(have.c_str(), want.c_str())) {
                current = dir->path();
                matched = true;
                // The first entry in directory order wins when several names differ only in case.
                break;
            }
        }
        if (!matched)
            return false;
    }
    // The walk only proves that each part exists, so the final part's kind (file or directory) is
    // checked here.
    if (!IsWanted(current, directory))
        return false;
    // lexically_normal drops the leading "./" added by starting the walk at ".".
    found = current.lexically_normal().string();
    return true;
}

} // namespace

bool ResolveHostFile(const std::string& relative, std::string& found) { return Resolve(relative, found, false); }

bool ResolveHostDirectory(const std::string& relative, std::string& found) { return Resolve(relative, found, true); }

bool ReadHostFile(const std::string& relative, std::vector<uint8_t>& out)
{
    out.clear();
    std::string path, error;
    // The error text from ReadWholeFile is discarded; a file over the cap just yields false.
    return ResolveHostFile(relative, path) && ReadWholeFile(path, out, error, {.maxBytes = kMaxResourceFileSize});
}

const MediaArchive& GetResourceArchive()
{
    if (!archiveChosen) {
        // The default archive is loaded only when nothing was set before the first use.
        ArchiveSlot() = LoadMediaData();
        archiveChosen = true;
    }
    return ArchiveSlot();
}

void SetResourceArchive(const MediaArchive& archive)
{
    ArchiveSlot() = archive;
    archiveChosen = true;
}

bool ReadArchivedResource(const std::string& archiveName, std::vector<uint8_t>& out)
{
    out.clear();
    const MediaArchive& archive = GetResourceArchive();
    // An archive with no base holds no data, so every name reads as absent.
    if (!archive.base)
        return false;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!GetArchivedFile(&data, &size, archiveName.c_str(), archive, nullptr) || !data)
        return false;
    out.assign(data, data + size);
    // The archive hands back a buffer that is copied into `out` and then released here with
    // std::free.
    std::free(data);
    return true;
}

bool ReadDataFile(const char* folder, const char* name, bool useArchive, std::vector<uint8_t>& out)
{
    out.clear();
    std::string path;
    // The archive path uses "\" separators and host paths use "/", both built from the same split,
    // so the same name passes or fails in both modes.
    if (useArchive)
        return MakeArchivePath(folder, name, path) && ReadArchivedResource(path, out);
    return MakeHostPath(folder, name, path) && ReadHostFile(path, out);
}

} // namespace voxra
