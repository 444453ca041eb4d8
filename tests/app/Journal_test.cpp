// The recovery journal across real processes: a probe program that sets up the main window the
// way the main block does runs the US "Books" list from a loopback storefront in this process
// (through http_proxy) and is then killed, asked to end by a signal, or closed normally; a
// second start shows what the next session is offered.

#include "ListPageFixture.h"
#include "LoopbackServer.h"
#include "RecoveryJournal.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

using namespace testing_support;
using tallyglass::RecoveryJournal;

namespace {

constexpr int perPage = 20;

// One started probe, read line by line with bounded waits; killed if still running at the end.
class Probe
{
public:
    Probe(const QProcessEnvironment &env, const QStringList &args)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TALLYGLASS_JOURNAL_PROBE_PATH), args);
        m_process.waitForStarted(5000);
    }
    ~Probe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Lines up to and including the first that starts with `prefix`; that line, or an empty
    // text when it does not come in time.
    QString waitFor(const QString &prefix, int ms = 30000)
    {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_seen << line;
                if (line.startsWith(prefix))
                    return line;
            }
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return {};
        }
    }

    void send(const char *command) { m_process.write(QByteArray(command) + '\n'); }

    void signal(int sig) { ::kill(pid_t(m_process.processId()), sig); }

    bool endsCleanly(int ms = 20000)
    {
        return m_process.waitForFinished(ms) && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }

    const QStringList &seen() const { return m_seen; }

private:
    QProcess m_process;
    QStringList m_seen;
};

// "1,2,…,n"
QString ranksUpTo(int n)
{
    QStringList ranks;
    for (int i = 1; i <= n; ++i)
        ranks << QString::number(i);
    return ranks.join(u',');
}

class JournalProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Page n lists products (n - 1) × 20 + 1 to n × 20, so a row's rank tells its page.
        m_server = std::make_unique<LoopbackServer>(
            [](const HttpRequest &request) {
                const auto at = request.target.rfind("pg=");
                const int page = at == std::string::npos ? 1 : std::stoi(request.target.substr(at + 3));
                QString products;
                for (int k = 1; k <= perPage; ++k)
                    products += ListPageFixture::instance().product(
                        ProductSpec::numbered((page - 1) * perPage + k));
                return htmlReply(ListPageFixture::instance().page(products).toStdString());
            },
            std::chrono::seconds(100));
        m_env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "https_proxy",
                                 "HTTPS_PROXY", "HTTP_PROXY"})
            m_env.remove(QString::fromLatin1(name));
        m_env.insert(QStringLiteral("http_proxy"),
                     QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()));
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("XDG_STATE_HOME"), m_dir.filePath(QStringLiteral("state")));
        const QString runtime = m_dir.filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("app"))));
        m_executable = m_dir.filePath(QStringLiteral("app/tallyglass"));
        m_settings = m_dir.filePath(QStringLiteral("app/tallyglass.ini"));
        // The journal as the probe names it, from this test's state folder.
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("state"))));
        m_journal = RecoveryJournal::pathFor(m_executable);
        qunsetenv("XDG_STATE_HOME");
    }

    QStringList args(const char *restore, int pauseAt = -1) const
    {
        QStringList a{m_executable, QStringLiteral("--restore=") + QLatin1String(restore)};
        if (pauseAt > 0)
            a << QStringLiteral("--pause-at=%1").arg(pauseAt);
        return a;
    }

    // A second start: the question it is asked (empty for none) and the rows it then shows.
    void expectNextStart(const char *restore, const QString &question, const QString &rows)
    {
        Probe next(m_env, args(restore));
        ASSERT_FALSE(next.waitFor(QStringLiteral("ready")).isEmpty());
        QStringList questions = next.seen().filter(QStringLiteral("question: "));
        EXPECT_EQ(questions.join(u'|'), question.isEmpty() ? QString() : QStringLiteral("question: ") + question);
        next.send("rows");
        EXPECT_EQ(next.waitFor(QStringLiteral("rows ")), rows);
        next.send("close");
        EXPECT_TRUE(next.endsCleanly());
        EXPECT_FALSE(QFile::exists(m_journal)); // a normal close leaves none
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LoopbackServer> m_server;
    QProcessEnvironment m_env;
    QString m_executable;
    QString m_settings;
    QString m_journal;
};

