# kantrell for Linux: the program, its man page, its installation and its Debian package.
include(GNUInstallDirs)
find_package(PkgConfig REQUIRED)
# The program links Xlib with its extension libraries: XTEST presses the keys (libXtst), X Input
# tells Xwayland by its devices (libXi), and libXext keeps a missing extension quiet.
pkg_check_modules(KANTRELL_XLIB REQUIRED IMPORTED_TARGET x11 xext xtst xi)
pkg_check_modules(KANTRELL_XDRAW REQUIRED IMPORTED_TARGET x11 xft xrandr)

# The only folder that includes X headers. The program links no drawing library: Xft,
# fontconfig and RandR are needed by the status window alone, and live in a module the program
# loads when a window first needs them, so that setting keys never pays for loading them.
add_library(kantrell_x11 STATIC
  src/x11/keyboard_x11.cpp
  src/x11/trusted_module.cpp
  src/x11/window_toolkit_x11.cpp
  src/x11/x11_connection.cpp
)
target_link_libraries(kantrell_x11 PUBLIC kantrell_status PkgConfig::KANTRELL_XLIB)

# Where the module lies relative to the program, in the build tree as in the package: Debian's
# place for a package's private libraries, PREFIX/lib/<multiarch triplet>/kantrell.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(KANTRELL_MODULE_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/kantrell)
else()
  set(KANTRELL_MODULE_DIR lib/kantrell)
endif()
add_library(kantrell_x11_drawing MODULE src/x11/x11_drawing.cpp)
set_target_properties(kantrell_x11_drawing PROPERTIES
  OUTPUT_NAME x11-drawing PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${KANTRELL_MODULE_DIR}
  CXX_VISIBILITY_PRESET hidden)
target_link_libraries(kantrell_x11_drawing PRIVATE kantrell_core PkgConfig::KANTRELL_XDRAW)
target_link_options(kantrell_x11_drawing PRIVATE -Wl,--exclude-libs,ALL)

set(KANTRELL_PROGRAM_SOURCES
  src/console/console_device.cpp
  src/linux/main_linux.cpp
  src/linux/session_linux.cpp
  src/linux/system_linux.cpp
  src/linux/wayland_keys.cpp
  src/uinput/uinput_device.cpp
  src/x11/status_x11.cpp
)
add_executable(kantrell ${KANTRELL_PROGRAM_SOURCES} src/x11/x11_drawing_loader.cpp)
# The program links the parts of the C++ runtime it uses: loading and binding libstdc++, libm and
# libgcc_s took a third of a keys-only run's start-up (bench/REPORT.md). The drawing module keeps
# the shared runtime, loaded only with a window; what crosses between the two is a read-only
# list of columns and an object the module makes and destroys itself, and the executable exports
# none of its runtime's symbols.
target_link_options(kantrell PRIVATE -static-libstdc++ -static-libgcc)
target_compile_definitions(kantrell PRIVATE
  KANTRELL_DRAWING_MODULE="${KANTRELL_MODULE_DIR}/x11-drawing.so")
target_link_libraries(kantrell PRIVATE kantrell_app kantrell_x11 kantrell_console kantrell_uinput
                      kantrell_backend_choice ${CMAKE_DL_LIBS})
add_dependencies(kantrell kantrell_x11_drawing)

# The lock-key service: the closed loop of a Wayland session's keys, as root, for the user of the
# seat's active session, whom logind names.
pkg_check_modules(KANTRELL_SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_get_variable(KANTRELL_UNIT_DIR systemd systemdsystemunitdir)
if(NOT KANTRELL_UNIT_DIR)
  set(KANTRELL_UNIT_DIR /lib/systemd/system)
endif()
set(KANTRELL_SERVICE_DIR ${CMAKE_INSTALL_LIBEXECDIR}/kantrell)
add_executable(kantrell-service src/service/service_main.cpp src/service/logind_seat.cpp
               src/uinput/uinput_device.cpp)
target_link_libraries(kantrell-service PRIVATE kantrell_service_connection PkgConfig::KANTRELL_SYSTEMD)
target_link_options(kantrell-service PRIVATE -static-libstdc++ -static-libgcc)

# No compiler version notes in what is installed: Debian strips .comment, as lintian expects.
foreach(target kantrell kantrell_x11_drawing kantrell-service)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}> VERBATIM)
endforeach()

# --- Installation and the Debian package. -------------------------------------------------------

