# Debian's own build flags, as its packages are built: what dpkg-buildflags gives with every
# hardening feature (fortified functions, stack protector, read-only relocations bound at start,
# PIE, which the compiler makes by default). The optimisation level stays the build type's (the
# release build's -O3, which the benchmarks measure), and -ffp-contract=off stays, so the numbers
# are the same bytes as in every other build.
option(TOLVENAR_DEBIAN_FLAGS "Build with the flags of dpkg-buildflags, every hardening feature on" OFF)
if(TOLVENAR_DEBIAN_FLAGS)
  find_program(TOLVENAR_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # In the source directory, whose path -ffile-prefix-map then takes out of the program.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        ${TOLVENAR_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-O")
    set(debian_${kind} ${flags})
  endforeach()
  message(STATUS "dpkg-buildflags: ${debian_CPPFLAGS} ${debian_CXXFLAGS}; linked with ${debian_LDFLAGS}")
  target_compile_options(tolvenar_options INTERFACE ${debian_CPPFLAGS} ${debian_CXXFLAGS})
  target_link_options(tolvenar_options INTERFACE ${debian_LDFLAGS})
endif()
