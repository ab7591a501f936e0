# libFuzzer target over picture decoding. Seeds are DDS files written by our own seed writer.
set(image_seeds ${CMAKE_CURRENT_BINARY_DIR}/image-seeds)

add_executable(image_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/ImageFuzzSeeds.cpp)
add_custom_command(OUTPUT ${image_seeds}/.made
  COMMAND ${CMAKE_COMMAND} -E make_directory ${image_seeds}
  COMMAND image_fuzz_seeds ${image_seeds}
  COMMAND ${CMAKE_COMMAND} -E touch ${image_seeds}/.made
  DEPENDS image_fuzz_seeds
  COMMENT "Writing seed pictures for the image fuzzer")
add_custom_target(image_fuzz_seed_files DEPENDS ${image_seeds}/.made)

voxra_add_fuzzer(image SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ImageFuzz.cpp LIBS voxra_render SEEDS ${image_seeds})
add_dependencies(image image_fuzz_seed_files)
