// Grids in records: a whole grid read from a project file's bytes, appended, or read up to a
// cut (the recovery journal).

#include "RecordFile.h"

#include "RecordFormat.h"
#include "header.h"

#include <QtEndian>

#include <array>
#include <cstring>
#include <span>

namespace tallyglass {

using namespace recordformat;

// ---------------------------------------------------------------------------------------------
// Reading grids

namespace {

// Reads the properties of the record whose head was just read, in `schema` order; each may be
// left out. `take(index, value, offset)` checks and keeps a value.
template<size_t N, typename Take>
bool readProperties(RecordReader &r, const std::array<QByteArrayView, N> &schema, Take &&take)
{
    // `next` is one past the schema index of the last property read. The search starts there, so
    // properties must come in schema order, though any may be left out. For example, with the cell
    // schema, "Row" then "Col" reads Row (next becomes 2) and then finds no "Col" from index 2 on.
    size_t next = 0;
    for (;;) {
        const qsizetype at = r.offset();
        QByteArrayView name;
        if (!r.nextProperty(&name))
            break;
        size_t i = next;
        while (i < N && !same(schema[i], name))
            ++i;
        // A name not found from `next` on is either an earlier schema entry, which covers a
        // repeated property too, or a name the schema lacks. The two cases get different messages.
        if (i == N) {
            for (size_t j = 0; j < next; ++j) {
                if (same(schema[j], name))
                    return r.fail(QStringLiteral("the property %1 at byte %2 is out of order")
                                      .arg(shown(name))
                                      .arg(at),
                                  at);
            }
            return r.fail(QStringLiteral("the record that starts at byte %1 has the unknown "
                                         "property %2 at byte %3")
                              .arg(r.recordStart())
                              .arg(shown(name))
                              .arg(at),
                          at);
        }
        next = i + 1;
        RecordValue v;
        if (!r.readValue(&v) || !take(int(i), v, at))
            return false;
    }
    // nextProperty returns false both at the 0 byte ending the properties and on a problem, so
    // failed() tells them apart before the byte ending the children is read.
    return !r.failed() && r.readRecordEnd();
}

// Reports a property whose value tag is of the wrong kind, quoting its name and the byte where its
// name starts.
bool wrongType(RecordReader &r, QByteArrayView name, const char *what, qsizetype at)
{
    return r.fail(QStringLiteral("the property %1 at byte %2 is not %3")
                      .arg(shown(name))
                      .arg(at)
                      .arg(QLatin1StringView(what)),
                  at);
}

// The grid record's values as read, each with the byte where its property starts so later checks
// can point at it. The has-flags are needed because a count of 0 read is refused, while a count
// left out is refused only where it is required.
struct GridHead
{
    bool hasColCount = false;
    bool hasRowCount = false;
    qint32 colCount = 0;
    qint32 rowCount = 0;
    qsizetype colCountAt = 0;
    qsizetype rowCountAt = 0;
    RecordValue colWidths;  // empty text when left out
    RecordValue rowHeights;
    qsizetype colWidthsAt = 0;
    qsizetype rowHeightsAt = 0;
    bool fullGrid = false; // a boolean left out is false
};

bool readGridHead(RecordReader &r, GridHead *g)
{
    QByteArrayView cls;
    if (!r.readRecordHead(&cls))
        return false;
    // The grid record must be the first record, so the message points at byte 0.
    if (!same(cls, gridClass))
        return r.fail(QStringLiteral("the file starts with a %1 record, not with a grid record "
                                     "(\"TGridPropIO\")")
                          .arg(shown(cls)),
                      0);
    // Keeps only what the grid record's readers use; ColWidths and RowHeights stay unparsed views
    // until the counts they must match are known.
    return readProperties(r, gridProperties, [&](int i, const RecordValue &v, qsizetype at) {
        const QByteArrayView name = gridProperties[size_t(i)];
        switch (i) {
        case ColCount:
        case RowCount:
            if (v.type != RecordValue::Type::Integer)
                return wrongType(r, name, "an integer", at);
            (i == ColCount ? g->colCount : g->rowCount) = v.integer;
            (i == ColCount ? g->hasColCount : g->hasRowCount) = true;
            (i == ColCount ? g->colCountAt : g->rowCountAt) = at;
            return true;
        case ColWidths:
        case RowHeights:
            if (v.type != RecordValue::Type::Text)
                return wrongType(r, name, "a text", at);
            (i == ColWidths ? g->colWidths : g->rowHeights) = v;
            (i == ColWidths ? g->colWidthsAt : g->rowHeightsAt) = at;
            return true;
        case FullGrid:
            if (v.type != RecordValue::Type::Boolean)
                return wrongType(r, name, "true or false", at);
            g->fullGrid = v.boolean;
            return true;
        // ID is read and dropped, but it must still be the last property, since it is last in the
        // schema.
        default: // ID: no meaning outside the window that wrote it
            return true;
        }
    });
}

// One cell record as read, before Col and Row are checked as 16-bit numbers. The colour stays
// clNone unless a formatting record gives BrushColor.
struct CellRead
{
    qsizetype offset = 0;
    bool hasCol = false;
    bool hasRow = false;
    qint32 col = 0;
    qint32 row = 0;
    RecordValue text; // empty text when left out
    bool hasFormat = false;
    int colour = clNone;
};

// Identifiers map through namedColours, and an unknown identifier gives clNone. Integers are kept
// only within 0..0xFFFFFF: 0x00FF00 stays as it is, while -1 becomes clNone.
int colourOf(const RecordValue &v)
{
    if (v.type == RecordValue::Type::Identifier) {
        for (const NamedColour &c : namedColours) {
            if (same(c.name, v.bytes))
                return c.colour;
        }
        return clNone; // a colour of the writer's system that means nothing here
    }
    return (v.integer >= 0 && v.integer <= 0xFFFFFF) ? v.integer : clNone;
}

// A cell record and the formatting record that follows it when its HasProp is true.
bool readCell(RecordReader &r, CellRead *c)
{
    // The record's start is taken before its head is read, so every message about this cell,
    // including one about its formatting record, names the same byte.
    c->offset = r.offset();
    QByteArrayView cls;
    if (!r.readRecordHead(&cls))
        return false;
    if (!same(cls, cellClass))
        return r.fail(QStringLiteral("a %1 record is at byte %2, where a cell record "
                                     "(\"TGridCellIO\") belongs")
                          .arg(shown(cls))
                          .arg(c->offset),
                      c->offset);
    // HasProp left out counts as false, and then no formatting record is read after the cell.
    bool hasProp = false;
    const bool read = readProperties(r, cellProperties, [&](int i, const RecordValue &v, qsizetype at) {
        const QByteArrayView name = cellProperties[size_t(i)];
        switch (i) {
        case Col:
        case Row:
            if (v.type != RecordValue::Type::Integer)
                return wrongType(r, name, "an integer", at);
            (i == Col ? c->col : c->row) = v.integer;
            (i == Col ? c->hasCol : c->hasRow) = true;
            return true;
        case Cell:
            if (v.type != RecordValue::Type::Text)
                return wrongType(r, name, "a text", at);
            c->text = v;
            return true;
        default:
            if (v.type != RecordValue::Type::Boolean)
                return wrongType(r, name, "true or false", at);
            hasProp = v.boolean;
            return true;
        }
    });
    if (!read)
        return false;
    // When both Col and Row are missing, the message names Col.
    if (!c->hasCol || !c->hasRow)
        return r.fail(QStringLiteral("the cell record at byte %1 has no %2")
                          .arg(c->offset)
                          .arg(c->hasCol ? u"Row" : u"Col"),
                      c->offset);
    if (!hasProp)
        return true;
    // The byte where the formatting record starts, for a message if its class is wrong.
    const qsizetype at = r.offset();
    if (!r.readRecordHead(&cls))
        return false;
    if (!same(cls, formatClass))
        return r.fail(QStringLiteral("a %1 record is at byte %2, where the formatting record "
                                     "(\"TGridCellPropIO\") of the cell record at byte %3 belongs")
                          .arg(shown(cls))
                          .arg(at)
                          .arg(c->offset),
                      at);
    c->hasFormat = true;
    // Every formatting property must still be a known name in schema order, but only BrushColor is
    // checked and kept. If BrushColor is left out, the cell is formatted with clNone.
    return readProperties(r, formatProperties, [&](int i, const RecordValue &v, qsizetype vat) {
        if (i != brushColorProperty)
            return true; // the rest of the look is the writer's own
        if (v.type != RecordValue::Type::Integer && v.type != RecordValue::Type::Identifier)
            return wrongType(r, formatProperties[size_t(i)], "a colour", vat);
        c->colour = colourOf(v);
        return true;
    });
}

// Col and Row are 16-bit unsigned. A number that does not fit would wrap onto another cell.
bool cellNumber(RecordReader &r, qint32 value, QStringView name, qsizetype at, int *out)
{
    // Accepts both the signed and the unsigned 16-bit range and takes the unsigned reading. Row -1
    // becomes 65535, and Row 70000 is refused.
    if (value < -32768 || value > 65535)
        return r.fail(QStringLiteral("%1 %2 of the cell record at byte %3 does not fit in 16 bits")
                          .arg(name)
                          .arg(value)
                          .arg(at),
                      at);
    *out = quint16(value);
    return true;
}

// A cell record with its Col and Row as grid positions.
bool readPlacedCell(RecordReader &r, CellRead *cell, int *col, int *row)
{
    // Col is checked before Row, so a record with both out of range is reported for Col.
    return readCell(r, cell) && cellNumber(r, cell->col, u"Col", cell->offset, col)
           && cellNumber(r, cell->row, u"Row", cell->offset, row);
}

// The first `needed` entries of a list such as "0,40,70": decimal integers separated by ",".
bool numberList(RecordReader &r, const RecordValue &v, QByteArrayView name, qsizetype at,
                int needed, QList<int> *out)
{
    // Entries are counted by commas, and an empty text has none. Extra entries are allowed and
    // never parsed: "40,70,x" with 2 needed gives 40 and 70.
    const QString text = v.text();
    const qsizetype entries = text.isEmpty() ? 0 : text.count(u',') + 1;
    if (entries < needed)
        return r.fail(QStringLiteral("%1 has %2 entries for %3 %4")
                          .arg(latin1(name))
                          .arg(entries)
                          .arg(needed)
                          .arg(name == gridProperties[ColWidths] ? u"columns" : u"rows"),
                      at);
    out->reserve(needed);
    qsizetype start = 0;
    for (int i = 0; i < needed; ++i) {
        qsizetype end = text.indexOf(u',', start);
        if (end < 0)
            end = text.size();
        // Spaces around an entry are allowed. An empty entry, as in "40,,70", fails toInt and is
        // refused.
        const QStringView entry = QStringView(text).sliced(start, end - start).trimmed();
        bool ok = false;
        const int number = entry.toInt(&ok);
        if (!ok)
            return r.fail(QStringLiteral("entry %1 of %2 (%3) is not a number")
                              .arg(i + 1)
                              .arg(latin1(name))
                              .arg(shown(entry.toUtf8())),
                          at);
        out->append(number);
        start = end + 1;
    }
    return true;
}

// A missing count has no byte of its own, so the message points at byte 0. Any count below 1 is
// refused.
bool checkCount(RecordReader &r, bool has, qint32 count, const char *name, qsizetype at)
{
    if (!has)
        return r.fail(QStringLiteral("the grid record has no %1").arg(QLatin1StringView(name)), 0);
    if (count < 1)
        return r.fail(QStringLiteral("%1 %2 is not a possible size").arg(QLatin1StringView(name)).arg(count),
                      at);
    return true;
}

// Counts past what cell records can number (16 bits) fit no file of this format, also where the
// file does not size the grid by them (FullGrid false).
bool checkCountLimit(RecordReader &r, qint32 count, const char *name, const char *what, qsizetype at)
{
    // Exactly 65,536 passes, which is the most rows a cell record's 16-bit Row can number.
    if (count <= maxRecordFileRows)
        return true;
    return r.fail(QStringLiteral("%1 %2 is more than the %3 %4 a file can number")
                      .arg(QLatin1StringView(name))
                      .arg(count)
                      .arg(maxRecordFileRows)
                      .arg(QLatin1StringView(what)),
                  at);
}

// With FullGrid false the counts do not size anything and may be left out. When present they must
// still be between 1 and 65,536.
bool checkRelativeCounts(RecordReader &r, const GridHead &head)
{
    const auto check = [&](bool has, qint32 count, const char *name, const char *what, qsizetype at) {
        return !has || (checkCount(r, has, count, name, at) && checkCountLimit(r, count, name, what, at));
    };
    return check(head.hasColCount, head.colCount, "ColCount", "columns", head.colCountAt)
           && check(head.hasRowCount, head.rowCount, "RowCount", "rows", head.rowCountAt);
}

// Tables repeat their texts: "NA", a category, ratings, prices, ranks. Equal texts read share
// one string, which saves most of the allocations and memory of a product table: short texts
// through a small table of recent ones, long ones when they repeat the text above them.
class TextShare
{
public:
    // 1024 slots for short texts, and one slot per column for the last long text seen in that
    // column.
    explicit TextShare(int columns) : m_recent(1024), m_above(size_t(columns)) {}

