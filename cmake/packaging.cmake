# What `cmake --install` puts under a prefix and what `cpack` makes of it:
# natively a Debian package of hostsim and the plug-in, whose dependencies
# dpkg-shlibdeps reads from the libraries they link; for 32-bit Windows the
# archive mattelens-VERSION-win32.zip of the DLL and the portable runner.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME mattelens)
set(CPACK_PACKAGE_VENDOR "The mattelens developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "alpha channel as a grey picture: a filter plug-in and its substitute host")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# Who answers for the package, as its control file and changelog name them.
set(MATTELENS_MAINTAINER "The mattelens developers <developers@mattelens.org>")

if(WIN32)
  install(TARGETS mattelens LIBRARY DESTINATION . RUNTIME DESTINATION .)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/INSTALL.txt ${PROJECT_BINARY_DIR}/INSTALL.txt @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/INSTALL.txt ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          DESTINATION .)
  # Four small frames for INSTALL.txt's first command (the sample's top layer, as TGA).
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/packaging/sample/ DESTINATION sample)
  # The checksums of what the archive holds, made where it is staged.
  install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(GLOB_RECURSE shipped RELATIVE "${root}" "${root}/*")
    list(REMOVE_ITEM shipped SHA256SUMS)
    list(SORT shipped)
    set(sums "")
    foreach(name IN LISTS shipped)
      file(SHA256 "${root}/${name}" sum)
      string(APPEND sums "${sum}  ${name}\n")
    endforeach()
    file(WRITE "${root}/SHA256SUMS" "${sums}")
  ]])
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "mattelens-${PROJECT_VERSION}-win32")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  install(TARGETS mattelens LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/mattelens)
  install(FILES README.md CHANGELOG.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  # A native package's Debian changelog, compressed without a time stamp.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  install(CODE "execute_process(COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/changelog
                                OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)")
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # What lintian reports that is so on purpose, each with its reason.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME mattelens)
  install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
  # The sample project and sessions, for a first run from the installed program.
  install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MATTELENS_MAINTAINER}")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "hostsim, a substitute host for the mattelens filter plug-in, and the plug-in\n built natively. hostsim matte saves the grey views of a range of frames (PNG,\n TIFF, EXR, TGA, ...) through the real plug-in; hostsim serve shows its panel\n and the image in a web page on this machine.")
endif()
include(CPack)
