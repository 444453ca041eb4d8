// The record codec: writing and reading single records and their properties.

#include "RecordFile.h"

#include "RecordFormat.h"
#include "header.h"

#include <QStringDecoder>
#include <QtEndian>

#include <array>
#include <cstring>
#include <span>

namespace tallyglass {

using namespace recordformat;

// ---------------------------------------------------------------------------------------------
// Writing

GridRecord gridRecordOf(const StringGrid &grid)
{
    // The counts and sizes are copied from the grid, while fullGrid keeps GridRecord's default.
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
    // The check walks one sequence at a time: a byte below 0x80 stands alone; otherwise the lead
    // byte fixes how many continuation bytes follow and the allowed range of the first one.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        // C0 and C1 are rejected because they could only start overlong two-byte forms; F5 to FF,
        // and continuation bytes found where a lead byte should be, fall to the else branch.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            // For example, E0 80 80 (an overlong NUL) fails because after E0 the second byte must
            // lie in A0..BF.
            lo = c == 0xE0 ? 0xA0 : 0x80; // overlong
            hi = c == 0xED ? 0x9F : 0xBF; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            lo = c == 0xF0 ? 0x90 : 0x80; // overlong
            // F4 followed by 90 would be at least U+110000, so after F4 the second byte must be 8F
            // or lower.
            hi = c == 0xF4 ? 0x8F : 0xBF; // past U+10FFFF
        } else {
            return false;
        }
        // end - p <= more catches a sequence cut off at the end of the data. Only the second byte
        // has a narrowed range; every later byte just has to be of the form 10xxxxxx.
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
    // Put does no bounds checks, so the caller must have sized the memory for everything written
    // through it.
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
    // Uses the smallest form that holds the value: -5 becomes Int8 plus one byte, 200 becomes
    // Int16 plus two bytes, and 40000 becomes Int32 plus four bytes.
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
    // Every record starts with the record mark, the class name as a length-prefixed name and a
    // zero byte for the empty object name.
    void head(QByteArrayView className)
    {
        bytes(recordMark.data(), recordMark.size());
        name(className);
        byte(0); // the object name is always empty
    }

private:
    char *m_p;
};

// How a text is written: the tag and the bytes after the length.
struct TextForm
{
    // Picks the shortest form the reader can turn back into the same text. "Äb" takes 3 UTF-8
    // bytes, fewer than the 4 of UTF-16, so it becomes Utf8String. A single CJK character takes 3
    // UTF-8 bytes against 2, so it becomes WString. A text that is one "Ä" ties at 2 and 2, and a
    // tie goes to WString.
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
            // Cutting each unit down to one char is exact because this branch is reached only for
            // all-ASCII text.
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
            // The length written is the number of UTF-16 units, while `size` is the byte count,
            // which is twice that.
            p.le32(qint32(units.size()));
            qToLittleEndian<char16_t>(units.utf16(), units.size(), p.take(size));
            return;
        }
    }

    QStringView units;
    Tag tag = Tag::String;
    qsizetype size = 0;
    QByteArray utf8;
};

// Small pieces go through the stack.
template<typename F>
void appendPiece(QByteArray &out, F &&write)
{
    // Two names of at most 255 bytes, each with its length byte, plus a tag and a five-byte
    // integer come to 518 bytes, which fits in the buffer.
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
    // Every record written here has no children, so both lists are closed with a zero byte at
    // once.
    m_out.append("\0\0", 2); // end of properties, end of children
}

void RecordWriter::writeInteger(QByteArrayView name, qint32 value)
{
    appendPiece(m_out, [&](Put &p) {
        p.name(name);
        p.integer(value);
    });
}

