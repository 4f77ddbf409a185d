# Start-up of the program to the first paint of its main window (no title window).
vorrel_add_bench(app_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/StartupBench.cpp
    LIBS vorrel_app)

# The playhead: from a step's note-on to the paint of its column in the pattern window.
vorrel_add_bench(playhead_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/PlayheadBench.cpp
    LIBS vorrel_app)

# Opening a song of many patterns, with the pattern windows the start-up option opens.
vorrel_add_bench(song_open_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/SongOpenBench.cpp
    LIBS vorrel_app)
