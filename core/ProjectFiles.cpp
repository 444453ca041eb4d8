#include "ProjectFiles.h"

#include "TextExport.h"
#include "header.h"

#include <QDir>
#include <QFileInfo>

namespace tallyglass {

namespace {

QString saveCaption(const QString &filetype)
{
    if (filetype == u"csv")
        return QStringLiteral("Save to CSV file");
    if (filetype == u"txt")
        return QStringLiteral("Save to Text file");
    return QStringLiteral("Save to project file");
}

FileCommandResult failed(Host &host, const RecordResult &result, const QString &path)
{
    host.showWarning(result.error);
    return {FileCommandStatus::Failed, path};
}

FileCommandResult done(const QString &path, QString &workingDir)
{
    workingDir = workingFolderOf(path);
    return {FileCommandStatus::Done, path};
}

} // namespace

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
    return (suffix == u"tgp" || suffix == u"csv" || suffix == u"txt") ? suffix : QString();
}

RecordResult writeGridFile(const StringGrid &grid, const QString &path, const QString &filetype)
{
    if (filetype == u"csv" || filetype == u"txt")
        return saveTextExport(grid, path);
    return saveRecordFile(grid, path);
}

QString workingFolderOf(const QString &filePath)
{
    QString folder = QDir::toNativeSeparators(QFileInfo(filePath).absolutePath());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

FileCommandResult SaveValues(const StringGrid &grid, Host &host, const QString &filetype,
                             QString &workingDir)
{
    Q_ASSERT_X(filetype == u"tgp" || filetype == u"csv" || filetype == u"txt", "SaveValues",
               "unknown file type");
    const QString chosen = host.chooseSaveFile(saveCaption(filetype), workingDir,
                                                fileDialogFilter(filetype),
                                                QStringLiteral("untitled.") + filetype);
    if (chosen.isEmpty())
        return {};
    const QString target = ForceExtension(chosen, filetype);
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
    if (holdsUserData(grid) && host.askYesNo(loadQuestion()))
        return {};
    const QString path = host.chooseOpenFile(QStringLiteral("Load project file"), workingDir,
                                             fileDialogFilter(QStringLiteral("tgp")));
    if (path.isEmpty())
        return {};
    const RecordResult result = loadRecordFile(path, grid);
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
    const RecordResult result = appendRecordFile(path, grid, scratch);
    if (!result.ok())
        return failed(host, result, path);
    return done(path, workingDir);
}

} // namespace tallyglass
