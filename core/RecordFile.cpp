/*
 * Converts a StringGrid to and from a binary record stream and reads and writes it as a file. Each
 * record is a mark, a class name, an empty object name, named properties each with a tagged value,
 * and two zero end bytes. Writing: writeGrid reserves room, then RecordWriter emits one grid
 * record and, row by row, a cell record per column, each followed by a formatting record when the
 * cell has its own format. Reading: RecordReader walks the bytes and keeps only the first problem,
 * after which nothing more is read; readProperties checks names against a fixed order. readGrid
 * either sizes a new grid from the counts and requires every cell, or places cells relative to the
 * first one into a copy of the caller's grid; readGridPrefix keeps the complete rows before the
 * first problem.
 */
#include "RecordFile.h"

#include "SafeWrite.h"
#include "header.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <array>
#include <cstring>
#include <span>

namespace tallyglass {

namespace {

// Starts every record. readRecordHead compares only as many bytes as are left, so a short file
// that matches as far as it goes is reported as cut off rather than as another format.
constexpr QByteArrayView recordMark = "TPF0";
constexpr QByteArrayView gridClass = "TGridPropIO";
constexpr QByteArrayView cellClass = "TGridCellIO";
constexpr QByteArrayView formatClass = "TGridCellPropIO";

// The byte before each value, which chooses how the value is stored. readValue accepts exactly
// these tags and refuses any other as an unknown type.
enum class Tag : quint8 {
    Int8 = 0x02,
    Int16 = 0x03,
    Int32 = 0x04,
    String = 0x06,
    Ident = 0x07,
    False = 0x08,
    True = 0x09,
    Set = 0x0B,
    LString = 0x0C,
    WString = 0x12,
    Utf8String = 0x14,
};

// Properties of each record class in the order they are written.
enum GridProperty { ColCount, RowCount, ColWidths, RowHeights, FullGrid, Id };
// Kept in the order of GridProperty, so an enum value indexes its name and readProperties hands
// the matching index to its callback.
constexpr std::array<QByteArrayView, 6> gridProperties{"ColCount", "RowCount", "ColWidths",
                                                        "RowHeights", "FullGrid", "ID"};
// Indexed by CellProperty in the same way. The writer puts the properties in this order, and the
// reader refuses them in any other.
enum CellProperty { Col, Row, Cell, HasProp };
constexpr std::array<QByteArrayView, 4> cellProperties{"Col", "Row", "Cell", "HasProp"};
// The writer writes all 21 of these, in this order. The reader checks their order and types them,
// but keeps only the one at brushColorProperty.
constexpr std::array<QByteArrayView, 21> formatProperties{
    "CellProperties.IsBaseCell", "CellProperties.CellSpanX",    "CellProperties.CellSpanY",
    "CellProperties.Alignment",  "CellProperties.BorderColor",  "CellProperties.BorderWidth",
    "CellProperties.BrushColor", "CellProperties.BrushColorTo", "CellProperties.BrushStyle",
    "CellProperties.CellObject", "CellProperties.FontColor",    "CellProperties.FontName",
    "CellProperties.FontSize",   "CellProperties.FontStyle",    "CellProperties.Editor",
    "CellProperties.GradientDirection", "CellProperties.ReadOnly", "CellProperties.VAlignment",
    "CellProperties.WordWrap",   "CellProperties.NodeLevel",    "HasGraphic"};
// Index of "CellProperties.BrushColor" in formatProperties: writeCellRecord writes the cell's
// colour there, and readCell reads only that entry.
constexpr int brushColorProperty = 6;

// The smallest cell record: mark (4), class name (12), object name (1), Col and Row with
// one-byte integers (6 each), the two end bytes. No file can hold more cells than its size
// divided by this, which bounds what a count may make a reader allocate.
constexpr qint64 minCellRecordBytes = 31;

// Links an identifier that the format can write in place of a colour number to that number;
// writeColour and colourOf map between the two.
struct NamedColour
{
    QByteArrayView name;
    int colour;
};
// On writing, the first entry whose colour equals the value gives the identifier, so the order
// decides between equal colours.
constexpr std::array<NamedColour, 17> namedColours{{
    {"clNone", clNone},
    {"clBlack", rgb(0, 0, 0)},
    {"clMaroon", rgb(128, 0, 0)},
    {"clGreen", rgb(0, 128, 0)},
    {"clOlive", rgb(128, 128, 0)},
    {"clNavy", rgb(0, 0, 128)},
    {"clPurple", rgb(128, 0, 128)},
    {"clTeal", rgb(0, 128, 128)},
    {"clGray", rgb(128, 128, 128)},
    {"clSilver", rgb(192, 192, 192)},
    {"clRed", rgb(255, 0, 0)},
    {"clLime", rgb(0, 255, 0)},
    {"clYellow", rgb(255, 255, 0)},
    {"clBlue", rgb(0, 0, 255)},
    {"clFuchsia", rgb(255, 0, 255)},
    {"clAqua", rgb(0, 255, 255)},
    {"clWhite", rgb(255, 255, 255)},
}};

// A name or identifier from the file, quoted for a message: printable ASCII as it is, other
// bytes as \xNN, long ones cut.
QString shown(QByteArrayView bytes)
{
    // The quotes are added here, so the caller passes the raw bytes.
    QString s = QStringLiteral("\"");
    // At most 40 bytes are shown; for example, a 50-byte name shows its first 40 bytes and then
    // "…".
    const qsizetype n = qMin<qsizetype>(bytes.size(), 40);
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = quint8(bytes[i]);
        // A quote and a backslash are written as \x22 and \x5C too, so the quoted form can only
        // end at its closing quote.
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\')
            s += QLatin1Char(char(b));
        else
            s += QStringLiteral("\\x%1").arg(uint(b), 2, 16, QLatin1Char('0'));
    }
    if (bytes.size() > n)
        s += QStringLiteral("…");
    return s + u'"';
}

// Equal names; inlined, as it runs for every property of every record, on a few bytes.
inline bool same(QByteArrayView a, QByteArrayView b)
{
    // Names of different lengths fail before any byte is compared.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Latin-1 maps each byte to one character, so any byte sequence converts without loss or failure.
QString latin1(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.data(), bytes.size());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

GridRecord gridRecordOf(const StringGrid &grid)
{
    // Copies only the counts and each column's width and row's height. fullGrid is not set here,
    // so it keeps the default of GridRecord.
    GridRecord g;
    g.colCount = grid.colCount();
    g.rowCount = grid.rowCount();
    g.colWidths.reserve(g.colCount);
    for (int c = 0; c < g.colCount; ++c)
        g.colWidths.append(grid.colWidth(c));
    g.rowHeights.reserve(g.rowCount);
    for (int r = 0; r < g.rowCount; ++r)
        g.rowHeights.append(grid.rowHeight(r));
    return g;
}

namespace {

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing past U+10FFFF. A text that is
// not is refused rather than read with U+FFFD in the places the decoder could not read.
bool isValidUtf8(QByteArrayView bytes)
{
    // Walks one sequence at a time: the lead byte gives how many continuation bytes follow and the
    // allowed range of the first one.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // Only the first continuation byte has a narrower range, because overlong forms,
        // surrogates and values past U+10FFFF all show there; later bytes need only the 10xxxxxx
        // form.
        int more = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        // Leads C0 and C1 could only start overlong two-byte forms. They fall to the else branch,
        // along with F5 to FF and stray continuation bytes 80 to BF.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            // For example, E0 80 80 (an overlong zero) fails because 80 is below A0, and ED A0 80
            // (U+D800) fails because A0 is above 9F.
            lo = c == 0xE0 ? 0xA0 : 0x80; // overlong
            hi = c == 0xED ? 0x9F : 0xBF; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            lo = c == 0xF0 ? 0x90 : 0x80; // overlong
            hi = c == 0xF4 ? 0x8F : 0xBF; // past U+10FFFF
        } else {
            return false;
        }
        // The lead byte and `more` bytes must all lie before end. With 2 bytes left and more == 2,
        // end - p is 2 and the sequence is refused.
        if (end - p <= more || p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += more + 1;
    }
    return true;
}

// Writes record pieces to memory the caller has made room for: a cell record then costs two
// resizes of the output instead of an append per property.
class Put
{
public:
    // Does no bounds checking. The caller must have sized the memory for everything written
    // through it, and end() then tells how much was used.
    explicit Put(char *at) : m_p(at) {}
    char *end() const { return m_p; }
    // Room for `size` bytes that the caller fills.
    char *take(qsizetype size)
    {
        char *at = m_p;
        m_p += size;
        return at;
    }

    void byte(int b) { *m_p++ = char(b); }
    void bytes(const void *data, qsizetype size)
    {
        std::memcpy(m_p, data, size_t(size));
        m_p += size;
    }
    // A length byte and the bytes. Names and identifiers are at most 255 bytes.
    void name(QByteArrayView v)
    {
        Q_ASSERT(v.size() <= 255);
        byte(int(v.size()));
        bytes(v.data(), v.size());
    }
    void le32(qint32 v)
    {
        qToLittleEndian(v, m_p);
        m_p += 4;
    }
    // Uses the smallest of three widths: 100 becomes Int8 then 64; 200 becomes Int16 then C8 00;
    // 40000 becomes Int32 then four bytes, all little-endian.
    void integer(qint32 v)
    {
        if (v >= -128 && v <= 127) {
            byte(int(Tag::Int8));
            byte(qint8(v));
        } else if (v >= -32768 && v <= 32767) {
            byte(int(Tag::Int16));
            qToLittleEndian(qint16(v), m_p);
            m_p += 2;
        } else {
            byte(int(Tag::Int32));
            le32(v);
        }
    }
    // Takes 4 + 1 + name length + 1 bytes; for the 11-byte cell class name that is 17, the head
    // size that writeCellRecord reserves.
    void head(QByteArrayView className)
    {
        bytes(recordMark.data(), recordMark.size());
        name(className);
        // readRecordHead refuses a record whose byte here is not zero.
        byte(0); // the object name is always empty
    }

private:
    char *m_p;
};

// How a text is written: the tag and the bytes after the length.
struct TextForm
{
    // Picks the form: ASCII is String up to 255 characters and LString above. Other text is
    // WString if it has an unpaired surrogate, otherwise the shorter of UTF-8 and UTF-16, with
    // WString on a tie. For example "café" is 5 UTF-8 bytes against 8, so Utf8String; "é" is 2
    // against 2, so WString; "日本" is 6 against 4, so WString.
    explicit TextForm(QStringView text) : units(text)
    {
        const qsizetype n = text.size();
        const char16_t *u = text.utf16();
        bool ascii = true;
        for (qsizetype i = 0; i < n && ascii; ++i)
            ascii = u[i] < 0x80;
        if (ascii) {
            // UTF-8 of ASCII is one byte a character: always shorter than twice the count.
            tag = n <= 255 ? Tag::String : Tag::LString;
            size = n;
            return;
        }
        // UTF-8 cannot carry an unpaired surrogate (it would become U+FFFD); UTF-16 keeps it.
        if (!text.isValidUtf16()) {
            tag = Tag::WString;
            size = 2 * n;
            return;
        }
        utf8 = text.toUtf8();
        if (utf8.size() < 2 * n) {
            tag = Tag::Utf8String;
            size = utf8.size();
        } else {
            tag = Tag::WString;
            size = 2 * n;
        }
    }
    // The most bytes the property takes, its name aside.
    qsizetype bound() const { return 6 + size; }

    // Writes the property name, the tag, a length (one byte for String, four little-endian bytes
    // otherwise) and then the text bytes. It must be called on memory sized for bound() plus the
    // name.
    void put(Put &p, QByteArrayView name) const
    {
        p.name(name);
        p.byte(int(tag));
        switch (tag) {
        case Tag::String:
        case Tag::LString: {
            if (tag == Tag::String)
                p.byte(int(size));
            else
                p.le32(qint32(size));
            // Narrowing each UTF-16 unit to one byte keeps the text, because the constructor chose
            // these tags only when every unit is below 0x80.
            char *out = p.take(size);
            const char16_t *u = units.utf16();
            for (qsizetype i = 0; i < size; ++i)
                out[i] = char(u[i]);
            return;
        }
        case Tag::Utf8String:
            p.le32(qint32(size));
            p.bytes(utf8.constData(), size);
            return;
        default:
            // For WString the length counts UTF-16 units, not bytes; readValue multiplies it by 2.
            p.le32(qint32(units.size()));
            // The units are stored little-endian whatever the host order is, which is the order
            // that RecordValue::text reads back.
            qToLittleEndian<char16_t>(units.utf16(), units.size(), p.take(size));
            return;
        }
    }

    // A view of the caller's text, so the text must outlive this object; put() reads it again.
    QStringView units;
    Tag tag = Tag::String;
    qsizetype size = 0;
    // Filled only for valid non-ASCII text, and used only when the tag is Utf8String.
    QByteArray utf8;
};

// Small pieces go through the stack.
template<typename F>
void appendPiece(QByteArray &out, F &&write)
{
    // Put does no bounds checking, so every piece passed here must fit. A name is at most 256
    // bytes with its length byte, so two names, a tag and an integer of at most 5 bytes fit in
    // 640.
    char buffer[640]; // two names, a tag and an integer at most
    Put p(buffer);
    write(p);
    out.append(buffer, p.end() - buffer);
}

} // namespace

void RecordWriter::writeName(QByteArrayView name)
{
    appendPiece(m_out, [&](Put &p) { p.name(name); });
}

void RecordWriter::beginRecord(QByteArrayView className)
{
    appendPiece(m_out, [&](Put &p) { p.head(className); });
}

void RecordWriter::endRecord()
{
    // readProperties stops at the first zero, which nextProperty reads as a zero name length, and
    // readRecordEnd requires the second zero (no child records).
    m_out.append("\0\0", 2); // end of properties, end of children
}

void RecordWriter::writeInteger(QByteArrayView name, qint32 value)
{
    appendPiece(m_out, [&](Put &p) {
        p.name(name);
        p.integer(value);
    });
}

// An empty text is left out entirely, and the reader treats a missing text property as empty.
// Otherwise the output grows by the worst case, the text is written in place, and the output is
// cut back to what was written.
void RecordWriter::writeText(QByteArrayView name, QStringView text)
{
    if (text.isEmpty())
        return;
    const TextForm form(text);
    const qsizetype at = m_out.size();
    m_out.resize(at + 1 + name.size() + form.bound());
    Put p(m_out.data() + at);
    form.put(p, name);
    m_out.resize(p.end() - m_out.constData());
}

void RecordWriter::writeBoolean(QByteArrayView name, bool value)
{
    appendPiece(m_out, [&](Put &p) {
        p.name(name);
        p.byte(int(value ? Tag::True : Tag::False));
    });
}

void RecordWriter::writeIdentifier(QByteArrayView name, QByteArrayView identifier)
{
    appendPiece(m_out, [&](Put &p) {
        p.name(name);
        p.byte(int(Tag::Ident));
        p.name(identifier);
    });
}

// Writes the tag, each identifier as a length byte and its bytes, and a closing zero. The Set case
// of readValue reads back the same shape.
void RecordWriter::writeSet(QByteArrayView name, std::initializer_list<QByteArrayView> identifiers)
{
    writeName(name);
    m_out.append(char(Tag::Set));
    for (QByteArrayView id : identifiers)
        writeName(id);
    m_out.append('\0');
}

// A colour equal to an entry of namedColours, such as rgb(192, 192, 192), is written as the
// identifier of the first such entry; any other value is written as an integer.
void RecordWriter::writeColour(QByteArrayView name, int colour)
{
    for (const NamedColour &c : namedColours) {
        if (c.colour == colour) {
            writeIdentifier(name, c.name);
            return;
        }
    }
    writeInteger(name, colour);
}

void RecordWriter::writeGridRecord(const GridRecord &record)
{
    // Joins the numbers with commas, e.g. {64, 80, 120} gives "64,80,120". An empty list gives an
    // empty text, which writeText leaves out.
    auto joined = [](const QList<int> &numbers) {
        QString s;
        s.reserve(numbers.size() * 4);
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            if (i)
                s += u',';
            s += QString::number(numbers[i]);
        }
        return s;
    };
    beginRecord(gridClass);
    writeInteger(gridProperties[ColCount], record.colCount);
    writeInteger(gridProperties[RowCount], record.rowCount);
    writeText(gridProperties[ColWidths], joined(record.colWidths));
    writeText(gridProperties[RowHeights], joined(record.rowHeights));
    writeBoolean(gridProperties[FullGrid], record.fullGrid);
    // The grid's window has no identifier worth keeping; readers ignore it.
    writeInteger(gridProperties[Id], 0);
    endRecord();
}

