/*
 * Tests the reading and writing of grid files built from tagged records. Each file holds a grid
 * record with the sizes, then cell records, each optionally followed by a formatting record. The
 * Bytes builder spells out expected bytes by hand, so the writer is checked byte for byte. The
 * reader is fed its own output as well as hand-made and damaged files. image() turns a grid into
 * the bytes the writer would produce, so comparing images compares everything a file keeps.
 * sentinelGrid() supplies a target whose content must survive any failed read, and the byte
 * offsets in expected messages rest on the exact record sizes built here.
 */
#include "RecordFile.h"

#include "Extractor.h"
#include "FileSizeLimit.h"
#include "ListPageFixture.h"
#include "ProductTable.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

using namespace tallyglass;

using testing_support::readFile;

namespace {

// Builds record bytes by hand, so the writer is checked against bytes spelt out here.
struct Bytes
{
    // The bytes built so far; every method appends and returns *this, so calls chain.
    QByteArray b;

    Bytes &raw(QByteArrayView v) { b.append(v); return *this; }
    Bytes &u8(int v) { b.append(char(v)); return *this; }
    // Little-endian order: 0x1234 gives the bytes 34 12.
    Bytes &le16(int v) { u8(v & 0xFF); return u8((v >> 8) & 0xFF); }
    // Two le16 halves, low half first. A negative value keeps its low 32 bits, so -5 gives FB FF
    // FF FF.
    Bytes &le32(qint64 v) { le16(int(v & 0xFFFF)); return le16(int((v >> 16) & 0xFFFF)); }
    // A length byte, then the bytes. The same form serves property names, class names and
    // identifiers.
    Bytes &name(QByteArrayView n) { u8(int(n.size())); return raw(n); }
    // The "TPF0" mark, the class name, then a zero byte where an object name would go. For
    // "TGridPropIO" that zero is byte 16, the byte the "object name" case replaces.
    Bytes &head(QByteArrayView cls) { raw("TPF0"); name(cls); return u8(0); }
    // The first zero ends the property list and the second ends the list of child records. The
    // "child records" case inserts a 1 between them.
    Bytes &end() { u8(0); return u8(0); }
    // Tag 0x02 with one signed byte; v & 0xFF turns -128 into 0x80.
    Bytes &i8(QByteArrayView n, int v) { name(n); u8(0x02); return u8(v & 0xFF); }
    Bytes &i16(QByteArrayView n, int v) { name(n); u8(0x03); return le16(v); }
    Bytes &i32(QByteArrayView n, qint64 v) { name(n); u8(0x04); return le32(v); }
    // Tag 0x06 takes a one-byte length, so this form only suits texts of up to 255 bytes.
    Bytes &str(QByteArrayView n, QByteArrayView s) { name(n); u8(0x06); u8(int(s.size())); return raw(s); }
    // Tag 0x0C takes a 32-bit byte length before the bytes.
    Bytes &lstr(QByteArrayView n, QByteArrayView s) { name(n); u8(0x0C); le32(s.size()); return raw(s); }
    Bytes &utf8(QByteArrayView n, const QString &s)
    {
        // Tag 0x14 counts UTF-8 bytes, so "é" counts 2.
        const QByteArray u = s.toUtf8();
        name(n); u8(0x14); le32(u.size());
        return raw(u);
    }
    Bytes &wstr(QByteArrayView n, const QString &s)
    {
        // Tag 0x12 counts UTF-16 units, not bytes, and each unit follows as le16. "éé" gives
        // length 2 and four bytes of text.
        name(n); u8(0x12); le32(s.size());
        for (QChar c : s)
            le16(c.unicode());
        return *this;
    }
    // True and false are tags of their own (0x09 and 0x08) with no value byte after them.
    Bytes &boolean(QByteArrayView n, bool v) { name(n); return u8(v ? 0x09 : 0x08); }
    // Tag 0x07, then the identifier in name form, such as clNone.
    Bytes &ident(QByteArrayView n, QByteArrayView id) { name(n); u8(0x07); return this->name(id); }

