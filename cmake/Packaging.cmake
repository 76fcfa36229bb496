# The Debian package, made by tools/package.sh.

# The panel's text is drawn in a face from this package (tools/deps.sh installs it for builds).
set(GLIMO_FONT_PACKAGE fonts-liberation2)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Glimo developers")
set(CPACK_PACKAGE_CONTACT "The Glimo developers <dev@glimo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small always-on-top panel that plays laughs")
set(CPACK_PACKAGE_DESCRIPTION
"Glimo shows a small borderless panel that stays above all other windows near
the top of the screen. Five buttons with laughing faces each play a short
laugh, and a new click cuts a laugh still playing. Below the buttons three
cartoon characters laugh in an endless loop.

The program carries everything it shows or plays, keeps no files or settings
and opens no network connection. Sound goes through a PulseAudio or
PipeWire-Pulse server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpulse is opened at run time, so the library scan does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${GLIMO_FONT_PACKAGE}, libpulse0")
# Qt's Wayland platform is a plugin, which the library scan does not see either; Qt itself only
# recommends it.
if(GLIMO_LAYER_SHELL)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-wayland")
endif()
# Qt's own translations give --help its parts and Qt's options in the desktop's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
