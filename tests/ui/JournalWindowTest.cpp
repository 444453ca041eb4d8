// The main window's recovery journal and the commands that end what it keeps: a project file
// of every row removes it, an export or a save with rows hidden does not, a load writes the
// loaded rows, "Clear" leaves nothing to keep. (Real processes that crash, are killed or are
// signalled: tests/app/Journal_test.cpp.)

#include "MainFrm.h"

#include "Extractor.h"
#include "RecoveryJournal.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tallyglass;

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
