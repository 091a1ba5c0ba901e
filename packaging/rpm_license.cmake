# Run by cpack while it stages the .rpm (see cpack_generators.cmake); file(INSTALL) puts the
# staging folder (DESTDIR) in front of the package's own path.
file(INSTALL ${CPACK_CERTFILL_LICENSE} DESTINATION /usr/share/licenses/certfill)
