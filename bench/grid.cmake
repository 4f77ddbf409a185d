if(VORREL_GUI)
    vorrel_add_bench(grid_bench
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid/GridBench.cpp
        LIBS vorrel_grid)
endif()
