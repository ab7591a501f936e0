# libFuzzer targets over the clip (ESA) and graph (EAP) readers and what plays them. ESA seeds
# are written by our own clip writer; EAP seeds are the hand-written golden graph.
set(esa_seeds ${CMAKE_CURRENT_BINARY_DIR}/esa-seeds)

add_executable(esa_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/AnimFuzzSeeds.cpp)
target_link_libraries(esa_fuzz_seeds PRIVATE voxra_anim)
add_custom_command(OUTPUT ${esa_seeds}/.made
  COMMAND esa_fuzz_seeds ${esa_seeds}
  COMMAND ${CMAKE_COMMAND} -E touch ${esa_seeds}/.made
  DEPENDS esa_fuzz_seeds
  COMMENT "Writing seed clips for the ESA fuzzer")
add_custom_target(esa_fuzz_seed_files DEPENDS ${esa_seeds}/.made)

voxra_add_fuzzer(esa SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AnimFuzz.cpp LIBS voxra_anim SEEDS ${esa_seeds})
add_dependencies(esa esa_fuzz_seed_files)

voxra_add_fuzzer(eap SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AnimFuzz.cpp LIBS voxra_anim
  SEEDS ${PROJECT_SOURCE_DIR}/tests/anim/golden MAX_LEN 65536)
target_compile_definitions(eap PRIVATE VOXRA_FUZZ_EAP)
