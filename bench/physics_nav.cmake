# Physics and navigation benchmarks; included from bench/CMakeLists.txt. The nav benchmark runs
# Recast/Detour (Debian's librecast-dev) beside our nav mesh on the same geometry; Recast is
# linked here only, never into the engine.
if(TARGET creak_physics)
  creak_bench(physics_bench ${CMAKE_CURRENT_LIST_DIR}/physics_bench.cpp LIBS creak_physics)
endif()

if(TARGET creak_nav)
  find_path(CREAK_RECAST_INCLUDE_DIR DetourNavMeshQuery.h PATH_SUFFIXES recastnavigation)
  find_library(CREAK_RECAST_LIBRARY Recast)
  find_library(CREAK_DETOUR_LIBRARY Detour)
  if(CREAK_RECAST_INCLUDE_DIR AND CREAK_RECAST_LIBRARY AND CREAK_DETOUR_LIBRARY)
    creak_bench(nav_bench ${CMAKE_CURRENT_LIST_DIR}/nav_bench.cpp
                LIBS creak_nav ${CREAK_RECAST_LIBRARY} ${CREAK_DETOUR_LIBRARY})
    if(TARGET nav_bench)
      target_include_directories(nav_bench SYSTEM PRIVATE ${CREAK_RECAST_INCLUDE_DIR})
    endif()
  else()
    message(WARNING "librecast-dev not found: nav_bench is not built")
  endif()
endif()