    // Properties come in the order the reader demands, since a reordered record is refused.
    // grid(2, 2, "10,20", "22,22") is 91 bytes: head 17, two i8 of 11, texts of 17 and 18, boolean
    // 10, ID 5 and end 2.
    Bytes &grid(int cols, int rows, QByteArrayView widths, QByteArrayView heights)
    {
        head("TGridPropIO").i8("ColCount", cols).i8("RowCount", rows);
        str("ColWidths", widths).str("RowHeights", heights);
        return boolean("FullGrid", true).i8("ID", 0).end();
    }
    // An empty text leaves Cell out, as the writer does. With one-byte Col and Row, such a record
    // is 17 + 6 + 6 + 9 + 2 = 40 bytes.
    Bytes &cell(int col, int row, QByteArrayView text = {})
    {
        head("TGridCellIO").i8("Col", col).i8("Row", row);
        if (!text.isEmpty())
            str("Cell", text);
        return boolean("HasProp", false).end();
    }
};

// A small valid file: two columns, a header row and one data row.
QByteArray smallFile()
{
    // The 91-byte grid record plus cell records of 48, 48, 49 and 49 bytes give the 285 bytes the
    // broken-file test asserts.
    return Bytes()
        .grid(2, 2, "10,20", "22,22")
        .cell(0, 0, "A").cell(1, 0, "B").cell(0, 1, "a1").cell(1, 1, "b1")
        .b;
}

// Everything a grid holds that a file keeps, as bytes: two grids that give the same image hold
// the same cells, sizes, widths, heights and own colours.
QByteArray image(const StringGrid &g)
{
    QByteArray out;
    RecordWriter w(out);
    w.writeGridRecord(gridRecordOf(g));
    // Source row and file row carry the same number here, as in a file written in one go.
    for (int r = 0; r < g.rowCount(); ++r)
        w.writeRow(g, r, r);
    return out;
}

// A target with content of its own that a failed read must leave alone.
StringGrid sentinelGrid()
{
    // Content sits in cells, a width, a height and a colour, so an image comparison notices a read
    // that touched any of them.
    StringGrid g(3, 3);
    g.setCell(0, 0, QStringLiteral("keep"));
    g.setCell(2, 2, QStringLiteral("me"));
    g.setColWidth(1, 77);
    g.setRowHeight(2, 33);
    g.setCellColour(1, 0, rgb(255, 128, 64));
    return g;
}

// A results table of `products` products read from a list page, as a run leaves it.
StringGrid productGrid(int products)
{
    StringGrid g;
    ProductTable table(g);
    // Gives the table its 13 columns and its header, as the empty-table test shows.
    table.SetDataGrid(QStringLiteral("FULL"), 800);
    const ListPage page = readListPage(testing_support::ListPageFixture::instance().page(products),
                                       QStringLiteral("Books"), QStringLiteral("amazon.com"),
                                       QStringLiteral("."));
    // Adds one row per product read from the fixture page.
    appendProductRows(g, page.rows);
    return g;
}

// The property names of the record that starts at `at`, read with the reader.
QList<QByteArray> propertyNames(QByteArrayView bytes, qsizetype at, QByteArray *cls = nullptr)
{
    // Reading starts at `at`; if the head does not read, the list comes back empty.
    RecordReader r(bytes.sliced(at));
    QByteArrayView c;
    QList<QByteArray> names;
    if (!r.readRecordHead(&c))
        return names;
    // The class name is copied, because the view points into `bytes`.
    if (cls)
        *cls = c.toByteArray();
    QByteArrayView name;
    RecordValue v;
    // The loop stops at the first property that fails to read, which is the end of the record.
    while (r.nextProperty(&name) && r.readValue(&v))
        names.append(name.toByteArray());
    return names;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The writer, against bytes spelt out by hand

TEST(RecordFile, WritesGridAndCellRecordsByteForByte)
{
    // Only two cells hold text; the other two must come out as cell records without Cell.
    StringGrid g(2, 2);
    g.setColWidth(0, 10);
    g.setColWidth(1, 300);
    g.setCell(0, 0, QStringLiteral("Rank"));
    g.setCell(0, 1, QStringLiteral("12"));
    QByteArray out;
    ASSERT_TRUE(writeGrid(g, out).ok());

    // The "22,22" shows the default row height of 22 that the writer puts out.
    const QByteArray expected = Bytes()
        .head("TGridPropIO").i8("ColCount", 2).i8("RowCount", 2)
        .str("ColWidths", "10,300").str("RowHeights", "22,22")
        .boolean("FullGrid", true).i8("ID", 0).end()
        .cell(0, 0, "Rank").cell(1, 0).cell(0, 1, "12").cell(1, 1)
        .b;
    // Hex with spaces gives a readable diff. In the check below, the literal is split after each
    // escape so that \x04 and \x02 do not take the hex digits after them into the escape.
    EXPECT_EQ(out.toHex(' '), expected.toHex(' '));
    // A cell holding 12: tag 0x06, the length byte 2, the two bytes.
    EXPECT_TRUE(out.contains(QByteArray("\x04" "Cell" "\x06\x02" "12", 9)));
}

TEST(RecordFile, ChoosesTextTagsByTheUtf8LengthTest)
{
    struct Case
    {
        const char *what;
        QString text;
        QByteArray expected; // the property as written
    };
    // 255 is the most a one-byte length holds, so these two strings sit on either side of the
    // switch to 0x0C.
    const QString ascii255(255, u'a');
    const QString ascii256(256, u'a');
    // Pure ASCII of up to 255 bytes takes 0x06, and from 256 bytes 0x0C. Other text takes UTF-8
    // (0x14) while its byte count is under twice its UTF-16 length, and UTF-16 (0x12) from there
    // on. "ab€" is 5 UTF-8 bytes against 2 × 3 = 6, so UTF-8; "éé" is 4 against 2 × 2 = 4, so
    // UTF-16. An empty text writes nothing.
    const Case cases[] = {
        {"short ASCII", QStringLiteral("12"), Bytes().str("T", "12").b},
        {"255 ASCII bytes", ascii255, Bytes().str("T", ascii255.toLatin1()).b},
        {"256 ASCII bytes", ascii256, Bytes().lstr("T", ascii256.toLatin1()).b},
        {"a title with one accent", QStringLiteral("Café crème set"), Bytes().utf8("T", QStringLiteral("Café crème set")).b},
        {"UTF-8 one byte short of twice", QStringLiteral("ab€"), Bytes().utf8("T", QStringLiteral("ab€")).b},
        {"UTF-8 exactly twice", QStringLiteral("éé"), Bytes().wstr("T", QStringLiteral("éé")).b},
        {"mostly non-Latin", QStringLiteral("日本語の本 1"), Bytes().wstr("T", QStringLiteral("日本語の本 1")).b},
        {"empty: left out", QString(), QByteArray()},
        // A cell is text, not a stream: a leading U+FEFF is a character of it.
        {"a leading U+FEFF", QStringLiteral("\uFEFFBook"), Bytes().utf8("T", QStringLiteral("\uFEFFBook")).b},
        {"two leading U+FEFF", QStringLiteral("\uFEFF\uFEFFBook set"),
         Bytes().utf8("T", QStringLiteral("\uFEFF\uFEFFBook set")).b},
        // UTF-8 cannot carry it; UTF-16 keeps it as it is.
        {"an unpaired surrogate", QString(QChar(0xD800)) + QStringLiteral("abcdef"),
         Bytes().wstr("T", QString(QChar(0xD800)) + QStringLiteral("abcdef")).b},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray out;
        RecordWriter(out).writeText("T", c.text);
        EXPECT_EQ(out.toHex(' '), c.expected.toHex(' '));
        // An empty text wrote no property, so there is nothing to read back.
        if (c.expected.isEmpty())
            continue;
        // And each reads back as the same text.
        RecordReader r(out);
        QByteArrayView name;
        RecordValue v;
        ASSERT_TRUE(r.nextProperty(&name) && r.readValue(&v));
        EXPECT_EQ(v.text(), c.text);
    }
}

TEST(RecordFile, ChoosesIntegerTagsByRange)
{
    // i8 covers -128..127, i16 covers -32768..32767, and i32 covers the rest. 65535 fits 16
    // unsigned bits but not signed ones, so it takes i32.
    const std::pair<qint32, QByteArray> cases[] = {
        {0, Bytes().i8("N", 0).b},          {-128, Bytes().i8("N", -128).b},
        {127, Bytes().i8("N", 127).b},      {128, Bytes().i16("N", 128).b},
        {-129, Bytes().i16("N", -129).b},   {32767, Bytes().i16("N", 32767).b},
        {-32768, Bytes().i16("N", -32768).b}, {32768, Bytes().i32("N", 32768).b},
        {-32769, Bytes().i32("N", -32769).b}, {65535, Bytes().i32("N", 65535).b},
        {4227327, Bytes().i32("N", 4227327).b},
    };
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(value);
        QByteArray out;
        // The pairs check both directions: the tag chosen on writing, and the value restored on
        // reading.
        RecordWriter(out).writeInteger("N", value);
        EXPECT_EQ(out.toHex(' '), expected.toHex(' '));
        RecordReader r(out);
        QByteArrayView name;
        RecordValue v;
        ASSERT_TRUE(r.nextProperty(&name) && r.readValue(&v));
        EXPECT_EQ(v.integer, value);
    }
}

TEST(RecordFile, HeaderCellsWithOwnColourGetAFormattingRecord)
{
    StringGrid g(3, 2);
    g.setCellColour(1, 0, rgb(255, 128, 64)); // a column with a condition
    // A colour set back to clNone still counts as the cell's own colour. The cell gets a
    // formatting record whose brush colour is the identifier clNone.
    g.setCellColour(2, 0, clNone);            // a condition cleared again
    QByteArray out;
    ASSERT_TRUE(writeGrid(g, out).ok());

    // Cell records of the header row: column 0 without, columns 1 and 2 with formatting.
    const qsizetype col1 = out.indexOf(Bytes().head("TGridCellIO").i8("Col", 1).b);
    ASSERT_GT(col1, 0);
    QByteArray cls;
    // HasProp is the last property of the cell record.
    EXPECT_EQ(propertyNames(out, col1).last(), "HasProp");
    EXPECT_TRUE(out.sliced(col1).startsWith(Bytes().head("TGridCellIO").i8("Col", 1).i8("Row", 0)
                                                .boolean("HasProp", true).end().b));
    // The search starts past col1's own "TPF0" mark. It finds the next record, the formatting
    // record that HasProp true announces.
    const qsizetype format1 = out.indexOf("TPF0", col1 + 4);
    const QList<QByteArray> names = propertyNames(out, format1, &cls);
    EXPECT_EQ(cls, "TGridCellPropIO");
    // The formatting record carries this whole list in this order, not just the brush colour that
    // was set.
    const QList<QByteArray> order{
        "CellProperties.IsBaseCell", "CellProperties.CellSpanX", "CellProperties.CellSpanY",
        "CellProperties.Alignment", "CellProperties.BorderColor", "CellProperties.BorderWidth",
        "CellProperties.BrushColor", "CellProperties.BrushColorTo", "CellProperties.BrushStyle",
        "CellProperties.CellObject", "CellProperties.FontColor", "CellProperties.FontName",
        "CellProperties.FontSize", "CellProperties.FontStyle", "CellProperties.Editor",
        "CellProperties.GradientDirection", "CellProperties.ReadOnly", "CellProperties.VAlignment",
        "CellProperties.WordWrap", "CellProperties.NodeLevel", "HasGraphic"};
    EXPECT_EQ(names, order);

    // 4227327 is 0x4080FF, the bytes 255, 128 and 64 of rgb(255, 128, 64) with the red byte
    // lowest.
    const QByteArray orange = Bytes().i32("CellProperties.BrushColor", 4227327).b;
    const QByteArray none = Bytes().ident("CellProperties.BrushColor", "clNone").b;
    const qsizetype col2 = out.indexOf(Bytes().head("TGridCellIO").i8("Col", 2).b);
    // Found between format1 and col2, the orange belongs to column 1's formatting record.
    EXPECT_GT(out.indexOf(orange, format1), format1);
    EXPECT_LT(out.indexOf(orange, format1), col2);
    EXPECT_GT(out.indexOf(none, col2), col2);
    EXPECT_EQ(out.count(orange), 1);
    // There are two formatting records, for columns 1 and 2; column 0 has none.
    EXPECT_EQ(out.count(QByteArray("TGridCellPropIO")), 2);
    EXPECT_TRUE(out.endsWith(Bytes().cell(0, 1).cell(1, 1).cell(2, 1).b)); // data rows: no formatting
}

TEST(RecordFile, EmptyTableFileHoldsTwoRowsOfCellRecords)
{
    StringGrid g;
    // The table has 13 columns and 2 rows (a header and one empty data row), hence the 26 = 13 × 2
    // cell records checked below.
    ProductTable(g).SetDataGrid(QStringLiteral("FULL"), 800);
    QByteArray out;
    ASSERT_TRUE(writeGrid(g, out).ok());

    RecordReader r(out);
    QByteArrayView cls;
    ASSERT_TRUE(r.readRecordHead(&cls));
    EXPECT_EQ(cls, "TGridPropIO");
    EXPECT_TRUE(out.startsWith(Bytes().head("TGridPropIO").i8("ColCount", 13).i8("RowCount", 2)
                                   .str("ColWidths", "0,40,70,70,100,62,62,62,62,62,62,62,62")
                                   .str("RowHeights", "22,22").b));
    EXPECT_EQ(out.count("TGridCellIO"), 26);
    for (int c = 0; c < 13; ++c) {
        SCOPED_TRACE(c);
        // The data row holds no text, so each of its cells is the plain 40-byte record.
        EXPECT_TRUE(out.contains(Bytes().cell(c, 1).b)); // row 1: no "Cell"
    }
    EXPECT_FALSE(out.contains("TGridCellPropIO"));
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST(RecordFile, ThreeProductsRoundTripThroughAFile)
{
    StringGrid g = productGrid(3);
    ASSERT_EQ(g.rowCount(), 4);
    // Non-Latin text, a pound sign, a changed width and height, and three header colours
    // (highlighted, cleared and red) all have to survive the file.
    g.setCell(product::Title, 2, QStringLiteral("Crème brûlée — 日本語 edition"));
    g.setCell(product::SalePrice, 3, QStringLiteral("£12.50"));
    g.setColWidth(4, 222);
    g.setRowHeight(2, 40);
    g.setCellColour(product::ListPrice, 0, ProductTable::filteredSortHighlight); // highlighted header
    g.setCellColour(product::Rating, 0, clNone);
    g.setCellColour(product::Reviews, 0, rgb(255, 0, 0));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("three.tgp"));
    ASSERT_TRUE(saveRecordFile(g, path).ok());
    // The 3x3 sentinel target shows that a load replaces size and content rather than merging with
    // them.
    StringGrid loaded = sentinelGrid();
    const RecordResult result = loadRecordFile(path, loaded);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();

    EXPECT_EQ(loaded.colCount(), 13);
    EXPECT_EQ(loaded.rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(loaded.rowHeight(r), g.rowHeight(r));
        for (int c = 0; c < 13; ++c) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(c).arg(r).toStdString());
            EXPECT_EQ(loaded.cell(c, r), g.cell(c, r));
            EXPECT_EQ(loaded.hasOwnFormat(c, r), g.hasOwnFormat(c, r));
            EXPECT_EQ(loaded.cellColour(c, r), g.cellColour(c, r));
        }
    }
    for (int c = 0; c < 13; ++c)
        EXPECT_EQ(loaded.colWidth(c), g.colWidth(c));
    EXPECT_TRUE(loaded.cell(0, 1).startsWith(QStringLiteral("<Z>http://www.amazon.com/")));
    // The highlight colour comes back as 4227327, the value the formatting test finds for rgb(255,
    // 128, 64).
    EXPECT_EQ(loaded.cellColour(product::ListPrice, 0), 4227327);
    // Written again, the loaded grid gives the same bytes.
    EXPECT_EQ(image(loaded), readFile(path));
}

