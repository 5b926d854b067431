# kx_add_module_dirs(top...): add_subdirectory() every folder below the given tops that
# holds a CMakeLists.txt, in sorted order.
function(kx_add_module_dirs)
  foreach(top IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${top})
      continue()
    endif()
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
         ${CMAKE_SOURCE_DIR}/${top}/CMakeLists.txt ${CMAKE_SOURCE_DIR}/${top}/*/CMakeLists.txt)
    list(SORT lists)
    foreach(l IN LISTS lists)
      get_filename_component(d ${l} DIRECTORY)
      add_subdirectory(${d})
    endforeach()
  endforeach()
endfunction()

# kx_test(NAME name SOURCES a.cpp ... LIBS lib ...): a GoogleTest program whose cases
# CTest runs one by one, each in its own process (and so in its own platform root).
function(kx_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} kx_testsupport GTest::gtest GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
                       PROPERTIES TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "KX_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# kx_fuzz_target(NAME name SOURCES a.cpp ... LIBS lib ... SEEDS folder
#                [DEFINITIONS d ...] [MAX_LEN bytes] [NO_SEED_TEST]):
# a fuzz target whose sources define kxfuzz::kTarget (platform/fuzzing/fuzz_target.h).
# With KX_FUZZ it is the libFuzzer program fuzz_<name>, part of kx_fuzz_targets, and
# scripts/fuzz finds it with its seeds and its MAX_LEN (the longest input worth trying,
# default libFuzzer's: 4096 or the longest seed) through build/<preset>/fuzz-targets/<name>.
# With KX_TESTS every seed goes through it once as the test <name>.FuzzSeeds.*.
if(KX_FUZZ AND NOT TARGET kx_fuzz_targets)
  add_custom_target(kx_fuzz_targets)
endif()
function(kx_fuzz_target)
  cmake_parse_arguments(F "NO_SEED_TEST" "NAME;SEEDS;MAX_LEN" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  get_filename_component(seeds ${F_SEEDS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(KX_FUZZ)
    set(exe fuzz_${F_NAME})
    add_executable(${exe} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/platform/fuzzing/fuzz_main.cpp)
    target_compile_definitions(${exe} PRIVATE ${F_DEFINITIONS})
    target_link_libraries(${exe} PRIVATE ${F_LIBS} kx_fuzz_support)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    add_dependencies(kx_fuzz_targets ${exe})
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets/${F_NAME}
         CONTENT "$<TARGET_FILE:${exe}>\n${seeds}\n${F_MAX_LEN}\n")
  endif()
  if(KX_TESTS AND NOT F_NO_SEED_TEST)
    set(exe fuzz_seeds_${F_NAME})
    add_executable(${exe} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/platform/fuzzing/seed_test.cpp)
    target_compile_definitions(${exe} PRIVATE ${F_DEFINITIONS} KX_FUZZ_SEEDS="${seeds}")
    target_link_libraries(${exe} PRIVATE ${F_LIBS} kx_fuzz_support kx_testsupport
                          GTest::gtest)
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${F_NAME}."
                         PROPERTIES TIMEOUT 120)
  endif()
endfunction()
