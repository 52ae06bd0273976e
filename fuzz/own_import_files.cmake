orv_fuzz_target(own_import_files SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/own_import_files_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/shell/own_import_files.cpp
  DEPS platform_kernel)
if(TARGET fuzz_own_import_files)
  target_include_directories(fuzz_own_import_files PRIVATE ${CMAKE_SOURCE_DIR})
endif()
