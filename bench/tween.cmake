# Included from bench/CMakeLists.txt: advancing many running tweens for one frame.
if(TARGET creak_tween)
  creak_bench(tween_bench tween_bench.cpp LIBS creak_tween)
endif()
