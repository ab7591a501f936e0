# libFuzzer target over the GUI's description files, Skin.txt and FontWidth.ini, with the
# widgets they make laid out, drawn and clicked. Seeds: our own skin and width file and a
# windows and a rollouts file naming every widget kind.
set(gui_seeds ${CMAKE_CURRENT_BINARY_DIR}/gui-seeds)

add_executable(gui_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/GuiFuzzSeeds.cpp)
add_custom_command(OUTPUT ${gui_seeds}/.made
  COMMAND gui_fuzz_seeds ${gui_seeds} ${PROJECT_SOURCE_DIR}/data/GUI
  COMMAND ${CMAKE_COMMAND} -E touch ${gui_seeds}/.made
  DEPENDS gui_fuzz_seeds
  COMMENT "Writing seeds for the GUI fuzzer")
add_custom_target(gui_fuzz_seed_files DEPENDS ${gui_seeds}/.made)

voxra_add_fuzzer(gui SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GuiFuzz.cpp LIBS voxra_gui SEEDS ${gui_seeds}
  MAX_LEN 65536)
add_dependencies(gui gui_fuzz_seed_files)
