# kv_library(NAME <target> DEPS <libs...>)
# Builds a static library from every .cpp/.h in the calling folder (not recursive)
# and puts the folder's parent on the include path, so headers are included as
# "engine/uConfig.h", "platform/core/IniFile.h", ...
function(kv_library)
  cmake_parse_arguments(KV "" "NAME" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A program's main lives beside its subsystem but is not part of the library.
  list(FILTER _src EXCLUDE REGEX "/[^/]*Main\\.cpp$")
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

# kv_tests(DEPS <libs...> [LABELS <labels>])
# Every *_test.cpp in the calling folder becomes one test program; its cases are
# registered with CTest one by one. Tests run on Qt's offscreen platform, except:
#   *_x11_test.cpp    run under a private Xvfb (DISPLAY set, Qt on xcb)
#   *_audio_test.cpp  run with a private PulseAudio null sink (PULSE_SERVER set)
#   *_av_test.cpp     both
function(kv_tests)
  cmake_parse_arguments(KV "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _prefix "${_rel}")
  foreach(_t ${_tests})
    get_filename_component(_name ${_t} NAME_WE)
    set(_target "${_prefix}_${_name}")
    add_executable(${_target} ${_t})
    target_link_libraries(${_target} PRIVATE ${KV_DEPS} kv_testsupport GTest::gtest GTest::gmock)
    set(_labels ${KV_LABELS})
    set(_servers "")
    if(_name MATCHES "_x11_test$")
      set(_servers x11)
    elseif(_name MATCHES "_audio_test$")
      set(_servers audio)
    elseif(_name MATCHES "_av_test$")
      set(_servers both)
    endif()
    if(_servers)
      set_target_properties(${_target} PROPERTIES
        CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/support/with-servers.sh;${_servers}")
      list(APPEND _labels servers)
    endif()
    # The test main (tests/support/TestMain.cpp) puts KV_SOURCE_DIR and KV_BINARY_DIR
    # into the environment and picks Qt's platform: offscreen unless a private X
    # server was started.
    set(_props "")
    if(_labels)
      list(APPEND _props LABELS "${_labels}")
    endif()
    if(_servers)
      # Timing-sensitive tests against real servers run alone, not beside a
      # machine full of other tests.
      list(APPEND _props RUN_SERIAL TRUE)
    endif()
    if(_props)
      gtest_discover_tests(${_target} DISCOVERY_TIMEOUT 60 PROPERTIES ${_props})
    else()
      gtest_discover_tests(${_target} DISCOVERY_TIMEOUT 60)
    endif()
  endforeach()
endfunction()
