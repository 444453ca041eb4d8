// Filter-set files: the bytes read as a condition list, then applied to a small results grid.
// Checked on every input: a refused file leaves the list exactly as it was; a read one gives a
// list with a header row, at least one condition row and the three columns conditions are read
// from; applying it never loses a row, and clearing brings every row back.

#include "FilterEngine.h"
#include "FilterSetFile.h"
#include "FuzzCheck.h"
#include "ProductTable.h"

#include <QByteArrayView>

#include <cstdint>

using namespace tallyglass;

namespace {

QStringList cellsOf(const StringGrid &g)
{
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r)
        for (int c = 0; c < g.colCount(); ++c)
            out << g.cell(c, r);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StringGrid list;
    SetFilterGrid(list);
    AddConditionRow(list, QStringLiteral("Rank"), QStringLiteral("Less than"), QStringLiteral("10"));
    const QStringList before = cellsOf(list);

    const RecordResult read =
        readFilterSet(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), list);
    if (!read.ok()) {
        FUZZ_CHECK(!read.error.isEmpty());
        FUZZ_CHECK(cellsOf(list) == before && list.colCount() == filtercol::Count);
        return 0;
    }
    FUZZ_CHECK(list.rowCount() >= 2 && list.colCount() >= filtercol::Count && list.fixedRows() == 1);

    StringGrid grid;
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
    for (int r = 1; r <= 3; ++r) {
        if (r > 1)
            grid.addRow();
        grid.setCell(product::LinkMark, r, QStringLiteral("<Z>x%1</Z>").arg(r));
        grid.setCell(product::Rank, r, QString::number(r * 7));
        grid.setCell(product::Title, r, QStringLiteral("Kit <b>%1</b>").arg(r));
        grid.setCell(product::Reviews, r, r == 2 ? QStringLiteral("NA") : QStringLiteral("<a href=\"x\">%1</a>").arg(r * 50));
    }
    QuickFilterChecks checks;
    SetFilters(grid, list, &checks);
    FUZZ_CHECK(grid.rowCount() + grid.hiddenRowCount() == 4);
    ClearAllFilters(grid, list, &checks);
    FUZZ_CHECK(grid.rowCount() == 4 && isBlankFilterList(list) && !checks.any());
    return 0;
}
