// The file commands' dialogs, questions, names and working folder, on real files in a temporary
// folder; the dialogs and questions are answered by the recording host.

#include "ProjectFiles.h"

#include "FilterEngine.h"
#include "FilterSetFile.h"
#include "ProductCells.h"
#include "ProductTable.h"
#include "RecordingHost.h"
#include "TestFiles.h"
#include "TextExport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tallyglass;
using testing_support::ProductCells;
using testing_support::RecordingHost;
using testing_support::readFile;

namespace {

// Builds a fully reset table with products B1 to Bn ranked 1 to n; the first product fills the
// blank row, so n products give n + 1 rows and zero products give the header plus one blank row.
StringGrid productTable(int products)
{
    StringGrid g;
    ProductTable(g).SetDataGrid(QStringLiteral("FULL"), 768);
    for (int n = 1; n <= products; ++n)
        ProductCells().product(QStringLiteral("B%1").arg(n)).rank(n).appendTo(g);
    return g;
}

QString folderOf(const QTemporaryDir &dir)
{
    // Working folders are held with native separators and a trailing separator, so expected values
    // are built in that same form.
    return QDir::toNativeSeparators(dir.path()) + QDir::separator();
}

} // namespace

// The dialog each kind opens, the name the file gets, and the working folder after it.
TEST(ProjectFiles, SaveValuesNamesTheFileByItsKind)
{
    // filetype picks the dialog, chosen is the name the dialog returns, and written is the name
    // expected on disk once the extension is fitted.
    struct Case
    {
        const char *filetype;
        const char *chosen;  // in the temporary folder
        const char *written;
        const char *filter;
        const char *caption;
    };
    // For a csv save, a plain name gains .csv and a name ending in .txt has that suffix swapped
    // for .csv. For a txt save, a name already ending in .txt is kept, and a name whose last
    // dotted part is some other suffix gets .txt added after it.
    const Case cases[] = {
        {"tgp", "table", "table.tgp", "Tallyglass Project Files (*.TGP);;All Files (*)", "Save to project file"},
        {"csv", "report", "report.csv", "Comma Delimited Files (*.csv);;All Files (*)", "Save to CSV file"},
        {"csv", "report.2024.txt", "report.2024.csv", "Comma Delimited Files (*.csv);;All Files (*)", "Save to CSV file"},
        {"txt", "list.txt", "list.txt", "Text Files (*.txt);;All Files (*)", "Save to Text file"},
        {"txt", "top.2024-05-01", "top.2024-05-01.txt", "Text Files (*.txt);;All Files (*)", "Save to Text file"},
    };
    const StringGrid grid = productTable(3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        // Uses separate folders for the saved file and the starting working folder, so the test
        // can see the working folder move to the file's folder.
        QTemporaryDir dir;
        QTemporaryDir start;
        RecordingHost host;
        const QString filetype = QString::fromLatin1(c.filetype);
        // The recording host hands queued file answers to dialogs in order; with none queued, the
        // dialog acts as Cancel.
        host.fileAnswers << dir.filePath(QString::fromLatin1(c.chosen));
        QString workingDir = folderOf(start);

        const FileCommandResult result = SaveValues(grid, host, filetype, workingDir);
        ASSERT_TRUE(result.done()) << host.warnings.join(u'\n').toStdString();
        const QString written = dir.filePath(QString::fromLatin1(c.written));
        EXPECT_EQ(result.path, written);
        // Each dialog is recorded as its caption, starting folder, filter and proposed name, which
        // here is untitled with the kind's extension.
        EXPECT_EQ(host.fileDialogs, (QList<QStringList>{{QString::fromLatin1(c.caption), folderOf(start),
                                                         QString::fromLatin1(c.filter),
                                                         QStringLiteral("untitled.") + filetype}}));
        // Only the fitted name exists afterwards; the name chosen in the dialog is not created as
        // well.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(c.written)});
        const QByteArray bytes = readFile(written);
        if (filetype == u"tgp") {
            StringGrid back;
            // A project file is checked by loading it back: the header plus three rows, with rank
            // 3 in row 3. CSV and text files must match exportText byte for byte.
            ASSERT_TRUE(loadRecordFile(written, back).ok());
            EXPECT_EQ(back.rowCount(), 4);
            EXPECT_EQ(back.cell(product::Rank, 3), u"3");
        } else {
            EXPECT_EQ(bytes, exportText(grid));
        }
        // A successful save moves the working folder to the saved file's folder and raises no
        // warning.
        EXPECT_EQ(workingDir, folderOf(dir));
        EXPECT_TRUE(host.warnings.isEmpty());
    }
}

