# Included from bench/CMakeLists.txt: the back end's request benchmarks.
creak_bench(service_bench service_bench.cpp LIBS creak_service)
