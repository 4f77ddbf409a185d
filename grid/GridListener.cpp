#include "grid/GridListener.h"

#include "grid/CGridCtrl.h"

GridListener::~GridListener() {
    // SetListener takes each grid off the list.
    while (!m_grids.empty()) {
        m_grids.back()->SetListener(nullptr);
    }
}