// The cell record is written in place with one grow and one shrink of the output. A formatting
// record follows only when hasOwnFormat is true, which is exactly when readCell expects one,
// because HasProp carries the same value.
void RecordWriter::writeCellRecord(int col, int row, QStringView text, bool hasOwnFormat, int colour)
{
    const TextForm form(text);
    const qsizetype at = m_out.size();
    // Head (17), Col and Row (9 each at most), the name "Cell" (5), HasProp (9), the end bytes
    // (2), and the text's value.
    m_out.resize(at + 51 + form.bound());
    Put put(m_out.data() + at);
    put.head(cellClass);
    put.name(cellProperties[Col]);
    put.integer(col);
    put.name(cellProperties[Row]);
    put.integer(row);
    // An empty text leaves out the Cell property, so the reader's CellRead::text stays empty.
    if (!text.isEmpty())
        form.put(put, cellProperties[Cell]);
    put.name(cellProperties[HasProp]);
    put.byte(int(hasOwnFormat ? Tag::True : Tag::False));
    put.byte(0); // end of properties
    put.byte(0); // end of children
    m_out.resize(put.end() - m_out.constData());
    if (!hasOwnFormat)
        return;
    // The header look of this program; readers keep only the brush colour.
    const auto &p = formatProperties;
    // The properties must go out in formatProperties order, because readProperties refuses any
    // name that comes after a later one. Only p[brushColorProperty] depends on the cell.
    beginRecord(formatClass);
    writeBoolean(p[0], true);
    writeInteger(p[1], 0);
    writeInteger(p[2], 0);
    writeIdentifier(p[3], "taLeftJustify");
    writeColour(p[4], rgb(192, 192, 192));
    writeInteger(p[5], 1);
    writeColour(p[brushColorProperty], colour);
    writeColour(p[7], clNone);
    writeIdentifier(p[8], "bsSolid");
    writeInteger(p[9], 0);
    writeColour(p[10], rgb(0, 0, 0));
    writeText(p[11], u"DejaVu Sans");
    writeInteger(p[12], 9);
    writeSet(p[13], {"fsBold"});
    writeIdentifier(p[14], "edNormal");
    writeIdentifier(p[15], "gdVertical");
    writeBoolean(p[16], false);
    writeIdentifier(p[17], "vtaCenter");
    writeBoolean(p[18], false);
    writeInteger(p[19], 0);
    writeBoolean(p[20], false);
    endRecord();
}