void RecordWriter::writeText(QByteArrayView name, QStringView text)
{
    // An empty text writes no property at all, so the reader sees the property missing rather than
    // empty.
    if (text.isEmpty())
        return;
    const TextForm form(text);
    const qsizetype at = m_out.size();
    // The output grows to the upper bound first, then shrinks to the bytes actually written, so
    // each text costs two resizes.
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

// A set is its name, the Set tag, each identifier as a length-prefixed name, and a zero byte that
// closes the list.
void RecordWriter::writeSet(QByteArrayView name, std::initializer_list<QByteArrayView> identifiers)
{
    writeName(name);
    m_out.append(char(Tag::Set));
    for (QByteArrayView id : identifiers)
        writeName(id);
    m_out.append('\0');
}

void RecordWriter::writeColour(QByteArrayView name, int colour)
{
    // A colour found in namedColours is written as its identifier; any other is written as a plain
    // integer.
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
    // For example, widths {64, 120} become the text "64,120".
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

void RecordWriter::writeCellRecord(int col, int row, QStringView text, bool hasOwnFormat, int colour)
{
    // A cell record is written with one resize to an upper bound and one shrink, through a single
    // Put.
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
    // An empty cell has no Cell property at all, as with writeText.
    if (!text.isEmpty())
        form.put(put, cellProperties[Cell]);
    put.name(cellProperties[HasProp]);
    put.byte(int(hasOwnFormat ? Tag::True : Tag::False));
    put.byte(0); // end of properties
    put.byte(0); // end of children
    m_out.resize(put.end() - m_out.constData());
    // A cell with its own format is followed by a separate formatting record; a plain cell has
    // none.
    if (!hasOwnFormat)
        return;
    // The header look of this program; readers keep only the brush colour.
    const auto &p = formatProperties;
    beginRecord(formatClass);
    writeBoolean(p[0], true);
    writeInteger(p[1], 0);
    writeInteger(p[2], 0);
    writeIdentifier(p[3], "taLeftJustify");
    writeColour(p[4], rgb(192, 192, 192));
    writeInteger(p[5], 1);
    // Only this property carries the cell's own colour; the other values are fixed.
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

void RecordWriter::writeRow(const StringGrid &grid, int gridRow, int fileRow)
{
    const QList<QString> &cells = grid.rowCells(gridRow);
    for (int c = 0; c < grid.colCount(); ++c) {
        const bool own = grid.hasOwnFormat(c, gridRow);
        // The colour is looked up only for cells that have their own format; other cells get
        // clNone, which is not used because no formatting record follows.
        writeCellRecord(c, fileRow, cells[c], own, own ? grid.cellColour(c, gridRow) : clNone);
    }
}

RecordResult writeGrid(const StringGrid &grid, QByteArray &out)
{
    const int rows = grid.rowCount();
    // A table that is too large is refused before anything is built, and `out` keeps what it held.
    if (rows > maxRecordFileRows)
        return {QStringLiteral("the table has %1 rows, more than the %2 rows (the header row "
                               "included) that a project file can hold")
                    .arg(rows)
                    .arg(maxRecordFileRows)};
    // Room for the whole file at once: a cell record without its text takes at most 56 bytes,
    // a formatting record about 600, a row's height 6; texts outside ASCII may take more than
    // their length and then grow the array once.
    qsizetype textUnits = 0;
    // Counting UTF-16 units gives the exact size for ASCII text; other text may need more bytes
    // and then grows the array.
    for (int r = 0; r < rows; ++r) {
        for (const QString &cell : grid.rowCells(r))
            textUnits += cell.size();
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(4096) + qsizetype(grid.colCount()) * 640
                  + qsizetype(rows) * (qsizetype(grid.colCount()) * 56 + 6) + textUnits);
    RecordWriter w(bytes);
    w.writeGridRecord(gridRecordOf(grid));
    for (int r = 0; r < rows; ++r)
        w.writeRow(grid, r, r);
    // `out` is assigned only once the whole file has been built, so a caller never holds a partial
    // file.
    out = std::move(bytes);
    return {};
}

// ---------------------------------------------------------------------------------------------
// Reading records

QString RecordValue::text() const
{
    // The tag decides the decoding: UTF-8, little-endian UTF-16, or, for String, LString and
    // Ident, latin1.
    switch (Tag(tag)) {
    case Tag::Utf8String: {
        // A cell may begin with U+FEFF like with any other character: it is no byte order mark
        // here, and QString::fromUtf8 would drop it.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder(bytes);
    }
    case Tag::WString: {
        // The byte count is halved to get the number of UTF-16 units; longLength gave WString an
        // even count.
        QString s(bytes.size() / 2, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(bytes.data(), s.size(), s.data());
        return s;
    }
    default:
        return latin1(bytes);
    }
}

// Only the first problem is kept. Moving m_pos to the end leaves no bytes to read, so every later
// read fails at once.
bool RecordReader::fail(const QString &message, qsizetype at)
{
    if (m_problem.ok())
        m_problem = {message, at};
    m_pos = m_bytes.size(); // nothing more is read after a problem
    return false;
}

// Once a problem has been recorded, no second message is made; the first one stands.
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

// Reads without checking, so the caller must have made sure that 4 bytes remain.
qint32 RecordReader::int32()
{
    const qint32 v = qFromLittleEndian<qint32>(m_bytes.data() + m_pos);
    m_pos += 4;
    return v;
}

bool RecordReader::readRecordHead(QByteArrayView *className)
{
    if (failed())
        return false;
    m_recordStart = m_pos;
    const qsizetype markBytes = qMin(remaining(), recordMark.size());
    // Comparing only the bytes that are present means a short file that starts with other bytes is
    // told as not being in this format. A short file whose bytes match the start of the mark falls
    // to need() below and is reported as cut off.
    if (markBytes > 0 && !same(m_bytes.sliced(m_pos, markBytes), recordMark.first(markBytes))) {
        // A wrong start at byte 0 means the whole file is not in this format; a wrong start later
        // means a record is missing.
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
    // need(n + 1) covers both the class name and the object name byte that follows it.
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

bool RecordReader::nextProperty(QByteArrayView *name)
{
    if (!need(1))
        return false;
    const qsizetype n = byte();
    // A zero length byte ends the property list and returns false without recording a problem, so
    // callers use failed() to tell the end of the list from an error.
    if (n == 0)
        return false; // end of properties
    if (!need(n))
        return false;
    *name = m_bytes.sliced(m_pos, n);
    m_pos += n;
    return true;
}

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
        // The cast extends the sign, so the byte 0xFF reads as -1, the reverse of Put::integer.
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
    // Each identifier is skipped after checking that its bytes are present. The value's bytes keep
    // the identifiers with their length bytes and the closing zero.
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
    v->bytes = m_bytes.sliced(m_pos, n);
    // Checked before m_pos moves past the text, so the problem is reported at the value's start.
    if (Tag(v->tag) == Tag::Utf8String && !isValidUtf8(v->bytes))
        return fail(QStringLiteral("the text at byte %1 is not valid UTF-8").arg(at), at);
    m_pos += n;
    return true;
}

// The byte after the properties must be the zero that ends the child list; any other byte means
// child records, which this format does not have.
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

} // namespace tallyglass
