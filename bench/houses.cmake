# The houses' benchmark: a frame of the largest shipped house's game logic with the clown
# chasing; included from bench/CMakeLists.txt.
if(TARGET creak_types AND TARGET creak_game_houses)
  creak_bench(houses_bench ${CMAKE_CURRENT_LIST_DIR}/houses_bench.cpp LIBS creak_types)
  target_compile_definitions(houses_bench PRIVATE CREAK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
