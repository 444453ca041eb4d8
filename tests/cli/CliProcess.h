#pragma once

// Starting the built front (TALLYGLASS_CLI_PATH) from a test: a clean proxy environment, with
// the storefront's pages coming from a loopback server through http_proxy when a port is given.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <atomic>
#include <ostream>

#ifndef TALLYGLASS_CLI_PATH
#error "TALLYGLASS_CLI_PATH must name the built tallyglass-cli"
#endif

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testing_support {

struct CliResult
{
    int exitCode = -1; // -1 when the front did not start, did not end in time or crashed
    QString out;
    QString err;
};

struct CliOptions
{
    int proxyPort = 0;   // 0: no proxy, nothing can be fetched
    QString dataHome;    // XDG_DATA_HOME of the front (its run history) when not empty
    std::atomic<qint64> *runningPid = nullptr; // holds the front's PID while it runs
    QString stdoutFile; // standard output goes to this file (/dev/full…) when not empty
    // A run may read pages in the browser engine, whose resolver then sends every host name to
    // the proxy's port; without it every run gets --no-browser, so that no engine ever looks
    // a name up on the network.
    bool browser = false;
};

inline CliResult runCli(QStringList args, const CliOptions &options = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Right after the command, so that an option at the end still lacks its value.
    if (!args.isEmpty() && args.first() == u"run" && !options.browser)
        args.insert(1, QStringLiteral("--no-browser"));
    if (options.browser)
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   QStringLiteral("--no-sandbox --disable-gpu --host-resolver-rules=\"MAP * 127.0.0.1:%1\"")
                       .arg(options.proxyPort));
    for (const char *name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "https_proxy",
                             "HTTPS_PROXY", "HTTP_PROXY", "http_proxy"})
        env.remove(QString::fromLatin1(name));
    if (options.proxyPort > 0)
        env.insert(QStringLiteral("http_proxy"),
                   QStringLiteral("http://127.0.0.1:%1").arg(options.proxyPort));
    if (!options.dataHome.isEmpty())
        env.insert(QStringLiteral("XDG_DATA_HOME"), options.dataHome);
    // The savings and commission use the user's decimal separator; pin it.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));

    QProcess process;
    process.setProcessEnvironment(env);
    if (!options.stdoutFile.isEmpty())
        process.setStandardOutputFile(options.stdoutFile);
    process.start(QStringLiteral(TALLYGLASS_CLI_PATH), args);
    CliResult result;
    if (!process.waitForStarted(10000))
        return result;
    if (options.runningPid)
        *options.runningPid = process.processId();
    const bool finished = process.waitForFinished(45000);
    if (options.runningPid)
        *options.runningPid = 0;
    if (!finished || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The lines of an output, without the empty one after its last line end.
inline QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace testing_support