TEST(RecordFile, RowsHiddenByAFilterAreNotWritten)
{
    StringGrid g(2, 6);
    g.setCell(0, 0, QStringLiteral("Name"));
    for (int r = 1; r < 6; ++r)
        g.setCell(0, r, QStringLiteral("r%1").arg(r));
    // The test function returns true for rows to keep, so r2 and r4 are hidden; the filter text
    // "x" is not consulted.
    g.setFilterTest([](const QString &text, const QString &) { return text != u"r2" && text != u"r4"; });
    g.addFilter({0, QStringLiteral("x")});
    g.setFilterActive(true);
    QByteArray out;
    ASSERT_TRUE(writeGrid(g, out).ok());

    StringGrid read(1, 1);
    // The 1x1 target grows to the file's size: a header plus the three visible rows.
    ASSERT_TRUE(readGrid(out, read).ok());
    ASSERT_EQ(read.rowCount(), 4);
    EXPECT_EQ(read.cell(0, 1), u"r1");
    EXPECT_EQ(read.cell(0, 2), u"r3");
    EXPECT_EQ(read.cell(0, 3), u"r5");
}

TEST(RecordFile, ReadsEveryIntegerAndTextTagAndSkipsWhatItDoesNotUse)
{
    // Another writer's choices: wide tags, 0x14 and 0x12 texts, a formatting record with other
    // values and property kinds, a colour by name, ID as a text.
    const QByteArray file = Bytes()
        .head("TGridPropIO").i32("ColCount", 2).i16("RowCount", 2)
        .utf8("ColWidths", QStringLiteral("5, 6")).wstr("RowHeights", QStringLiteral("20,30"))
        .boolean("FullGrid", true).str("ID", "window 7").end()
        .head("TGridCellIO").i32("Col", 0).i16("Row", 0).lstr("Cell", "H").boolean("HasProp", true).end()
        .head("TGridCellPropIO").boolean("CellProperties.IsBaseCell", false)
            .ident("CellProperties.Alignment", "taCenter")
            .ident("CellProperties.BrushColor", "clYellow")
            .wstr("CellProperties.FontName", QStringLiteral("Arial"))
            .name("CellProperties.FontStyle").u8(0x0B).name("fsBold").name("fsItalic").u8(0)
            .boolean("HasGraphic", false).end()
        .head("TGridCellIO").i8("Col", 1).i8("Row", 0).utf8("Cell", QStringLiteral("Prix €")).end()
        .head("TGridCellIO").i8("Col", 0).i8("Row", 1).wstr("Cell", QStringLiteral("名前")).end()
        .head("TGridCellIO").i8("Col", 1).i8("Row", 1).boolean("HasProp", false).end()
        .b;
    // The file uses wide integer tags for small values, a text ID, a colour by name and an
    // Alignment identifier. It also has a 0x0B set (FontStyle: names ended by an empty name) and a
    // UTF-16 FontName. The reader accepts any integer or text tag, and it skips formatting
    // properties it does not use.
    StringGrid g;
    const RecordResult result = readGrid(file, g);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // "5, 6" with a space still gives 6 for column 1.
    EXPECT_EQ(g.colWidth(1), 6);
    EXPECT_EQ(g.rowHeight(1), 30);
    EXPECT_EQ(g.cell(0, 0), u"H");
    // The colour named clYellow is read as rgb(255, 255, 0).
    EXPECT_EQ(g.cellColour(0, 0), rgb(255, 255, 0));
    EXPECT_EQ(g.cell(1, 0), QStringLiteral("Prix €"));
    EXPECT_EQ(g.cell(0, 1), QStringLiteral("名前"));
    // Cell (1, 0) leaves HasProp out, which reads as no formatting.
    EXPECT_FALSE(g.hasOwnFormat(1, 0));
}

