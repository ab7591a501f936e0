# Scene::Load over arbitrary bytes. Seeds are the hand-written golden scenes, scenes of paths,
# triggers and the saver controller, the particle emitter scenes of emitter-seeds/ and
# deep-nesting texts; inputs go up to 1 MB, enough to nest far past the depth limit.
set(scene_seeds ${CMAKE_CURRENT_BINARY_DIR}/scene-seeds)

add_executable(scene_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/SceneFuzzSeeds.cpp)
add_custom_command(OUTPUT ${scene_seeds}/.made
  COMMAND scene_fuzz_seeds ${scene_seeds}
  COMMAND ${CMAKE_COMMAND} -E touch ${scene_seeds}/.made
  DEPENDS scene_fuzz_seeds
  COMMENT "Writing deep-nesting seeds for the scene fuzzer")
add_custom_target(scene_fuzz_seed_files DEPENDS ${scene_seeds}/.made)

voxra_add_fuzzer(scene
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SceneFuzz.cpp ${PROJECT_SOURCE_DIR}/tests/support/BuiltinTypes.cpp
  LIBS voxra_nodes
  SEEDS ${PROJECT_SOURCE_DIR}/tests/scene/golden ${PROJECT_SOURCE_DIR}/tests/nodes/golden
        ${PROJECT_SOURCE_DIR}/tests/fuzz/track-seeds ${CMAKE_CURRENT_SOURCE_DIR}/emitter-seeds ${scene_seeds}
  MAX_LEN 1048576)
add_dependencies(scene scene_fuzz_seed_files)
