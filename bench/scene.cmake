# Scene loading and validation (engine/scene).
if(TARGET creak_scene)
  creak_bench(scene_bench scene_bench.cpp LIBS creak_scene creak_nav creak_render)
endif()
