# The Debian package (scripts/package.sh): what cmake --install places, under /usr, with its binaries stripped and its
# library dependencies found by dpkg-shlibdeps. The Depends below are what the app loads at run time without linking:
# the SQLite driver of the local backend, the SVG icon plugins, libsecret for the keyring and the symbol font.
set(HALVANE_PACKAGE_MAINTAINER "The Halvane developers <developers@halvane.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvane)
set(CPACK_PACKAGE_VENDOR "The Halvane developers")
set(CPACK_PACKAGE_CONTACT "${HALVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "focus sessions: name one task, dive in, keep distractions away")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6svg6, libsecret-1-0, fonts-material-design-icons-iconfont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, fonts-noto-color-emoji")
# The summary above is the synopsis line; this is the text below it (Debian wants it under 80 columns).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Halvane is a focus timer for one task at a time. Name the task (the
anchor), pick a depth and start a timed dive. While it runs, Halvane quits the
distracting applications you chose as they start, steers browser tabs away
from blocked sites in Chromium- and Firefox-family browsers (through its
browser extension, installed for every user) and holds a tab limit, counts
distraction attempts, notices drift, runs pomodoro cycles and can play brown
noise. Afterwards it keeps statistics, streaks and milestones.
.
The package also holds halvane-local-backend, a stand-in backend server on
127.0.0.1 for trying the app without a hosted project.")
# Every file the package places under /etc is a configuration file: an upgrade keeps a copy the administrator
# changed, and removal leaves it until purge.
set(HALVANE_CONFFILES
  /etc/chromium/native-messaging-hosts/com.halvane.browser_bridge.json
  /etc/opt/chrome/native-messaging-hosts/com.halvane.browser_bridge.json
  /etc/opt/edge/native-messaging-hosts/com.halvane.browser_bridge.json)
list(JOIN HALVANE_CONFFILES "\n" HALVANE_CONFFILES_TEXT)
file(WRITE ${CMAKE_BINARY_DIR}/debian-control/conffiles "${HALVANE_CONFFILES_TEXT}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian-control/conffiles)
include(CPack)
