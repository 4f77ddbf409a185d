# `cpack -G DEB` in the build folder makes vorrel_<version>_<arch>.deb of what `cmake --install`
# lays out, under /usr. The libraries the program links become dependencies through
# dpkg-shlibdeps; the packages below are loaded at run time and so are named by hand. The
# maintainer is the cache variable VORREL_MAINTAINER (-DVORREL_MAINTAINER="name <address>").
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorrel)
set(CPACK_PACKAGE_VENDOR Vorrel)
set(CPACK_PACKAGE_CONTACT "${VORREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drum pattern sequencer with a Japanese user interface")
# Lines of at most 80 characters, as the control file wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "Vorrel builds one-measure drum patterns on a step grid, chains them into songs
and plays them through its built-in General MIDI synthesizer or an ALSA
sequencer port. Songs export as Standard MIDI Files and, rendered through the
synthesizer's sound font, as WAV, FLAC or Ogg Vorbis audio files.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Japanese texts, the Japanese font and a General MIDI sound font for the built-in synth.
# The X11 platform plugin comes with Qt's GUI library (a linked library); the Wayland one is
# recommended, so that Wayland desktops do not fall back to XWayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-translations-l10n, fonts-ipafont-gothic, fluid-soundfont-gm | sf2-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
