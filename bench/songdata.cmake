# Song data: load and save of a large document against raw file reads and writes.
vorrel_add_bench(songdata_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/songdata/DocumentBench.cpp
    LIBS vorrel_songdata)
