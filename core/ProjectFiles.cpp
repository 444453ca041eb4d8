/*
 * Carries out the results table's file commands on top of the record file reader and writer and
 * the text export. Each command asks the host for a file name in the working folder, then goes
 * through readProjectFile, appendProjectFile or writeGridFile. A failure reaches the user through
 * failed(), which calls host.showWarning. Only done() assigns workingDir, so a cancelled or failed
 * command leaves the working folder where it was. Loading and appending both check the file's
 * header row against the results header before any row reaches the table.
 */
#include "ProjectFiles.h"

#include "ProductTable.h"
#include "TextExport.h"
#include "header.h"

#include <QDir>
#include <QFileInfo>

namespace tallyglass {

namespace {

// Any type other than "csv" or "txt" gets the project file caption, the same fallback that
// fileDialogFilter and writeGridFile use.
QString saveCaption(const QString &filetype)
{
    if (filetype == u"csv")
        return QStringLiteral("Save to CSV file");
    if (filetype == u"txt")
        return QStringLiteral("Save to Text file");
    return QStringLiteral("Save to project file");
}

// The message comes from the reader, the writer or the header check, and the path goes back with
// Failed; workingDir is not touched here.
FileCommandResult failed(Host &host, const RecordResult &result, const QString &path)
{
    host.showWarning(result.error);
    return {FileCommandStatus::Failed, path};
}

// The working folder moves only on success, for example "/home/u/data/a.TGP" gives "/home/u/data/"
// with the platform's separators.
FileCommandResult done(const QString &path, QString &workingDir)
{
    workingDir = workingFolderOf(path);
    return {FileCommandStatus::Done, path};
}

// A project file holds the results table, so its header row is the results header. Anything else
// (a filter set, a grid of another program) would put a grid in the table's place that the
// table's commands and the next run cannot work with.
RecordResult checkResultsHeader(const StringGrid &read, const QString &path)
{
    const QStringList &headers = ProductTable::headerTexts();
    // The column count must match exactly, and column 0's header text is never compared because
    // the loop starts at 1. A three-column filter set therefore fails here before its texts are
    // looked at.
    bool same = read.colCount() == int(headers.size());
    for (int c = 1; same && c < int(headers.size()); ++c)
        same = read.cell(c, 0) == headers[c];
    if (same)
        return {};
    // This test only chooses the wording of the refusal; the file is refused either way.
    const bool filterSet = read.colCount() == 3 && read.cell(0, 0) == u"Column"
                           && read.cell(1, 0) == u"Compare Type" && read.cell(2, 0) == u"Value";
    return {QStringLiteral("Cannot read %1: %2")
                .arg(QDir::toNativeSeparators(path),
                     filterSet ? QStringLiteral("it is a filter set file, not a project file")
                               : QStringLiteral("its header row is not that of a results table"))};
}

} // namespace

RecordResult readProjectFile(const QString &path, StringGrid &target)
{
    // Read into a copy (a file of relative cells fills the grid as it is), check, then take.
    StringGrid read = target;
    // A failed read returns the loader's own message, and `target` is untouched because only the
    // copy was filled.
    if (RecordResult r = loadRecordFile(path, read); !r.ok())
        return r;
    if (RecordResult r = checkResultsHeader(read, path); !r.ok())
        return r;
    // The content is moved into `target` only after both the read and the header check have
    // passed.
    target.takeContent(std::move(read));
    return {};
}

RecordResult appendProjectFile(const QString &path, StringGrid &target, StringGrid &scratch)
{
    // Cells left from an earlier append must not mix with this file's cells.
    scratch.clearCells();
    if (RecordResult r = loadRecordFile(path, scratch); !r.ok())
        return r;
    if (RecordResult r = checkResultsHeader(scratch, path); !r.ok())
        return r;
    // Rows reach `target` only after both checks, so a refused file appends nothing.
    appendReadRows(scratch, target);
    return {};
}

QString fileDialogFilter(const QString &filetype)
{
    if (filetype == u"csv")
        return QStringLiteral("Comma Delimited Files (*.csv);;All Files (*)");
    if (filetype == u"txt")
        return QStringLiteral("Text Files (*.txt);;All Files (*)");
    return QStringLiteral("Tallyglass Project Files (*.TGP);;All Files (*)");
}

QString fileTypeOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Any other suffix, or no suffix at all, gives an empty text, which callers can tell from the
    // three known types.
    return (suffix == u"tgp" || suffix == u"csv" || suffix == u"txt") ? suffix : QString();
}