// Writes one cell record per column of gridRow, numbered as fileRow in the file. rowCells(gridRow)
// is indexed up to colCount() - 1, so the row must hold at least that many texts.
void RecordWriter::writeRow(const StringGrid &grid, int gridRow, int fileRow)
{
    const QList<QString> &cells = grid.rowCells(gridRow);
    for (int c = 0; c < grid.colCount(); ++c) {
        const bool own = grid.hasOwnFormat(c, gridRow);
        // The colour is read only for cells with their own format; the others pass clNone, which
        // is not written because no formatting record follows.
        writeCellRecord(c, fileRow, cells[c], own, own ? grid.cellColour(c, gridRow) : clNone);
    }
}

RecordResult writeGrid(const StringGrid &grid, QByteArray &out)
{
    const int rows = grid.rowCount();
    // The limit matches the reader, which refuses row numbers that do not fit in the record's
    // 16-bit numbering.
    if (rows > maxRecordFileRows)
        return {QStringLiteral("the table has %1 rows, more than the %2 rows (the header row "
                               "included) that a project file can hold")
                    .arg(rows)
                    .arg(maxRecordFileRows)};
    // Room for the whole file at once: a cell record without its text takes at most 56 bytes,
    // a formatting record about 600, a row's height 6; texts outside ASCII may take more than
    // their length and then grow the array once.
    qsizetype textUnits = 0;
    for (int r = 0; r < rows; ++r) {
        for (const QString &cell : grid.rowCells(r))
            textUnits += cell.size();
    }
    QByteArray bytes;
    // For example, 10 columns, 100 rows and 3000 text units reserve 4096 + 6400 + 100 × (560 + 6)
    // + 3000 = 70096 bytes.
    bytes.reserve(qsizetype(4096) + qsizetype(grid.colCount()) * 640
                  + qsizetype(rows) * (qsizetype(grid.colCount()) * 56 + 6) + textUnits);
    RecordWriter w(bytes);
    w.writeGridRecord(gridRecordOf(grid));
    for (int r = 0; r < rows; ++r)
        w.writeRow(grid, r, r);
    // out is assigned only here, so a table that is refused leaves it as it was.
    out = std::move(bytes);
    return {};
}

