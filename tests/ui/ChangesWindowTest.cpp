// The run history in the main window: two runs against a loopback storefront that serves a
// different list the second time, then "Changes" shows the groups and a product's rank chart;
// the recording switch and its setting; and a history file that cannot be used.

#include "MainFrm.h"

#include "ChangesFrm.h"
#include "GridView.h"
#include "IniFile.h"
#include "ListPageFixture.h"
#include "LoopbackServer.h"
#include "ProductTable.h"
#include "ProgramValues.h"

#include <QAction>
#include <QChart>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

using namespace tallyglass;
using namespace testing_support;

namespace {

QStringList cellsOf(const QTableWidget *table, int row)
{
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c)
        cells << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return cells;
}

} // namespace

class ChangesWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        clearOtherProxies();
        QVERIFY(m_dir.isValid());
        m_server = std::make_unique<LoopbackServer>(
            [this](const HttpRequest &request) {
                const int page = pageNumber(request.target);
                QString products;
                for (int rank = 2 * page - 1; rank <= 2 * page; ++rank) {
                    ProductSpec p = ProductSpec::numbered(productAt(m_serving, rank));
                    p.rank = QString::number(rank) + u'.';
                    products += ListPageFixture::instance().product(p);
                }
                return htmlReply(ListPageFixture::instance().page(products).toStdString());
            },
            std::chrono::seconds(100));
        proxyThrough(m_server->port());
    }

    void cleanupTestCase()
    {
        m_server.reset();
        ::unsetenv("http_proxy");
    }

    void init()
    {
        m_warnings.clear();
        m_form = makeForm();
    }

    void cleanup()
    {
        setCurrentHost(nullptr);
        m_form.reset();
    }

    // Two runs of one category, then "Changes": the four groups with their counts and rows,
    // sortable, and the chart of a product that moved with one point per run, rank 1 on top.
    void changesShowTheGroupsAndTheRankChart()
    {
        m_form->setHistoryDatabase(m_dir.filePath(QStringLiteral("two-runs.sqlite")));
        runBooks(1);
        runBooks(2);
        QCOMPARE(m_warnings, QStringList());
        QCOMPARE(m_form->dataGrid().rowCount(), 1 + 20); // the grid is as it always was

        QVERIFY(!m_form->changesForm());
        QTest::mouseClick(find<QToolButton>("ChangesBtn"), Qt::LeftButton, {}, QPoint(10, 10));
        TChangesForm *changes = m_form->changesForm();
        QVERIFY(changes);
        QVERIFY(changes->isVisible());
        // The answers come through the event loop; the window never waited for them.
        QTRY_COMPARE(changes->groups()->tabText(TChangesForm::MovedGroup), QStringLiteral("Moved (2)"));

        QCOMPARE(changes->categoryBox()->count(), 1);
        QCOMPARE(changes->categoryBox()->currentText(), QStringLiteral("Books"));
        const QStringList tabs = {QStringLiteral("New (1)"), QStringLiteral("Moved (2)"),
                                  QStringLiteral("Unchanged (7)"), QStringLiteral("Dropped out (1)")};
        for (int g = 0; g < TChangesForm::GroupCount; ++g)
            QCOMPARE(changes->groups()->tabText(g), tabs[g]);

        const QString title2 = QStringLiteral("Product 2");
        QTableWidget *moved = changes->groupTable(TChangesForm::MovedGroup);
        QCOMPARE(cellsOf(moved, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                                 QStringLiteral("+1"), asinOf(2), title2}));
        QCOMPARE(cellsOf(moved, 1), (QStringList{QStringLiteral("2"), QStringLiteral("1"),
                                                 QStringLiteral("-1"), asinOf(1),
                                                 QStringLiteral("Product 1")}));
        QCOMPARE(cellsOf(changes->groupTable(TChangesForm::NewGroup), 0),
                 (QStringList{QStringLiteral("10"), asinOf(11), QStringLiteral("Product 11")}));
        QCOMPARE(cellsOf(changes->groupTable(TChangesForm::GoneGroup), 0),
                 (QStringList{QStringLiteral("10"), asinOf(10), QStringLiteral("Product 10")}));
        QTableWidget *same = changes->groupTable(TChangesForm::SameGroup);
        QCOMPARE(cellsOf(same, 6).first(), QStringLiteral("9"));
        // Ranks sort as numbers, and so does the signed change.
        same->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(cellsOf(same, 0).first(), QStringLiteral("9"));
        moved->sortByColumn(2, Qt::AscendingOrder);
        QCOMPARE(cellsOf(moved, 0).at(2), QStringLiteral("-1"));
        moved->sortByColumn(2, Qt::DescendingOrder);
        QCOMPARE(cellsOf(moved, 0).at(3), asinOf(2));

        QSignalSpy ranked(changes, &TChangesForm::rankShown);
        moved->selectRow(0);
        QVERIFY(ranked.wait(10000));
        QChart *chart = changes->rankChart();
        QCOMPARE(chart->series().size(), 1);
        auto *line = qobject_cast<QLineSeries *>(chart->series().first());
        QVERIFY(line);
        QCOMPARE(line->count(), 2); // one point per run
        QCOMPARE(line->at(0).y(), 2.0);
        QCOMPARE(line->at(1).y(), 1.0);
        QVERIFY(line->at(0).x() <= line->at(1).x());
        QCOMPARE(chart->title(), title2);
        const auto left = chart->axes(Qt::Vertical);
        QCOMPARE(left.size(), 1);
        QVERIFY(qobject_cast<QValueAxis *>(left.first())->isReverse());
        QCOMPARE(chart->axes(Qt::Horizontal).size(), 1);
        QVERIFY(qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).first()));
        // Ranks 1 and 2 lie inside the axis, not on its ends, where half a point is cut off.
        auto *rankAxis = qobject_cast<QValueAxis *>(left.first());
        QVERIFY(rankAxis->min() < 1.0 && rankAxis->min() > 0.0);
        QVERIFY(rankAxis->max() > 2.0 && rankAxis->max() < 3.0);
        // Two runs a second apart read as two times.
        QVERIFY2(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d against .*\\d\\d:\\d\\d:\\d\\d"))
                     .match(changes->findChild<QLabel *>(QStringLiteral("RunsLabel"))->text())
                     .hasMatch(),
                 qPrintable(changes->findChild<QLabel *>(QStringLiteral("RunsLabel"))->text()));
        // Opened centred on the main window.
        QVERIFY2((changes->geometry().center() - m_form->geometry().center()).manhattanLength() < 40,
                 qPrintable(QStringLiteral("%1,%2 %3x%4 on %5,%6 %7x%8").arg(changes->x()).arg(changes->y()).arg(changes->width()).arg(changes->height()).arg(m_form->x()).arg(m_form->y()).arg(m_form->width()).arg(m_form->height())));

        // The chart follows the tab in front: nothing selected there, no product's chart.
        changes->groups()->setCurrentIndex(TChangesForm::SameGroup);
        QVERIFY(chart->series().isEmpty());
        same->selectRow(0);
        QVERIFY(ranked.wait(10000));
        QCOMPARE(chart->title(), cellsOf(same, 0).last());
        changes->groups()->setCurrentIndex(TChangesForm::MovedGroup);
        QTRY_COMPARE(chart->title(), cellsOf(moved, moved->currentRow()).last());

        // Esc closes the window.
        changes->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(changes));
        QTest::keyClick(changes->groups(), Qt::Key_Escape);
        QVERIFY(!changes->isVisible());
        const int rankedSoFar = int(ranked.count());

        // From the grid's menu, on a row: the window opens on that product (new in run 2).
        QSignalSpy shown(changes, &TChangesForm::changesShown);
        m_form->gridView()->setCurrentIndex(m_form->gridView()->model()->index(19, product::Title));
        m_form->findChild<QAction *>(QStringLiteral("Changes1"))->trigger();
        QVERIFY(shown.wait(10000));
        QCOMPARE(changes->groups()->currentIndex(), int(TChangesForm::NewGroup));
        QTRY_COMPARE(ranked.count(), rankedSoFar + 1);
        QCOMPARE(chart->title(), QStringLiteral("Product 11"));
        QCOMPARE(qobject_cast<QLineSeries *>(chart->series().first())->count(), 1);

        // An open window follows the next run: run 3 lists as run 2 did.
        runBooks(2);
        QVERIFY(shown.wait(10000));
        QCOMPARE(changes->groups()->tabText(TChangesForm::SameGroup), QStringLiteral("Unchanged (10)"));
    }

    // The recording switch: kept in the settings file as History=0, read at the next start, and
    // a run with recording off writes no history.
    void recordingCanBeSwitchedOff()
    {
        const QString file = m_dir.filePath(QStringLiteral("switched-off.sqlite"));
        m_form->setHistoryDatabase(file);
        auto *item = m_form->findChild<QAction *>(QStringLiteral("RecordHistoryMI"));
        QVERIFY(item && item->isCheckable() && item->isChecked());
        QVERIFY(m_form->findChild<QMenu *>(QStringLiteral("HistoryMenu"))->actions().contains(item));
        item->trigger();
        QVERIFY(!m_form->historyRecording());
        QCOMPARE(IniFile(SoftIniFile).readString(QStringLiteral("SETTINGS"), QStringLiteral("History"),
                                                 QString()),
                 QStringLiteral("0"));
        runBooks(1);
        QCOMPARE(m_form->dataGrid().rowCount(), 1 + 10);
        QVERIFY(!QFileInfo::exists(file));

        m_form = makeForm();
        QVERIFY(!m_form->historyRecording());
        m_form->findChild<QAction *>(QStringLiteral("RecordHistoryMI"))->trigger();
        QVERIFY(m_form->historyRecording());
        QCOMPARE(IniFile(SoftIniFile).readString(QStringLiteral("SETTINGS"), QStringLiteral("History"),
                                                 QString()),
                 QStringLiteral("1"));
    }

    // A history file that is not one: one warning, after the run; the run and the grid as
    // always; recording off for the session; the file untouched.
    void anUnusableHistoryWarnsOnceAndChangesNothingElse()
    {
        const QString file = m_dir.filePath(QStringLiteral("not-a-history.sqlite"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("these are my notes, not a database\n");
        f.close();
        m_form->setHistoryDatabase(file);

        runBooks(1);
        QCOMPARE(m_form->dataGrid().rowCount(), 1 + 10);
        QTRY_COMPARE(m_warnings.size(), 1);
        QVERIFY2(m_warnings[0].contains(QStringLiteral("is not a Tallyglass run history")), qPrintable(m_warnings[0]));
        QVERIFY(m_warnings[0].endsWith(QStringLiteral("Runs are not recorded for the rest of this session.")));
        QVERIFY(!m_form->historyRecording());
        QVERIFY(!m_form->findChild<QAction *>(QStringLiteral("RecordHistoryMI"))->isEnabled());

        runBooks(2);
        QCOMPARE(m_form->dataGrid().rowCount(), 1 + 20);
        QTest::qWait(50);
        QCOMPARE(m_warnings.size(), 1);
        // The window says the same, and waits for nothing.
        m_form->ChangesBtnClick();
        QTRY_VERIFY(m_form->changesForm()->statusLabel()->text().contains(
            QStringLiteral("is not a Tallyglass run history")));
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("these are my notes, not a database\n"));
    }

private:
    std::unique_ptr<TMainForm> makeForm()
    {
        setCurrentHost(nullptr);
        m_form.reset();
        auto form = std::make_unique<TMainForm>(m_dir.filePath(QStringLiteral("tallyglass")));
        form->host().setModalAnswerer([this](const QString &kind, const QString &text) {
            if (kind == u"warning")
                m_warnings << text;
            return false;
        });
        form->host().setUrlOpener([](const QUrl &) {});
        setCurrentHost(&form->host());
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("window not exposed");
        return form;
    }

    template <typename W>
    W *find(const char *name) const
    {
        W *w = m_form->findChild<W *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }

    // Start on US Best Sellers, Books, with the storefront serving list `run`.
    void runBooks(int run)
    {
        m_serving = run;
        find<QComboBox>("AmazonSiteCB")->setCurrentIndex(0);
        auto *sources = find<QComboBox>("AmazonSourceCB");
        sources->setCurrentIndex(sources->findText(QStringLiteral("Best Sellers")));
        auto *categories = find<QComboBox>("CategoriesCB");
        categories->setCurrentIndex(categories->findText(QStringLiteral("Books")));
        QTest::mouseClick(find<QToolButton>("GoBtn"), Qt::LeftButton);
        QVERIFY(!m_form->isRunning());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<TMainForm> m_form;
    std::atomic<int> m_serving{1};
    QStringList m_warnings;
};

QTEST_MAIN(ChangesWindowTest)
#include "ChangesWindowTest.moc"
