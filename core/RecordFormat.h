#pragma once

// The record format's names and small helpers, shared by the record codec (RecordCodec.cpp),
// the grid reader (RecordGrid.cpp) and the file functions (RecordFile.cpp). Not for use outside
// the record file's own sources; RecordFile.h is the interface.

#include "StringGrid.h"

#include <QByteArrayView>
#include <QString>

#include <array>

namespace tallyglass::recordformat {

inline constexpr QByteArrayView recordMark = "TPF0";
inline constexpr QByteArrayView gridClass = "TGridPropIO";
inline constexpr QByteArrayView cellClass = "TGridCellIO";
inline constexpr QByteArrayView formatClass = "TGridCellPropIO";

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
inline constexpr std::array<QByteArrayView, 6> gridProperties{"ColCount", "RowCount", "ColWidths",
                                                        "RowHeights", "FullGrid", "ID"};
enum CellProperty { Col, Row, Cell, HasProp };
inline constexpr std::array<QByteArrayView, 4> cellProperties{"Col", "Row", "Cell", "HasProp"};
inline constexpr std::array<QByteArrayView, 21> formatProperties{
    "CellProperties.IsBaseCell", "CellProperties.CellSpanX",    "CellProperties.CellSpanY",
    "CellProperties.Alignment",  "CellProperties.BorderColor",  "CellProperties.BorderWidth",
    "CellProperties.BrushColor", "CellProperties.BrushColorTo", "CellProperties.BrushStyle",
    "CellProperties.CellObject", "CellProperties.FontColor",    "CellProperties.FontName",
    "CellProperties.FontSize",   "CellProperties.FontStyle",    "CellProperties.Editor",
    "CellProperties.GradientDirection", "CellProperties.ReadOnly", "CellProperties.VAlignment",
    "CellProperties.WordWrap",   "CellProperties.NodeLevel",    "HasGraphic"};
inline constexpr int brushColorProperty = 6;

// The smallest cell record: mark (4), class name (12), object name (1), Col and Row with
// one-byte integers (6 each), the two end bytes. No file can hold more cells than its size
// divided by this, which bounds what a count may make a reader allocate.
inline constexpr qint64 minCellRecordBytes = 31;

struct NamedColour
{
    QByteArrayView name;
    int colour;
};
inline constexpr std::array<NamedColour, 17> namedColours{{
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
inline QString shown(QByteArrayView bytes)
{
    QString s = QStringLiteral("\"");
    const qsizetype n = qMin<qsizetype>(bytes.size(), 40);
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = quint8(bytes[i]);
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
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

inline QString latin1(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.data(), bytes.size());
}

} // namespace tallyglass::recordformat
