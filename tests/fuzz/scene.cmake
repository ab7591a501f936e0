# Scene::Load over arbitrary bytes; the hand-written golden scenes are the seeds.
voxra_add_fuzzer(scene
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SceneFuzz.cpp ${PROJECT_SOURCE_DIR}/tests/support/BuiltinTypes.cpp
  LIBS voxra_nodes
  SEEDS ${PROJECT_SOURCE_DIR}/tests/scene/golden)
