# Included from bench/CMakeLists.txt: the back end's request benchmarks.
if(TARGET creak_service)
  creak_bench(service_bench service_bench.cpp LIBS creak_service)
endif()
if(TARGET creak_service_http)
  creak_bench(server_bench server_bench.cpp LIBS creak_service_http)
endif()
