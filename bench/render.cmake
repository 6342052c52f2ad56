# A 500-renderer house drawn by the GL renderer: needs a display, so run it under Xvfb:
#   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/render_bench
if(CREAK_BENCH AND TARGET creak_platform_desktop)
  creak_bench(render_bench render_bench.cpp LIBS creak_platform_desktop)
endif()