TEST(RecordFile, LoadReplacesHiddenRowsAndAllOfTheTable)
{
    StringGrid g(2, 6);
    for (int r = 1; r < 6; ++r)
        g.setCell(0, r, QStringLiteral("old%1").arg(r));
    // Only "old1" passes, so one data row stays visible and four are hidden.
    g.setFilterTest([](const QString &text, const QString &) { return text == u"old1"; });
    g.addFilter({0, QStringLiteral("x")});
    g.setFilterActive(true);
    ASSERT_EQ(g.rowCount(), 2);
    ASSERT_TRUE(readGrid(smallFile(), g).ok());
    // The read drops the hidden rows along with everything else; the table is now smallFile's.
    EXPECT_EQ(g.hiddenRowCount(), 0);
    EXPECT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.cell(0, 1), u"a1");
    EXPECT_EQ(g.colWidth(1), 20);
}

TEST(RecordFile, FullGridFalsePlacesCellsRelativeToTheFirst)
{
    // This grid record has neither counts nor FullGrid true. The cells at (5, 7) and (6, 8) are
    // placed relative to the first, landing at (0, 0) and (1, 1).
    const QByteArray file = Bytes()
        .head("TGridPropIO").boolean("FullGrid", false).end()
        .cell(5, 7, "x").cell(6, 8, "y").b;
    StringGrid g = sentinelGrid();
    ASSERT_TRUE(readGrid(file, g).ok());
    // The grid keeps its own 3x3 size, because the file sizes nothing.
    EXPECT_EQ(g.colCount(), 3);
    EXPECT_EQ(g.rowCount(), 3);
    EXPECT_EQ(g.cell(0, 0), u"x");
    EXPECT_EQ(g.cell(1, 1), u"y");
    EXPECT_EQ(g.cell(2, 2), u"me"); // cells the file does not name stay
    EXPECT_EQ(g.colWidth(1), 77);

    StringGrid before = sentinelGrid();
    StringGrid target = sentinelGrid();
    // FullGrid left out also means relative placement. (8, 7) lands at column 3, past the 3
    // columns, so the whole read is refused and the target must stay unchanged.
    const QByteArray outside = Bytes().head("TGridPropIO").end().cell(5, 7, "x").cell(8, 7, "y").b;
    EXPECT_FALSE(readGrid(outside, target).ok());
    EXPECT_EQ(image(target), image(before));
}

