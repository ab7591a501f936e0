# libFuzzer target over the EMD mesh reader and the welding into render vertices. Seeds are
# written by our own EMD writer.
set(emd_seeds ${CMAKE_CURRENT_BINARY_DIR}/emd-seeds)

add_executable(emd_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/EmdFuzzSeeds.cpp)
target_link_libraries(emd_fuzz_seeds PRIVATE voxra_render)
add_custom_command(OUTPUT ${emd_seeds}/.made
  COMMAND emd_fuzz_seeds ${emd_seeds}
  COMMAND ${CMAKE_COMMAND} -E touch ${emd_seeds}/.made
  DEPENDS emd_fuzz_seeds
  COMMENT "Writing seed meshes for the EMD fuzzer")
add_custom_target(emd_fuzz_seed_files DEPENDS ${emd_seeds}/.made)

voxra_add_fuzzer(emd SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EmdFuzz.cpp LIBS voxra_render SEEDS ${emd_seeds})
add_dependencies(emd emd_fuzz_seed_files)
