#include "CategoryTree.h"

#include "HtmlTokenizer.h"
#include "ListReaders.h"
#include "header.h"

#include <QSet>
#include <QUrl>

#include <algorithm>

namespace tallyglass {

namespace {

using Kind = HtmlTokenizer::Kind;

constexpr QStringView cardAttribute = u"data-card-metrics-id";
// An end tag closes the nearest open element of its name within this many; further down it is
// a stray end tag and changes nothing (a broken page cannot make the reader search far).
constexpr int endTagReach = 64;
// A name longer than this is cut: no category is called that, and a page could make it huge.
constexpr qsizetype maxNameLength = 300;

bool isNavTreeCard(const HtmlTokenizer &t)
{
    return t.kind() == Kind::StartTag
           && t.attribute(cardAttribute).contains(u"nav-tree", Qt::CaseInsensitive);
}

// Where the nav-tree card's start tag begins in `page`; -1 when the page has none. Pages write
// the attribute in lower case; other spellings are looked for only when that finds nothing.
qsizetype findCard(QStringView page)
{
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        qsizetype tagEnd = 0; // no tag starting before this is tried twice
        for (qsizetype at = page.indexOf(cardAttribute, 0, cs); at >= 0;
             at = page.indexOf(cardAttribute, at + cardAttribute.size(), cs)) {
            if (at < tagEnd)
                continue;
            const qsizetype lt = page.lastIndexOf(u'<', at);
            if (lt < 0)
                continue;
            HtmlTokenizer t(page.sliced(lt));
            if (!t.next())
                break;
            tagEnd = lt + t.end();
            if (isNavTreeCard(t))
                return lt;
        }
    }
    return -1;
}

bool isSelectedItem(const HtmlTokenizer &t)
{
    if (t.attribute(u"aria-current").compare(u"page", Qt::CaseInsensitive) == 0)
        return true;
    const QString cls = t.attribute(u"class");
    return cls.contains(u"selected", Qt::CaseInsensitive)
           && !cls.contains(u"unselected", Qt::CaseInsensitive);
}

bool isGroup(const HtmlTokenizer &t)
{
    return t.isTag(u"ul") || t.isTag(u"ol")
           || t.attribute(u"role").compare(u"group", Qt::CaseInsensitive) == 0;
}

// A name as the tree shows it: references decoded, tags gone (their text stays), blanks and
// line breaks made single spaces, other control characters dropped.
QString cleanName(const QString &raw)
{
    QString name = decodeCharacterReferences(raw).simplified();
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    if (name.size() > maxNameLength)
        name.truncate(maxNameLength);
    return name;
}

// `href` made absolute against `base`: only http and https on the base's own host, without a
// fragment. Empty for anything else.
QString followableLink(const QUrl &base, const QString &href)
{
    const QString trimmed = href.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl relative(trimmed, QUrl::TolerantMode);
    if (!relative.isValid())
        return {};
    QUrl link = base.resolved(relative);
    const QString scheme = link.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || link.host().isEmpty()
        || link.host().compare(base.host(), Qt::CaseInsensitive) != 0)
        return {};
    link.setFragment(QString());
    return link.toString(QUrl::FullyEncoded);
}

enum class Role { Other, Card, Selected, Group, NestedGroup, Link };

struct Open
{
    QStringView name;
    Role role;
};

} // namespace

