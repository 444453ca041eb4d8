// tallyglass-cli's own command line: help and version on stdout with exit 0, and a wrong
// command line told on stderr, what was wrong first and the usage after it, with exit 2.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace {

// An exitCode of -1 marks a run that timed out or did not end normally; out and err then stay
// empty.
struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

Result runCli(const QStringList &args)
{
    QProcess process;
    // The program is named by the macro TALLYGLASS_CLI_PATH. Arguments go as a list, so no shell
    // quoting applies.
    process.start(QStringLiteral(TALLYGLASS_CLI_PATH), args);
    Result r;
    // Waits at most 30 seconds. A hang or a crash returns the default Result, so the test fails on
    // exitCode instead of blocking.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = process.exitCode();
    // Both streams are read only after the process has ended, decoded as UTF-8 for comparison with
    // the expected texts.
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

} // namespace

TEST(CliCommandLine, HelpListsCommandsOptionsExitCodesAndStorefronts)
{
    // The four command lines cover the short and long flag, and --help given after a command and
    // after one of its options. Each must print every part below and exit 0.
    for (const QStringList &args : {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("-h")},
                                    QStringList{QStringLiteral("run"), QStringLiteral("--help")},
                                    QStringList{QStringLiteral("run"), QStringLiteral("--site"),
                                                QStringLiteral("amazon.com"), QStringLiteral("--help")}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const Result r = runCli(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        // Each part is a substring check, so the help can be laid out freely around the parts. The
        // storefront lines do pin the padding between domain and lists.
        for (const char *part : {"usage: tallyglass-cli catalogue", "tallyglass-cli run --site SITE",
                                 "commands:", "  catalogue ", "  run ", "run options:",
                                 "--category CAPTION", "--sub CAPTION", "--all", "--link URL",
                                 "--user-agent TEXT", "exit codes:", "    0  done",
                                 "    2  bad command line", "    3  pages could not be read",
                                 "    4  the storefront answered with a robot check",
                                 "    5  no page held a product", "  130  stopped by Ctrl+C",
                                 "amazon.com    Best Sellers, Top Rated, Hot New Releases",
                                 "amazon.co.uk  Best Sellers, Hot New Releases",
                                 "  categories ", "  storefronts ", "--depth N",
                                 "amazon.com.br Best Sellers, Hot New Releases, Movers and Shakers"})
            EXPECT_TRUE(r.out.contains(QString::fromUtf8(part))) << part << "\n" << r.out.toStdString();
    }
}

TEST(CliCommandLine, VersionIsTheProgramsFourNumbers)
{
    const Result r = runCli({QStringLiteral("--version")});
    EXPECT_EQ(r.exitCode, 0);
    // The whole of stdout must be exactly the program name, a blank, TALLYGLASS_VERSION_STRING and
    // one newline.
    EXPECT_EQ(r.out, QStringLiteral("tallyglass-cli " TALLYGLASS_VERSION_STRING "\n"));
}

TEST(CliCommandLine, WrongCommandLineSaysWhatBeforeTheUsage)
{
    const struct
    {
        // Each case is a command line and the first stderr line it must produce: nothing given, a
        // misspelt command, and catalogue given an argument.
        QStringList args;
        const char *message;
    } cases[] = {
        {{}, "tallyglass-cli: a command is missing\n"},
        {{QStringLiteral("runn")}, "tallyglass-cli: unknown command \"runn\"\n"},
        {{QStringLiteral("catalogue"), QStringLiteral("--all")}, "tallyglass-cli: catalogue takes no arguments\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
        // The message must be followed directly by the usage, and stderr must end with the help
        // hint while stdout stays empty.
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.message) + QStringLiteral("usage: ")))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith(QStringLiteral("Try 'tallyglass-cli --help' for more.\n")));
    }
}
