// "Save" and "Open" in the main window, on real files in a temporary folder: the file dialogs
// are answered by the host's file answerer, the questions by its modal answerer.

#include "MainFrm.h"

#include "GridHeader.h"
#include "GridView.h"
#include "ProductCells.h"
#include "ProgramValues.h"
#include "RealMessageBox.h"
#include "RecordFile.h"
#include "TestFiles.h"
#include "TextExport.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tallyglass;
using testing_support::ProductCells;
using testing_support::RealMessageBox;
using testing_support::readFile;

namespace {

QString folderOf(const QString &path)
{
    return QDir::toNativeSeparators(path) + QDir::separator();
}

} // namespace

class FileCommandsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_form = std::make_unique<TMainForm>(m_dir.filePath(QStringLiteral("tallyglass")));
        m_dialogs.clear();
        m_asked.clear();
        m_answers.clear();
        m_yes = false;
        m_form->host().setFileAnswerer([this](const QString &kind, const QString &caption,
                                              const QString &folder, const QString &filter,
                                              const QString &proposed) {
            m_dialogs << QStringList{kind, caption, folder, filter, proposed};
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
        m_form->host().setModalAnswerer([this](const QString &kind, const QString &text) {
            m_asked << kind + QStringLiteral(": ") + text;
            return m_yes;
        });
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup() { m_form.reset(); }

    // Save in all three kinds, load it back, append it twice: the grid and the view follow, and
    // the working folder moves to each file's folder.
    void saveLoadAndAppendThroughTheMenus()
    {
        StringGrid &grid = m_form->dataGrid();
        for (int n = 1; n <= 3; ++n)
            ProductCells::numbered(n).noReviews().appendTo(grid);
        grid.setCellColour(product::ListPrice, 0, ProductTable::filteredSortHighlight);
        grid.setColWidth(product::Title, 123);
        QCOMPARE(WorkingDir, folderOf(m_dir.path()));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
        const QString sub = m_dir.filePath(QStringLiteral("sub"));

        m_answers << sub + QStringLiteral("/table");
        trigger("SavetoProjectfile1");
        QCOMPARE(m_dialogs.value(0), (QStringList{QStringLiteral("save"), QStringLiteral("Save to project file"),
                                                  folderOf(m_dir.path()),
                                                  QStringLiteral("Tallyglass Project Files (*.TGP);;All Files (*)"),
                                                  QStringLiteral("untitled.tgp")}));
        QVERIFY(QFile::exists(sub + QStringLiteral("/table.tgp")));
        QCOMPARE(WorkingDir, folderOf(sub));

        m_answers << sub + QStringLiteral("/export.txt") << sub + QStringLiteral("/export.txt");
        trigger("SavetoCSV1");
        trigger("SavetoTXT1");
        QCOMPARE(m_dialogs.value(1).value(2), folderOf(sub)); // opened where the last save went
        QCOMPARE(m_dialogs.value(1).value(4), QStringLiteral("untitled.csv"));
        QCOMPARE(m_dialogs.value(2).value(4), QStringLiteral("untitled.txt"));
        QCOMPARE(readFile(sub + QStringLiteral("/export.csv")), exportText(grid));
        QCOMPARE(readFile(sub + QStringLiteral("/export.txt")), exportText(grid));
        QCOMPARE(m_asked, QStringList());

        // Load into an empty grid: no question; the file's cells, widths and header colour.
        m_form->SetDataGrid(QStringLiteral("FULL"));
        WorkingDir = folderOf(m_dir.path());
        m_answers << sub + QStringLiteral("/table.tgp");
        trigger("LoadProjectFileMI");
        QCOMPARE(m_asked, QStringList());
        QCOMPARE(m_dialogs.last().mid(0, 4),
                 (QStringList{QStringLiteral("open"), QStringLiteral("Load project file"), folderOf(m_dir.path()),
                              QStringLiteral("Tallyglass Project Files (*.TGP);;All Files (*)")}));
        QCOMPARE(grid.rowCount(), 4);
        QCOMPARE(grid.cell(product::Title, 3), QStringLiteral("Title 3"));
        QCOMPARE(grid.colWidth(product::Title), 123);
        QCOMPARE(grid.cellColour(product::ListPrice, 0), ProductTable::filteredSortHighlight);
        QCOMPARE(m_form->gridView()->model()->rowCount(), 3);
        QCOMPARE(WorkingDir, folderOf(sub));

        // With data: the question; Yes ends the command before the dialog.
        const QString question = QStringLiteral(
            "question: Do you want to save your data? Click 'No' to load project the file or "
            "click 'Yes' and use the Save button to save your data.");
        m_yes = true;
        const qsizetype dialogs = m_dialogs.size();
        trigger("LoadProjectFileMI");
        QCOMPARE(m_asked, QStringList{question});
        QCOMPARE(m_dialogs.size(), dialogs);

        // Rows that come from a file are in no known order: the header's arrow goes.
        m_form->DataGridHeaderClick(product::Rank);
        QCOMPARE(m_form->gridView()->gridHeader()->sortIndicatorSection(), int(product::Rank));
        m_answers << sub + QStringLiteral("/table.tgp") << sub + QStringLiteral("/table.tgp");
        trigger("AppendProjectFileMI");
        QCOMPARE(m_form->gridView()->gridHeader()->sortIndicatorSection(), -1);
        trigger("AppendProjectFileMI");
        QCOMPARE(m_asked.size(), 1); // appending asks nothing
        QCOMPARE(grid.rowCount(), 1 + 9);
        QCOMPARE(grid.cell(product::Rank, 4), QStringLiteral("1"));
        QCOMPARE(grid.cell(product::Rank, 9), QStringLiteral("3"));
        QCOMPARE(m_form->gridView()->model()->rowCount(), 9);
        QCOMPARE(m_dialogs.last().value(1), QStringLiteral("Append project file"));
    }

    // A broken file is told through the host and changes neither the grid nor the folder.
    void brokenFileChangesNothing()
    {
        StringGrid &grid = m_form->dataGrid();
        ProductCells::numbered(1).noReviews().appendTo(grid);
        const QString good = m_dir.filePath(QStringLiteral("good.tgp"));
        QVERIFY(saveRecordFile(grid, good).ok());
        const QString broken = m_dir.filePath(QStringLiteral("broken.tgp"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(readFile(good).chopped(3));
        f.close();
        ProductCells::numbered(2).noReviews().appendTo(grid);
        WorkingDir = QStringLiteral("/nowhere/");

        m_yes = false; // "No": go on and load
        m_answers << broken << broken;
        trigger("LoadProjectFileMI");
        trigger("AppendProjectFileMI");
        QCOMPARE(m_asked.size(), 3);
        QVERIFY(m_asked[1].startsWith(QStringLiteral("warning: Cannot read ") + QDir::toNativeSeparators(broken)));
        QCOMPARE(m_asked[2], m_asked[1]);
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(grid.cell(product::Rank, 2), QStringLiteral("2"));
        QCOMPARE(WorkingDir, QStringLiteral("/nowhere/"));

        // Cancel: nothing.
        trigger("AppendProjectFileMI");
        trigger("SavetoCSV1");
        QCOMPARE(m_asked.size(), 3);
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(WorkingDir, QStringLiteral("/nowhere/"));
    }

    // With a filter that hides every row the grid still holds data: Load asks, on the real box,
    // and Esc there loads nothing (only an explicit No goes on).
    void loadAsksWhileEveryRowIsHidden()
    {
        StringGrid &grid = m_form->dataGrid();
        ProductCells::numbered(1).noReviews().appendTo(grid);
        ProductCells::numbered(2).noReviews().appendTo(grid);
        const QString other = m_dir.filePath(QStringLiteral("other.tgp"));
        QVERIFY(saveRecordFile(grid, other).ok());
        grid.setFilterTest([](const QString &, const QString &) { return false; });
        grid.addFilter({product::Rank, QStringLiteral("x")});
        grid.setFilterActive(true);
        QCOMPARE(grid.rowCount(), 1);
        m_form->host().setModalAnswerer({});
        m_answers << other;
        {
            RealMessageBox box(RealMessageBox::pressEscape);
            trigger("LoadProjectFileMI");
            QCOMPARE(box.shown, 1);
            QVERIFY(box.text.startsWith(QStringLiteral("Do you want to save your data?")));
        }
        QVERIFY(m_dialogs.isEmpty());
        QCOMPARE(grid.hiddenRowCount(), 2);
        {
            RealMessageBox box(RealMessageBox::click(QMessageBox::No));
            trigger("LoadProjectFileMI");
            QCOMPARE(box.shown, 1);
        }
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(grid.rowCount(), 3);
    }

    // A filter set typed into the load dialog is told as such; the table stays as it was, and
    // the next run's rows still have every column.
    void filterSetIsNoProjectFile()
    {
        StringGrid &grid = m_form->dataGrid();
        ProductCells::numbered(1).noReviews().appendTo(grid);
        const QString filterSet = m_dir.filePath(QStringLiteral("conditions.tgpf"));
        StringGrid conditions(3, 2);
        conditions.setCell(0, 0, QStringLiteral("Column"));
        conditions.setCell(1, 0, QStringLiteral("Compare Type"));
        conditions.setCell(2, 0, QStringLiteral("Value"));
        QVERIFY(saveRecordFile(conditions, filterSet).ok());
        m_answers << filterSet << filterSet;
        trigger("LoadProjectFileMI");
        trigger("AppendProjectFileMI");
        QCOMPARE(m_asked.size(), 3); // the load question, then two warnings
        const QString warning = QStringLiteral("warning: Cannot read %1: it is a filter set file, "
                                               "not a project file")
                                    .arg(QDir::toNativeSeparators(filterSet));
        QCOMPARE(m_asked[1], warning);
        QCOMPARE(m_asked[2], warning);
        QCOMPARE(grid.colCount(), int(product::ColumnCount));
        QCOMPARE(grid.cell(product::Title, 0), QStringLiteral("Title"));
        QCOMPARE(grid.cell(product::Title, 1), QStringLiteral("Title 1"));
    }

private:
    void trigger(const char *name)
    {
        auto *action = m_form->findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY2(action && action->isEnabled(), name);
        action->trigger();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TMainForm> m_form;
    QStringList m_answers;
    QList<QStringList> m_dialogs;
    QStringList m_asked;
    bool m_yes = false;
};

QTEST_MAIN(FileCommandsWindowTest)
#include "FileCommandsWindowTest.moc"