CategoryTree readCategoryTree(QStringView page, const QString &pageUrl)
{
    CategoryTree tree;
    const qsizetype start = findCard(page);
    if (start < 0)
        return tree;

    const QUrl base(pageUrl.trimmed(), QUrl::TolerantMode);
    enum class State { BeforeSelected, InSelected, AfterSelected, InGroup, Done };
    State state = State::BeforeSelected;
    bool selectedFound = false;
    std::vector<Open> open;
    QString selectedName;
    int nestedGroups = 0;
    bool inLink = false;
    QString linkHref;
    QString linkText;
    QSet<QString> seen;

    auto finishLink = [&] {
        inLink = false;
        const QString link = followableLink(base, linkHref);
        const QString name = cleanName(linkText);
        if (link.isEmpty() || name.isEmpty() || seen.contains(link))
            return;
        seen.insert(link);
        tree.subCategories.push_back({name, link});
    };
    // Leaving an element: what it was decides what comes next.
    auto closed = [&](Role role) {
        switch (role) {
        case Role::Selected:
            if (state == State::InSelected)
                state = State::AfterSelected;
            break;
        case Role::Link:
            if (inLink)
                finishLink();
            break;
        case Role::NestedGroup:
            --nestedGroups;
            break;
        case Role::Group:
            state = State::Done;
            break;
        case Role::Card:
        case Role::Other:
            break;
        }
    };

    HtmlTokenizer t(page.sliced(start));
    bool first = true;
    while (state != State::Done && t.next()) {
        switch (t.kind()) {
        case Kind::StartTag: {
            Role role = Role::Other;
            if (first) {
                role = Role::Card;
                first = false;
            } else if (state == State::BeforeSelected && isSelectedItem(t)) {
                role = Role::Selected;
                state = State::InSelected;
                selectedFound = true;
            } else if (state == State::AfterSelected) {
                if (isGroup(t)) {
                    role = Role::Group;
                    state = State::InGroup;
                } else if (t.isTag(u"a") && t.hasAttribute(u"href")) {
                    // A link before any group: the items after the page's own are its
                    // siblings, and it has no sub-categories.
                    state = State::Done;
                }
            } else if (state == State::InGroup) {
                if (isGroup(t)) {
                    role = Role::NestedGroup;
                    ++nestedGroups;
                } else if (t.isTag(u"a") && nestedGroups == 0) {
                    if (inLink) {
                        // A link left open ends where the next begins, as in a browser.
                        finishLink();
                        for (auto it = open.rbegin(); it != open.rend(); ++it) {
                            if (it->role == Role::Link) {
                                it->role = Role::Other;
                                break;
                            }
                        }
                    }
                    role = Role::Link;
                    inLink = true;
                    linkHref = t.attribute(u"href");
                    linkText.clear();
                }
            }
            if (t.isVoidElement()) {
                closed(role);
            } else {
                open.push_back({t.tagName(), role});
            }
            break;
        }
        case Kind::EndTag: {
            const qsizetype reach = std::max<qsizetype>(0, qsizetype(open.size()) - endTagReach);
            qsizetype match = -1;
            for (qsizetype i = qsizetype(open.size()) - 1; i >= reach; --i) {
                if (open[i].name.compare(t.tagName(), Qt::CaseInsensitive) == 0) {
                    match = i;
                    break;
                }
            }
            if (match < 0)
                break;
            bool cardClosed = false;
            while (qsizetype(open.size()) > match) {
                const Role role = open.back().role;
                open.pop_back();
                closed(role);
                cardClosed = cardClosed || role == Role::Card;
            }
            if (cardClosed)
                state = State::Done;
            break;
        }
        case Kind::Text:
            if (t.isRawText())
                break;
            if (state == State::InSelected)
                selectedName += t.text();
            else if (inLink)
                linkText += t.text();
            break;
        case Kind::Comment:
        case Kind::End:
            break;
        }
    }
    if (inLink)
        finishLink();
    if (!selectedFound)
        return CategoryTree{}; // a tree without a selected item says nothing about the page
    tree.found = true;
    tree.name = cleanName(selectedName);
    return tree;
}

QString noCategoryTreeMessage(const QString &url)
{
    return QStringLiteral("The page %1 has no category tree.").arg(url);
}

TreeFetch fetchCategoryTree(const QString &url, FetchSettings settings)
{
    TreeFetch out;
    if (settings.acceptLanguage.isEmpty())
        settings.acceptLanguage = storefrontLanguage(QUrl(url, QUrl::TolerantMode).host());
    const FetchResult page = httpGet(url, settings);
    if (!page.ok()) {
        const QString why = page.error == FetchError::HttpStatus
                                ? QStringLiteral("HTTP %1").arg(page.httpStatus)
                                : page.detail;
        out.error = QStringLiteral("The page %1 could not be read (%2).").arg(url, why);
        return out;
    }
    if (isRobotCheck(asciiLower(page.text))) {
        out.error = QStringLiteral("The storefront answered %1 with a robot check; wait a while "
                                   "before trying again.").arg(url);
        return out;
    }
    out.tree = readCategoryTree(page.text, page.finalUrl.isEmpty() ? url : page.finalUrl);
    if (!out.tree.found)
        out.error = noCategoryTreeMessage(url);
    return out;
}

} // namespace tallyglass