// ---------------------------------------------------------------------------------------------
// Reading records

QString RecordValue::text() const
{
    // String, LString and Ident bytes are read as Latin-1, one character per byte.
    switch (Tag(tag)) {
    case Tag::Utf8String: {
        // A cell may begin with U+FEFF like with any other character: it is no byte order mark
        // here, and QString::fromUtf8 would drop it.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder(bytes);
    }
    case Tag::WString: {
        // readValue gave a WString a byte count of twice its unit count, so this halving is exact.
        QString s(bytes.size() / 2, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(bytes.data(), s.size(), s.data());
        return s;
    }
    default:
        return latin1(bytes);
    }
}

// Keeps only the first message and offset. Moving to the end makes every later read fail and every
// loop on atEnd() stop, so one problem ends the read.
bool RecordReader::fail(const QString &message, qsizetype at)
{
    if (m_problem.ok())
        m_problem = {message, at};
    m_pos = m_bytes.size(); // nothing more is read after a problem
    return false;
}

// Reports that the bytes end inside the record that starts at m_recordStart; after an earlier
// failure it only returns false, so the first message stands.
bool RecordReader::cutOff()
{
    if (failed())
        return false;
    return fail(QStringLiteral("the file breaks off at byte %1, inside the record that starts "
                               "at byte %2")
                    .arg(m_bytes.size())
                    .arg(m_recordStart),
                m_bytes.size());
}

// Checks no bounds; every caller calls need(4) first.
qint32 RecordReader::int32()
{
    const qint32 v = qFromLittleEndian<qint32>(m_bytes.data() + m_pos);
    m_pos += 4;
    return v;
}

// Sets m_recordStart, which later messages name. For example, a two-byte file "TP" passes the mark
// comparison and is left to the length check of the full mark.
bool RecordReader::readRecordHead(QByteArrayView *className)
{
    if (failed())
        return false;
    m_recordStart = m_pos;
    const qsizetype markBytes = qMin(remaining(), recordMark.size());
    // With no bytes left, markBytes is 0 and the comparison is skipped, so the length check below
    // reports it.
    if (markBytes > 0 && !same(m_bytes.sliced(m_pos, markBytes), recordMark.first(markBytes))) {
        if (m_pos == 0)
            return fail(QStringLiteral("the file is not in the project file format: it does not "
                                       "start with \"TPF0\""),
                        0);
        return fail(QStringLiteral("no record starts at byte %1: \"TPF0\" is missing").arg(m_pos),
                    m_pos);
    }
    if (!need(recordMark.size()))
        return false;
    m_pos += recordMark.size();
    if (!need(1))
        return false;
    const qsizetype n = byte();
    // Checks the class name and the object-name byte after it together.
    if (!need(n + 1))
        return false;
    *className = m_bytes.sliced(m_pos, n);
    m_pos += n;
    if (byte() != 0)
        return fail(QStringLiteral("the record at byte %1 has an object name, which no record of "
                                   "this format has")
                        .arg(m_recordStart),
                    m_pos - 1);
    return true;
}

// Returns false both at the end of the properties (a zero length) and on failure; readProperties
// tells them apart with failed().
bool RecordReader::nextProperty(QByteArrayView *name)
{
    if (!need(1))
        return false;
    const qsizetype n = byte();
    if (n == 0)
        return false; // end of properties
    if (!need(n))
        return false;
    *name = m_bytes.sliced(m_pos, n);
    m_pos += n;
    return true;
}

// Sets the value's type and either its integer or boolean, or its bytes as a view into the
// reader's input, so those bytes must stay alive while the value is used.
bool RecordReader::readValue(RecordValue *v)
{
    if (!need(1))
        return false;
    const qsizetype at = m_pos;
    v->tag = byte();
    // The length of a long text: checked against the bytes left before anything else.
    auto longLength = [&](qint64 unitBytes, qsizetype *out) {
        if (!need(4))
            return false;
        const qint32 n = int32();
        if (n < 0)
            return fail(QStringLiteral("the text at byte %1 has a negative length (%2)").arg(at).arg(n),
                        at);
        if (qint64(n) * unitBytes > remaining())
            return fail(QStringLiteral("the file breaks off at byte %1: the text at byte %2 "
                                       "claims %3 bytes, and %4 are left")
                            .arg(m_bytes.size())
                            .arg(at)
                            .arg(qint64(n) * unitBytes)
                            .arg(remaining()),
                        m_bytes.size());
        *out = qsizetype(n) * qsizetype(unitBytes);
        return true;
    };
    qsizetype n = 0;
    switch (Tag(v->tag)) {
    case Tag::Int8:
        if (!need(1))
            return false;
        v->type = RecordValue::Type::Integer;
        // Sign-extends, so byte FF reads as -1, the same way Put::integer writes -1.
        v->integer = qint8(byte());
        return true;
    case Tag::Int16:
        if (!need(2))
            return false;
        v->type = RecordValue::Type::Integer;
        v->integer = qFromLittleEndian<qint16>(m_bytes.data() + m_pos);
        m_pos += 2;
        return true;
    case Tag::Int32:
        if (!need(4))
            return false;
        v->type = RecordValue::Type::Integer;
        v->integer = int32();
        return true;
    case Tag::String:
    case Tag::Ident:
        if (!need(1))
            return false;
        n = byte();
        if (!need(n))
            return false;
        // String and Ident share the one-byte length and differ only in the type they give.
        v->type = Tag(v->tag) == Tag::Ident ? RecordValue::Type::Identifier : RecordValue::Type::Text;
        break;
    case Tag::LString:
    case Tag::Utf8String:
        if (!longLength(1, &n))
            return false;
        v->type = RecordValue::Type::Text;
        break;
    case Tag::WString:
        if (!longLength(2, &n))
            return false;
        v->type = RecordValue::Type::Text;
        break;
    case Tag::False:
    case Tag::True:
        v->type = RecordValue::Type::Boolean;
        v->boolean = Tag(v->tag) == Tag::True;
        return true;
    // Skips length-prefixed identifiers up to a zero length. The slice keeps the identifiers and
    // that closing zero.
    case Tag::Set: {
        const qsizetype start = m_pos;
        for (;;) {
            if (!need(1))
                return false;
            const qsizetype len = byte();
            if (len == 0)
                break;
            if (!need(len))
                return false;
            m_pos += len;
        }
        v->type = RecordValue::Type::Set;
        v->bytes = m_bytes.sliced(start, m_pos - start);
        return true;
    }
    default:
        return fail(QStringLiteral("the value at byte %1 has the unknown type 0x%2")
                        .arg(at)
                        .arg(uint(v->tag), 2, 16, QLatin1Char('0')),
                    at);
    }
    // Reached only by the text and identifier tags, whose length n has been checked against the
    // bytes left.
    v->bytes = m_bytes.sliced(m_pos, n);
    // Only UTF-8 can be malformed. Latin-1 maps every byte, and WString keeps every unit as it is.
    if (Tag(v->tag) == Tag::Utf8String && !isValidUtf8(v->bytes))
        return fail(QStringLiteral("the text at byte %1 is not valid UTF-8").arg(at), at);
    m_pos += n;
    return true;
}

// Reads the byte after the properties' closing zero; a nonzero byte would start child records.
bool RecordReader::readRecordEnd()
{
    if (!need(1))
        return false;
    if (byte() != 0)
        return fail(QStringLiteral("the record that starts at byte %1 has child records, which no "
                                   "record of this format has")
                        .arg(m_recordStart),
                    m_pos - 1);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading grids

namespace {

// Reads the properties of the record whose head was just read, in `schema` order; each may be
// left out. `take(index, value, offset)` checks and keeps a value.
template<size_t N, typename Take>
bool readProperties(RecordReader &r, const std::array<QByteArrayView, N> &schema, Take &&take)
{
    // next is one past the schema index of the last matched name, and a search starts there. For
    // cellProperties, Col, Row, HasProp (no Cell) is accepted; Row then Col finds Col before next
    // and is refused as out of order, and so is a repeated Col.
    size_t next = 0;
    for (;;) {
        const qsizetype at = r.offset();
        QByteArrayView name;
        if (!r.nextProperty(&name))
            break;
        size_t i = next;
        while (i < N && !same(schema[i], name))
            ++i;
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
    // The loop also ends when nextProperty fails, so the record end is read only when the loop
    // stopped at the zero length.
    return !r.failed() && r.readRecordEnd();
}

// Always returns false, through fail.
bool wrongType(RecordReader &r, QByteArrayView name, const char *what, qsizetype at)
{
    return r.fail(QStringLiteral("the property %1 at byte %2 is not %3")
                      .arg(shown(name))
                      .arg(at)
                      .arg(QLatin1StringView(what)),
                  at);
}

// The ...At fields keep each property's offset so that later checks of the counts and lists can
// point their messages at the property.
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

// The grid record must come first. Its class is checked before its properties are read, and a
// wrong class is reported at offset 0.
bool readGridHead(RecordReader &r, GridHead *g)
{
    QByteArrayView cls;
    if (!r.readRecordHead(&cls))
        return false;
    if (!same(cls, gridClass))
        return r.fail(QStringLiteral("the file starts with a %1 record, not with a grid record "
                                     "(\"TGridPropIO\")")
                          .arg(shown(cls)),
                      0);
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
        default: // ID: no meaning outside the window that wrote it
            return true;
        }
    });
}

// Fields that are not set keep these defaults: offset is where the cell record starts, and colour
// stays clNone unless a formatting record gives a brush colour.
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

// Identifiers not in namedColours, and integers outside 0 to 0xFFFFFF (negative ones included),
// all give clNone. The caller makes sure v is an Integer or an Identifier.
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
    // If both are missing, the message names Col.
    if (!c->hasCol || !c->hasRow)
        return r.fail(QStringLiteral("the cell record at byte %1 has no %2")
                          .arg(c->offset)
                          .arg(c->hasCol ? u"Row" : u"Col"),
                      c->offset);
    if (!hasProp)
        return true;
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
    // All formatting properties are still read, so their order and encoding are checked, but only
    // the brush colour is kept.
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
    // Accepts -32768 to 65535 and keeps the low 16 bits, so -1 and 65535 name the same cell.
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
    // Stops at the first failure; col and row are set only when every step has succeeded.
    return readCell(r, cell) && cellNumber(r, cell->col, u"Col", cell->offset, col)
           && cellNumber(r, cell->row, u"Row", cell->offset, row);
}

