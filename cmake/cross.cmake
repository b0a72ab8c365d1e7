# A cross build cannot run the data tools (they skip themselves when cross
# compiling); it takes the data a host build generated.
#   -DKESTRIN_HOST_DATA_DIR=<host build>/data
if(CMAKE_CROSSCOMPILING)
  set(KESTRIN_HOST_DATA_DIR "" CACHE PATH "data directory of a host build (gfx/, sounds/)")
  if(NOT IS_DIRECTORY "${KESTRIN_HOST_DATA_DIR}/gfx")
    message(FATAL_ERROR "cross build: set KESTRIN_HOST_DATA_DIR to a host build's data directory")
  endif()
  add_custom_target(host_data
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${KESTRIN_HOST_DATA_DIR} ${KESTRIN_DATA_DIR}
    COMMENT "Copying the host build's data")
  add_dependencies(gamedata host_data)
endif()

# The console's CPU has no FPU: every double operation calls a soft-float
# helper (__aeabi_dadd and the like). Taken from libgcc.a into each program
# rather than from libgcc_s.so, those calls skip a PLT stub each.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
  target_link_options(kestrin_core INTERFACE -static-libgcc)
endif()
