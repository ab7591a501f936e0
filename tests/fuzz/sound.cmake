# libFuzzer target over the sample and stream loaders, reading from an in-memory archive through
# libsndfile's virtual I/O. Seeds are the generated sounds of data/Sound; inputs go up to 64 KB,
# the size of a short effect.
voxra_add_fuzzer(sound
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SoundFuzz.cpp
  LIBS voxra_sound
  SEEDS ${PROJECT_SOURCE_DIR}/data/Sound
  MAX_LEN 65536)