// The first `needed` entries of a list such as "0,40,70": decimal integers separated by ",".
bool numberList(RecordReader &r, const RecordValue &v, QByteArrayView name, qsizetype at,
                int needed, QList<int> *out)
{
    // Entries are cut at commas and trimmed, and entries after the first `needed` are not looked
    // at. For example "0, 40,70" with needed 2 gives [0, 40]; "0,,70" fails on entry 2.
    const QString text = v.text();
    // An empty text has no entries. Otherwise there is one more entry than there are commas.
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

// A count that is left out, and any count below 1, is refused.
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
    if (count <= maxRecordFileRows)
        return true;
    return r.fail(QStringLiteral("%1 %2 is more than the %3 %4 a file can number")
                      .arg(QLatin1StringView(name))
                      .arg(count)
                      .arg(maxRecordFileRows)
                      .arg(QLatin1StringView(what)),
                  at);
}

// A count that is left out passes, because relative placement takes its size from the target grid.
// A count that is given must be between 1 and maxRecordFileRows.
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
    // m_recent has 1024 slots; m_above has one per column, holding the last long text read there.
    explicit TextShare(int columns) : m_recent(1024), m_above(size_t(columns)) {}

    // An entry's bytes are compared in full before its text is used, so a hash collision only
    // replaces the entry and never gives a wrong text. The returned reference is valid until a
    // later call replaces that entry.
    const QString &text(int col, const RecordValue &v)
    {
        const QByteArrayView b = v.bytes;
        if (b.isEmpty())
            return m_empty;
        Entry *e = nullptr;
        if (b.size() <= 32) {
            // The tag goes into the hash and the match, because the same bytes read as another
            // form give another text.
            quint32 h = 2166136261u ^ v.tag; // FNV-1a
            for (char c : b)
                h = (h ^ quint8(c)) * 16777619u;
            // The low 10 bits of the hash pick one of the 1024 slots.
            e = &m_recent[h & 1023];
        } else {
            e = &m_above[size_t(col)];
        }
        if (e->tag != v.tag || e->bytes.size() != b.size()
            || std::memcmp(e->bytes.data(), b.data(), size_t(b.size())) != 0) {
            e->tag = v.tag;
            e->bytes = b;
            e->text = v.text();
        }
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

bool readFullGrid(RecordReader &r, const GridHead &head, StringGrid *out)
{
    // Full mode needs both counts, each at least 1.
    if (!checkCount(r, head.hasColCount, head.colCount, "ColCount", head.colCountAt)
        || !checkCount(r, head.hasRowCount, head.rowCount, "RowCount", head.rowCountAt))
        return false;
    // Never size the grid beyond what the bytes after the grid record can fill. When the counts
    // do not fit, a cut file is the likelier cause than the counts: say so if the records show it.
    const qint64 room = r.remaining() / minCellRecordBytes;
    // Before the size message, every remaining record is read: a record that breaks off midway
    // then reports the cut, which the later messages would hide.
    if (qint64(head.colCount) * head.rowCount > room) {
        CellRead cell;
        while (!r.atEnd()) {
            if (!readCell(r, &cell))
                return false;
        }
    }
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
    if (!numberList(r, head.colWidths, gridProperties[ColWidths], head.colWidthsAt, head.colCount, &widths)
        || !numberList(r, head.rowHeights, gridProperties[RowHeights], head.rowHeightsAt, head.rowCount,
                       &heights))
        return false;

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
        // setCell receives the reference from TextShare at once, before any later call could
        // replace the entry.
        grid.setCell(col, row, texts.text(col, cell.text));
        if (cell.hasFormat)
            grid.setCellColour(col, row, cell.colour);
    }
    // Fewer distinct cells than the grid holds means that records are missing, which is reported
    // as a file that breaks off.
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
        // Texts are not shared through TextShare here; each is decoded on its own.
        grid->setCell(col, row, cell.text.text());
        if (cell.hasFormat)
            grid->setCellColour(col, row, cell.colour);
    }
    return true;
}

} // namespace