# Debian compresses man pages; -n keeps the name and time stamp out, so the bytes stay the same.
set(KANTRELL_MAN_PAGE ${CMAKE_BINARY_DIR}/kantrell.1.gz)
add_custom_command(OUTPUT ${KANTRELL_MAN_PAGE}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/docs/kantrell.1 > ${KANTRELL_MAN_PAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/kantrell.1 VERBATIM)
# The package is built by its upstream, so its one change log is CHANGELOG.md in Debian's format,
# compressed the same way.
set(KANTRELL_MAINTAINER "KANTRELL project <maintainers@users.noreply.c-seed-7ebc35d6.example>")
set(KANTRELL_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${KANTRELL_CHANGELOG}
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/debian-changelog.sh ${CMAKE_SOURCE_DIR}/CHANGELOG.md
          ${KANTRELL_MAINTAINER} | gzip -9n > ${KANTRELL_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/scripts/debian-changelog.sh
  VERBATIM)
add_custom_target(kantrell_man_page ALL DEPENDS ${KANTRELL_MAN_PAGE} ${KANTRELL_CHANGELOG})

# Debian's machine-readable copyright file, its licence text taken from LICENSE: the body of the
# licence without its title and copyright line, each line indented, empty lines as " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE KANTRELL_LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
string(REPLACE "\r\n" "\n" KANTRELL_LICENSE "${KANTRELL_LICENSE}")
string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" KANTRELL_LICENSE "${KANTRELL_LICENSE}")
string(REGEX REPLACE "\n$" "" KANTRELL_LICENSE "${KANTRELL_LICENSE}")
string(REPLACE "\n\n" "\n.\n" KANTRELL_LICENSE "${KANTRELL_LICENSE}")
string(REPLACE "\n" "\n " KANTRELL_LICENSE " ${KANTRELL_LICENSE}")
set(KANTRELL_COPYRIGHT ${CMAKE_BINARY_DIR}/copyright)
file(WRITE ${KANTRELL_COPYRIGHT} "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kantrell
Upstream-Contact: KANTRELL project <maintainers@users.noreply.c-seed-7ebc35d6.example>
Source: https://kantrell.example/

Files: *
Copyright: 2026 KANTRELL project
License: Expat

License: Expat
${KANTRELL_LICENSE}
")

install(TARGETS kantrell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kantrell-service RUNTIME DESTINATION ${KANTRELL_SERVICE_DIR})
# The unit names the service where this installation puts it: the prefix is known only then (the
# package's is /usr).
install(CODE "
  set(KANTRELL_SERVICE_PATH \"\${CMAKE_INSTALL_PREFIX}/${KANTRELL_SERVICE_DIR}/kantrell-service\")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/systemd/kantrell.service.in
                 ${CMAKE_BINARY_DIR}/kantrell.service @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/kantrell.service ${CMAKE_SOURCE_DIR}/packaging/systemd/kantrell.socket
        DESTINATION ${KANTRELL_UNIT_DIR})
install(TARGETS kantrell_x11_drawing LIBRARY DESTINATION ${KANTRELL_MODULE_DIR})
install(FILES ${KANTRELL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${KANTRELL_COPYRIGHT} ${KANTRELL_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kantrell)
install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME kantrell)
# The log-in autostart entry is an example to copy.
install(FILES docs/examples/kantrell-autostart.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kantrell/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kantrell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KANTRELL project")
set(CPACK_PACKAGE_CONTACT ${KANTRELL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "put Num Lock, Scroll Lock and Caps Lock into named states")
# CPack puts the summary on the first line itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "kantrell waits the given number of seconds, then presses each lock key
(Num Lock, Scroll Lock, Caps Lock) whose state differs from the one named on
its command line, and can show what was asked for during five seconds.
It works in X11 sessions (through XKB and XTEST), in Wayland sessions and on
Linux virtual consoles, from session start-up and display manager set-up
scripts. In a Wayland session it asks a small service of this package, started
through a systemd socket, which sets Num Lock and Caps Lock of the active
session for its user, and nothing else, through a virtual keyboard.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kantrell.example/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The package's dependencies are the libraries the binary links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The socket unit is enabled and started at installation, stopped at removal and forgotten at
# purge, as debhelper's snippets do it; deb-systemd-helper comes with init-system-helpers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "init-system-helpers (>= 1.52)")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The benchmark's measuring program, and the program as it would be with the drawing linked in,
# for the comparison; built only on request (bench/run.sh).
add_executable(kantrell_linux_bench EXCLUDE_FROM_ALL bench/linux_bench.cpp)
enable_language(C)
add_executable(kantrell_xkb_floor EXCLUDE_FROM_ALL bench/xkb_floor.c)
target_link_libraries(kantrell_xkb_floor PRIVATE X11 Xtst)
target_link_libraries(kantrell_linux_bench PRIVATE PkgConfig::KANTRELL_XDRAW)
add_executable(kantrell_drawing_linked EXCLUDE_FROM_ALL ${KANTRELL_PROGRAM_SOURCES}
               src/x11/x11_drawing_loader.cpp src/x11/x11_drawing.cpp)
target_compile_definitions(kantrell_drawing_linked PRIVATE KANTRELL_DRAWING_LINKED)
target_link_libraries(kantrell_drawing_linked PRIVATE kantrell_app kantrell_x11 kantrell_console
                      kantrell_uinput kantrell_backend_choice PkgConfig::KANTRELL_XDRAW)
