# libFuzzer targets over the saver's readers, built from their own sources so they need only
# the core layer: the BMP reader (seeds written by BmpFuzzSeeds) and the settings, captions and
# stored-values readers (seeds in saver-settings-seeds/).
set(bmp_seeds ${CMAKE_CURRENT_BINARY_DIR}/bmp-seeds)
add_executable(bmp_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/BmpFuzzSeeds.cpp)
add_custom_command(OUTPUT ${bmp_seeds}/.made
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bmp_seeds}
  COMMAND bmp_fuzz_seeds ${bmp_seeds}
  COMMAND ${CMAKE_COMMAND} -E touch ${bmp_seeds}/.made
  DEPENDS bmp_fuzz_seeds
  COMMENT "Writing seed pictures for the BMP fuzzer")
add_custom_target(bmp_fuzz_seed_files DEPENDS ${bmp_seeds}/.made)

voxra_add_fuzzer(bmp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BmpFuzz.cpp ${PROJECT_SOURCE_DIR}/src/saver/Bmp.cpp
  LIBS voxra_core SEEDS ${bmp_seeds} MAX_LEN 65536)
add_dependencies(bmp bmp_fuzz_seed_files)

voxra_add_fuzzer(saver_settings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SaverSettingsFuzz.cpp
  ${PROJECT_SOURCE_DIR}/src/saver/Settings.cpp ${PROJECT_SOURCE_DIR}/src/saver/Registry.cpp
  LIBS voxra_core SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/saver-settings-seeds MAX_LEN 8192)
