// The main window's recovery journal and the commands that end what it keeps: a project file
// of every row removes it, an export or a save with rows hidden does not, a load writes the
// loaded rows, "Clear" leaves nothing to keep. (Real processes that crash, are killed or are
// signalled: tests/app/Journal_test.cpp.)

#include "MainFrm.h"

#include "Extractor.h"
#include "RealMessageBox.h"
#include "RecoveryJournal.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tallyglass;
using testing_support::RealMessageBox;

class JournalWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_journalPath = m_dir.filePath(QStringLiteral("state/journal.tgj"));
        QFile::remove(m_journalPath);
        m_form = std::make_unique<TMainForm>(m_dir.filePath(QStringLiteral("tallyglass")));
        m_form->host().setUrlOpener([](const QUrl &) {});
        m_form->host().setModalAnswerer([](const QString &, const QString &) { return false; });
        m_form->host().setFileAnswerer([this](const QString &, const QString &, const QString &,
                                              const QString &, const QString &) { return m_file; });
        m_form->show();
        m_form->openRecoveryJournal(m_journalPath);
        for (int n = 1; n <= 3; ++n)
            appendProduct(n);
        settle();
        QCOMPARE(journalRows(), 3);
    }

    void cleanup() { m_form.reset(); }

    void savingAProjectOfEveryRowRemovesTheJournal_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<int>("kept"); // rows in the journal afterwards, -1 for none
        QTest::newRow("project file") << QStringLiteral("tgp") << false << -1;
        QTest::newRow("CSV export") << QStringLiteral("csv") << false << 3;
        QTest::newRow("project file, a row hidden") << QStringLiteral("tgp") << true << 3;
    }

    void savingAProjectOfEveryRowRemovesTheJournal()
    {
        QFETCH(QString, type);
        QFETCH(bool, filtered);
        QFETCH(int, kept);
        StringGrid &grid = m_form->dataGrid();
        if (filtered) {
            grid.setFilterTest([](const QString &cell, const QString &) { return cell != u"2"; });
            grid.addFilter({product::Rank, QStringLiteral("x")});
            grid.setFilterActive(true);
        }
        m_file = m_dir.filePath(QStringLiteral("saved.") + type);
        m_form->SaveValues(type);
        settle();
        QVERIFY(QFile::exists(m_file));
        QCOMPARE(journalRows(), kept);

        // The next row makes the journal whole again: the file lacks that row.
        appendProduct(4);
        settle();
        QCOMPARE(journalRows(), 4);
    }

    void loadingWritesTheLoadedRowsAndClearingLeavesNone()
    {
        m_file = m_dir.filePath(QStringLiteral("two.tgp"));
        StringGrid &grid = m_form->dataGrid();
        grid.removeRow(3);
        m_form->SaveValues(QStringLiteral("tgp"));
        appendProduct(5);
        settle();
        QCOMPARE(journalRows(), 3);

        m_form->LoadProjectFileMIClick();
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(journalRows(), 2);

        m_form->SetDataGrid(QStringLiteral("FULL"));
        settle();
        QCOMPARE(journalRows(), -1);
    }

    // The question at the next start, on the real box: only an explicit No discards the rows;
    // Esc or the question's close box keeps the journal as it was, and the next start asks again.
    void restoreQuestionOnTheRealBox_data()
    {
        QTest::addColumn<RealMessageBox::Action>("answer");
        QTest::addColumn<int>("restored");
        QTest::addColumn<int>("left"); // rows in the journal after a crash of the new session
        QTest::newRow("Yes") << RealMessageBox::click(QMessageBox::Yes) << 3 << 4;
        QTest::newRow("No") << RealMessageBox::click(QMessageBox::No) << 0 << 1;
        QTest::newRow("Esc") << RealMessageBox::Action(RealMessageBox::pressEscape) << 0 << 3;
        QTest::newRow("close box") << RealMessageBox::Action(RealMessageBox::closeWindow) << 0 << 3;
    }
    void restoreQuestionOnTheRealBox()
    {
        QFETCH(RealMessageBox::Action, answer);
        QFETCH(int, restored);
        QFETCH(int, left);
        m_form.reset(); // as a crash: the journal keeps the three rows
        QCOMPARE(journalRows(), 3);
        m_form = std::make_unique<TMainForm>(m_dir.filePath(QStringLiteral("tallyglass")));
        m_form->show();
        {
            RealMessageBox box(answer);
            m_form->openRecoveryJournal(m_journalPath);
            QCOMPARE(box.shown, 1);
            QCOMPARE(box.text, QStringLiteral("Tallyglass did not close normally. Restore the 3 "
                                              "rows of the last session? No discards them."));
            QCOMPARE(box.visibleButtons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
        }
        QCOMPARE(m_form->dataGrid().cell(product::Rank, 1), restored ? QStringLiteral("1") : QString());
        appendProduct(9); // the new session's first row
        settle();
        m_form.reset();
        QCOMPARE(journalRows(), left);
        if (left == 3) {
            // Left unanswered, it is asked again.
            m_form = std::make_unique<TMainForm>(m_dir.filePath(QStringLiteral("tallyglass")));
            RealMessageBox again(RealMessageBox::click(QMessageBox::Yes));
            m_form->openRecoveryJournal(m_journalPath);
            QCOMPARE(again.shown, 1);
            QCOMPARE(m_form->dataGrid().rowCount(), 4);
        }
    }

private:
    void appendProduct(int n)
    {
        ProductRow row;
        row.fill(QStringLiteral("NA"));
        row[product::LinkMark] = QStringLiteral("<Z>http://www.amazon.com/dp/B%1</Z>").arg(n);
        row[product::Rank] = QString::number(n);
        row[product::Title] = QStringLiteral("Product %1").arg(n);
        appendProductRow(m_form->dataGrid(), row);
    }

    // The window's next turns of the event loop, where the journal flushes.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    int journalRows() const
    {
        const RecoveryJournal::Contents c = RecoveryJournal::read(m_journalPath);
        return c.exists ? c.dataRows() : -1;
    }

    QTemporaryDir m_dir;
    QString m_journalPath;
    QString m_file;
    std::unique_ptr<TMainForm> m_form;
};

QTEST_MAIN(JournalWindowTest)
#include "JournalWindowTest.moc"
