/*
 * Reads a command's arguments against its table of CliOption entries into a CliArguments record,
 * and writes that table as help text. parseCliOptions walks the arguments left to right: a name
 * from the table takes the next valueCount arguments as its values, a word not starting with '-'
 * becomes a positional while the limit allows, and anything else stops the parse with a message.
 * Only once the whole shape is accepted are the values checked by kind, option by option in table
 * order. The CliArguments lookups scan `given` in command-line order, so value and number read the
 * first time an option was given.
 */
#include "CliOptions.h"

namespace tallyglass {

// Blanks plus one: "FILE" gives 1, "FROM TO" gives 2, an empty text gives 0 (a flag);
// "grid|csv|json" is one value, since only blanks separate names.
qsizetype CliOption::valueCount() const
{
    const QStringView names(valueNames);
    return names.isEmpty() ? 0 : names.count(u' ') + 1;
}

bool CliArguments::has(QStringView name) const
{
    for (const Given &g : given)
        if (g.name == name)
            return true;
    return false;
}

// A flag that was given also returns a null text here, because it has no values, so only has()
// tells a given flag from a missing one.
QString CliArguments::value(QStringView name) const
{
    for (const Given &g : given)
        if (g.name == name)
            return g.values.isEmpty() ? QString() : g.values.first();
    return QString();
}

QList<QStringList> CliArguments::values(QStringView name) const
{
    QList<QStringList> all;
    for (const Given &g : given)
        if (g.name == name)
            all << g.values;
    return all;
}

// An option that was not given yields a null text, which toInt reads as 0.
int CliArguments::number(QStringView name) const
{
    return value(name).toInt();
}

namespace {

// The whole argument must equal the name, case included, so "--site=x" matches no option.
const CliOption *findOption(std::span<const CliOption> options, const QString &name)
{
    for (const CliOption &candidate : options)
        if (name == QStringView(candidate.name))
            return &candidate;
    return nullptr;
}

// What is wrong with the option's values, or an empty text.
QString valueError(const CliOption &option, const QStringList &values)
{
    const QString name = QString::fromUtf16(option.name);
    switch (option.kind) {
    case CliOption::Kind::Text:
        break;
    case CliOption::Kind::FileName:
        for (const QString &v : values)
            if (v.isEmpty())
                return QStringLiteral("%1 needs a file name").arg(name);
        break;
    case CliOption::Kind::Number:
        for (const QString &v : values) {
            bool isNumber = false;
            const int n = v.toInt(&isNumber);
            if (!isNumber)
                return QStringLiteral("%1 needs a number (%2), not \"%3\"")
                    .arg(name, QString::fromUtf16(option.valueNames), v);
            // Both bounds are inclusive: with minimum 1 and maximum 10, "0" is refused and "10"
            // passes.
            if (n < option.minimum || n > option.maximum)
                return QStringLiteral("%1 must be from %2 to %3, not %4")
                    .arg(name)
                    .arg(option.minimum)
                    .arg(option.maximum)
                    .arg(n);
        }
        break;
    }
    return QString();
}

} // namespace

QString parseCliOptions(const QStringList &args, std::span<const CliOption> options,
                        CliArguments &out, qsizetype maxPositionals)
{
    // Reset first, so a record reused across calls keeps nothing from an earlier parse.
    out = CliArguments();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const CliOption *option = findOption(options, a);
        if (!option) {
            // A word starting with '-' is never a positional; once maxPositionals words are taken,
            // the next plain word is reported as unexpected.
            if (!a.startsWith(u'-') && out.positionals.size() < maxPositionals) {
                out.positionals << a;
                continue;
            }
            return a.startsWith(u'-') ? QStringLiteral("unknown option \"%1\"").arg(a)
                                      : QStringLiteral("unexpected argument \"%1\"").arg(a);
        }
        if (!option->repeatable && out.has(a))
            return QStringLiteral("%1 is given twice").arg(a);
        const qsizetype count = option->valueCount();
        // The values must all lie after position i: for ["--site"], i 0 and count 1 give 1 >= 1, a
        // missing value; ["--site", "x"] gives 1 >= 2, false.
        if (i + count >= args.size()) {
            return QStringLiteral("%1 needs %2 (%3)")
                .arg(a,
                     count == 1 ? QStringLiteral("a value") : QStringLiteral("%1 values").arg(count),
                     QString::fromUtf16(option->valueNames));
        }
        out.given.append({a, args.mid(i + 1, count)});
        // Skipping the values means a value that looks like an option, as in "--list --site", is
        // taken as the value, not read as an option.
        i += count;
    }
    // The values are checked once the shape is right, in the order of the table.
    for (const CliOption &option : options) {
        for (const QStringList &values : out.values(option.name))
            if (const QString error = valueError(option, values); !error.isEmpty())
                return error;
    }
    return QString();
}

QString cliOptionsHelp(std::span<const CliOption> options)
{
    QString out;
    for (const CliOption &o : options) {
        QString left = QString::fromUtf16(o.name);
        if (*o.valueNames)
            left += u' ' + QString::fromUtf16(o.valueNames);
        // A left part of 20 or more characters ends its line; the help then starts after 22
        // blanks, the 2-space indent plus the 20 columns, under the other helps.
        if (left.size() >= 20)
            left += u'\n' + QString(22, u' ');
        out += QStringLiteral("  ") + left.leftJustified(20) + QString::fromUtf16(o.help) + u'\n';
    }
    return out;
}

} // namespace tallyglass
