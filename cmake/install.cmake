# Installation layout and the Debian package. Included at the end of the top
# CMakeLists.txt, once every target exists. `cmake --install build` honours
# --prefix and DESTDIR; `cpack -G DEB` in the build directory makes the .deb.
include(GNUInstallDirs)

set(ZR_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})

# Only the program: the test programs are never installed.
install(TARGETS zararudad RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/zararudad.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/completions/zararudad.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME zararudad)
install(FILES ${PROJECT_SOURCE_DIR}/completions/_zararudad
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
install(FILES ${PROJECT_SOURCE_DIR}/completions/zararudad.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
# The README and the editor kit's guide as installed: their links point into
# the documentation directory, where the documents lie side by side, the
# pictures in images/ and the licence in Debian's copyright file.
file(READ ${PROJECT_SOURCE_DIR}/README.md zr_readme)
string(REPLACE "](docs/" "](" zr_readme "${zr_readme}")
string(REPLACE "](editors/README.md)" "](editors.md)" zr_readme "${zr_readme}")
string(REPLACE "](LICENSE)" "](copyright)" zr_readme "${zr_readme}")
file(WRITE ${PROJECT_BINARY_DIR}/doc/README.md "${zr_readme}")
file(READ ${PROJECT_SOURCE_DIR}/editors/README.md zr_editores)
string(REPLACE "](../docs/" "](" zr_editores "${zr_editores}")
file(WRITE ${PROJECT_BINARY_DIR}/doc/editors.md "${zr_editores}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/editors/README.md)

install(FILES ${PROJECT_BINARY_DIR}/doc/README.md ${PROJECT_BINARY_DIR}/doc/editors.md
              ${PROJECT_SOURCE_DIR}/docs/language.md
              ${PROJECT_SOURCE_DIR}/docs/formats.md
              ${PROJECT_SOURCE_DIR}/docs/findings.md
              ${PROJECT_SOURCE_DIR}/docs/diff.md
              ${PROJECT_SOURCE_DIR}/docs/diff.schema.json
              ${PROJECT_SOURCE_DIR}/docs/mcp.md
              ${PROJECT_SOURCE_DIR}/docs/verify.md
              ${PROJECT_SOURCE_DIR}/docs/graph.md
              ${PROJECT_SOURCE_DIR}/docs/fmt.md
              ${PROJECT_SOURCE_DIR}/docs/lsp.md
              ${PROJECT_SOURCE_DIR}/docs/ci.md
              ${PROJECT_SOURCE_DIR}/docs/check-report.schema.json
              ${PROJECT_SOURCE_DIR}/docs/info-report.schema.json
              ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${ZR_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${ZR_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${ZR_DOCDIR})

# The editor kit that needs no editor extension: Vim's runtime files where
# Debian's Vim looks for them, and the TextMate grammar for any editor that
# reads one.
foreach(parte ftdetect ftplugin syntax)
  install(FILES ${PROJECT_SOURCE_DIR}/editors/vim/${parte}/kovra.vim
          DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/${parte})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/editors/vscode/syntaxes/kovra.tmLanguage.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME})

# ---- Debian package (cpack -G DEB) ----------------------------------------
set(ZR_DEB_MAINTAINER "zararudad developers <maintainers@zararudad.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "zararudad developers")
set(CPACK_PACKAGE_CONTACT ${ZR_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "compiler of KOVRA system descriptions for AI coding agents")
# The extended description of the package, one line of it per line.
set(CPACK_PACKAGE_DESCRIPTION
    "zararudad reads a KOVRA file, a plain-text description with numbered
sections of a system still to be built (stack, tables, business rules,
endpoints, screens, services and security policy), checks it, and writes
Markdown instruction modules plus an entry file for an AI coding agent,
which then writes the code. An optional remote audit reviews the
description through the Anthropic Messages API.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PROJECT_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZR_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened with dlopen on the first audit request, so
# dpkg-shlibdeps cannot see it; the result of shlibdeps is added to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 | libcurl4t64")

# The staging tree gets what Debian policy asks of a package and a plain
# install does not: a changelog, and it and the man page compressed.
string(TIMESTAMP ZR_DEB_DATA "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ZR_DEB_CHANGELOG "${PROJECT_NAME} (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${ZR_DEB_MAINTAINER}  ${ZR_DEB_DATA}
")
configure_file(${PROJECT_SOURCE_DIR}/cmake/deb-prebuild.cmake.in
               ${PROJECT_BINARY_DIR}/deb-prebuild.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/deb-prebuild.cmake)

include(CPack)
