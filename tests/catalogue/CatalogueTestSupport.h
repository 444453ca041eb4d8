#pragma once

// Shared by the catalogue tests: readable QString output, filling helpers and a guard for the
// one global the US fillers read.

#include "ACategories.h"
#include "CategoryItem.h"
#include "CategorySelector.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <ostream>
#include <string>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tallyglass::test {

inline QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A selector that already holds entries, to show that a filler or a chain step empties it.
inline StringListSelector prefilled()
{
    StringListSelector selector;
    selector.add(QStringLiteral("<Z>http://stale.example/</Z>stale"));
    selector.add(QStringLiteral("stale"));
    return selector;
}

inline QStringList linksOf(const QStringList &items)
{
    QStringList links;
    for (const QString &item : items)
        links.append(CategoryItemLink(item));
    return links;
}

inline QStringList captionsOf(const QStringList &items)
{
    QStringList captions;
    for (const QString &item : items)
        captions.append(CategoryItemCaption(item));
    return captions;
}

// The texts that occur more than once in `texts`.
inline QStringList repeated(const QStringList &texts)
{
    QSet<QString> seen;
    QStringList twice;
    for (const QString &text : texts) {
        if (seen.contains(text))
            twice.append(text);
        seen.insert(text);
    }
    return twice;
}

// Checks one sub-category table: every item has the composed form `form`, whose first capture is
// the node, and no node or caption stands twice. Returns the number of items.
inline int expectWellFormedTable(const QStringList &items, const QRegularExpression &form)
{
    QStringList nodes;
    for (const QString &item : items) {
        const QRegularExpressionMatch match = form.match(item);
        EXPECT_TRUE(match.hasMatch()) << item.toStdString();
        nodes.append(match.captured(1));
    }
    EXPECT_TRUE(repeated(nodes).isEmpty()) << repeated(nodes).join(u',').toStdString();
    EXPECT_TRUE(repeated(captionsOf(items)).isEmpty())
        << repeated(captionsOf(items)).join(u',').toStdString();
    return int(items.size());
}

inline QString listLink(int siteIndex, const char *path)
{
    return StorefrontAddress(siteIndex) + S(path);
}

// Keeps AmazonURL as it was before the test, whatever the test sets.
class AmazonUrlGuard
{
public:
    AmazonUrlGuard()
        : m_saved(AmazonURL)
    {
    }
    ~AmazonUrlGuard() { AmazonURL = m_saved; }
    AmazonUrlGuard(const AmazonUrlGuard &) = delete;
    AmazonUrlGuard &operator=(const AmazonUrlGuard &) = delete;

private:
    QString m_saved;
};

} // namespace tallyglass::test
