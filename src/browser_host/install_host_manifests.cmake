# Writes the native-messaging host manifests for every user's browsers, naming the installed host program. Run by
# `cmake --install` (and CPack) with CMAKE_INSTALL_PREFIX and DESTDIR as they are at install time.
set(host "${CMAKE_INSTALL_PREFIX}/lib/halvane/halvane-browser-host")
set(head "{\n    \"name\": \"${HALVANE_HOST_NAME}\",\n    \"description\": \"Halvane: steers browser tabs during a dive\",\n    \"path\": \"${host}\",\n    \"type\": \"stdio\",\n")
set(chromium "${head}    \"allowed_origins\": [\"chrome-extension://${HALVANE_CHROMIUM_EXTENSION_ID}/\"]\n}\n")
set(firefox "${head}    \"allowed_extensions\": [\"${HALVANE_FIREFOX_ADDON_ID}\"]\n}\n")
foreach(folder /etc/chromium/native-messaging-hosts /etc/opt/chrome/native-messaging-hosts
               /etc/opt/edge/native-messaging-hosts)
  message(STATUS "Installing: $ENV{DESTDIR}${folder}/${HALVANE_HOST_NAME}.json")
  file(WRITE "$ENV{DESTDIR}${folder}/${HALVANE_HOST_NAME}.json" "${chromium}")
endforeach()
message(STATUS "Installing: $ENV{DESTDIR}/usr/lib/mozilla/native-messaging-hosts/${HALVANE_HOST_NAME}.json")
file(WRITE "$ENV{DESTDIR}/usr/lib/mozilla/native-messaging-hosts/${HALVANE_HOST_NAME}.json" "${firefox}")