// ---------------------------------------------------------------------------------------------
// Broken files

TEST(RecordFile, BrokenFilesGiveAMessageAndLeaveTheGridAlone)
{
    const QByteArray valid = smallFile();
    // Builds a grid record holding only what props writes, so cases can leave properties out or
    // reorder them.
    auto gridWith = [](auto &&props) {
        Bytes b;
        b.head("TGridPropIO");
        props(b);
        b.end();
        return b;
    };
    // ColCount/RowCount given explicitly, the rest as in the small file.
    auto counts = [&](qint64 cols, qint64 rows) {
        // Counts are written as i32, so negative values and 10,000,000 can be written.
        return gridWith([&](Bytes &b) {
                   b.i32("ColCount", cols).i32("RowCount", rows).str("ColWidths", "10,20")
                       .str("RowHeights", "22,22").boolean("FullGrid", true);
               })
            .cell(0, 0).cell(1, 0).cell(0, 1).cell(1, 1).b;
    };
    auto withCells = [&](auto &&cells) {
        // The broken records first, then enough whole ones that the counts fit the file.
        Bytes b = Bytes().grid(2, 2, "10,20", "22,22");
        cells(b);
        return b.cell(0, 0).cell(1, 0).cell(0, 1).cell(1, 1).b;
    };
    const QByteArray header = Bytes().grid(2, 2, "10,20", "22,22").b;
    // 160 bytes of four empty cells. The RowCount 70000 case pads with 70000 × 31 bytes, 31 being
    // a cell record with only i8 Col and Row (17 + 6 + 6 + 2). The file is then long enough for
    // the count, and the 65536-row limit is what gets reported.
    const QByteArray fourCells = Bytes().cell(0, 0).cell(1, 0).cell(0, 1).cell(1, 1).b;

    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *message; // part of the expected message
    };
    // Offsets follow from the sizes above. ColCount at byte 28 follows the 17-byte head and the
    // 11-byte RowCount. A cell record after the 91-byte header has its first property at 108,
    // Cell's name at 120 and Cell's tag at 125. The cut text ends at 133, and four 40-byte records
    // end at 293. The three texts give 91 + 65 + 67 + 63 = 286. 0x7FFFFFFF UTF-16 units claim
    // twice that: 4294967294 bytes.
    const Case cases[] = {
        {"empty", QByteArray(), "the file is empty"},
        {"wrong mark", QByteArray("TPF1") + valid.sliced(4), "does not start with \"TPF0\""},
        {"text file", QByteArray("Rank,Title\r\n1,Book\r\n"), "does not start with \"TPF0\""},
        {"cell record first", Bytes().cell(0, 0).b + valid, "not with a grid record"},
        {"wrong class for a cell", header + Bytes().head("TGridCell").i8("Col", 0).i8("Row", 0).end().b + fourCells,
         "where a cell record (\"TGridCellIO\") belongs"},
        {"second grid record", header + header + fourCells, "where a cell record"},
        {"object name", QByteArray(valid).replace(16, 1, "\x01x"), "has an object name"},
        {"child records", QByteArray(valid).insert(header.size() - 1, '\x01'), "has child records"},
        {"unknown property", gridWith([](Bytes &b) { b.i8("ColCount", 2).i8("Colour", 1); }).b + fourCells,
         "unknown property \"Colour\""},
        {"properties out of order", gridWith([](Bytes &b) { b.i8("RowCount", 2).i8("ColCount", 2); }).b + fourCells,
         "\"ColCount\" at byte 28 is out of order"},
        {"property twice", header + Bytes().head("TGridCellIO").i8("Col", 0).i8("Col", 0).end().b + fourCells,
         "out of order"},
        {"unknown value type", header + Bytes().head("TGridCellIO").name("Col").u8(0x05).end().b + fourCells,
         "unknown type 0x05"},
        {"integer where a text belongs",
         withCells([](Bytes &b) { b.head("TGridCellIO").i8("Col", 0).i8("Row", 0).i8("Cell", 12).end(); }),
         "\"Cell\" at byte 120 is not a text"},
        {"text where an integer belongs",
         withCells([](Bytes &b) { b.head("TGridCellIO").str("Col", "0").i8("Row", 0).end(); }),
         "\"Col\" at byte 108 is not an integer"},
        {"text where true or false belongs",
         withCells([](Bytes &b) { b.head("TGridCellIO").i8("Col", 0).i8("Row", 0).str("HasProp", "no").end(); }),
         "is not true or false"},
        {"length beyond the file",
         withCells([](Bytes &b) { b.head("TGridCellIO").i8("Col", 0).i8("Row", 0).name("Cell").u8(0x0C).le32(1000).raw("abc"); }),
         "breaks off at byte 293: the text at byte 125 claims 1000 bytes"},
        {"UTF-16 length beyond the file",
         withCells([](Bytes &b) { b.head("TGridCellIO").i8("Col", 0).i8("Row", 0).name("Cell").u8(0x12).le32(0x7FFFFFFF); }),
         "claims 4294967294 bytes"},
        {"negative length",
         withCells([](Bytes &b) { b.head("TGridCellIO").i8("Col", 0).i8("Row", 0).name("Cell").u8(0x14).le32(-5).end(); }),
         "negative length (-5)"},
        {"ColCount 0", counts(0, 2), "ColCount 0 is not a possible size"},
        {"RowCount 0", counts(2, 0), "RowCount 0 is not a possible size"},
        {"ColCount negative", counts(-2, 2), "ColCount -2 is not a possible size"},
        {"RowCount negative", counts(2, -1), "RowCount -1 is not a possible size"},
        {"ColCount 10,000,000", counts(10000000, 2), "ColCount 10000000 is larger than the file can hold"},
        {"RowCount 10,000,000", counts(2, 10000000), "RowCount 10000000 is larger than the file can hold"},
        {"RowCount past 16 bits", counts(1, 70000) + QByteArray(70000 * 31, 'x'),
         "RowCount 70000 is more than the 65536 rows"},
        // Where FullGrid is false (or left out) the counts size nothing, yet no file holds them.
        {"counts of 2^31 - 1, relative, no cells",
         gridWith([](Bytes &b) { b.i32("ColCount", 2147483647).i32("RowCount", 2147483647); }).b,
         "ColCount 2147483647 is more than the 65536 columns"},
        {"RowCount past 16 bits, relative",
         gridWith([](Bytes &b) { b.i8("ColCount", 2).i32("RowCount", 70000); }).b + fourCells,
         "RowCount 70000 is more than the 65536 rows"},
        {"RowCount 0, relative", gridWith([](Bytes &b) { b.i8("ColCount", 2).i8("RowCount", 0); }).b,
         "RowCount 0 is not a possible size"},
        {"UTF-8 text that is an encoded surrogate",
         withCells([](Bytes &b) { b.head("TGridCellIO").i8("Col", 0).i8("Row", 0).name("Cell").u8(0x14).le32(3).raw("\xED\xA0\x80").end(); }),
         "the text at byte 125 is not valid UTF-8"},
        {"UTF-8 text cut inside a character",
         withCells([](Bytes &b) { b.head("TGridCellIO").i8("Col", 0).i8("Row", 0).name("Cell").u8(0x14).le32(2).raw("a\xC3").end(); }),
         "is not valid UTF-8"},
        {"no ColCount", gridWith([](Bytes &b) { b.boolean("FullGrid", true); }).b + fourCells,
         "the grid record has no ColCount"},
        {"ColWidths too short", Bytes().grid(2, 2, "10", "22,22").b + fourCells, "ColWidths has 1 entries for 2 columns"},
        {"ColWidths left out", gridWith([](Bytes &b) {
             // A missing ColWidths counts as 0 entries, not as default widths.
             b.i8("ColCount", 2).i8("RowCount", 2).str("RowHeights", "22,22").boolean("FullGrid", true);
         }).b + fourCells, "ColWidths has 0 entries for 2 columns"},
        {"ColWidths not numbers", Bytes().grid(2, 2, "10,wide", "22,22").b + fourCells,
         "entry 2 of ColWidths (\"wide\") is not a number"},
        {"RowHeights too short", Bytes().grid(2, 2, "10,20", "22").b + fourCells, "RowHeights has 1 entries for 2 rows"},
        {"RowHeights overflow", Bytes().grid(2, 2, "10,20", "22,99999999999").b + fourCells,
         "entry 2 of RowHeights"},
        {"column outside", withCells([](Bytes &b) { b.cell(0, 0).cell(2, 0).cell(0, 1).cell(1, 1); }),
         "is for column 2, row 0, outside the 2 columns and 2 rows"},
        {"row outside", withCells([](Bytes &b) { b.cell(0, 0).cell(1, 0).cell(0, 2).cell(1, 1); }),
         "is for column 0, row 2, outside"},
        {"row wrapping past 16 bits", withCells([](Bytes &b) {
             // 65537 is 65536 + 1, so cut to 16 bits it would name row 1, a place this grid has.
             // The message names 65537 itself.
             b.cell(0, 0).cell(1, 0).cell(0, 1);
             b.head("TGridCellIO").i8("Col", 1).i32("Row", 65537).end();
         }), "Row 65537 of the cell record at byte"},
        {"row negative as 16 bits", withCells([](Bytes &b) {
             b.cell(0, 0).cell(1, 0).cell(0, 1);
             // -1 as a 16-bit row is 65535, which is outside the two rows.
             b.head("TGridCellIO").i8("Col", 1).i8("Row", -1).end();
         }), "row 65535, outside"},
        {"cell record without Row", withCells([](Bytes &b) { b.head("TGridCellIO").i8("Col", 0).end(); }),
         "has no Row"},
        {"missing cells", header + Bytes().cell(0, 0, "a long header text").cell(1, 0, "and another long one")
                                       .cell(0, 1, "a long cell text").b,
         "breaks off at byte 286: it holds 3 of the 4 cells"},
        {"formatting record missing", withCells([](Bytes &b) {
             // HasProp true is followed by the next cell record instead of a TGridCellPropIO.
             b.head("TGridCellIO").i8("Col", 0).i8("Row", 0).boolean("HasProp", true).end();
             b.cell(1, 0).cell(0, 1).cell(1, 1);
         }), "where the formatting record"},
        {"colour as text", withCells([](Bytes &b) {
             // The formatting record starts at 131, after the 108-byte start, 12 bytes of Col and
             // Row, 9 of HasProp and 2 of end. Its 21-byte head puts BrushColor at 152.
             b.head("TGridCellIO").i8("Col", 0).i8("Row", 0).boolean("HasProp", true).end();
             b.head("TGridCellPropIO").str("CellProperties.BrushColor", "red").end();
         }), "\"CellProperties.BrushColor\" at byte 152 is not a colour"},
        {"set without its end", withCells([](Bytes &b) {
             b.head("TGridCellIO").i8("Col", 0).i8("Row", 0).boolean("HasProp", true).end();
             // No empty name closes the set, so the reader runs out of data before finding its
             // end.
             b.head("TGridCellPropIO").name("CellProperties.FontStyle").u8(0x0B).name("fsBold");
         }), "breaks off"},
        {"garbage after the last record", valid + "\r\n", "no record starts at byte 285"},
    };
    // Every byte offset in the expected messages depends on this size.
    ASSERT_EQ(valid.size(), 285);
    StringGrid check;
    // The untouched file reads, so each failure below comes from what its case changed.
    ASSERT_TRUE(readGrid(valid, check).ok());
    const StringGrid original = sentinelGrid();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StringGrid g = sentinelGrid();
        const RecordResult result = readGrid(c.bytes, g);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.error.contains(QLatin1StringView(c.message)))
            << result.error.toStdString();
        // Compared by image, the target must keep every cell, size and colour it had before the
        // failed read.
        EXPECT_EQ(image(g), image(original));
    }
}

