# The kit's benchmark: a frame of the player rig and eight NPCs in a furnished house; included
# from bench/CMakeLists.txt.
if(TARGET creak_kit)
  creak_bench(kit_bench ${CMAKE_CURRENT_LIST_DIR}/kit_bench.cpp LIBS creak_kit)
endif()
