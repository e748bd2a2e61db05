# The Debian package: `cpack -G DEB` in a build tree makes pricelume_VERSION-REVISION_ARCH.deb of what
# `cmake --install` puts under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pricelume)
set(CPACK_PACKAGE_VENDOR ${PRICELUME_COMPANY})
set(CPACK_PACKAGE_VERSION ${PRICELUME_RELEASE_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${PRICELUME_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chart the market history of a cryptocurrency")
# Lines of at most 72 characters: package tools show them as they are.
set(CPACK_PACKAGE_DESCRIPTION
  "Pricelume charts the market history of one cryptocurrency at a time from
the public market data of CoinGecko: the price as a line, the market
capitalisation as an area below it, and the latest price in the title.
Rest the pointer on the line to read a point's date and price, drag to
zoom, pick favourite coins from the whole coin catalogue, refresh
automatically, and save the data as CSV or the charts as pictures.

The package also holds pricelume-cli, which prints a coin's chart as CSV
lines and searches or exports the coin catalogue from the command line.

Japanese and Chinese texts need a CJK font, such as the one of
fonts-noto-cjk.")

set(CPACK_DEBIAN_PACKAGE_RELEASE ${PRICELUME_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PRICELUME_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quorvel.example)
# The libraries the programs link come from dpkg-shlibdeps; Qt's plugins that it can't see are named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded when the first request is made, so the linker does not see it: named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libcurl4")
# Qt's Wayland platform lets the window run as a Wayland client in GNOME's and KDE's sessions.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei, ca-certificates, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
