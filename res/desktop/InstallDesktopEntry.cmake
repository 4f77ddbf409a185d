# Run by `cmake --install` (and by cpack, which installs under /usr): writes the desktop entry
# with an Exec that starts this install's program. Under /usr the bare name is the one on PATH;
# elsewhere (~/.local, /opt) the full path, so that the menu never starts another copy.
# Set by the install code before this runs: vorrel_entry_template, vorrel_entry_out,
# vorrel_bindir, vorrel_datadir.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(desktop_exec vorrel)
else()
    set(program "${CMAKE_INSTALL_PREFIX}/${vorrel_bindir}/vorrel")
    # A quoted argument of the Exec key: \ " ` $ are escaped inside the quotes, then every \ is
    # escaped once more as in any string value, and % is doubled.
    string(REPLACE "\\" "\\\\\\\\" program "${program}")
    foreach(reserved "\"" "`" "$")
        string(REPLACE "${reserved}" "\\\\${reserved}" program "${program}")
    endforeach()
    string(REPLACE "%" "%%" program "${program}")
    set(desktop_exec "\"${program}\"")
endif()
configure_file("${vorrel_entry_template}" "${vorrel_entry_out}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${vorrel_datadir}/applications" TYPE FILE
     FILES "${vorrel_entry_out}")
