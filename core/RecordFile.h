#pragma once

// The record file format of project files (*.tgp), filter-set files (*.tgpf) and the recovery
// journal: a grid record, then one cell record per cell, row by row from the header row and
// within a row from column 0, each cell record followed by a formatting record when the cell
// carries formatting of its own (in this program: header cells with an own colour).
//
// One record is: the mark "TPF0"; the class name (a length byte, then its bytes); an empty
// object name (one 0 byte); the properties, each its name (a length byte, then its bytes) and a
// tagged value; a 0 byte ending the properties and a 0 byte ending the children (records never
// have children). Integers are little-endian. Value tags:
//   0x02 / 0x03 / 0x04  integer of 1 / 2 / 4 bytes, signed
//   0x06                text: 1 length byte, then the bytes (ASCII)
//   0x0C                text: 4-byte length, then the bytes (ASCII)
//   0x14                text: 4-byte length in bytes, then UTF-8
//   0x12                text: 4-byte length in UTF-16 units, then UTF-16LE
//   0x07                identifier: 1 length byte, then ASCII
//   0x08 / 0x09         false / true
//   0x0B                set: identifiers (length byte and bytes) ended by a 0 byte
//
// Records and their properties, in this order:
//   "TGridPropIO"      ColCount, RowCount, ColWidths, RowHeights ("40,70,…"), FullGrid, ID
//   "TGridCellIO"      Col, Row, Cell (left out when empty), HasProp
//   "TGridCellPropIO"  the cell's look; readers keep only CellProperties.BrushColor
//
// Readers accept any integer tag for an integer and any text tag for a text, read Col and Row
// as 16-bit unsigned numbers (so a file holds at most 65,536 rows), skip the properties they do
// not use and ignore ID. Anything else that is not as above is refused with a sentence naming
// the problem and the byte where it was found.
//
// Writing a recovery journal with these functions: write the grid record of the grid as it is
// (`RecordWriter::writeGridRecord(gridRecordOf(grid))`) followed by `writeRow(grid, r, r)` for
// each of its rows; to add rows later, append the bytes of `writeRow(grid, r, n)` to the file,
// where n counts on from the last row number written (n may pass 65,535 in a journal). Write
// whole rows only; a crash then cuts at most into the last row, and `readGridPrefix` recovers
// every row before the cut. Rewrite the whole journal when rows change in place (deleted,
// sorted, cleared, loaded): its grid record's RowCount and RowHeights then need not match the
// rows that follow, because the prefix reader counts rows itself.

#include "StringGrid.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>

namespace tallyglass {

// What a read or a write came to. An empty error means success.
struct RecordResult
{
    QString error;       // one sentence naming the problem; empty on success
    qint64 offset = -1;  // the byte where the bytes stopped making sense, -1 when not about a byte
    bool ok() const { return error.isEmpty(); }
};

// The most rows (the header row included) a file can hold: cell records number rows in 16 bits.
inline constexpr int maxRecordFileRows = 65536;
// Files larger than this are refused before they are read: a full project file of 65,536
// product rows takes about 65 MB.
inline constexpr qint64 maxRecordFileBytes = qint64(256) * 1024 * 1024;

// The grid record's contents.
struct GridRecord
{
    int colCount = 0;
    int rowCount = 0;
    QList<int> colWidths;
    QList<int> rowHeights;
    bool fullGrid = true;
};

// The grid record for the rows present of `grid` (rows a filter hides are not counted).
GridRecord gridRecordOf(const StringGrid &grid);

// Appends records to a byte array that the caller owns. Every call writes whole records, so the
// bytes can be handed on (to a file) between any two calls except inside a record.
class RecordWriter
{
public:
    explicit RecordWriter(QByteArray &out) : m_out(out) {}

    // One record, property by property. Names are ASCII and at most 255 bytes.
    void beginRecord(QByteArrayView className);
    void writeInteger(QByteArrayView name, qint32 value);
    void writeText(QByteArrayView name, QStringView text); // an empty text is left out
    void writeBoolean(QByteArrayView name, bool value);
    void writeIdentifier(QByteArrayView name, QByteArrayView identifier);
    void writeSet(QByteArrayView name, std::initializer_list<QByteArrayView> identifiers);
    // A colour with a standard name as that identifier ("clNone" for none), else an integer.
    void writeColour(QByteArrayView name, int colour);
    void endRecord();

