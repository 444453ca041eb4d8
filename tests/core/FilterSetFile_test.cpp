/*
 * Tests the filter-list record file: a hand-assembled byte stream, built by Bytes, is compared
 * with what SaveFilterSet writes and fed to readFilterSet. A grid record (column and row counts,
 * comma-separated widths and heights) comes first, followed by one cell record per cell in row
 * order. listRows turns a StringGrid into "a|b|c" lines so a list can be compared before and after
 * a read. Broken inputs must fail with a non-empty message and leave the target list untouched,
 * while odd but readable inputs must still give a list of at least three columns.
 */
#include "FilterSetFile.h"

#include "FilterEngine.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tallyglass;

// Lets gtest print QString values in failure messages as quoted text instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Shorthand for a QString from a UTF-8 literal, so the non-ASCII test texts keep their characters.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Record bytes spelt out by hand.
struct Bytes
{
    QByteArray b;

    // Each int is appended as one byte, keeping only its low 8 bits.
    Bytes &raw(std::initializer_list<int> bytes)
    {
        for (int x : bytes)
            b.append(char(x));
        return *this;
    }
    Bytes &shortText(const QByteArray &t) // a length byte, then the bytes
    {
        // The length is a single byte, so "kit" becomes 0x03 followed by 'k', 'i', 't'.
        b.append(char(t.size())).append(t);
        return *this;
    }
    // Each record starts with the four "TPF0" bytes and the length-prefixed class name, followed
    // by one zero byte.
    Bytes &head(const QByteArray &className)
    {
        b.append("TPF0");
        shortText(className);
        return raw({0}); // empty object name
    }
    Bytes &name(const QByteArray &n) { return shortText(n); }
    // The mask lets negative values go in as one byte: -1 is written as 0xFF, which the
    // broken-file cases rely on.
    Bytes &int8(const QByteArray &n, int v) { return name(n).raw({0x02, v & 0xFF}); }
    Bytes &int32(const QByteArray &n, qint32 v)
    {
        name(n).raw({0x04});
        for (int i = 0; i < 4; ++i)
            b.append(char((quint32(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes &text(const QByteArray &n, const QByteArray &ascii) { return name(n).raw({0x06}).shortText(ascii); }
    Bytes &boolean(const QByteArray &n, bool v) { return name(n).raw({v ? 0x09 : 0x08}); }
    Bytes &end() { return raw({0, 0}); }

    // Widths and heights are comma-separated text. readFilterSet applies them, as the check
    // colWidth(1) == 120 shows.
    Bytes &gridRecord(int cols, int rows, const QByteArray &widths, const QByteArray &heights)
    {
        return head("TGridPropIO").int8("ColCount", cols).int8("RowCount", rows)
            .text("ColWidths", widths).text("RowHeights", heights).boolean("FullGrid", true)
            .int8("ID", 0).end();
    }
    Bytes &cell(int col, int row, const QByteArray &ascii)
    {
        head("TGridCellIO").int8("Col", col).int8("Row", row);
        // An empty cell writes no Cell property at all.
        if (!ascii.isEmpty())
            text("Cell", ascii);
        return boolean("HasProp", false).end();
    }
};

// The file of the list Rank|Less than|10, Title|Contains|kit, as the program writes it.
QByteArray twoRowFile()
{
    Bytes f;
    // Three columns by three rows: the header row plus two conditions.
    f.gridRecord(3, 3, "100,120,64", "22,22,22");
    const QByteArray cells[3][3] = {{"Column", "Compare Type", "Value"},
                                    {"Rank", "Less than", "10"},
                                    {"Title", "Contains", "kit"}};
    // Row-major order, header row first. The exact byte comparison in the first test means this
    // order must match what SaveFilterSet writes.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            f.cell(c, r, cells[r][c]);
    return f.b;
}

QStringList listRows(const StringGrid &list)
{
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list.colCount(); ++c)
            cells << list.cell(c, r);
        out << cells.join(u'|');
    }
    return out;
}

const QStringList twoRows{S("Column|Compare Type|Value"), S("Rank|Less than|10"),
                          S("Title|Contains|kit")};

} // namespace

TEST(FilterSetFile, WritesAndReadsTheRecordsSpeltOutByHand)
{
    StringGrid list;
    SetFilterGrid(list);
    AddConditionRow(list, S("Rank"), S("Less than"), S("10"));
    AddConditionRow(list, S("Title"), S("Contains"), S("kit"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(S("rules.tgpf"));
    ASSERT_TRUE(SaveFilterSet(list, path).ok());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), twoRowFile());

    StringGrid read;
    SetFilterGrid(read);
    // Reads from the hand-made bytes, not from the saved file, so reading is checked apart from
    // writing.
    const RecordResult result = readFilterSet(twoRowFile(), read);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(listRows(read), twoRows);
    EXPECT_EQ(read.colWidth(1), 120);
    // The header row comes back as the single fixed row.
    EXPECT_EQ(read.fixedRows(), 1);
}

// Broken files: a clear message, and the list exactly as it was.
TEST(FilterSetFile, BrokenFilesLeaveTheListUnchanged)
{
    const QByteArray good = twoRowFile();
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // "cut in the grid record" keeps 20 bytes: 4 for "TPF0", 12 for the class name with its length
    // byte, 1 for the empty object name and 3 into the ColCount name. "cut in a cell record" drops
    // the last 7 bytes, which ends the data partway through the final HasProp name.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not records", QByteArray("Rank,Less than,10\n")},
        {"cut in the grid record", good.first(20)},
        {"cut in a cell record", good.first(good.size() - 7)},
        {"negative ColCount",
         Bytes().head("TGridPropIO").int8("ColCount", -1).int8("RowCount", 2).boolean("FullGrid", true).end().b},
        {"negative RowCount",
         Bytes().head("TGridPropIO").int8("ColCount", 3).int8("RowCount", -5).boolean("FullGrid", true).end().b},
        {"millions of rows",
         Bytes().head("TGridPropIO").int8("ColCount", 3).int32("RowCount", 5000000).boolean("FullGrid", true).end().b},
        {"millions of columns",
         Bytes().head("TGridPropIO").int32("ColCount", 3000000).int8("RowCount", 2).boolean("FullGrid", true).end().b},
        {"text longer than the file",
         Bytes().head("TGridPropIO").int8("ColCount", 3).int8("RowCount", 2).name("ColWidths")
             .raw({0x0C, 0xFF, 0xFF, 0xFF, 0x7F}).raw({'1', '0'}).b},
        {"unknown class", Bytes().head("TSomethingElse").end().b},
    };
    // Each case starts from a fresh list holding one condition, so any change made by a failed
    // read shows in the comparison.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StringGrid list;
        SetFilterGrid(list);
        AddConditionRow(list, S("Rating"), S("Greater than"), S("4"));
        const QStringList before = listRows(list);
        const RecordResult result = readFilterSet(c.bytes, list);
        EXPECT_FALSE(result.ok());
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(listRows(list), before);
        EXPECT_EQ(list.colCount(), 3);
    }

