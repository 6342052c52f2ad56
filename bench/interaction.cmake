# Player interaction at house scale: what a door costs the navigation when it opens or shuts.
if(TARGET creak_types AND TARGET creak_scene)
  creak_bench(door_bench ${CMAKE_CURRENT_LIST_DIR}/door_bench.cpp LIBS creak_types creak_scene)
  target_include_directories(door_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(door_bench PRIVATE CREAK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
