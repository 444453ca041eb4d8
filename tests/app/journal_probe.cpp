// Stands in for the program in the recovery journal tests: the main window with the journal and
// the termination signals set up as the main block sets them up, driven by lines on stdin and
// reporting on stdout.
//
//   journal_probe EXECUTABLE-PATH [--restore=yes|no] [--pause-at=N]
//
// EXECUTABLE-PATH stands for the program's own path: the settings file goes beside it and the
// journal is keyed by it (in $XDG_STATE_HOME). Modal messages are answered here and written as
// "question: <text>" or "warning: <text>"; the restore question gets --restore (default no), the
// close question No. Commands: "run" starts the US "Best Sellers" run of "Books" and writes
// "done" when it ends; "rows" writes "rows <n> <rank>,<rank>,…"; "close" closes the window as its
// close box does. "ready" is written once the journal is open, "row <r>" each time row r is
// complete; --pause-at=N stops the process for good once row N is complete ("paused N"), so that
// a test can kill it at a known point in the middle of a page.

#include "MainFrm.h"
#include "ProductTable.h"
#include "RecoveryJournal.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QScopeGuard>
#include <QComboBox>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

using namespace tallyglass;

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Reports each completed row; the journal follows the grid before this does.
class RowReporter : public GridObserver
{
public:
    RowReporter(StringGrid &grid, int pauseAt) : m_grid(grid), m_pauseAt(pauseAt)
    {
        m_grid.addObserver(this);
    }
    ~RowReporter() override { m_grid.removeObserver(this); }

    void cellChanged(int col, int row) override
    {
        if (col != product::ColumnCount - 1 || row < 1)
            return;
        say(QStringLiteral("row %1").arg(row));
        if (row == m_pauseAt) {
            say(QStringLiteral("paused %1").arg(row));
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }

private:
    StringGrid &m_grid;
    int m_pauseAt;
};

template<typename W>
W *child(TMainForm &form, const char *name)
{
    W *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return 2;
    const QString executable = args[1];
    bool restore = false;
    int pauseAt = -1;
    for (const QString &a : args.mid(2)) {
        if (a == u"--restore=yes")
            restore = true;
        else if (a.startsWith(u"--pause-at="))
            pauseAt = a.sliced(11).toInt();
    }

    TMainForm form(executable);
    setCurrentHost(&form.host());
    form.host().setUrlOpener([](const QUrl &) {});
    form.host().setModalAnswerer([restore](const QString &kind, const QString &text) {
        say(kind + QStringLiteral(": ") + text);
        return kind == u"question" && text.startsWith(u"Tallyglass did not close normally") && restore;
    });
    form.show();
    std::unique_ptr<QObject> signalWatch = WatchTerminationSignals([&form] { form.closeForSignal(); });
    form.openRecoveryJournal(RecoveryJournal::pathFor(executable));
    RowReporter reporter(form.dataGrid(), pauseAt);
    say(QStringLiteral("ready"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        // A run hands control to the event loop; no second command starts inside it.
        input.setEnabled(false);
        const auto again = qScopeGuard([&input] { input.setEnabled(true); });
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0)
            return;
        for (const QByteArray &line : QByteArray(buf, int(n)).split('\n')) {
            const QByteArray command = line.trimmed();
            if (command == "run") {
                child<QComboBox>(form, "AmazonSiteCB")->setCurrentIndex(0);
                auto *sources = child<QComboBox>(form, "AmazonSourceCB");
                sources->setCurrentIndex(sources->findText(QStringLiteral("Best Sellers")));
                auto *categories = child<QComboBox>(form, "CategoriesCB");
                categories->setCurrentIndex(categories->findText(QStringLiteral("Books")));
                child<QToolButton>(form, "GoBtn")->click();
                say(QStringLiteral("done"));
            } else if (command == "rows") {
                const StringGrid &g = form.dataGrid();
                QStringList ranks;
                for (int r = 1; r < g.rowCount() && !g.cell(0, r).isEmpty(); ++r)
                    ranks << g.cell(product::Rank, r);
                say(QStringLiteral("rows %1 %2").arg(ranks.size()).arg(ranks.join(u',')));
            } else if (command == "close") {
                form.close();
            }
        }
    });
    // Never outlive a test that lost track of us.
    QTimer::singleShot(std::chrono::minutes(2), &app, &QCoreApplication::quit);

    const int rc = QApplication::exec();
    signalWatch.reset();
    setCurrentHost(nullptr);
    say(QStringLiteral("exit"));
    return rc;
}