    // A file that is not there names itself.
    StringGrid list;
    SetFilterGrid(list);
    // For a missing file the error names the file, and a freshly prepared list stays blank.
    const RecordResult missing = LoadFilterSet(S("/nonexistent/rules.tgpf"), list);
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.contains(S("rules.tgpf"))) << missing.error.toStdString();
    EXPECT_TRUE(isBlankFilterList(list));
}

// Files the program would not write but reads: the list keeps the shape conditions need.
TEST(FilterSetFile, OddFilesGiveAUsableList)
{
    StringGrid list;
    SetFilterGrid(list);
    AddConditionRow(list, S("Rank"), S("Less than"), S("10"));

    // A header without condition rows: a blank list under the file's header.
    Bytes headerOnly;
    // One row and no conditions: the read adds an empty condition row ("||") under the header.
    headerOnly.gridRecord(3, 1, "100,120,64", "22");
    headerOnly.cell(0, 0, "Column").cell(1, 0, "Compare Type").cell(2, 0, "Value");
    ASSERT_TRUE(readFilterSet(headerOnly.b, list).ok());
    EXPECT_EQ(listRows(list), (QStringList{S("Column|Compare Type|Value"), S("||")}));
    EXPECT_TRUE(isBlankFilterList(list));

    // No rows at all is no grid the record reader takes: refused, the list as it was.
    Bytes noRows;
    // Zero rows is refused, and the list keeps what the previous read left in it.
    noRows.gridRecord(3, 0, "100,120,64", "");
    EXPECT_FALSE(readFilterSet(noRows.b, list).ok());
    EXPECT_EQ(listRows(list), (QStringList{S("Column|Compare Type|Value"), S("||")}));

    // Two columns: the value column comes back empty, so conditions can be written again.
    Bytes twoCols;
    // The missing third column is added back empty, so colCount is 3 again.
    twoCols.gridRecord(2, 2, "100,120", "22,22");
    twoCols.cell(0, 0, "Column").cell(1, 0, "Compare Type").cell(0, 1, "Rank").cell(1, 1, "Less than");
    ASSERT_TRUE(readFilterSet(twoCols.b, list).ok());
    EXPECT_EQ(list.colCount(), 3);
    EXPECT_EQ(listRows(list), (QStringList{S("Column|Compare Type|"), S("Rank|Less than|")}));

    // Four columns are kept; texts of any characters come back as they were.
    const QString odd = S("a*b?\"!|()<>&;=\t\u00e9\U0001F600");
    StringGrid wide;
    SetFilterGrid(wide);
    // The extra fourth column must survive a save and load.
    wide.setColCount(4);
    AddConditionRow(wide, S("Title"), S("Contains"), odd);
    QTemporaryDir dir;
    const QString path = dir.filePath(S("wide.tgpf"));
    ASSERT_TRUE(SaveFilterSet(wide, path).ok());
    ASSERT_TRUE(LoadFilterSet(path, list).ok());
    EXPECT_EQ(list.colCount(), 4);
    EXPECT_EQ(list.cell(2, 1), odd);
}
