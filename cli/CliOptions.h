#pragma once

// The command line's options: each command describes its options in one table, and one parser
// reads every command's arguments against its table. A wrong command line is named exactly
// (unknown option, missing value, given twice, an empty file name, not a number, out of range);
// the caller prints the message and the usage and exits with kExitRefused.

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

namespace tallyglass {

struct CliOption
{
    enum class Kind {
        Text,     // any text, empty included
        FileName, // a file's name; empty is refused
        Number,   // a whole number from `minimum` to `maximum`
    };

    const char16_t *name;
    const char16_t *valueNames; // blank-separated names of its values; empty for a flag
    const char16_t *help;
    bool repeatable = false;
    Kind kind = Kind::Text;
    int minimum = 0;
    int maximum = 0;

    qsizetype valueCount() const;
};

// What a command line gave: the options in the order given, each with its values, and the
// arguments that are no option.
class CliArguments
{
public:
    struct Given
    {
        QString name;
        QStringList values;
    };

    QList<Given> given;
    QStringList positionals;

    bool has(QStringView name) const;
    // The first value of the option; a null text when it was not given.
    QString value(QStringView name) const;
    // The values of every time the option was given, in order.
    QList<QStringList> values(QStringView name) const;
    // The option's number (a Number option that was given; the parser checked it).
    int number(QStringView name) const;
};

// Reads `args` against `options`. At most `maxPositionals` arguments that are no option are
// taken; one more is "unexpected". Returns an empty text, or the sentence saying what was wrong
// (the first fault in the order of the command line; the values' checks follow the shape).
QString parseCliOptions(const QStringList &args, std::span<const CliOption> options,
                        CliArguments &out, qsizetype maxPositionals = 0);

// The options one per line for a help text: the name and its values in 20 columns, then the
// help; a longer left part puts the help on the next line, under the others.
QString cliOptionsHelp(std::span<const CliOption> options);

} // namespace tallyglass
