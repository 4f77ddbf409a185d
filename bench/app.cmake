# Start-up of the program to the first paint of its main window (no title window).
vorrel_add_bench(app_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/StartupBench.cpp
    LIBS vorrel_app)