TEST(RecordFile, AFileCutAnywhereIsRefused)
{
    StringGrid source(2, 2);
    source.setCell(0, 0, QStringLiteral("Name"));
    // The colour puts a formatting record into the file, and "ünï" adds a non-ASCII text, so cuts
    // fall inside every kind of record.
    source.setCellColour(0, 0, rgb(255, 128, 64));
    source.setCell(1, 1, QStringLiteral("ünï"));
    QByteArray file;
    ASSERT_TRUE(writeGrid(source, file).ok());
    const StringGrid original = sentinelGrid();
    // Cut 0 is the empty file; the loop stops one byte short of the whole file.
    for (qsizetype cut = 0; cut < file.size(); ++cut) {
        SCOPED_TRACE(cut);
        StringGrid g = sentinelGrid();
        StringGrid scratch;
        const RecordResult result = readGrid(file.first(cut), g);
        ASSERT_FALSE(result.ok());
        EXPECT_FALSE(appendGrid(file.first(cut), g, scratch).ok());
        EXPECT_EQ(image(g), image(original));
    }
}

// ---------------------------------------------------------------------------------------------
// Files

TEST(RecordFile, RefusesMoreRowsThanSixteenBitsCanNumber)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.tgp"));
    // maxRecordFileRows is the 65536 rows the message below names, the header row included.
    StringGrid g(1, maxRecordFileRows);
    g.setCell(0, maxRecordFileRows - 1, QStringLiteral("last"));
    ASSERT_TRUE(saveRecordFile(g, path).ok());
    StringGrid read;
    ASSERT_TRUE(loadRecordFile(path, read).ok());
    EXPECT_EQ(read.rowCount(), maxRecordFileRows);
    EXPECT_EQ(read.cell(0, maxRecordFileRows - 1), u"last");

    // One row past the limit: the save is refused before it touches the file written above.
    g.addRow();
    const RecordResult result = saveRecordFile(g, path);
    EXPECT_EQ(result.error, QStringLiteral("Cannot save %1: the table has 65537 rows, more than "
                                           "the 65536 rows (the header row included) that a "
                                           "project file can hold")
                                .arg(path));
    StringGrid again;
    EXPECT_TRUE(loadRecordFile(path, again).ok()); // the file written before is still there
    EXPECT_EQ(again.rowCount(), maxRecordFileRows);
}

