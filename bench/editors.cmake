# Opening a long song into the song window, and typing into it.
vorrel_add_bench(editors_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/editors/SongWindowBench.cpp
    LIBS vorrel_app Qt6::Test)
