#include "FilterSetFile.h"

#include "FilterEngine.h"

namespace tallyglass {

QString filterSetFileType()
{
    return QStringLiteral("tgpf");
}

QString filterSetDialogFilter()
{
    return QStringLiteral("Tallyglass Filter Files (*.TGPF);;All Files (*)");
}

QString filterSetProposedName()
{
    return QStringLiteral("untitled.tgpf");
}

RecordResult SaveFilterSet(const StringGrid &FilterGrid, const QString &path)
{
    return saveRecordFile(FilterGrid, path);
}

namespace {

// A list read from a file keeps the list's shape: a header row and at least one condition row,
// and the three columns the conditions are read from.
void makeConditionList(StringGrid &list)
{
    if (list.rowCount() < 1) {
        SetFilterGrid(list);
        return;
    }
    if (list.colCount() < filtercol::Count)
        list.setColCount(filtercol::Count);
    if (list.rowCount() < 2)
        list.setRowCount(2); // the header alone: one blank condition row under it
}

template<typename Read>
RecordResult readInto(StringGrid &FilterGrid, Read read)
{
    // A file that is not a whole grid lays its cells over the list as it is, so the scratch
    // grid starts as a copy of the list (a copy has no observers).
    StringGrid scratch = FilterGrid;
    const RecordResult result = read(scratch);
    if (!result.ok())
        return result;
    makeConditionList(scratch);
    FilterGrid.takeContent(std::move(scratch));
    return result;
}

} // namespace

RecordResult readFilterSet(QByteArrayView bytes, StringGrid &FilterGrid)
{
    return readInto(FilterGrid, [bytes](StringGrid &scratch) { return readGrid(bytes, scratch); });
}

RecordResult LoadFilterSet(const QString &path, StringGrid &FilterGrid)
{
    return readInto(FilterGrid,
                    [&path](StringGrid &scratch) { return loadRecordFile(path, scratch); });
}

} // namespace tallyglass
