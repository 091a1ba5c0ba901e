# Run by cpack while it stages the .rpm (see cpack_generators.cmake).
file(INSTALL ${CPACK_CERTFILL_LICENSE}
     DESTINATION "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/licenses/certfill")