    void writeGridRecord(const GridRecord &record);
    // One cell record, and a formatting record after it when the cell has formatting of its own.
    void writeCellRecord(int col, int row, QStringView text, bool hasOwnFormat, int colour);
    // The cell records of row `gridRow` (a row present of `grid`), numbered as row `fileRow`.
    void writeRow(const StringGrid &grid, int gridRow, int fileRow);

private:
    void writeName(QByteArrayView name);
    QByteArray &m_out;
};

// A property value as read; texts and identifiers point into the bytes being read.
struct RecordValue
{
    enum class Type : quint8 { Integer, Text, Identifier, Boolean, Set };
    Type type = Type::Integer;
    quint8 tag = 0;
    qint32 integer = 0;  // Integer
    bool boolean = false; // Boolean
    QByteArrayView bytes; // Text (encoded as `tag` says), Identifier, Set (its items)

    // A text value as text: UTF-8 for 0x14, UTF-16LE for 0x12, Latin-1 for the ASCII tags.
    QString text() const;
};

// Reads records from a byte buffer that outlives it. Every step checks the bytes are there
// before it uses them; the first problem stops the reader and stays in `problem()`.
class RecordReader
{
public:
    explicit RecordReader(QByteArrayView bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }
    qsizetype offset() const { return m_pos; }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    qsizetype recordStart() const { return m_recordStart; }
    bool failed() const { return !m_problem.ok(); }
    const RecordResult &problem() const { return m_problem; }

    // The record mark, the class name and the empty object name.
    bool readRecordHead(QByteArrayView *className);
    // The next property's name; false at the end of the properties (the 0 byte is read) or on
    // a problem (then failed()).
    bool nextProperty(QByteArrayView *name);
    bool readValue(RecordValue *value);
    // The 0 byte that ends the (absent) children.
    bool readRecordEnd();

    // Stops the reader with `message` about the byte `at`.
    bool fail(const QString &message, qsizetype at);

private:
    bool need(qsizetype count) { return (count <= remaining() && m_problem.ok()) || cutOff(); }
    bool cutOff();
    quint8 byte() { return quint8(m_bytes[m_pos++]); }
    qint32 int32();

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    qsizetype m_recordStart = 0;
    RecordResult m_problem;
};

// The whole file of the rows present of `grid`. Refuses more than maxRecordFileRows rows.
RecordResult writeGrid(const StringGrid &grid, QByteArray &out);

// Reads a whole file into `grid`, all or nothing: on any problem `grid` is untouched.
// FullGrid true: the grid takes the file's column and row counts, widths, heights, cells and
// own colours; every row it had goes, hidden ones too. FullGrid false: the grid keeps its size
// and its other cells; each cell goes where it lies relative to the first cell record, which
// goes to column 0, row 0. Filters are not applied to the rows read.
RecordResult readGrid(QByteArrayView bytes, StringGrid &grid);

// Appending a file: empties `scratch` and reads the file into it, then adds its rows 1 to the
// last after the last row of `target`, cell by cell from column 0: cells beyond the target's
// columns are dropped, cells the file's rows lack are empty. A target without data in two rows
// (cell (0, 1) empty) takes the first row in row 1. The file's header row and formatting are
// not used. All or nothing: on a problem `target` is untouched.
RecordResult appendGrid(QByteArrayView bytes, StringGrid &target, StringGrid &scratch);
// The second half of appendGrid: the rows 1 to the last of `scratch`, already read, go after the
// last row of `target` as described there.
void appendReadRows(const StringGrid &scratch, StringGrid &target);

// What a prefix read recovered.
struct PrefixRead
{
    int rows = 0;        // complete rows read, the header row included
    bool whole = false;  // the bytes ended right after a complete row
    RecordResult stop;   // why reading stopped before the end of the bytes (ok when whole)
};

// Reads the grid record and then every complete row (all ColCount cell records of the row and
// their formatting records) up to the first record that is cut off or broken, for bytes that a
// crash may have cut anywhere. Rows must come in order; RowCount is not trusted. When at least
// the header row is complete, `grid` is replaced by the rows read (widths and heights from the
// grid record where it has them, else the defaults); else it is untouched.
PrefixRead readGridPrefix(QByteArrayView bytes, StringGrid &grid);

// Files. Messages name the file.
// Writes `bytes` through a temporary file and a rename: a failed write leaves any file already
// there untouched and gives the system's reason ("Cannot save <file>: <reason>").
RecordResult writeFileAtomically(const QString &path, QByteArrayView bytes);
// Builds the whole file, then writes it through a temporary file and a rename: a failed write
// leaves any file already there untouched and gives the system's reason.
RecordResult saveRecordFile(const StringGrid &grid, const QString &path);
// "Load": the file replaces the content of `target` (as readGrid), or nothing changes.
RecordResult loadRecordFile(const QString &path, StringGrid &target);
// "Append": as appendGrid.
RecordResult appendRecordFile(const QString &path, StringGrid &target, StringGrid &scratch);

} // namespace tallyglass
