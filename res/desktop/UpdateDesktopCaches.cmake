# Run by `cmake --install` after the desktop files are in place: refreshes the MIME database,
# the menu's MIME cache and the icon cache of the prefix, where their tools are installed.
# A package (DESTDIR set) leaves this to the triggers of the packages that own the caches.
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()
set(share "${CMAKE_INSTALL_PREFIX}/${vorrel_datadir}")
find_program(update_mime update-mime-database)
find_program(update_desktop update-desktop-database)
find_program(update_icons gtk-update-icon-cache)
if(update_mime)
    execute_process(COMMAND ${update_mime} "${share}/mime")
endif()
if(update_desktop)
    execute_process(COMMAND ${update_desktop} -q "${share}/applications")
endif()
if(update_icons AND EXISTS "${share}/icons/hicolor/index.theme")
    execute_process(COMMAND ${update_icons} -q -t "${share}/icons/hicolor")
endif()
