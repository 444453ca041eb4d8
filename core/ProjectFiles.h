#pragma once

// The file commands of the results table: "Save to project file", "Save to CSV file" and "Save to
// Text file" (SaveValues), "Load project file" and "Append project file". Each asks the host
// for a file name in the working folder, reads or writes the file, shows any failure through the
// host and, only after success, moves the working folder to the file's folder.
//
// Reading is all or nothing (a broken file leaves the grid exactly as it was) and writing never
// destroys the old file (the file is built completely, then written through a temporary file
// and a rename); see RecordFile.h and TextExport.h.

#include "Host.h"
#include "RecordFile.h"
#include "StringGrid.h"

#include <QString>

namespace tallyglass {

// What a file command came to.
enum class FileCommandStatus {
    Cancelled, // a dialog was cancelled, or the user chose not to go on: nothing changed
    Failed,    // the host has shown why; nothing changed
    Done,
};

struct FileCommandResult
{
    FileCommandStatus status = FileCommandStatus::Cancelled;
    QString path; // the file written or read; empty when cancelled
    bool done() const { return status == FileCommandStatus::Done; }
};

// The dialog filter of a file type ("tgp", "csv", "txt"; any other text is taken as "tgp"):
// "Tallyglass Project Files (*.TGP);;All Files (*)", "Comma Delimited Files (*.csv);;All
// Files (*)" and "Text Files (*.txt);;All Files (*)".
QString fileDialogFilter(const QString &filetype);

// The file type that a path's extension names ("tgp", "csv" or "txt", in any letter case), or
// an empty text for any other path.
QString fileTypeOf(const QString &path);

// Writes `grid` (its rows present) to `path` as a project file when `filetype` is "tgp", else as
// the CSV/text export.
RecordResult writeGridFile(const StringGrid &grid, const QString &path, const QString &filetype);

// A folder path as the working folder keeps it: native separators, one trailing separator.
QString workingFolderOf(const QString &filePath);

// Asks for a file name (dialog in `workingDir`, proposing "untitled." + filetype), gives it the
// type's extension with ForceExtension and writes the file. When that changed the chosen name
// into one of a file that exists, the host is asked first whether to replace it: the dialog's
// own overwrite question was about another name.
FileCommandResult SaveValues(const StringGrid &grid, Host &host, const QString &filetype,
                             QString &workingDir);

// Reading a project file into the results table, all or nothing, as RecordFile.h's
// loadRecordFile and appendRecordFile do, except that a file whose header row is not the results
// header (a filter set, told as such) is refused with a sentence naming the file.
RecordResult readProjectFile(const QString &path, StringGrid &target);
RecordResult appendProjectFile(const QString &path, StringGrid &target, StringGrid &scratch);

// "Load project file": the question when the grid holds data, rows a filter hides included (Yes,
// Esc or the question's close box end the command; No goes on), then the open dialog, then the
// file replaces the content of `grid`.
FileCommandResult LoadProjectFile(StringGrid &grid, Host &host, QString &workingDir);

// "Append project file": the open dialog, then the file's rows go after the last row of `grid`
// through `scratch`.
FileCommandResult AppendProjectFile(StringGrid &grid, StringGrid &scratch, Host &host,
                                    QString &workingDir);

} // namespace tallyglass