RecordResult writeGridFile(const StringGrid &grid, const QString &path, const QString &filetype)
{
    // Every type other than "csv" and "txt", including an empty one, is written as a project file.
    if (filetype == u"csv" || filetype == u"txt")
        return saveTextExport(grid, path);
    return saveRecordFile(grid, path);
}

QString workingFolderOf(const QString &filePath)
{
    QString folder = QDir::toNativeSeparators(QFileInfo(filePath).absolutePath());
    // Folder paths that already end in a separator, such as a drive root, get no second one.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

FileCommandResult SaveValues(const StringGrid &grid, Host &host, const QString &filetype,
                             QString &workingDir)
{
    const QString chosen = host.chooseSaveFile(saveCaption(filetype), workingDir,
                                                fileDialogFilter(filetype),
                                                QStringLiteral("untitled.") + filetype);
    // A cancelled dialog returns the default result: Cancelled, with an empty path.
    if (chosen.isEmpty())
        return {};
    const QString target = ForceExtension(chosen, filetype);
    // The extra question is needed only when ForceExtension changed the name and the new name is a
    // file that already exists; refusing it cancels the command.
    if (target != chosen && QFileInfo::exists(target)
        && !host.askYesNo(QStringLiteral("%1 already exists.\nDo you want to replace it?")
                              .arg(QDir::toNativeSeparators(target))))
        return {};
    const RecordResult result = writeGridFile(grid, target, filetype);
    if (!result.ok())
        return failed(host, result, target);
    return done(target, workingDir);
}

namespace {

QString loadQuestion()
{
    return QStringLiteral("Do you want to save your data? Click 'No' to load project the")
           + QStringLiteral(" file or click 'Yes' and use the Save button to save your data.");
}

} // namespace

FileCommandResult LoadProjectFile(StringGrid &grid, Host &host, QString &workingDir)
{
    // Rows a filter hides are data too, and only an explicit No goes on: Esc or the question's
    // close box loads nothing, as Yes does.
    const bool holdsRows = holdsUserData(grid)
                           || (!grid.cell(1, 0).isEmpty() && grid.hiddenRowCount() > 0);
    // Any answer other than No, including Esc or the close box, ends the command before the open
    // dialog.
    if (holdsRows && host.askQuestion(loadQuestion()) != Host::Answer::No)
        return {};
    const QString path = host.chooseOpenFile(QStringLiteral("Load project file"), workingDir,
                                             fileDialogFilter(QStringLiteral("tgp")));
    if (path.isEmpty())
        return {};
    // The read is all or nothing, so after a failure the grid keeps what it held before the
    // question.
    const RecordResult result = readProjectFile(path, grid);
    if (!result.ok())
        return failed(host, result, path);
    return done(path, workingDir);
}

FileCommandResult AppendProjectFile(StringGrid &grid, StringGrid &scratch, Host &host,
                                    QString &workingDir)
{
    const QString path = host.chooseOpenFile(QStringLiteral("Append project file"), workingDir,
                                             fileDialogFilter(QStringLiteral("tgp")));
    if (path.isEmpty())
        return {};
    const RecordResult result = appendProjectFile(path, grid, scratch);
    if (!result.ok())
        return failed(host, result, path);
    return done(path, workingDir);
}

} // namespace tallyglass
