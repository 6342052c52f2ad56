# Included from bench/CMakeLists.txt: one frame of posing many animated characters.
if(TARGET creak_animation)
  creak_bench(animation_bench animation_bench.cpp LIBS creak_animation)
endif()
