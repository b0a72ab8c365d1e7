# Benchmarks (Google Benchmark), only in a build configured with
# -DKESTRIN_BENCH=ON (see mk/bench.mk); never part of the tests.
option(KESTRIN_BENCH "build the frame-cost benchmarks" OFF)

set(KESTRIN_LOADS_SOURCES ${CMAKE_SOURCE_DIR}/bench/loads.cpp)

function(kestrin_load_program name)
  target_link_libraries(${name} PRIVATE kestrin_core)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE KESTRIN_DATA_DIR="${KESTRIN_DATA_DIR}")
  add_dependencies(${name} gamedata)
endfunction()

if(KESTRIN_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(kestrin_bench ${CMAKE_SOURCE_DIR}/bench/bench_frame.cpp ${CMAKE_SOURCE_DIR}/bench/bench_present.cpp ${KESTRIN_LOADS_SOURCES})
  kestrin_load_program(kestrin_bench)
  target_link_libraries(kestrin_bench PRIVATE benchmark::benchmark)
endif()

# The instruction and cycle counts' driver for the ARM build (make bench-arm);
# plain C++, built only on request.
add_executable(kestrin_arm_frames EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/arm_frames.cpp ${KESTRIN_LOADS_SOURCES})
kestrin_load_program(kestrin_arm_frames)
target_link_libraries(kestrin_arm_frames PRIVATE ${CMAKE_DL_LIBS})
