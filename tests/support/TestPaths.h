// Where tests find the project, the programs and test data we did not write.
#pragma once
#include <filesystem>
#include <string>

namespace testpaths {

inline std::filesystem::path SourceDir() { return VOXRA_SOURCE_DIR; }
inline std::filesystem::path BinDir() { return VOXRA_BIN_DIR; }

// Returns an empty path when the shared test data is absent (a user's fresh clone has none);
// callers then GTEST_SKIP().
inline std::filesystem::path SharedTestData(const std::string& sub)
{
    std::filesystem::path p = std::filesystem::path(VOXRA_SHARED_TESTDATA) / sub;
    return std::filesystem::exists(p) ? p : std::filesystem::path();
}

} // namespace testpaths
