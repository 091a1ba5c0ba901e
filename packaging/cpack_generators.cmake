# Read by cpack once per generator. The .rpm puts the licence where RPM distributions keep them
# and marks it %license; the .deb keeps it in /usr/share/doc/certfill/copyright alone, as Debian
# wants.
if(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/rpm_license.cmake)
  set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/certfill/LICENSE")
endif()
