# The Debian package: `cpack -G DEB` in a Release build folder. The dependencies come
# from dpkg-shlibdeps, which reads the libraries the programs are linked with.
set(CPACK_PACKAGE_NAME postrider)
set(CPACK_PACKAGE_VENDOR "Halvorn")
set(CPACK_PACKAGE_CONTACT "Post Rider developers <postrider@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop e-mail client (POP3, SMTP)")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Post Rider fetches mail over POP3, sends it over SMTP and keeps every\n"
       "message in mailbox files of its own. It comes with postrider-cli, a\n"
       "command-line companion for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PROVIDES "mail-reader")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
