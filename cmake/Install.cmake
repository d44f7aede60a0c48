# Installation as a desktop program: the three programs, their manual pages (made from their
# --help at build time), the desktop entry and its icons (drawn by voqtool from a VOQ picture),
# the VOQ file type and its thumbnailer, bash completion, the package's documents, and the
# Debian package that "./dev package" builds with CPack. Nothing installed reads the build or
# the source tree: the fonts are converted into the programs when they are built.
include(GNUInstallDirs)
# "make install" and the package copy what the build made; they do not build everything first
# (the package needs only the programs and the files made for them).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(packaging_src ${CMAKE_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_out}/man ${packaging_out}/doc)

# The changelog's newest entry must be the project's version: the version is set in one place
# (the top CMakeLists.txt) and the changelog has to follow it. Its date is the date of the
# manual pages, so that a build of the same sources makes the same pages.
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
execute_process(COMMAND ${DPKG_PARSECHANGELOG} -l ${packaging_src}/changelog -S Version
                OUTPUT_VARIABLE changelog_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${DPKG_PARSECHANGELOG} -l ${packaging_src}/changelog -S Timestamp
                OUTPUT_VARIABLE changelog_time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's newest entry is version ${changelog_version}: it must be "
                      "${PROJECT_VERSION}, the project's")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging_src}/changelog)

install(TARGETS voqbrush fmconv voqtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# voqtool record's encoder program and the window program of view and demo, which voqtool finds
# at ../lib/voqbrush from its own folder.
install(TARGETS voqtool-record voqtool-window RUNTIME DESTINATION lib/voqbrush)

# Manual pages: help2man runs each program's --help; the EXAMPLES and the other sections of
# our own come from packaging/man/NAME.h2m. voqbrush and fmconv have no --version, so the
# project's version is given. (Leak reports of a sanitizer build must not end up in a page.)
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(help2man ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 SOURCE_DATE_EPOCH=${changelog_time} ${HELP2MAN} --no-info --no-discard-stderr
    --section=1 "--source=voqbrush ${PROJECT_VERSION}" --version-string=${PROJECT_VERSION})
set(man_pages)
foreach(program voqbrush fmconv voqtool)
  set(page ${packaging_out}/man/${program}.1)
  set(includes --include=${packaging_src}/man/${program}.h2m)
  set(depends ${program} ${packaging_src}/man/${program}.h2m)
  if(program STREQUAL "voqtool")
    set(commands ${packaging_out}/man/voqtool-commands.h2m)
    list(APPEND includes --include=${commands})
    list(APPEND depends ${CMAKE_SOURCE_DIR}/cmake/VoqtoolCommandsMan.cmake)
    set(make_commands COMMAND ${CMAKE_COMMAND} -DVOQTOOL=$<TARGET_FILE:voqtool> -DOUT=${commands}
        -P ${CMAKE_SOURCE_DIR}/cmake/VoqtoolCommandsMan.cmake)
  else()
    set(make_commands)
  endif()
  add_custom_command(OUTPUT ${page}.gz
    ${make_commands}
    COMMAND ${help2man} ${includes} --output=${page} $<TARGET_FILE:${program}>
    # fmconv's messages end their lines the DOS way, with a carriage return that roff refuses.
    COMMAND sed -i "s/\\r//g" ${page}
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${depends} ${packaging_src}/changelog
    COMMENT "Manual page of ${program}"
    VERBATIM)
  list(APPEND man_pages ${page}.gz)
endforeach()
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Icons: the picture packaging/voqbrush-icon.voq, replayed and cut square as a monitor shows
# its middle.
set(icon_sizes 48 128 256)
set(icons)
foreach(size ${icon_sizes})
  set(icon ${packaging_out}/icons/${size}x${size}/voqbrush.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}x${size}
    COMMAND $<TARGET_FILE:voqtool> thumbnail ${packaging_src}/voqbrush-icon.voq ${icon} --square --size ${size}
    DEPENDS voqtool ${packaging_src}/voqbrush-icon.voq
    COMMENT "Icon of ${size}x${size} pixels"
    VERBATIM)
  list(APPEND icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The documents: the changelog and the copyright notice, which carries the notices of the fonts
# converted into the programs (Debian's font packages, as installed on the build machine).
set(copyright ${packaging_out}/doc/copyright)
set(font_notices /usr/share/doc/hershey-fonts-data/copyright /usr/share/doc/xfonts-base/copyright
    /usr/share/doc/xfonts-terminus-dos/copyright)
add_custom_command(OUTPUT ${copyright} ${packaging_out}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DOUT=${copyright} -DHEAD=${packaging_src}/copyright
          "-DNOTICES=${font_notices}" -P ${CMAKE_SOURCE_DIR}/cmake/Copyright.cmake
  COMMAND ${CMAKE_COMMAND} -E copy ${packaging_src}/changelog ${packaging_out}/doc/changelog
  COMMAND ${GZIP} -9nf ${packaging_out}/doc/changelog
  DEPENDS ${packaging_src}/copyright ${packaging_src}/changelog ${CMAKE_SOURCE_DIR}/cmake/Copyright.cmake
          ${font_notices}
  VERBATIM)
install(FILES ${copyright} ${packaging_out}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Everything above that the build makes.
add_custom_target(install_data ALL DEPENDS ${man_pages} ${icons} ${copyright})

install(FILES ${packaging_src}/voqbrush.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_src}/voqbrush-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME voqbrush.xml)
# The picture the icons are drawn from, as an example to open.
install(FILES ${packaging_src}/voqbrush-icon.voq DESTINATION ${CMAKE_INSTALL_DATADIR}/voqbrush)
foreach(program voqtool voqbrush fmconv)
  install(FILES ${packaging_src}/voqbrush.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()

# The thumbnailer names voqtool by its full installed path, so that a file manager finds it
# whatever its PATH: it is written when the install runs, for the prefix it installs into.
install(CODE "
  set(bindir \"${CMAKE_INSTALL_BINDIR}\")
  if(NOT IS_ABSOLUTE \"\${bindir}\")
    set(bindir \"\${CMAKE_INSTALL_PREFIX}/\${bindir}\")
  endif()
  set(VOQTOOL \"\${bindir}/voqtool\")
  set(thumbnailer \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/thumbnailers/voqbrush.thumbnailer\")
  configure_file(\"${packaging_src}/voqbrush.thumbnailer.in\" \"\${thumbnailer}\" @ONLY)
  message(STATUS \"Installing: \${thumbnailer}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${thumbnailer}\")
")

# The Debian package: voqbrush_VERSION_ARCH.deb, its dependencies found by dpkg-shlibdeps in
# the programs' libraries. The file type, menu and icon caches are brought up to date by the
# triggers of shared-mime-info, desktop-file-utils and hicolor-icon-theme themselves.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME voqbrush)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "voqbrush developers")
set(CPACK_PACKAGE_CONTACT "voqbrush developers <voqbrush@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "paint program and tools for VOQ graphics-command files")
# The summary line comes first in the control file; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "voqbrush is a mouse-driven 16-colour paint program that records every
operation as VOQ text, the command language of a bulletin-board graphics
terminal. fmconv converts AdLib .MUS songs with .SND timbre banks into VOQ
music files through an emulated YM3812 FM chip. voqtool renders VOQ files
to PNG (many at once), makes thumbnails, traces, plays and converts them
without a screen, and shows them in a window.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
