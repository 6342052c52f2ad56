# creak_host_headers(NAME OUT): a folder holding only /usr/include/NAME (a link to Debian's
# headers), for compilers with their own system root, so that no other host header is seen.
function(creak_host_headers name out)
  set(dir ${CMAKE_BINARY_DIR}/host-include/${name})
  if(NOT EXISTS ${dir}/${name})
    if(NOT EXISTS /usr/include/${name})
      message(FATAL_ERROR "/usr/include/${name} is missing: run scripts/install-deps")
    endif()
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK /usr/include/${name} ${dir}/${name} SYMBOLIC)
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()