// In full mode the grid is read fresh; otherwise it is read into a copy of `grid`. Either way
// `grid` takes the result only on success, so a failed read leaves it as it was.
RecordResult readGrid(QByteArrayView bytes, StringGrid &grid)
{
    if (bytes.isEmpty())
        return {QStringLiteral("the file is empty"), 0};
    RecordReader r(bytes);
    GridHead head;
    if (!readGridHead(r, &head))
        return r.problem();
    if (head.fullGrid) {
        StringGrid read(0, 0);
        if (!readFullGrid(r, head, &read))
            return r.problem();
        grid.takeContent(std::move(read));
        return {};
    }
    if (!checkRelativeCounts(r, head))
        return r.problem();
    StringGrid copy = grid;
    if (!readRelativeCells(r, &copy))
        return r.problem();
    grid.takeContent(std::move(copy));
    return {};
}

// scratch is cleared first, since in relative mode cells go into scratch as it is, and a failure
// leaves target unchanged.
RecordResult appendGrid(QByteArrayView bytes, StringGrid &target, StringGrid &scratch)
{
    scratch.clearCells();
    RecordResult result = readGrid(bytes, scratch);
    if (!result.ok())
        return result;
    appendReadRows(scratch, target);
    return {};
}

// Row 0 of scratch is not appended. With fewer than two rows there is nothing to append.
void appendReadRows(const StringGrid &scratch, StringGrid &target)
{
    if (scratch.rowCount() < 2)
        return;
    int first = 1;
    // An empty table's row 1 takes the first row. Only then: any other row without a product is
    // the user's, and is kept.
    if (isEmptyTable(target)) {
        for (int c = 0; c < target.colCount(); ++c)
            target.setCell(c, 1, scratch.cell(c, 1));
        first = 2;
    }
    target.appendRowsFrom(scratch, first);
}

