# Run by cmake --install: the settings and the systemd unit, placed for the
# prefix of this install (--prefix), not the one the build was configured with.
# The folders follow GNUInstallDirs: below the prefix, but for /usr (and /) the
# settings go to /etc and the unit to /lib/systemd/system, where Debian keeps
# them. DESTDIR is added by file(INSTALL). Set by the install rule beforehand:
# SENTREL_PACKAGING_SOURCE_DIR, SENTREL_PACKAGING_BINARY_DIR, SENTREL_SAMPLE_SETTINGS,
# SENTREL_BINDIR, SENTREL_SYSCONFDIR, SENTREL_UNITDIR (empty: the default),
# SENTREL_WITH_SONGLIB (songlib is built).

set(prefix "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" prefix "${prefix}")
set(system_prefix FALSE)
if(prefix STREQUAL "" OR prefix STREQUAL "/usr")
  set(system_prefix TRUE)
endif()

# A folder given relative to the prefix, made absolute for this install.
function(below_prefix out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

below_prefix(bindir "${SENTREL_BINDIR}")
if(system_prefix AND NOT IS_ABSOLUTE "${SENTREL_SYSCONFDIR}")
  set(sysconfdir "/${SENTREL_SYSCONFDIR}")
else()
  below_prefix(sysconfdir "${SENTREL_SYSCONFDIR}")
endif()
if(SENTREL_UNITDIR)
  below_prefix(unitdir "${SENTREL_UNITDIR}")
elseif(system_prefix)
  set(unitdir /lib/systemd/system)
else()
  set(unitdir "${prefix}/lib/systemd/system")
endif()

set(SENTREL_PROGRAM "${bindir}/sentrel")
set(SENTREL_CONFIG_FILE "${sysconfdir}/sentrel/sentrel.cfg")
configure_file("${SENTREL_PACKAGING_SOURCE_DIR}/sentrel.service.in"
               "${SENTREL_PACKAGING_BINARY_DIR}/sentrel.service" @ONLY)
file(INSTALL "${SENTREL_SAMPLE_SETTINGS}" DESTINATION "${sysconfdir}/sentrel")
file(INSTALL "${SENTREL_PACKAGING_BINARY_DIR}/sentrel.service" DESTINATION "${unitdir}")
# The library's watch, with songlib: its unit and the path unit that starts it
# once the catalog is made.
if(SENTREL_WITH_SONGLIB)
  set(SONGLIB_PROGRAM "${bindir}/songlib")
  configure_file("${SENTREL_PACKAGING_SOURCE_DIR}/songlib-watch.service.in"
                 "${SENTREL_PACKAGING_BINARY_DIR}/songlib-watch.service" @ONLY)
  file(INSTALL "${SENTREL_PACKAGING_BINARY_DIR}/songlib-watch.service"
               "${SENTREL_PACKAGING_SOURCE_DIR}/songlib-watch.path" DESTINATION "${unitdir}")
endif()