// Cancel, a refused replacement and a failed write change nothing: no file, the old working
// folder; a failed write says why.
TEST(ProjectFiles, SaveThatDoesNotHappenChangesNothing)
{
    QTemporaryDir dir;
    const StringGrid grid = productTable(1);
    const QString start = folderOf(dir);

    // No file answer is queued, so the dialog returns nothing and the save ends as Cancelled
    // before anything is written.
    RecordingHost cancel; // no file answer: Cancel
    QString workingDir = start;
    EXPECT_EQ(SaveValues(grid, cancel, QStringLiteral("csv"), workingDir).status, FileCommandStatus::Cancelled);
    EXPECT_EQ(workingDir, start);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // "report.txt" turned into report.csv, which exists: the dialog never asked about that one.
    QTemporaryDir other;
    // An existing target holding known bytes, so the test can show that a refused replacement
    // leaves it alone.
    const QString existing = other.filePath(QStringLiteral("report.csv"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    RecordingHost refuse;
    // answer false is No to the replace question, which ends the save as Cancelled.
    refuse.answer = false;
    refuse.fileAnswers << other.filePath(QStringLiteral("report.txt"));
    EXPECT_EQ(SaveValues(grid, refuse, QStringLiteral("csv"), workingDir).status, FileCommandStatus::Cancelled);
    // The question names the fitted .csv path in native separators, since the dialog only ever saw
    // report.txt.
    EXPECT_EQ(refuse.questions, QStringList{QDir::toNativeSeparators(existing)
                                            + QStringLiteral(" already exists.\nDo you want to replace it?")});
    EXPECT_EQ(readFile(existing), "keep me");
    EXPECT_EQ(workingDir, start);

    RecordingHost replace; // answers Yes
    replace.fileAnswers << other.filePath(QStringLiteral("report.txt"));
    EXPECT_TRUE(SaveValues(grid, replace, QStringLiteral("csv"), workingDir).done());
    // With the default Yes, the existing file is overwritten with the export text.
    EXPECT_EQ(readFile(existing), exportText(grid));
    // A name that was confirmed in the dialog is not asked about again.
    RecordingHost again;
    // Choosing report.csv itself in the dialog counts as already confirmed, so no replace question
    // follows.
    again.fileAnswers << existing;
    EXPECT_TRUE(SaveValues(grid, again, QStringLiteral("csv"), workingDir).done());
    EXPECT_TRUE(again.questions.isEmpty());

    RecordingHost failing;
    // Puts the working folder back, since the successful saves above moved it to the other folder,
    // so a failed save can be seen to leave it alone.
    workingDir = start;
    // A path inside folders that do not exist makes the write fail.
    failing.fileAnswers << dir.filePath(QStringLiteral("missing/folder/table.tgp"));
    EXPECT_EQ(SaveValues(grid, failing, QStringLiteral("tgp"), workingDir).status, FileCommandStatus::Failed);
    ASSERT_EQ(failing.warnings.size(), 1);
    EXPECT_TRUE(failing.warnings[0].startsWith(QStringLiteral("Cannot save ")));
    EXPECT_EQ(workingDir, start);
}

// The question comes only when the grid holds data; Yes ends the command before the dialog.
TEST(ProjectFiles, LoadAsksFirstWhenTheGridHoldsData)
{
    QTemporaryDir dir;
    // A three-product project file to load; loading it gives the header plus three rows.
    const QString file = dir.filePath(QStringLiteral("three.tgp"));
    ASSERT_TRUE(saveRecordFile(productTable(3), file).ok());
    const QString question = QStringLiteral(
        "Do you want to save your data? Click 'No' to load project the file or click 'Yes' and "
        "use the Save button to save your data.");
    struct Case
    {
        const char *name;
        int products;
        bool hideAll; // a filter hides every row
        bool answerYes;
        bool dismiss; // Esc or the question's close box
        bool asked;
        bool loaded;
    };
    // Yes stops the command before the dialog, No loads, and dismissing stops like Yes. A grid
    // whose every row is hidden still counts as data, while an empty table is not asked about and
    // loads.
    const Case cases[] = {
        {"data, Yes", 1, false, true, false, true, false},
        {"data, No", 1, false, false, false, true, true},
        {"data, Esc", 1, false, false, true, true, false},
        {"every row hidden, Yes", 2, true, true, false, true, false},
        {"every row hidden, No", 2, true, false, false, true, true},
        {"empty table", 0, false, true, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StringGrid grid = productTable(c.products);
        if (c.hideAll) {
            // A filter test that rejects every cell hides both product rows, so rowCount counts
            // only the header.
            grid.setFilterTest([](const QString &, const QString &) { return false; });
            grid.addFilter({product::Rank, QStringLiteral("x")});
            grid.setFilterActive(true);
            ASSERT_EQ(grid.rowCount(), 1);
        }
        RecordingHost host;
        host.answer = c.answerYes;
        host.dismiss = c.dismiss;
        host.fileAnswers << file;
        // The host answers the dialog, so this starting folder is never opened; only whether it
        // changes is checked.
        QString workingDir = QStringLiteral("/start/");
        const FileCommandResult result = LoadProjectFile(grid, host, workingDir);
        EXPECT_EQ(host.questions, c.asked ? QStringList{question} : QStringList());
        EXPECT_EQ(result.done(), c.loaded);
        EXPECT_EQ(host.fileDialogs.size(), c.loaded ? 1 : 0);
        // A load replaces the rows with the file's three and drops the hidden rows; a stopped load
        // leaves the grid, hidden rows included, as it was.
        EXPECT_EQ(grid.rowCount(), c.loaded ? 4 : c.hideAll ? 1 : 2);
        EXPECT_EQ(grid.hiddenRowCount(), c.hideAll && !c.loaded ? 2 : 0);
        EXPECT_EQ(workingDir, c.loaded ? folderOf(dir) : QStringLiteral("/start/"));
    }
}

// A broken file is told and changes nothing; appending through the command adds the file's
// rows after the last, every time.
TEST(ProjectFiles, AppendAddsRowsAndABrokenFileChangesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("two.tgp"));
    ASSERT_TRUE(saveRecordFile(productTable(2), file).ok());
    // The broken copy is the saved file with its last 7 bytes cut off.
    const QByteArray bytes = readFile(file);
    const QString broken = dir.filePath(QStringLiteral("broken.tgp"));
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(bytes.left(bytes.size() - 7));
    b.close();

    StringGrid grid = productTable(1);
    // scratch is handed to Append alongside the results grid; the results grid is left as it was
    // when the file cannot be read.
    StringGrid scratch;
    RecordingHost host;
    // Three queued answers: the good file for two appends, then the broken one for the third.
    host.fileAnswers << file << file << broken;
    QString workingDir = QStringLiteral("/start/");
    EXPECT_TRUE(AppendProjectFile(grid, scratch, host, workingDir).done());
    EXPECT_TRUE(AppendProjectFile(grid, scratch, host, workingDir).done());
    // The header, the one product, then two rows from each append; row 4 is the first row of the
    // second append, so it holds rank 1.
    EXPECT_EQ(grid.rowCount(), 1 + 1 + 2 + 2);
    EXPECT_EQ(grid.cell(product::Rank, 4), u"1");
    EXPECT_EQ(workingDir, folderOf(dir));
    EXPECT_EQ(host.fileDialogs[0][0], u"Append project file");
    // Unlike Load, Append asks no question before its dialog.
    EXPECT_TRUE(host.questions.isEmpty());

    // Resets the working folder so the failed append can be seen to leave it unchanged.
    workingDir = QStringLiteral("/start/");
    EXPECT_EQ(AppendProjectFile(grid, scratch, host, workingDir).status, FileCommandStatus::Failed);
    ASSERT_EQ(host.warnings.size(), 1);
    // The warning names the broken file in native separators, and the grid keeps its six rows.
    EXPECT_TRUE(host.warnings[0].startsWith(QStringLiteral("Cannot read ") + QDir::toNativeSeparators(broken)));
    EXPECT_EQ(grid.rowCount(), 6);
    EXPECT_EQ(workingDir, QStringLiteral("/start/"));

    RecordingHost loadHost;
    // No to the load question lets Load go on to read the broken file, and it fails without
    // touching the grid, with one warning.
    loadHost.answer = false;
    loadHost.fileAnswers << broken;
    EXPECT_EQ(LoadProjectFile(grid, loadHost, workingDir).status, FileCommandStatus::Failed);
    EXPECT_EQ(grid.rowCount(), 6);
    EXPECT_EQ(loadHost.warnings.size(), 1);
}

// Only a results table loads into the results table: a filter set (told as such) or a grid of
// other headers is refused by Load and Append, with the grid and the working folder untouched.
TEST(ProjectFiles, LoadAndAppendRefuseAFileThatHoldsNoResultsTable)
{
    QTemporaryDir dir;
    // A filter set holding one Rank condition, saved in its own file format.
    const QString filterSet = dir.filePath(QStringLiteral("conditions.tgpf"));
    StringGrid conditions;
    SetFilterGrid(conditions);
    AppendFilter(conditions, QStringLiteral("Rank"), QStringLiteral("Less <"), QStringLiteral("10"));
    ASSERT_TRUE(SaveFilterSet(conditions, filterSet).ok());
    const QString otherTable = dir.filePath(QStringLiteral("other.tgp"));
    StringGrid other = productTable(2);
    // A results table whose Title header is renamed, so its header row no longer matches.
    other.setCell(product::Title, 0, QStringLiteral("Name"));
    ASSERT_TRUE(saveRecordFile(other, otherTable).ok());

    struct Case
    {
        QString path;
        const char *reason;
    };
    const Case cases[] = {
        {filterSet, "it is a filter set file, not a project file"},
        {otherTable, "its header row is not that of a results table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        // Each file is tried through both Load and Append, each time on a fresh two-product grid
        // with a copy kept for comparison.
        for (const bool append : {false, true}) {
            StringGrid grid = productTable(2);
            const StringGrid before = grid;
            StringGrid scratch;
            RecordingHost host;
            host.answer = false; // "No" to the load question: go on and load
            host.fileAnswers << c.path;
            QString workingDir = QStringLiteral("/start/");
            const FileCommandResult result = append
                                                 ? AppendProjectFile(grid, scratch, host, workingDir)
                                                 : LoadProjectFile(grid, host, workingDir);
            EXPECT_EQ(result.status, FileCommandStatus::Failed);
            // Exactly one warning, giving the native path and the reason the file was refused.
            EXPECT_EQ(host.warnings,
                      QStringList{QStringLiteral("Cannot read %1: %2")
                                      .arg(QDir::toNativeSeparators(c.path), QLatin1StringView(c.reason))});
            // The grid keeps its column count and all three rows, header included, cell for cell.
            EXPECT_EQ(grid.colCount(), int(product::ColumnCount));
            EXPECT_EQ(grid.rowCount(), 3);
            for (int r = 0; r < grid.rowCount(); ++r)
                EXPECT_EQ(grid.rowCells(r), before.rowCells(r));
            EXPECT_EQ(workingDir, QStringLiteral("/start/"));
        }
    }
}
