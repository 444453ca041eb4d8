// The main window's life: the values set at creation, the settings file read at creation and
// written at close, and the close question (answered through the host's modal answerer).

#include "MainFrm.h"
#include "ProgramValues.h"
#include "RealMessageBox.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>

using namespace tallyglass;
using testing_support::RealMessageBox;
using testing_support::readFile;

namespace {

// Opening with WriteOnly truncates any earlier content. A failed open makes QVERIFY return from
// this helper only, so the calling test goes on. The QFile closes and flushes when it leaves
// scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Each form is given a made-up executable path inside one temporary folder, so the program's
// current folder and settings path land there. Every modal question it would show is recorded in
// m_asked instead.
class MainFormLifeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test. The temporary folder lives as long as the test object, so the
    // settings file left by the previous test must be removed here. Without that, creation would
    // read the last test's choices.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_exe = m_dir.filePath(QStringLiteral("tallyglass"));
        m_ini = m_dir.filePath(QStringLiteral("tallyglass.ini"));
        QFile::remove(m_ini);
        m_asked.clear();
    }

    // The program keeps these values in globals, and each creation of a form sets them again.
    void creationSetsProgramValues()
    {
        TMainForm form(QCoreApplication::applicationFilePath());
        // The test executable carries the build's version like the program does.
        QCOMPARE(SOFTVERSION, QStringLiteral(TALLYGLASS_VERSION_STRING));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tallyglass - v") + SOFTVERSION);
        QCOMPARE(nothingText, QStringLiteral("NA"));
        QCOMPARE(AmazonItemURL, QStringLiteral("/dp/"));
        QCOMPARE(AmazonReviewsURL, QStringLiteral("/product-reviews/"));
        QVERIFY(!tuid.isEmpty());
        // Building a window leaves the shared abort counter at zero.
        QCOMPARE(tallyglass::abort.load(), 0);

        // Without version information the caption ends in "v".
        TMainForm bare(m_exe);
        // The second creation has overwritten the shared SOFTVERSION, so every check on the first
        // form's version has to come before this construction. The fake path carries no version
        // information. The current folder is the executable's folder with a trailing separator.
        QCOMPARE(SOFTVERSION, QString());
        QCOMPARE(bare.windowTitle(), QStringLiteral("Tallyglass - v"));
        QCOMPARE(CurDir, m_dir.path() + QDir::separator());
        QCOMPARE(SoftIniFile, m_ini);
    }

    // With no settings file, WorkingDir starts as the current folder. Closing writes a file
    // holding only the SETTINGS section with that one key.
    void firstStartWritesSettingsOnClose()
    {
        auto form = makeForm();
        QCOMPARE(WorkingDir, CurDir);
        QVERIFY(form->close());
        // Nothing was entered in the grid, so no save question is routed through the answerer.
        QVERIFY(m_asked.isEmpty()); // an empty grid asks nothing
        QCOMPARE(readFile(m_ini), QByteArray("[SETTINGS]\nWorkingDir=") + CurDir.toUtf8() + "\n");
    }

    // "<CurDir>" is a marker, because CurDir is only known once a form exists. An empty value is
    // kept as empty and does not fall back to the current folder. Only a missing key falls back.
    void settingsReadAtCreation_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("value") << QByteArray("[SETTINGS]\nWorkingDir=/data/lists/\n")
                               << QStringLiteral("/data/lists/");
        QTest::newRow("empty value") << QByteArray("[SETTINGS]\nWorkingDir=\n") << QString();
        QTest::newRow("missing key") << QByteArray("[SETTINGS]\nOther=1\n") << QStringLiteral("<CurDir>");
    }
    void settingsReadAtCreation()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        writeFile(m_ini, content);
        auto form = makeForm();
        // Replace the marker with the folder the form just computed.
        if (expected == u"<CurDir>")
            expected = CurDir;
        QCOMPARE(WorkingDir, expected);
    }

    // Closing rewrites only WorkingDir. The other section, the extra key and their order come back
    // byte for byte.
    void closeKeepsOtherSections()
    {
        writeFile(m_ini, "[Window]\nLeft=3\n[SETTINGS]\nWorkingDir=/old/\nKeep=yes\n");
        auto form = makeForm();
        // Close writes the global's current value, so changing it after creation is enough.
        WorkingDir = QStringLiteral("/new/");
        QVERIFY(form->close());
        QCOMPARE(readFile(m_ini), QByteArray("[Window]\nLeft=3\n[SETTINGS]\nWorkingDir=/new/\nKeep=yes\n"));
    }

    // The selection band's choices come back at the next start; a saved caption that is no
    // longer offered is skipped, and the choices before it stay.
    void choicesAreKeptForTheNextStart()
    {
        {
            // This form is destroyed at the end of its block, after close has saved the four
            // choices and the Step 2 page.
            auto form = makeForm();
            form->findChild<QComboBox *>(QStringLiteral("AmazonSiteCB"))->setCurrentIndex(1);
            auto *list = form->findChild<QComboBox *>(QStringLiteral("AmazonSourceCB"));
            list->setCurrentIndex(list->findText(QStringLiteral("Best Sellers")));
            auto *category = form->findChild<QComboBox *>(QStringLiteral("CategoriesCB"));
            category->setCurrentIndex(category->findText(QStringLiteral("Baby")));
            auto *sub = form->findChild<QComboBox *>(QStringLiteral("SubCategoriesCB"));
            sub->setCurrentIndex(sub->findText(QStringLiteral("Christening")));
            form->findChild<QTabWidget *>(QStringLiteral("Step2PageControl"))->setCurrentIndex(1);
            QVERIFY(form->close());
        }
        // Collects each combo's current text and the Step 2 page index, in the order the expected
        // lists use.
        auto shown = [](TMainForm &form) {
            QStringList out;
            for (const char *name : {"AmazonSiteCB", "AmazonSourceCB", "CategoriesCB", "SubCategoriesCB"})
                out << form.findChild<QComboBox *>(QString::fromLatin1(name))->currentText();
            out << QString::number(form.findChild<QTabWidget *>(QStringLiteral("Step2PageControl"))->currentIndex());
            return out;
        };
        {
            auto form = makeForm();
            QCOMPARE(shown(*form), (QStringList{QStringLiteral("amazon.co.uk"), QStringLiteral("Best Sellers"),
                                                QStringLiteral("Baby"), QStringLiteral("Christening"),
                                                QStringLiteral("1")}));
        }
        // A category that is not offered and a page past the last tab. Site and list still return.
        // Category and subcategory come back empty, and the page falls back to 0.
        QByteArray ini = readFile(m_ini);
        ini.replace("LastCategory=Baby", "LastCategory=No Such Category");
        ini.replace("LastStep2Page=1", "LastStep2Page=7");
        writeFile(m_ini, ini);
        {
            auto form = makeForm();
            QCOMPARE(shown(*form), (QStringList{QStringLiteral("amazon.co.uk"), QStringLiteral("Best Sellers"),
                                                QString(), QString(), QStringLiteral("0")}));
        }
        // A storefront whose categories come from its pages: the start reads nothing from the
        // network, so only the storefront comes back.
        writeFile(m_ini, "[SETTINGS]\nLastSite=amazon.de\nLastList=Best Sellers\n"
                         "LastCategory=Elektronik & Foto\n");
        auto form = makeForm();
        QCOMPARE(shown(*form), (QStringList{QStringLiteral("amazon.de"), QString(), QString(), QString(),
                                            QStringLiteral("0")}));
    }

    // Each row gives the answer the fake dialog returns and whether a filter hides every row
    // before closing.
    void closeWithDataAsks_data()
    {
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("filterHidesAll");
        QTest::newRow("Yes keeps the window open") << true << false;
        QTest::newRow("No closes") << false << false;
        // Rows a filter hides are unsaved data all the same.
        QTest::newRow("every row hidden, Yes") << true << true;
    }
    void closeWithDataAsks()
    {
        QFETCH(bool, answerYes);
        QFETCH(bool, filterHidesAll);
        // The same answer is returned to every question asked during this test.
        auto form = makeForm(answerYes);
        form->show();
        StringGrid &grid = form->dataGrid();
        grid.setCell(0, 1, QStringLiteral("<Z>http://www.amazon.com/dp/B01</Z>"));
        grid.setCell(1, 1, QStringLiteral("1"));
        if (filterHidesAll) {
            grid.setFilterTest([](const QString &, const QString &) { return false; });
            grid.addFilter({1, QStringLiteral("x")});
            grid.setFilterActive(true);
            // One row remains after the filter. The close question must still be asked even though
            // every data row is hidden.
            QCOMPARE(grid.rowCount(), 1);
        }
        // close() returns false when Yes is answered, because the window stays open. No lets it
        // close.
        QCOMPARE(form->close(), !answerYes);
        QCOMPARE(m_asked, QStringList{QStringLiteral(
                              "question: Do you want to save your data? Click \"YES\" and use the "
                              "Save button to save the data, or click \"NO\" to close the software.")});
        QCOMPARE(form->isVisible(), answerYes);
        // The settings file is written only when the close really goes through.
        QCOMPARE(QFile::exists(m_ini), !answerYes);
    }

    // The real box: only an explicit No closes; Esc and the question's own close box lose
    // nothing, as Yes does.
    void closeQuestionOnTheRealBox_data()
    {
        // Each action is what RealMessageBox does to the box once it appears. Only the No click is
        // expected to close the window.
        QTest::addColumn<RealMessageBox::Action>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Esc stays") << RealMessageBox::Action(RealMessageBox::pressEscape) << false;
        QTest::newRow("close box stays") << RealMessageBox::Action(RealMessageBox::closeWindow) << false;
        QTest::newRow("Yes stays") << RealMessageBox::click(QMessageBox::Yes) << false;
        QTest::newRow("No closes") << RealMessageBox::click(QMessageBox::No) << true;
    }
    // No answerer is set, so the question reaches a real message box. The box helper counts how
    // often it appears and records its text and visible buttons.
    void closeQuestionOnTheRealBox()
    {
        QFETCH(RealMessageBox::Action, answer);
        QFETCH(bool, closes);
        TMainForm form(m_exe);
        form.show();
        StringGrid &grid = form.dataGrid();
        grid.setCell(0, 1, QStringLiteral("<Z>http://www.amazon.com/dp/B01</Z>"));
        grid.setCell(1, 1, QStringLiteral("1"));
        RealMessageBox box(answer);
        QCOMPARE(form.close(), closes);
        QCOMPARE(box.shown, 1);
        QVERIFY(box.text.startsWith(QStringLiteral("Do you want to save your data?")));
        QCOMPARE(box.visibleButtons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
        QCOMPARE(form.isVisible(), !closes);
        // Whatever the answer, closing leaves the grid's data as it was.
        QCOMPARE(grid.cell(1, 1), QStringLiteral("1"));
    }

    // Installed where the user cannot write, the settings live in the user's configuration
    // folder and files start at home; a settings file beside the executable still wins.
    void installedProgramKeepsItsSettingsInTheConfigFolder()
    {
        // XDG_CONFIG_HOME is pointed into the temporary folder so the per-user settings path is
        // known. It is restored at the end.
        const QString config = m_dir.filePath(QStringLiteral("config"));
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        const QString home = QDir::homePath() + QDir::separator();
        {
            // A folder that is not there cannot be written by anyone, root included.
            TMainForm installed(m_dir.filePath(QStringLiteral("usr/bin/tallyglass")));
            // The executable's folder does not exist, so the settings move to the config folder
            // under the program's name. Files start in the home folder.
            QCOMPARE(SoftIniFile, config + QStringLiteral("/tallyglass/tallyglass.ini"));
            QCOMPARE(WorkingDir, home);
            QVERIFY(installed.close());
            // Closing writes the home folder as WorkingDir into the relocated file.
            QCOMPARE(readFile(SoftIniFile), QByteArray("[SETTINGS]\nWorkingDir=") + home.toUtf8() + "\n");
        }
        {
            // The fake executable's real folder is writable, so the settings file beside it is
            // used again.
            TMainForm portable(m_exe);
            QCOMPARE(SoftIniFile, m_ini);
            QCOMPARE(WorkingDir, CurDir);
        }
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }

    void unwritableSettingsDoNotTrapTheUser()
    {
        // A folder named like the settings file makes writing it fail.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("tallyglass.ini"))); // a folder in the way
        auto form = makeForm();
        form->show();
        // The failed write must not block closing. It is reported as exactly one warning whose
        // text starts with the path.
        QVERIFY(form->close());
        QCOMPARE(m_asked.size(), 1);
        QVERIFY2(m_asked.first().startsWith(QStringLiteral("warning: Unable to write to ") + m_ini),
                 qPrintable(m_asked.first()));
        // Removed here because QFile::remove in init cannot delete a folder, and the temporary
        // folder is shared by all later tests.
        QDir(m_dir.path()).rmdir(QStringLiteral("tallyglass.ini"));
    }

private:
    // Every question is recorded as "kind: text" and answered with the given value, which defaults
    // to false (No). The caller owns the form, and it is destroyed when the returned pointer goes
    // out of scope.
    std::unique_ptr<TMainForm> makeForm(bool answer = false)
    {
        auto form = std::make_unique<TMainForm>(m_exe);
        form->host().setModalAnswerer([this, answer](const QString &kind, const QString &text) {
            m_asked << kind + QStringLiteral(": ") + text;
            return answer;
        });
        return form;
    }

    // One folder for the whole run, deleted when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_exe;
    QString m_ini;
    // Questions recorded by makeForm's answerer, cleared before each test.
    QStringList m_asked;
};

QTEST_MAIN(MainFormLifeTest)
#include "MainFormLifeTest.moc"
