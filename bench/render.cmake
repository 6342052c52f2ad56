# A 500-renderer house drawn by the GL renderer: needs a display, so run it under Xvfb:
#   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/render_bench
# Mesa's software GL shades vertices on the submitting thread, so the submit times then hold
# the GPU's work too; GALLIUM_NOOP=1 keeps Mesa's API and state work and drops the drawing,
# which leaves what a phone's CPU pays to build and submit the frame.
if(CREAK_BENCH AND TARGET creak_platform_desktop)
  creak_bench(render_bench render_bench.cpp LIBS creak_platform_desktop)
endif()
