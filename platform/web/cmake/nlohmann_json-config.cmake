# The header-only JSON library for builds whose compiler has its own system root (emscripten):
# only Debian's nlohmann folder is put on the include path, never the rest of /usr/include.
include(${CMAKE_CURRENT_LIST_DIR}/host_headers.cmake)
if(NOT TARGET nlohmann_json::nlohmann_json)
  creak_host_headers(nlohmann json_dir)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${json_dir}
    INTERFACE_COMPILE_OPTIONS "-Wno-unknown-warning-option")
endif()
set(nlohmann_json_FOUND TRUE)
