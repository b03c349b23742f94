# The browser build (emcmake): WebAssembly with exceptions, the header-only
# libraries from the system, and no tests, benchmarks or native back ends.
set(GRIDBLADE_TESTS OFF CACHE BOOL "" FORCE)
set(GRIDBLADE_BENCH OFF CACHE BOOL "" FORCE)

# The system's /usr/include cannot be put on the path as a whole (its C
# library headers break the build): link just the header-only libraries.
set(GRIDBLADE_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${GRIDBLADE_WEB_INCLUDE})
foreach(lib nlohmann glm stb rapidjson)
  if(EXISTS /usr/include/${lib} AND NOT EXISTS ${GRIDBLADE_WEB_INCLUDE}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${GRIDBLADE_WEB_INCLUDE}/${lib} SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json_headers INTERFACE)
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${GRIDBLADE_WEB_INCLUDE})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json_headers)

add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)
