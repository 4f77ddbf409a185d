# `cpack -G DEB` in the build folder makes vorrel_<version>_<arch>.deb of what `cmake --install`
# lays out, under /usr. The libraries the program links become dependencies through
# dpkg-shlibdeps; the packages below are loaded at run time and so are named by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorrel)
set(CPACK_PACKAGE_VENDOR Vorrel)
set(CPACK_PACKAGE_CONTACT "Vorrel developers <vorrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drum pattern sequencer with a Japanese user interface")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorrel builds one-measure drum patterns on a step grid, chains them into songs and plays
them through its built-in General MIDI synthesizer or an ALSA sequencer port. Songs export as
Standard MIDI Files.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 and Wayland platform plugins, Qt's Japanese texts, the Japanese font and the General
# MIDI sound font of the built-in synth.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, fonts-ipafont-gothic, fluid-soundfont-gm")
include(CPack)
