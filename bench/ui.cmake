if(TARGET creak_ui)
  creak_bench(ui_bench ui_bench.cpp LIBS creak_ui)
endif()