QString restoreQuestion(int rows)
{
    return QStringLiteral("Tallyglass did not close normally. Restore the %1 rows of the last "
                          "session? No discards them.").arg(rows);
}

} // namespace

// Killed while the fifth product of page 3 was being added: pages 1 and 2 and the four products
// of page 3 before it come back at the next start.
TEST_F(JournalProcessTest, KilledInTheMiddleOfPageThreeRestoresEveryRowBefore)
{
    const int pauseAt = 2 * perPage + 5;
    {
        Probe first(m_env, args("no", pauseAt));
        ASSERT_FALSE(first.waitFor(QStringLiteral("ready")).isEmpty());
        first.send("run");
        ASSERT_EQ(first.waitFor(QStringLiteral("paused")), QStringLiteral("paused %1").arg(pauseAt));
        first.signal(SIGKILL);
        EXPECT_FALSE(first.endsCleanly());
    }
    const int kept = pauseAt - 1;
    EXPECT_EQ(RecoveryJournal::read(m_journal).dataRows(), kept);
    expectNextStart("yes", restoreQuestion(kept),
                    QStringLiteral("rows %1 %2").arg(kept).arg(ranksUpTo(kept)));
}

// Asked to end by the system, after a run or in the middle of one: the window closes without
// the close question, the settings file is written, and the run's rows wait in the journal for
// the next start (a run cut short stops at its next test of the stop flag).
TEST_F(JournalProcessTest, TerminationSignalsKeepTheJournalAndWriteTheSettings)
{
    const struct Case
    {
        int sig;
        const char *when; // the probe's line after which the signal goes
    } cases[] = {{SIGTERM, "done"}, {SIGHUP, "done"}, {SIGTERM, "row 30"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.sig) + " after " + c.when);
        QFile::remove(m_settings);
        {
            Probe first(m_env, args("no"));
            ASSERT_FALSE(first.waitFor(QStringLiteral("ready")).isEmpty());
            first.send("run");
            ASSERT_FALSE(first.waitFor(QString::fromLatin1(c.when)).isEmpty());
            first.signal(c.sig);
            EXPECT_EQ(first.waitFor(QStringLiteral("exit")), QStringLiteral("exit"));
            EXPECT_TRUE(first.endsCleanly());
            EXPECT_TRUE(first.seen().filter(QStringLiteral("question: ")).isEmpty());
        }
        QFile settings(m_settings);
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        EXPECT_TRUE(settings.readAll().startsWith("[SETTINGS]\nWorkingDir="));
        const int rows = RecoveryJournal::read(m_journal).dataRows();
        if (std::string(c.when) == "done")
            EXPECT_EQ(rows, 5 * perPage);
        else
            EXPECT_TRUE(rows >= 30 && rows < 5 * perPage) << rows;
        expectNextStart("yes", restoreQuestion(rows),
                        QStringLiteral("rows %1 %2").arg(rows).arg(ranksUpTo(rows)));
    }
}

// A normal close after a run ends the session: nothing is offered next time.
TEST_F(JournalProcessTest, NormalCloseRemovesTheJournal)
{
    {
        Probe first(m_env, args("no"));
        ASSERT_FALSE(first.waitFor(QStringLiteral("ready")).isEmpty());
        first.send("run");
        ASSERT_EQ(first.waitFor(QStringLiteral("done")), QStringLiteral("done"));
        EXPECT_EQ(RecoveryJournal::read(m_journal).dataRows(), 5 * perPage);
        first.send("close");
        EXPECT_EQ(first.waitFor(QStringLiteral("exit")), QStringLiteral("exit"));
        EXPECT_TRUE(first.endsCleanly());
        EXPECT_EQ(first.seen().filter(QStringLiteral("question: ")).size(), 1); // save your data?
    }
    EXPECT_FALSE(QFile::exists(m_journal));
    EXPECT_TRUE(QFile::exists(m_settings));
    expectNextStart("yes", QString(), QStringLiteral("rows 0"));
}
