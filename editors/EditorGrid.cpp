/*
 * Fixes a grid's behaviour, then its size, and turns a failed allocation into a message and a
 * false result.
 */
#include "editors/EditorGrid.h"

#include "grid/GridControl.h"
#include "platform/ui/MessageBox.h"

#include <new>

bool SetUpEditorGrid(GridControl& grid, QWidget* owner, bool editable, int rows, int columns) {
    grid.SetEditable(editable);
    grid.SetFullRowSelect(false);
    grid.SetRowResizeAllowed(false);
    grid.SetColumnResizeAllowed(false);
    grid.SetSelectionEnabled(false);
    try {
        grid.SetRowCount(rows);
        grid.SetColumnCount(columns);
        // The fixed row and column are part of the totals set above: 17 rows leave 16 below the
        // heading.
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
    } catch (const std::bad_alloc&) {
        platform::MessageBox(owner, "メモリが不足しています。", platform::MessageButtons::Ok,
                             platform::MessageIcon::Error);
        // Nothing is undone here, so the grid keeps the settings made before the failure.
        return false;
    }
    return true;
}