    const QString &text(int col, const RecordValue &v)
    {
        const QByteArrayView b = v.bytes;
        // Every empty text returns the same member string.
        if (b.isEmpty())
            return m_empty;
        Entry *e = nullptr;
        // A text of up to 32 bytes is hashed together with its tag into one of 1024 slots. Two
        // texts with the same hash take turns replacing each other, which costs only sharing,
        // never correctness.
        if (b.size() <= 32) {
            quint32 h = 2166136261u ^ v.tag; // FNV-1a
            for (char c : b)
                h = (h ^ quint8(c)) * 16777619u;
            e = &m_recent[h & 1023];
        } else {
            e = &m_above[size_t(col)];
        }
        // A hit needs the same tag as well as the same bytes, because equal bytes under 0x12 and
        // under an ASCII tag decode to different texts. The stored view points into the bytes
        // being read, so those bytes must outlive the reads.
        if (e->tag != v.tag || e->bytes.size() != b.size()
            || std::memcmp(e->bytes.data(), b.data(), size_t(b.size())) != 0) {
            e->tag = v.tag;
            e->bytes = b;
            e->text = v.text();
        }
        // A later call may overwrite this entry, so the returned reference is used before the next
        // call.
        return e->text;
    }

private:
    struct Entry
    {
        quint8 tag = 0; // no text tag: an unused entry never matches
        QByteArrayView bytes;
        QString text;
    };
    std::vector<Entry> m_recent;
    std::vector<Entry> m_above;
    QString m_empty;
};

// The counts are required here, because they size the grid and the cell check.
bool readFullGrid(RecordReader &r, const GridHead &head, StringGrid *out)
{
    if (!checkCount(r, head.hasColCount, head.colCount, "ColCount", head.colCountAt)
        || !checkCount(r, head.hasRowCount, head.rowCount, "RowCount", head.rowCountAt))
        return false;
    // Never size the grid beyond what the bytes after the grid record can fill. When the counts
    // do not fit, a cut file is the likelier cause than the counts: say so if the records show it.
    const qint64 room = r.remaining() / minCellRecordBytes;
    // Before blaming the counts, every cell record left is read. A record cut or broken there
    // stops reading with its own message, which is the likelier cause.
    if (qint64(head.colCount) * head.rowCount > room) {
        CellRead cell;
        while (!r.atEnd()) {
            if (!readCell(r, &cell))
                return false;
        }
    }
    // The room checks come before the 65,536 limit, so a count too large for the bytes is reported
    // as such.
    if (head.colCount > room)
        return r.fail(QStringLiteral("ColCount %1 is larger than the file can hold").arg(head.colCount),
                      head.colCountAt);
    if (qint64(head.colCount) * head.rowCount > room)
        return r.fail(QStringLiteral("RowCount %1 is larger than the file can hold").arg(head.rowCount),
                      head.rowCountAt);
    if (!checkCountLimit(r, head.colCount, "ColCount", "columns", head.colCountAt)
        || !checkCountLimit(r, head.rowCount, "RowCount", "rows", head.rowCountAt))
        return false;
    QList<int> widths;
    QList<int> heights;
    // Both lists must have at least as many entries as the counts, and a list left out has none,
    // so it is refused.
    if (!numberList(r, head.colWidths, gridProperties[ColWidths], head.colWidthsAt, head.colCount, &widths)
        || !numberList(r, head.rowHeights, gridProperties[RowHeights], head.rowHeightsAt, head.rowCount,
                       &heights))
        return false;

    // The grid is built apart and moved into `out` only at the end, so `out` stays as it was on
    // any failure.
    StringGrid grid(head.colCount, head.rowCount);
    for (int c = 0; c < head.colCount; ++c)
        grid.setColWidth(c, widths[c]);
    for (int row = 0; row < head.rowCount; ++row)
        grid.setRowHeight(row, heights[row]);
    // A file cut between two records would read as a smaller table: every cell must be there.
    std::vector<bool> seen(size_t(head.colCount) * size_t(head.rowCount), false);
    qint64 seenCount = 0;
    TextShare texts(head.colCount);
    while (!r.atEnd()) {
        CellRead cell;
        int col = 0;
        int row = 0;
        if (!readPlacedCell(r, &cell, &col, &row))
            return false;
        if (col >= head.colCount || row >= head.rowCount)
            return r.fail(QStringLiteral("the cell record at byte %1 is for column %2, row %3, "
                                         "outside the %4 columns and %5 rows of the grid")
                              .arg(cell.offset)
                              .arg(col)
                              .arg(row)
                              .arg(head.colCount)
                              .arg(head.rowCount),
                          cell.offset);
        const size_t index = size_t(row) * size_t(head.colCount) + size_t(col);
        seenCount += seen[index] ? 0 : 1;
        seen[index] = true;
        grid.setCell(col, row, texts.text(col, cell.text));
        if (cell.hasFormat)
            grid.setCellColour(col, row, cell.colour);
    }
    // Every cell of the grid must have had a record; otherwise the failure points at the end of
    // the bytes.
    if (seenCount < qint64(seen.size()))
        return r.fail(QStringLiteral("the file breaks off at byte %1: it holds %2 of the %3 cells "
                                     "of the grid")
                          .arg(r.offset())
                          .arg(seenCount)
                          .arg(seen.size()),
                      r.offset());
    *out = std::move(grid);
    return true;
}

// Cells go where they lie relative to the first cell record, into `grid` as it is.
bool readRelativeCells(RecordReader &r, StringGrid *grid)
{
    // The first cell record fixes the base. For example, if it is Col 3 Row 5, a later Col 4 Row 7
    // goes to column 1, row 2, and a cell left of or above the base is refused.
    bool first = true;
    int baseCol = 0;
    int baseRow = 0;
    while (!r.atEnd()) {
        CellRead cell;
        int col = 0;
        int row = 0;
        if (!readPlacedCell(r, &cell, &col, &row))
            return false;
        if (first) {
            baseCol = col;
            baseRow = row;
            first = false;
        }
        col -= baseCol;
        row -= baseRow;
        if (col < 0 || row < 0 || col >= grid->colCount() || row >= grid->rowCount())
            return r.fail(QStringLiteral("the cell record at byte %1 falls outside the %2 columns "
                                         "and %3 rows of the grid")
                              .arg(cell.offset)
                              .arg(grid->colCount())
                              .arg(grid->rowCount()),
                          cell.offset);
        grid->setCell(col, row, cell.text.text());
        if (cell.hasFormat)
            grid->setCellColour(col, row, cell.colour);
    }
    return true;
}

} // namespace

RecordResult readGrid(QByteArrayView bytes, StringGrid &grid)
{
    if (bytes.isEmpty())
        return {QStringLiteral("the file is empty"), 0};
    RecordReader r(bytes);
    GridHead head;
    if (!readGridHead(r, &head))
        return r.problem();
    if (head.fullGrid) {
        // The grid read is moved into `grid` only on success, so a failure leaves `grid` as it
        // was.
        StringGrid read(0, 0);
        if (!readFullGrid(r, head, &read))
            return r.problem();
        grid.takeContent(std::move(read));
        return {};
    }
    if (!checkRelativeCounts(r, head))
        return r.problem();
    // Cells are written into a copy so that a failure part-way through leaves `grid` as it was.
    StringGrid copy = grid;
    if (!readRelativeCells(r, &copy))
        return r.problem();
    grid.takeContent(std::move(copy));
    return {};
}

RecordResult appendGrid(QByteArrayView bytes, StringGrid &target, StringGrid &scratch)
{
    scratch.clearCells();
    // A read that fails returns here, before `target` is touched.
    RecordResult result = readGrid(bytes, scratch);
    if (!result.ok())
        return result;
    appendReadRows(scratch, target);
    return {};
}

void appendReadRows(const StringGrid &scratch, StringGrid &target)
{
    // A file with only the header row has no rows to add.
    if (scratch.rowCount() < 2)
        return;
    int first = 1;
    // An empty table's row 1 takes the first row. Only then: any other row without a product is
    // the user's, and is kept.
    if (isEmptyTable(target)) {
        // Only the target's columns are filled, and row 2 of the scratch grid onward is then
        // appended from `first`.
        for (int c = 0; c < target.colCount(); ++c)
            target.setCell(c, 1, scratch.cell(c, 1));
        first = 2;
    }
    target.appendRowsFrom(scratch, first);
}

PrefixRead readGridPrefix(QByteArrayView bytes, StringGrid &grid)
{
    PrefixRead out;
    RecordReader r(bytes);
    GridHead head;
    if (bytes.isEmpty()) {
        out.stop = {QStringLiteral("the file is empty"), 0};
        return out;
    }
    if (!readGridHead(r, &head)) {
        out.stop = r.problem();
        return out;
    }
    // Only ColCount is required; RowCount is never used, because rows are counted from the cell
    // records.
    if (!checkCount(r, head.hasColCount, head.colCount, "ColCount", head.colCountAt)) {
        out.stop = r.problem();
        return out;
    }
    const int cols = head.colCount;
    // The header row alone needs ColCount cell records of at least 31 bytes each. For example, 8
    // columns need at least 248 bytes after the grid record.
    if (cols > r.remaining() / minCellRecordBytes) {
        r.fail(QStringLiteral("the file breaks off at byte %1, before the header row is complete")
                   .arg(bytes.size()),
               bytes.size());
        out.stop = r.problem();
        return out;
    }
    // Widths and heights are only looks: what the grid record does not give well is the default.
    QList<int> widths;
    QList<int> heights;
    {
        // A reader over no bytes takes numberList's failure, so a bad ColWidths only drops the
        // widths and leaves `r` running.
        RecordReader lenient(QByteArrayView{});
        if (!numberList(lenient, head.colWidths, gridProperties[ColWidths], 0, cols, &widths))
            widths.clear();
        const QString text = head.rowHeights.text();
        // Heights are taken up to the first entry that is not a number. Rows past that entry, or
        // past the list, keep the default height.
        for (QStringView entry : QStringView(text).split(u',')) {
            bool ok = false;
            const int h = entry.trimmed().toInt(&ok);
            if (!ok)
                break;
            heights.append(h);
        }
    }

    // Starts with no rows and grows by one row only when all of that row's cells have been read.
    StringGrid read(cols, 0);
    for (int c = 0; c < cols && !widths.isEmpty(); ++c)
        read.setColWidth(c, widths[c]);
    // The cells and colours of the row being read wait here, so a row cut part-way never reaches
    // the grid.
    QList<QString> cells(cols);
    std::vector<std::pair<int, int>> colours; // column, colour of the row being read
    int row = 0;
    int col = 0;
    while (!r.atEnd()) {
        CellRead cell;
        if (!readCell(r, &cell))
            break;
        // Journals number rows on past 16 bits; a reader of 16-bit numbers sees them wrapped.
        const bool inOrder = cell.col == col && (cell.row == row || quint16(cell.row) == quint16(row));
        if (!inOrder) {
            r.fail(QStringLiteral("the cell record at byte %1 is for column %2, row %3, where "
                                  "column %4, row %5 belongs")
                       .arg(cell.offset)
                       .arg(cell.col)
                       .arg(cell.row)
                       .arg(col)
                       .arg(row),
                   cell.offset);
            break;
        }
        cells[col] = cell.text.text();
        if (cell.hasFormat)
            colours.emplace_back(col, cell.colour);
        if (++col < cols)
            continue;
        // Rows grow one at a time here, so a journal with more rows than RowCount still reads.
        read.setRowCount(row + 1);
        for (int c = 0; c < cols; ++c)
            read.setCell(c, row, std::exchange(cells[c], QString()));
        for (const auto &[c, colour] : colours)
            read.setCellColour(c, row, colour);
        colours.clear();
        if (row < heights.size())
            read.setRowHeight(row, heights[row]);
        col = 0;
        ++row;
    }
    // Bytes that ended inside a row give a problem too, so `whole` is false. Bytes ending right
    // after the grid record give zero rows with `whole` true.
    if (!r.failed() && col != 0)
        r.fail(QStringLiteral("the file breaks off at byte %1, inside row %2").arg(bytes.size()).arg(row),
               bytes.size());
    out.rows = row;
    out.whole = !r.failed();
    out.stop = r.problem();
    // The grid is replaced only when the header row is complete; with no complete row it is left
    // as it was.
    if (row >= 1)
        grid.takeContent(std::move(read));
    return out;
}

} // namespace tallyglass
