// A fresh temporary folder per test, optionally made the working directory for its lifetime
// (programs under test write their Log.txt, game.ini and video.ini there).
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// Owns one folder made by mkdtemp and removes it with everything inside when destroyed; with enter
// set, it also changes and later restores the process working directory.
class TempDir {
public:
    explicit TempDir(bool enter = false)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "voxra-test-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable buffer. On
        // failure, path stays empty: nothing is entered, and the destructor removes nothing.
        char* made = mkdtemp(pattern.data());
        path = made ? std::filesystem::path(made) : std::filesystem::path();
        if (enter && !path.empty()) {
            // previous is set only when the folder is entered. The destructor moves back to it
            // before remove_all, so the process is not left inside a deleted folder.
            previous = std::filesystem::current_path();
            std::filesystem::current_path(path);
        }
    }
    ~TempDir()
    {
        // The error_code overloads keep the destructor from throwing when restoring or removing
        // fails.
        std::error_code ec;
        if (!previous.empty())
            std::filesystem::current_path(previous, ec);
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // Joins a name onto the folder, e.g. dir / "Log.txt".
    std::filesystem::path operator/(const std::string& name) const { return path / name; }

private:
    std::filesystem::path path;
    std::filesystem::path previous;
};

inline std::string ReadFile(const std::filesystem::path& p)
{
    // A missing or unreadable file gives an empty string, the same as an empty file.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes)
{
    // Truncates any existing file; a failed open or write is not reported.
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

} // namespace testsupport
