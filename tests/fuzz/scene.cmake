# Scene::Load over arbitrary bytes; the hand-written golden scenes are the seeds.
voxra_add_fuzzer(scene
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SceneFuzz.cpp
  LIBS voxra_engine
  SEEDS ${PROJECT_SOURCE_DIR}/tests/scene/golden)
