# SPDX-License-Identifier: MIT
# Included after project(velmora) through CMAKE_PROJECT_velmora_INCLUDE by fuzz/run.sh, so
# that its build tree has the fuzz targets also where the top-level list does not add this
# directory. The deferred include runs when the top-level list is done, after every target
# of the library exists; if the top-level list added fuzz/ itself, it does nothing.
function(velmora_attach_fuzz)
  get_property(added GLOBAL PROPERTY VELMORA_FUZZ_ADDED)
  if(NOT added)
    include(${CMAKE_SOURCE_DIR}/fuzz/CMakeLists.txt)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velmora_attach_fuzz)
