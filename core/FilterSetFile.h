#pragma once

// Filter-set files (*.tgpf): the condition list written in the record file format, one grid
// record and then a cell record for every cell from the header row on.

#include "RecordFile.h"
#include "StringGrid.h"

#include <QByteArrayView>
#include <QString>

namespace tallyglass {

// "tgpf": the file type that ForceExtension gives every chosen name.
QString filterSetFileType();
// The file dialogs' filter: filter-set files, then all files.
QString filterSetDialogFilter();
// "untitled.tgpf".
QString filterSetProposedName();

// Writes the whole list through a temporary file and a rename.
RecordResult SaveFilterSet(const StringGrid &FilterGrid, const QString &path);

// Reads a filter-set file into the list, all or nothing: the bytes are read into a scratch grid
// and the list takes its content only when the whole file was read. A file without condition
// rows gives a blank list; a file with fewer than three columns gets the missing ones, empty.
// The list keeps its observers; nothing is applied.
RecordResult LoadFilterSet(const QString &path, StringGrid &FilterGrid);
RecordResult readFilterSet(QByteArrayView bytes, StringGrid &FilterGrid);

} // namespace tallyglass
