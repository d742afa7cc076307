# cpack -G DEB: a Debian package of plix, installing into /usr. Its plix
# finds the archiver programs in /usr/libexec/plix/ by itself; the Debian
# tools they run are recommended, as each is needed for one format only.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "plix maintainers <maintainers@users.noreply.c-seed-b15157da.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stamp a message into tracker music modules")
set(CPACK_PACKAGE_DESCRIPTION
  "plix writes lines from its configuration file PLIX.CFG into the blank sample\n\
or instrument names of MOD, S3M, XM, MTM and 669 modules, or behind the song\n\
message of ULT and DMF modules, without touching the music. It also stamps\n\
the modules inside ZIP, ARJ, LHA and RAR archives.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zip, unzip, arj, lhasa, jlha-utils, unar, nomarch")
find_program(PLIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PLIX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without dpkg-dev the libraries are named without their versions.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_man_page.cmake)
include(CPack)
