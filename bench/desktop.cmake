# Frames of the window app: needs a display, so run it under Xvfb:
#   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/desktop_bench
if(CREAK_BENCH AND TARGET creak_desktop_app AND TARGET creak_types AND TARGET creak_game_services)
  creak_bench(desktop_bench desktop_bench.cpp
    LIBS creak_desktop_app creak_types creak_game_services)
  target_compile_definitions(desktop_bench PRIVATE CREAK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
