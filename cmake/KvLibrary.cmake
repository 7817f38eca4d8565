# kv_library(NAME <target> DEPS <libs...>)
# Builds a static library from every .cpp/.h in the calling folder (not recursive)
# and puts the folder's parent on the include path, so headers are included as
# "engine/uConfig.h", "platform/IniFile.h", ...
function(kv_library)
  cmake_parse_arguments(KV "" "NAME" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${KV_NAME} STATIC ${_src})
  target_include_directories(${KV_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${KV_NAME} PUBLIC ${KV_DEPS})
endfunction()

# kv_program(NAME <exe> SOURCES <files> DEPS <libs...>)
function(kv_program)
  cmake_parse_arguments(KV "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${KV_NAME} ${KV_SOURCES})
  target_link_libraries(${KV_NAME} PRIVATE ${KV_DEPS})
  set_target_properties(${KV_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# kv_tests(DEPS <libs...> [LABELS <labels>] [ENV <VAR=value...>])
# Every *_test.cpp in the calling folder becomes one test program; its cases are
# registered with CTest one by one. Tests run on Qt's offscreen platform unless
# they start a server of their own.
function(kv_tests)
  cmake_parse_arguments(KV "" "" "DEPS;LABELS;ENV" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _prefix "${_rel}")
  foreach(_t ${_tests})
    get_filename_component(_name ${_t} NAME_WE)
    set(_target "${_prefix}_${_name}")
    add_executable(${_target} ${_t})
    target_link_libraries(${_target} PRIVATE ${KV_DEPS} kv_testsupport GTest::gtest GTest::gmock)
    gtest_discover_tests(${_target}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${KV_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KV_SOURCE_DIR=${PROJECT_SOURCE_DIR};KV_BINARY_DIR=${PROJECT_BINARY_DIR};${KV_ENV}")
  endforeach()
endfunction()