// Reads rows in order, column 0 upwards within each row, and stops at the first problem. The
// complete rows read so far go into `grid`, and `rows` and `whole` tell how far the read got.
// RowCount and FullGrid are not used.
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
    if (!checkCount(r, head.hasColCount, head.colCount, "ColCount", head.colCountAt)) {
        out.stop = r.problem();
        return out;
    }
    const int cols = head.colCount;
    // The first row alone needs cols cell records, so a ColCount beyond what the bytes left can
    // hold is reported as a cut-off file.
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
        // numberList reports its problem to this throwaway reader, so a bad width list only falls
        // back to default widths and does not stop the read.
        RecordReader lenient(QByteArrayView{});
        if (!numberList(lenient, head.colWidths, gridProperties[ColWidths], 0, cols, &widths))
            widths.clear();
        const QString text = head.rowHeights.text();
        // Heights are taken up to the first entry that is not a number; the rows after that keep
        // their default height.
        for (QStringView entry : QStringView(text).split(u',')) {
            bool ok = false;
            const int h = entry.trimmed().toInt(&ok);
            if (!ok)
                break;
            heights.append(h);
        }
    }

    StringGrid read(cols, 0);
    for (int c = 0; c < cols && !widths.isEmpty(); ++c)
        read.setColWidth(c, widths[c]);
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
        // A row goes into the grid only after its last column, so a row that is still incomplete
        // when the read stops is dropped.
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
    if (!r.failed() && col != 0)
        r.fail(QStringLiteral("the file breaks off at byte %1, inside row %2").arg(bytes.size()).arg(row),
               bytes.size());
    out.rows = row;
    out.whole = !r.failed();
    out.stop = r.problem();
    // With no complete row, `grid` is left as it was.
    if (row >= 1)
        grid.takeContent(std::move(read));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Keeps the offset of the result and prefixes its message, e.g. "Cannot save <path>: <reason>".
