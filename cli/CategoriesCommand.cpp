// tallyglass-cli categories (--site HOST --list CAPTION [--category CAPTION] | --link URL)
//
// Reads one category page (the list's own page, a main category's page, or any pasted link)
// and prints the sub-categories its category tree names, one NAME<TAB>LINK line each in page
// order, links absolute against the address the page came from. A category without
// sub-categories prints nothing. The main categories of --category come from the built-in
// catalogue on the US and UK storefronts and from the list page's tree on the others, as in the
// window.
//
// Exit codes: 0 done (also with nothing printed), 1 the output could not be written, 2 bad
// command line or unknown storefront, list or category, 3 the page could not be read, was a
// robot check or had no category tree.

#include "CategoriesCommand.h"

#include "CategoryItem.h"
#include "CategorySelector.h"
#include "CategoryTree.h"
#include "CliOptions.h"
#include "CliText.h"
#include "Storefronts.h"

namespace tallyglass {

namespace {

struct Options
{
    QString site, list, category, link;
};

const CliOption kCategoriesOptions[] = {
    {u"--site", u"SITE", u"the storefront by its host (amazon.de, …)"},
    {u"--list", u"CAPTION", u"the list, by its caption: its own page's tree names the main categories"},
    {u"--category", u"CAPTION", u"a main category of the list: its page's tree names its sub-categories"},
    {u"--link", u"URL", u"any category page's address instead"},
};

bool parse(const QStringList &args, Options &o)
{
    CliArguments given;
    QString error = parseCliOptions(args, kCategoriesOptions, given);
    if (error.isEmpty()) {
        o.site = given.value(u"--site");
        o.list = given.value(u"--list");
        o.category = given.value(u"--category");
        o.link = given.value(u"--link");
        if (!o.link.isNull() && (!o.site.isNull() || !o.list.isNull() || !o.category.isNull()))
            error = QStringLiteral("--link excludes --site, --list and --category");
        else if (o.link.isNull() && (o.site.isNull() || o.list.isNull()))
            error = QStringLiteral("name the page with --site and --list (and --category), or --link");
    }
    if (!error.isEmpty()) {
        printError(error);
        return false;
    }
    return true;
}

} // namespace

SelectionChain::TreeReader cliTreeReader()
{
    return [](int, const QString &link) -> std::optional<std::vector<TreeEntry>> {
        TreeFetch read = fetchCategoryTree(link);
        if (!read.ok()) {
            printError(read.error);
            return std::nullopt;
        }
        return std::move(read.tree.subCategories);
    };
}

QString categoriesSynopsis()
{
    return QStringLiteral("(--site SITE --list CAPTION [--category CAPTION] | --link URL)");
}

QString categoriesOptionsHelp()
{
    return cliOptionsHelp(kCategoriesOptions);
}

int runCategoriesCommand(const QStringList &args)
{
    Options o;
    if (!parse(args, o))
        return -1;

    QString url = o.link.trimmed();
    if (o.link.isNull()) {
        const int site = storefrontIndex(o.site);
        if (site < 0) {
            printError(QStringLiteral("unknown site \"%1\" (see tallyglass-cli storefronts)").arg(o.site));
            return kExitRefused;
        }
        StringListSelector sources, categories, subCategories;
        SelectionChain chain(sources, categories, subCategories);
        chain.setTreeReader(cliTreeReader());
        chain.siteChanged(site);
        const int list = findCaption(sources, o.list);
        if (list < 0) {
            printError(QStringLiteral("no list \"%1\" on %2; the lists are: %3")
                           .arg(o.list, o.site, quotedList(captionsOf(sources))));
            return kExitRefused;
        }
        url = CategoryItemLink(sources.item(list));
        if (!o.category.isNull()) {
            if (!hasBuiltInCatalogue(site)) {
                // The main categories are the list page's tree: read it once, here.
                TreeFetch read = fetchCategoryTree(url);
                if (!read.ok()) {
                    printError(read.error);
                    return kExitPagesFailed;
                }
                for (const TreeEntry &entry : read.tree.subCategories)
                    categories.add(MakeCategoryItem(entry.link, entry.caption));
            } else {
                chain.sourceChanged(site, list);
            }
            const int main = findCaption(categories, o.category);
            if (main < 0) {
                printError(QStringLiteral("no category \"%1\" in %2 on %3").arg(o.category, o.list, o.site));
                return kExitRefused;
            }
            url = CategoryItemLink(categories.item(main));
        }
    } else if (!isWebAddress(url)) {
        printError(QStringLiteral("--link needs an http:// or https:// address"));
        return kExitRefused;
    }

    const TreeFetch read = fetchCategoryTree(url);
    if (!read.ok()) {
        printError(read.error);
        return kExitPagesFailed;
    }
    QString out;
    for (const TreeEntry &entry : read.tree.subCategories)
        out += escapeField(entry.caption) + u'\t' + escapeField(entry.link) + u'\n';
    if (!writeOut(out)) {
        printError(QStringLiteral("could not write the categories to standard output."));
        return kExitWriteFailed;
    }
    return kExitOk;
}

} // namespace tallyglass
