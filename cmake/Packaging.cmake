# `cpack -G DEB` in a build directory makes quirebay_<version>_<arch>.deb, installable with
# `apt-get install ./quirebay_*.deb`. Library dependencies come from dpkg-shlibdeps.

set(CPACK_PACKAGE_NAME quirebay)
set(CPACK_PACKAGE_VENDOR Keltravo)
set(CPACK_PACKAGE_CONTACT "Quirebay developers <quirebay@keltravo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "two-panel file manager and collection keeper for the Sony PRS505 e-book reader")
set(CPACK_PACKAGE_DESCRIPTION
  "Quirebay copies, moves, deletes and renames books between an e-book reader attached as USB\n\
mass storage and the local disk, keeps the reader's collections in step with its folders,\n\
shows author and title of LRF, FB2 and EPUB books, converts FB2 to EPUB and ejects the reader.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Eject goes through UDisks2 on the system bus; the Russian Qt texts come with the Qt catalogues.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udisks2, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fbreader")

include(CPack)
