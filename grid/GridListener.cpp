#include "grid/GridListener.h"

#include "grid/GridControl.h"

GridListener::~GridListener() {
    // SetListener takes each grid off the list.
    while (!grids_.empty()) {
        grids_.back()->SetListener(nullptr);
    }
}
