# `make install`: the program, its data, a desktop entry, AppStream metainfo,
# the icons in the hicolor theme and the man page. The layout follows
# GNUInstallDirs; the Debian package moves the program and its data to the
# games directories:
#   -DKESTRIN_INSTALL_BINDIR=games -DKESTRIN_INSTALL_DATADIR=share/games/kestrin
# The program finds its data relative to its own directory, so an install
# under DESTDIR or an unpacked package runs where it lies.
include(GNUInstallDirs)
set(KESTRIN_APP_ID invalid.kestrin.Kestrin)
set(KESTRIN_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "program directory, under the prefix")
set(KESTRIN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/kestrin CACHE STRING "data directory (gfx/, sounds/), under the prefix")
foreach(dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${KESTRIN_INSTALL_${dir}}")
    set(KESTRIN_FULL_${dir} "${KESTRIN_INSTALL_${dir}}")
  else()
    set(KESTRIN_FULL_${dir} "${CMAKE_INSTALL_PREFIX}/${KESTRIN_INSTALL_${dir}}")
  endif()
endforeach()
file(RELATIVE_PATH KESTRIN_DATA_FROM_PROGRAM ${KESTRIN_FULL_BINDIR} ${KESTRIN_FULL_DATADIR})
# Only the desktop home reads it; a changed layout recompiles that file alone.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/gp2x_joystick/gp2x_system_desktop.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS KESTRIN_DATA_FROM_PROGRAM="${KESTRIN_DATA_FROM_PROGRAM}")
if(TARGET test_install)
  target_compile_definitions(test_install PRIVATE KESTRIN_DATA_FROM_PROGRAM="${KESTRIN_DATA_FROM_PROGRAM}")
endif()

# A cross build has no icons of its own; it is not installed from.
if(NOT CMAKE_CROSSCOMPILING)
  install(TARGETS kestrin RUNTIME DESTINATION ${KESTRIN_INSTALL_BINDIR})
  install(DIRECTORY ${KESTRIN_DATA_DIR}/gfx ${KESTRIN_DATA_DIR}/sounds DESTINATION ${KESTRIN_INSTALL_DATADIR})
  # The desktop entry names the program by its full path, as this install
  # places it (`cmake --install --prefix` may choose another prefix than the
  # configured one; DESTDIR is left out): a menu's PATH need not hold the
  # games directory, root's does not. Its StartupWMClass is the window's
  # class, which SDL takes from the program's file name.
  if(IS_ABSOLUTE "${KESTRIN_INSTALL_BINDIR}")
    set(KESTRIN_PROGRAM_PATH "${KESTRIN_INSTALL_BINDIR}/kestrin")
  else()
    set(KESTRIN_PROGRAM_PATH "\${CMAKE_INSTALL_PREFIX}/${KESTRIN_INSTALL_BINDIR}/kestrin")
  endif()
  # Written straight into its place: installs from one build to different
  # prefixes (the tests' own) may run at once.
  install(CODE "
    set(KESTRIN_PROGRAM_PATH \"${KESTRIN_PROGRAM_PATH}\")
    set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${KESTRIN_APP_ID}.desktop\")
    message(STATUS \"Installing: \${entry}\")
    configure_file(\"${CMAKE_SOURCE_DIR}/packaging/${KESTRIN_APP_ID}.desktop.in\" \"\${entry}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")")
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/${KESTRIN_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size ${KESTRIN_ICON_SIZES})
    install(FILES ${KESTRIN_ICON_DIR}/kestrin-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kestrin.png)
  endforeach()
  set(KESTRIN_DATA_PATH ${KESTRIN_FULL_DATADIR})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/kestrin.6.in ${CMAKE_BINARY_DIR}/packaging/kestrin.6 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/kestrin.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

  if(TARGET test_install)
    target_compile_definitions(test_install PRIVATE
      KESTRIN_INSTALL_PREFIX="${CMAKE_INSTALL_PREFIX}"
      KESTRIN_INSTALL_BINDIR="${KESTRIN_INSTALL_BINDIR}"
      KESTRIN_INSTALL_DATADIR="${KESTRIN_INSTALL_DATADIR}")
    # `cmake --install` takes what the build made: game, data and icons.
    add_dependencies(test_install kestrin)
    # The installed game's window class, read from the X server (libx11-dev,
    # from the base bootstrap group).
    find_package(X11 REQUIRED)
    target_link_libraries(test_install PRIVATE X11::X11)
  endif()
endif()

# The package test, run by `make deb` on the .deb it built; not part of CTest.
if(KESTRIN_TESTS AND NOT CMAKE_CROSSCOMPILING)
  add_executable(test_package EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/package/test_package.cpp)
  target_link_libraries(test_package PRIVATE GTest::gtest GTest::gtest_main)
  target_include_directories(test_package PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_package PRIVATE KESTRIN_DATA_DIR="${KESTRIN_DATA_DIR}")
  add_dependencies(test_package gamedata)
endif()
