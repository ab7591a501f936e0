# libFuzzer target over the media archive reader: listing and every lookup of a fuzzed
# archive. Seeds are archives our writer makes, plus the shared test archives when present.
get_filename_component(VOXRA_SHARED_RAR ${PROJECT_SOURCE_DIR}/../shared/testdata/rar ABSOLUTE)
set(archive_seeds ${CMAKE_CURRENT_BINARY_DIR}/archive-seeds)

add_executable(archive_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/ArchiveFuzzSeeds.cpp)
target_link_libraries(archive_fuzz_seeds PRIVATE voxra_archive)
add_custom_command(OUTPUT ${archive_seeds}/.made
  COMMAND archive_fuzz_seeds ${archive_seeds} ${VOXRA_SHARED_RAR}
  COMMAND ${CMAKE_COMMAND} -E touch ${archive_seeds}/.made
  DEPENDS archive_fuzz_seeds
  COMMENT "Writing seed archives for the archive fuzzer")
add_custom_target(archive_fuzz_seed_files DEPENDS ${archive_seeds}/.made)

voxra_add_fuzzer(archive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ArchiveFuzz.cpp LIBS voxra_archive
                 SEEDS ${archive_seeds})
add_dependencies(archive archive_fuzz_seed_files)
