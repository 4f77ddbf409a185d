# Platform layer: reading a large settings file the way start-up does.
vorrel_add_bench(platform_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/SettingsBench.cpp
    LIBS vorrel_platform_io)