RecordResult aboutFile(const char *verb, const QString &path, const RecordResult &result)
{
    return {QStringLiteral("Cannot %1 %2: %3").arg(QLatin1StringView(verb), shownPath(path), result.error),
            result.offset};
}

} // namespace

RecordResult writeFileAtomically(const QString &path, QByteArrayView bytes)
{
    const QString reason = replaceFileContents(path, bytes);
    // An empty reason from replaceFileContents means success.
    return reason.isEmpty() ? RecordResult{} : aboutFile("save", path, {reason});
}

RecordResult saveRecordFile(const StringGrid &grid, const QString &path)
{
    QByteArray bytes;
    const RecordResult built = writeGrid(grid, bytes);
    if (!built.ok())
        return aboutFile("save", path, built);
    return writeFileAtomically(path, bytes);
}

namespace {

// Reads a whole file, refusing one larger than maxRecordFileBytes before reading it.
RecordResult readRecordFileBytes(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return aboutFile("read", path, {file.errorString()});
    const auto tooLarge = [&] {
        return aboutFile("read", path,
                         {QStringLiteral("the file is larger than the %1 MB a project file can take")
                              .arg(maxRecordFileBytes / (1024 * 1024))});
    };
    QByteArray data;
    // For a regular file, the size is checked before anything is allocated, and the data is read
    // into one buffer of that size.
    if (!file.isSequential()) {
        const qint64 size = file.size();
        if (size > maxRecordFileBytes)
            return tooLarge();
        data.resize(qsizetype(size));
        qint64 got = 0;
        while (got < size) {
            const qint64 n = file.read(data.data() + got, size - got);
            if (n < 0)
                return aboutFile("read", path, {file.errorString()});
            if (n == 0)
                break; // the file shrank while being read
            got += n;
        }
        // Cut back to what was read, in case the file shrank.
        data.resize(qsizetype(got));
    } else {
        // A pipe or device: read in pieces and stop at the limit.
        char piece[65536];
        for (;;) {
            const qint64 n = file.read(piece, sizeof piece);
            if (n < 0)
                return aboutFile("read", path, {file.errorString()});
            if (n == 0)
                break;
            if (data.size() + n > maxRecordFileBytes)
                return tooLarge();
            data.append(piece, qsizetype(n));
        }
    }
    bytes = std::move(data);
    return {};
}

} // namespace

RecordResult loadRecordFile(const QString &path, StringGrid &target)
{
    QByteArray bytes;
    RecordResult result = readRecordFileBytes(path, bytes);
    if (!result.ok())
        return result;
    result = readGrid(bytes, target);
    // Only a failure gets the "Cannot read" prefix; a failure from readRecordFileBytes already has
    // it.
    return result.ok() ? result : aboutFile("read", path, result);
}

RecordResult appendRecordFile(const QString &path, StringGrid &target, StringGrid &scratch)
{
    QByteArray bytes;
    RecordResult result = readRecordFileBytes(path, bytes);
    if (!result.ok())
        return result;
    // scratch is overwritten here, and target changes only when the read succeeds.
    result = appendGrid(bytes, target, scratch);
    return result.ok() ? result : aboutFile("read", path, result);
}

} // namespace tallyglass