TEST(RecordFile, AFailedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.tgp"));
    const QByteArray old = smallFile();
    writeFile(path, old);

    // The system refuses to let the file grow past 1 KB halfway through the write.
    StringGrid big = productGrid(3);
    RecordResult result;
    {
        // The limit lasts only for this scope, so the checks below run without it.
        const testing_support::FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        result = saveRecordFile(big, path);
    }

    // The system's own reason, not a guess.
    EXPECT_EQ(result.error, QStringLiteral("Cannot save %1: %2").arg(path, QString::fromLocal8Bit(strerror(EFBIG))));
    EXPECT_EQ(readFile(path), old);
    // No other file is left beside keep.tgp after the failed save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.tgp")});

    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/x.tgp"));
    EXPECT_TRUE(saveRecordFile(big, nowhere).error.startsWith(QStringLiteral("Cannot save %1: ").arg(nowhere)));
}

TEST(RecordFile, RefusesFilesItCannotOrShouldNotRead)
{
    QTemporaryDir dir;
    StringGrid g = sentinelGrid();
    const QByteArray before = image(g);

    const QString missing = dir.filePath(QStringLiteral("missing.tgp"));
    EXPECT_TRUE(loadRecordFile(missing, g).error.startsWith(QStringLiteral("Cannot read %1: ").arg(missing)));

    // A huge file is refused before it is read (sparse: no disk space is used).
    const QString huge = dir.filePath(QStringLiteral("huge.tgp"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(smallFile());
        // Growing the file only sets its size, so the check on size is reached without writing 256
        // MB.
        ASSERT_TRUE(f.resize(maxRecordFileBytes + 1));
    }
    EXPECT_EQ(loadRecordFile(huge, g).error,
              QStringLiteral("Cannot read %1: the file is larger than the 256 MB a project file can take").arg(huge));

    const QString broken = dir.filePath(QStringLiteral("broken.tgp"));
    // The first 100 bytes end inside the first cell record, which starts at byte 91 after the grid
    // record.
    writeFile(broken, smallFile().first(100));
    StringGrid scratch;
    EXPECT_EQ(appendRecordFile(broken, g, scratch).error,
              QStringLiteral("Cannot read %1: the file breaks off at byte 100, inside the record "
                             "that starts at byte 91").arg(broken));
    // None of the three refusals changed the grid.
    EXPECT_EQ(image(g), before);
}

// ---------------------------------------------------------------------------------------------
// Appending

TEST(RecordFile, AppendingTwiceDoublesEveryProduct)
{
    const StringGrid three = productGrid(3);
    QByteArray file;
    ASSERT_TRUE(writeGrid(three, file).ok());

    // The target holds a header and two products. The file's header row is not added, so two
    // appends give 1 + 2 + 3 + 3 rows.
    StringGrid target = productGrid(2);
    StringGrid scratch(5, 5);
    ASSERT_TRUE(appendGrid(file, target, scratch).ok());
    ASSERT_TRUE(appendGrid(file, target, scratch).ok());
    ASSERT_EQ(target.rowCount(), 1 + 2 + 3 + 3);
    for (int c = 0; c < 13; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(target.cell(c, 0), three.cell(c, 0));
        for (int r = 1; r <= 3; ++r) {
            // The first copy lands in rows 3..5 and the second in rows 6..8.
            EXPECT_EQ(target.cell(c, 2 + r), three.cell(c, r));
            EXPECT_EQ(target.cell(c, 5 + r), three.cell(c, r));
        }
    }
    // The 5x5 scratch grid is resized to the 4 rows of the file it last read.
    EXPECT_EQ(scratch.rowCount(), 4); // the scratch grid took the file's size
}

TEST(RecordFile, AppendingIntoTablesOfEveryShape)
{
    // File: three columns, rows "a", "b".
    StringGrid source(3, 3);
    for (int r = 1; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            source.setCell(c, r, QStringLiteral("%1%2").arg(QChar(u'a' + r - 1)).arg(c));
    QByteArray file;
    ASSERT_TRUE(writeGrid(source, file).ok());

    struct Case
    {
        const char *what;
        std::function<StringGrid()> target;
        const char *column0; // rows 1.. after the append, joined by "|"
        const char *lastColumn;
    };
    // StringGrid(3, 2) has an empty row 1, which the file's first row takes. With 2 columns the
    // file's third column is dropped, so the last column shows a1 and b1. With 5 columns the last
    // column stays empty in both rows, which joins to "|".
    const Case cases[] = {
        {"empty table: row 1 taken", [] { return StringGrid(3, 2); }, "a0|b0", "a2|b2"},
        {"table with data", [] {
             // Row 1 holds "x", so the file's rows follow it, and the x row has nothing in the
             // last column.
             StringGrid g(3, 2);
             g.setCell(0, 1, QStringLiteral("x"));
             return g;
         }, "x|a0|b0", "|a2|b2"},
        {"fewer columns: the rest dropped", [] { return StringGrid(2, 2); }, "a0|b0", "a1|b1"},
        {"more columns: missing cells empty", [] { return StringGrid(5, 2); }, "a0|b0", "|"},
        {"a filter hides every data row", [] {
             // The filter hides both data rows. The appended rows stay visible, and only visible
             // rows enter the joined lists.
             StringGrid g(3, 3);
             g.setCell(0, 1, QStringLiteral("x"));
             g.setCell(0, 2, QStringLiteral("y"));
             g.setFilterTest([](const QString &, const QString &) { return false; });
             g.addFilter({0, QStringLiteral("none")});
             g.setFilterActive(true);
             return g;
         }, "a0|b0", "a2|b2"},
        {"row 1 without a product among others kept", [] {
             // Row 1 has text only in column 1, and row 2 holds "y". Row 1 is kept, unlike the
             // fully empty row 1 of the first case.
             StringGrid g(3, 3);
             g.setCell(1, 1, QStringLiteral("mine"));
             g.setCell(0, 2, QStringLiteral("y"));
             return g;
         }, "|y|a0|b0", "||a2|b2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StringGrid target = c.target();
        StringGrid scratch;
        // Counted before the append, so the check below shows that appending hides nothing and
        // shows nothing already hidden.
        const int hidden = target.hiddenRowCount();
        ASSERT_TRUE(appendGrid(file, target, scratch).ok());
        QStringList col0;
        QStringList last;
        for (int r = 1; r < target.rowCount(); ++r) {
            col0 << target.cell(0, r);
            last << target.cell(target.colCount() - 1, r);
        }
        EXPECT_EQ(col0.join(u'|'), QLatin1StringView(c.column0));
        EXPECT_EQ(last.join(u'|'), QLatin1StringView(c.lastColumn));
        EXPECT_EQ(target.hiddenRowCount(), hidden);
        target.setFilterActive(false);
        // With the filter off, the rows are the header, the hidden rows and the visible data rows
        // gathered above.
        EXPECT_EQ(target.rowCount(), 1 + hidden + col0.size());
    }
}

// ---------------------------------------------------------------------------------------------
// The prefix read of a journal

TEST(RecordFile, PrefixReadRecoversEveryCompleteRowBeforeAnyCut)
{
    StringGrid g(3, 1);
    g.setCell(0, 0, QStringLiteral("Name"));
    // A header colour and a width must also come through a prefix read.
    g.setCellColour(1, 0, rgb(255, 128, 64));
    g.setColWidth(2, 99);
    // Written as a journal: the grid record while the table had only its header, then rows as
    // they come. RowCount stays 1 in the file.
    QByteArray journal;
    RecordWriter w(journal);
    // The grid record is written while the table has one row, so RowCount stays 1 while rows keep
    // following.
    w.writeGridRecord(gridRecordOf(g));
    w.writeRow(g, 0, 0);
    // Each entry is the byte count at which a row is complete, starting with the header row.
    QList<qsizetype> rowEnds{journal.size()};
    for (int r = 1; r <= 4; ++r) {
        g.addRow();
        g.setCell(0, r, QStringLiteral("row %1").arg(r));
        // Row 3 gets non-ASCII text, and the other rows leave column 2 empty.
        g.setCell(2, r, r == 3 ? QStringLiteral("日本語") : QString());
        w.writeRow(g, r, r);
        rowEnds.append(journal.size());
    }

    for (qsizetype cut = 0; cut <= journal.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A cut keeps every row whose last byte lies before it. For example, a cut between the
        // second and third entry recovers 2 rows.
        const int expectedRows = int(std::count_if(rowEnds.begin(), rowEnds.end(),
                                                   [cut](qsizetype end) { return end <= cut; }));
        StringGrid read = sentinelGrid();
        const PrefixRead p = readGridPrefix(journal.first(cut), read);
        ASSERT_EQ(p.rows, expectedRows);
        EXPECT_EQ(p.whole, rowEnds.contains(cut));
        // stop holds the reason the read ended; it is ok only when the cut falls on a row
        // boundary.
        EXPECT_EQ(p.stop.ok(), p.whole);
        // With no complete row (a cut inside the grid record or the header row), the target is
        // left as it was.
        if (expectedRows == 0) {
            EXPECT_EQ(image(read), image(sentinelGrid()));
            continue;
        }
        // The grid grows past the RowCount of 1 in the file, to every complete row.
        ASSERT_EQ(read.rowCount(), expectedRows);
        ASSERT_EQ(read.colCount(), 3);
        for (int r = 0; r < expectedRows; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(read.cell(c, r), g.cell(c, r));
        EXPECT_EQ(read.cellColour(1, 0), rgb(255, 128, 64));
        EXPECT_EQ(read.colWidth(2), 99);
    }

    // A row that comes out of order ends the read there.
    QByteArray shuffled = journal;
    // Row 2's cells are written as file row 7 after rows 0..4. The reader expects row 5, so it
    // keeps 5 rows and stops there.
    RecordWriter(shuffled).writeRow(g, 2, 7);
    StringGrid read;
    const PrefixRead p = readGridPrefix(shuffled, read);
    EXPECT_EQ(p.rows, 5);
    EXPECT_FALSE(p.whole);
    EXPECT_TRUE(p.stop.error.contains(QStringLiteral("row 7, where column 0, row 5 belongs")));
}
