// The single-instance guard across real processes. Each test copies the probe program into
// folders of its own temporary directory, so its executables' paths (the guard's keys) are its
// own, and points XDG_RUNTIME_DIR there, so the records and sockets are too.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// One started program, reading its stdout line by line with bounded waits. A process still
// running at the end is killed.
class Probe
{
public:
    Probe(const QString &program, const QProcessEnvironment &env, const QStringList &args = {})
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, args);
        m_process.waitForStarted(5000);
    }
    ~Probe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The next line written, or an empty text when none comes in time.
    QString nextLine(int ms = 10000)
    {
        const QDeadlineTimer deadline(ms);
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        return m_process.canReadLine() ? QString::fromUtf8(m_process.readLine()).trimmed()
                                       : QString();
    }

    // Ended on its own within ms with exit code 0.
    bool endsCleanly(int ms = 5000)
    {
        return m_process.waitForFinished(ms) && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }

    bool quit()
    {
        m_process.write("quit\n");
        return endsCleanly();
    }

    void killHard()
    {
        m_process.kill(); // SIGKILL: no exit hook, no clean-up
        m_process.waitForFinished(5000);
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    int exitCode() const { return m_process.exitCode(); }

private:
    QProcess m_process;
};

class InstanceGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString run = m_dir.filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(run));
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    // A copy of the probe program in the given folder of this test's directory.
    QString probeIn(const QString &folder)
    {
        const QString dir = m_dir.filePath(folder);
        const QString copy = dir + QStringLiteral("/instance_probe");
        EXPECT_TRUE(QDir().mkpath(dir));
        EXPECT_TRUE(QFile::copy(QStringLiteral(TALLYGLASS_PROBE_PATH), copy));
        return copy;
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

const QString admitted = QStringLiteral("admitted");
const QString refused = QStringLiteral("refused");
const QString raisedRestored = QStringLiteral("raised minimized=0");

// A second start of the same file ends at once and brings the running, minimised window back;
// so does a start through a symbolic link in another folder, since the system reports the
// link's target as the executable. A refused start leaves the count alone.
TEST_F(InstanceGuardTest, SecondStartIsRefusedAndRaisesTheFirst)
{
    const QString exe = probeIn(QStringLiteral("a"));
    const QString link = m_dir.filePath(QStringLiteral("elsewhere/probe-link"));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QFile::link(exe, link));

    Probe first(exe, m_env, {QStringLiteral("1"), QStringLiteral("minimized")});
    ASSERT_EQ(first.nextLine(), admitted);

    for (const QString &program : {exe, link, exe}) {
        SCOPED_TRACE(program.toStdString());
        Probe second(program, m_env);
        EXPECT_EQ(second.nextLine(), refused);
        EXPECT_TRUE(second.endsCleanly());
        EXPECT_EQ(first.nextLine(), raisedRestored);
    }
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(first.quit());
}

// However the running instance ends (normally, or killed without its exit hook), the next
// start runs and then guards the executable itself.
TEST_F(InstanceGuardTest, AdmittedAgainAfterTheFirstEnds)
{
    const QString exe = probeIn(QStringLiteral("a"));
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "quit");
        {
            Probe first(exe, m_env);
            ASSERT_EQ(first.nextLine(), admitted);
            if (kill)
                first.killHard();
            else
                ASSERT_TRUE(first.quit());
        }
        Probe next(exe, m_env);
        EXPECT_EQ(next.nextLine(), admitted);
        Probe third(exe, m_env);
        EXPECT_EQ(third.nextLine(), refused);
        EXPECT_TRUE(third.endsCleanly());
        EXPECT_EQ(next.nextLine(), raisedRestored);
        EXPECT_TRUE(next.quit());
    }
}

// Copies in different folders are different executables: both run, and a second start of one
// of them raises that one only.
TEST_F(InstanceGuardTest, CopiesInDifferentFoldersRunSideBySide)
{
    Probe a(probeIn(QStringLiteral("a")), m_env);
    ASSERT_EQ(a.nextLine(), admitted);
    const QString exeB = probeIn(QStringLiteral("b"));
    Probe b(exeB, m_env);
    ASSERT_EQ(b.nextLine(), admitted);

    Probe again(exeB, m_env);
    EXPECT_EQ(again.nextLine(), refused);
    EXPECT_TRUE(again.endsCleanly());
    EXPECT_EQ(b.nextLine(), raisedRestored);
    EXPECT_EQ(a.nextLine(300), QString());
    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(b.quit());
}

// With room for two, the third start is refused and raises the most recently admitted one;
// once one of the two ends normally, it is off the count and another start is admitted.
TEST_F(InstanceGuardTest, MaxInstancesTwoAdmitsTwo)
{
    const QString exe = probeIn(QStringLiteral("a"));
    const QStringList two {QStringLiteral("2")};
    Probe a(exe, m_env, two);
    ASSERT_EQ(a.nextLine(), admitted);
    Probe b(exe, m_env, two);
    ASSERT_EQ(b.nextLine(), admitted);

    Probe c(exe, m_env, two);
    EXPECT_EQ(c.nextLine(), refused);
    EXPECT_TRUE(c.endsCleanly());
    EXPECT_EQ(b.nextLine(), raisedRestored);
    EXPECT_EQ(a.nextLine(300), QString());

    ASSERT_TRUE(b.quit());
    Probe d(exe, m_env, two);
    EXPECT_EQ(d.nextLine(), admitted);
    Probe e(exe, m_env, two);
    EXPECT_EQ(e.nextLine(), refused);
    EXPECT_TRUE(e.endsCleanly());
    EXPECT_EQ(d.nextLine(), raisedRestored);
    EXPECT_EQ(a.nextLine(300), QString());
    EXPECT_TRUE(a.quit());
    EXPECT_TRUE(d.quit());
}

// No place for the record: the start fails with the system's own message and runs nothing.
TEST_F(InstanceGuardTest, RecordThatCannotBeCreatedIsAnError)
{
    const QString notAFolder = m_dir.filePath(QStringLiteral("plain-file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), notAFolder);

    Probe probe(probeIn(QStringLiteral("a")), env);
    const QString line = probe.nextLine();
    EXPECT_TRUE(line.startsWith(QStringLiteral("error: "))) << line.toStdString();
    EXPECT_TRUE(line.contains(qt_error_string(ENOTDIR))) << line.toStdString();
    EXPECT_TRUE(line.contains(notAFolder)) << line.toStdString();
    EXPECT_FALSE(probe.endsCleanly());
    EXPECT_EQ(probe.exitCode(), 2);
}

// The program itself: once its first copy listens for raise requests, a second start ends at
// once with exit code 0 and the first runs on.
TEST_F(InstanceGuardTest, ProgramSecondStartEndsAtOnce)
{
    const QString program = QStringLiteral(TALLYGLASS_APP_PATH);
    Probe first(program, m_env);
    const QDir run(m_env.value(QStringLiteral("XDG_RUNTIME_DIR")));
    const QStringList sockets {QStringLiteral("*.sock")};
    const QDeadlineTimer deadline(30000);
    while (run.entryList(sockets, QDir::System).isEmpty() && first.running()
           && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_FALSE(run.entryList(sockets, QDir::System).isEmpty())
        << "the first start never listened";

    Probe second(program, m_env);
    EXPECT_TRUE(second.endsCleanly(5000));
    EXPECT_TRUE(first.running());
    first.killHard();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
