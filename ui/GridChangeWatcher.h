#pragma once

// Calls back after every change of a grid, whatever its kind: cells, rows, resets, widths and
// heights. The main window keeps its item count and status texts with it.

#include "StringGrid.h"

#include <functional>

namespace tallyglass {

class GridChangeWatcher : public GridObserver
{
public:
    GridChangeWatcher(StringGrid &grid, std::function<void()> changed)
        : m_grid(grid), m_changed(std::move(changed))
    {
        m_grid.addObserver(this);
    }
    ~GridChangeWatcher() override { m_grid.removeObserver(this); }
    GridChangeWatcher(const GridChangeWatcher &) = delete;
    GridChangeWatcher &operator=(const GridChangeWatcher &) = delete;

    void gridReset() override { m_changed(); }
    void rowsInserted() override { m_changed(); }
    void rowsRemoved() override { m_changed(); }
    void cellChanged(int, int) override { m_changed(); }
    void columnWidthChanged(int) override { m_changed(); }
    void rowHeightChanged(int) override { m_changed(); }

private:
    StringGrid &m_grid;
    std::function<void()> m_changed;
};

} // namespace tallyglass
