// Today's storefronts and their category trees through the built front: `categories` and
// `run --depth` against a loopback German storefront whose pages carry a category tree.

#include "CliProcess.h"
#include "ListPageFixture.h"
#include "LoopbackServer.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace testing_support;

namespace {

// Every literal in this file goes through here so that non-ASCII text such as "Bücher", or the
// no-break space before "€", is read as UTF-8.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A German category page: its tree (the selected `name`, then its sub-categories as path and
// name) and one product card, number `product`, with German numbers.
std::string categoryPage(const QString &name, const std::vector<std::pair<QString, QString>> &subs,
                         int product)
{
    // The tree opens with a back link to "Alle Kategorien" and then the selected category in a
    // zg-selected span. `name` is inserted as it stands, without HTML escaping.
    QString tree = S("<div role=\"tree\" data-card-metrics-id=\"p13n-zg-nav-tree-all_zeitgeist-lists_0\">"
                     "<div role=\"treeitem\">‹ <a href=\"/gp/bestsellers/\">Alle Kategorien</a></div>"
                     "<div role=\"treeitem\"><span class=\"zg-selected\">")
                   + name + S("</span></div>");
    // A leaf page gets no group element at all, only its selected item. The /leaf request below
    // expects exit code 0 and no output from such a page.
    if (!subs.empty()) {
        tree += S("<div role=\"group\">");
        for (const auto &[path, caption] : subs)
            tree += S("<div role=\"treeitem\"><a href=\"%1\">%2</a></div>").arg(path, caption);
        tree += S("</div>");
    }
    tree += S("</div>");
    // The id fills both the product link and the reviews link, so the card's two links name the
    // same product.
    const QString id = asinOf(product);
    // Numbers are in German form: "1.234" reviews and "1.299,00 €" with a no-break space. The run
    // test below expects the price column as "1299.00", so the dot is read as a thousands
    // separator and the comma as the decimal mark.
    const QString card =
        S("<div id=\"gridItemRoot\"><span class=\"zg-bdg-text\">#1</span>"
          "<a href=\"/p/dp/%1\"><div class=\"_x_p13n-sc-css-line-clamp-3_y\">Produkt %2</div></a>"
          "<a title=\"4,5 von 5 Sternen\" href=\"/product-reviews/%1\"><span>1.234</span></a>"
          "<span>1.299,00\u00A0€</span></div>")
            .arg(id)
            .arg(product);
    // The charset meta and toStdString both use UTF-8, so the bytes served match the declared
    // encoding.
    return (S("<!doctype html><html><head><meta charset=\"utf-8\"><title>Bestseller</title></head><body>")
            + tree + S("<div class=\"grid\">") + card + S("</div></body></html>"))
        .toStdString();
}

// Cells of the printed grid: the category (column 2) and the sale price (column 7) of each row.
std::vector<std::pair<QString, QString>> categoriesAndPrices(const QString &out)
{
    // Worked example: a first line followed by a line whose third cell is "Auto" and whose eighth
    // is "1299.00" yields the single pair {"Auto", "1299.00"}.
    std::vector<std::pair<QString, QString>> rows;
    const QStringList lines = linesOf(out);
    // Starting at 1 skips the first printed line; only the lines after it count as rows.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u'\t');
        // Index 7 is read, so lines with fewer than eight cells are skipped instead of being
        // indexed out of range.
        if (cells.size() > 7)
            rows.emplace_back(cells[2], cells[7]);
    }
    return rows;
}

TEST(CliCategories, PrintsTheTreeOfEachSharedPage)
{
    std::string redirectedFrom;
    LoopbackServer server([&](const HttpRequest &request) {
        const std::string path = request.path();
        if (path == "/gp/bestsellers/ce-de/")
            return htmlReply(dataBytes("cards_page_de.html").toStdString());
        if (path == "/Best-Sellers-Tools-Home-Improvement/zgbs/hi/")
            return htmlReply(dataBytes("tree_us_tools.html").toStdString());
        // The 301 sends the CLI on to /gp/bestsellers/neu/. The relative sub-link "unter/1" on
        // that page must then resolve against the new address, giving .../neu/unter/1, not a path
        // beside /moved.
        if (path == "/moved") {
            HttpReply r;
            r.status = 301;
            r.headers = {{"Location", "http://www.amazon.de/gp/bestsellers/neu/"}};
            return r;
        }
        if (path == "/gp/bestsellers/neu/")
            return htmlReply(categoryPage(S("Neu"), {{S("unter/1"), S("Eins &amp; Zwei")}}, 1));
        if (path == "/leaf")
            return htmlReply(categoryPage(S("Blatt"), {}, 1));
        // The root query below prints exactly this page's one sub-category, so this is the page
        // that --site amazon.de --list "Best Sellers" reads.
        if (path == "/gp/bestsellers/")
            return htmlReply(categoryPage(S("Alle Kategorien"), {{S("/gp/bestsellers/ce-de/"), S("Elektronik &amp; Foto")}}, 1));
        // /plain answers 200 with a page that has no tree, which gives exit 3 and "has no category
        // tree". Every other unknown path, such as /gone, answers 404, which gives exit 3 and
        // "HTTP 404".
        HttpReply r;
        r.status = path == "/plain" ? 200 : 404;
        r.body = "<html><body>no tree</body></html>";
        return r;
    });
    CliOptions options;
    options.proxyPort = server.port();
    // Prepends the subcommand, so each call below passes only its options.
    auto categories = [&](const QStringList &args) {
        return runCli(QStringList{S("categories")} + args, options);
    };

    CliResult de = categories({S("--link"), S("http://www.amazon.de/gp/bestsellers/ce-de/")});
    ASSERT_EQ(de.exitCode, 0) << de.err.toStdString();
    QStringList lines = linesOf(de.out);
    // Checked against the cards_page_de.html data. Each line holds a caption, a tab, and an
    // absolute link.
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[1], S("Batterien, Akkus & Zubehör\thttp://www.amazon.de/gp/bestsellers/ce-de/569868/ref=zg_bs_nav_ce-de_1"));

    const CliResult us = categories({S("--link"), S("http://www.amazon.com/Best-Sellers-Tools-Home-Improvement/zgbs/hi/")});
    ASSERT_EQ(us.exitCode, 0) << us.err.toStdString();
    ASSERT_EQ(linesOf(us.out).size(), 13);
    EXPECT_TRUE(linesOf(us.out)[0].startsWith(S("Air Tools\thttp://www.amazon.com/Best-Sellers-")));

    // The list's page by storefront and caption, and a main category found in its tree.
    const CliResult root = categories({S("--site"), S("amazon.de"), S("--list"), S("Best Sellers")});
    ASSERT_EQ(root.exitCode, 0) << root.err.toStdString();
    EXPECT_EQ(root.out, S("Elektronik & Foto\thttp://www.amazon.de/gp/bestsellers/ce-de/\n"));
    // The caption is looked up in the root's tree, and that category's page /gp/bestsellers/ce-de/
    // is read next. The result therefore has the same 18 lines as the direct --link run.
    de = categories({S("--site"), S("amazon.de"), S("--list"), S("Best Sellers"), S("--category"),
                     S("Elektronik & Foto")});
    ASSERT_EQ(de.exitCode, 0) << de.err.toStdString();
    EXPECT_EQ(linesOf(de.out).size(), 18);

    // Links are made absolute against the address the page came from after a redirect.
    const CliResult moved = categories({S("--link"), S("http://www.amazon.de/moved")});
    ASSERT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    EXPECT_EQ(moved.out, S("Eins & Zwei\thttp://www.amazon.de/gp/bestsellers/neu/unter/1\n"));

    // A tree with no sub-categories is no error: exit 0 and nothing printed. A page with no tree
    // at all exits 3 instead.
    const CliResult leaf = categories({S("--link"), S("http://www.amazon.de/leaf")});
    EXPECT_EQ(leaf.exitCode, 0) << leaf.err.toStdString();
    EXPECT_TRUE(leaf.out.isEmpty());

    // Exit code 3 marks a page that could not be read or had no tree; 2 marks a refused argument
    // or choice. Every failure must keep stdout empty and explain itself on stderr.
    const struct
    {
        const char *name;
        QStringList args;
        int exitCode;
        const char *message;
    } failures[] = {
        {"no tree", {S("--link"), S("http://www.amazon.de/plain")}, 3, "has no category tree"},
        {"missing page", {S("--link"), S("http://www.amazon.de/gone")}, 3, "could not be read (HTTP 404)"},
        {"no web address", {S("--link"), S("javascript:alert(1)")}, 2, "--link needs"},
        {"unknown site", {S("--site"), S("amazon.xx"), S("--list"), S("Best Sellers")}, 2, "unknown site"},
        {"unknown category", {S("--site"), S("amazon.de"), S("--list"), S("Best Sellers"), S("--category"), S("Nope")},
         2, "no category \"Nope\""},
        {"link with site", {S("--link"), S("http://www.amazon.de/leaf"), S("--site"), S("amazon.de")}, 2, "excludes"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.name);
        const CliResult r = categories(f.args);
        EXPECT_EQ(r.exitCode, f.exitCode);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(S(f.message))) << r.err.toStdString();
    }
}

// Three levels of categories below a list root. "Geteilt" is listed under both departments,
// "Kaputt" fails, "Auto" points back at its parent's sibling and "Tief" lies one level deeper
// than the run goes.
TEST(CliRunDepth, ReadsEveryCategoryOnceDownToTheLevelAsked)
{
    // Each path maps to its selected caption and its sub-categories. "/gp/bestsellers/kaputt",
    // "/gp/bestsellers/geteilt/ref=zg_b" and "/gp/bestsellers/auto/ref=zg_up" have no entry, so
    // any request for them gets HTTP 500. "Fremd" points at another host.
    const std::map<std::string, std::pair<QString, std::vector<std::pair<QString, QString>>>> site = {
        {"/gp/bestsellers/", {S("Alle Kategorien"), {{S("/gp/bestsellers/auto"), S("Auto")},
                                                     {S("/gp/bestsellers/buch"), S("Bücher")}}}},
        {"/gp/bestsellers/auto", {S("Auto"), {{S("/gp/bestsellers/auto/reifen/ref=zg_1"), S("Reifen")},
                                              {S("/gp/bestsellers/geteilt/ref=zg_a"), S("Geteilt")}}}},
        {"/gp/bestsellers/buch", {S("Bücher"), {{S("/gp/bestsellers/geteilt/ref=zg_b"), S("Geteilt")},
                                                {S("/gp/bestsellers/kaputt"), S("Kaputt")},
                                                {S("/gp/bestsellers/auto/ref=zg_up"), S("Auto")},
                                                {S("https://elsewhere.example/x"), S("Fremd")}}}},
        {"/gp/bestsellers/auto/reifen/ref=zg_1", {S("Reifen"), {{S("/gp/bestsellers/tief"), S("Tief")}}}},
        {"/gp/bestsellers/geteilt/ref=zg_a", {S("Geteilt"), {}}},
        {"/gp/bestsellers/tief", {S("Tief"), {{S("/gp/bestsellers/tiefer"), S("Tiefer")}}}},
    };
    // Non-const because product[path] below uses operator[]. That call gives the root page, which
    // is not listed here, product 0 by inserting it.
    std::map<std::string, int> product = {{"/gp/bestsellers/auto", 1}, {"/gp/bestsellers/buch", 2},
                                          {"/gp/bestsellers/auto/reifen/ref=zg_1", 3},
                                          {"/gp/bestsellers/geteilt/ref=zg_a", 4}, {"/gp/bestsellers/tief", 5}};
    LoopbackServer server([&](const HttpRequest &request) {
        std::string path = request.path();
        // The query is dropped before lookup, so "/gp/bestsellers/kaputt?pg=1" is looked up as
        // "/gp/bestsellers/kaputt".
        if (const auto q = path.find('?'); q != std::string::npos)
            path.resize(q);
        const auto page = site.find(path);
        // A second page also answers 500. The checks below expect each category path to be asked
        // exactly once, so no category's second page is ever expected to be requested.
        if (page == site.end() || request.target.find("pg=2") != std::string::npos) {
            HttpReply r;
            r.status = 500;
            r.body = "error";
            return r;
        }
        // Every page carries the same card price, so every row below prints "1299.00".
        return htmlReply(categoryPage(page->second.first, page->second.second, product[path]));
    });
    CliOptions options;
    options.proxyPort = server.port();
    const CliResult run = runCli({S("run"), S("--site"), S("amazon.de"), S("--list"), S("Best Sellers"),
                                  S("--all"), S("--depth"), S("2"), S("--no-history")},
                                 options);
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString(); // the failed category
    EXPECT_TRUE(run.err.contains(S("Kaputt page 1 (HTTP 500)"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(S("categories found)"))) << run.err.toStdString();

    // The order follows the levels: the departments Auto and Bücher, then Auto's Reifen and
    // Geteilt, then Reifen's Tief. Bücher's own sub-categories add no rows: Geteilt and Auto were
    // already read, Kaputt failed, and Fremd is on another host.
    const auto rows = categoriesAndPrices(run.out);
    const std::vector<std::pair<QString, QString>> expected = {
        {S("Auto"), S("1299.00")},   {S("Bücher"), S("1299.00")}, {S("Reifen"), S("1299.00")},
        {S("Geteilt"), S("1299.00")}, {S("Tief"), S("1299.00")},
    };
    EXPECT_EQ(rows, expected) << run.out.toStdString();

    // Every page once (the failing one on both attempts of its download), "Tiefer" never.
    std::map<std::string, int> asked;
    // Requests are counted per path with the query stripped. Kaputt's first page is counted
    // separately, before stripping, to see its repeated attempt.
    int kaputtFirstPage = 0;
    for (const HttpRequest &r : server.requests()) {
        std::string path = r.path();
        kaputtFirstPage += path == "/gp/bestsellers/kaputt?pg=1";
        if (const auto q = path.find('?'); q != std::string::npos)
            path.resize(q);
        ++asked[path];
        // Each request to the German storefront must ask for German first.
        EXPECT_EQ(r.header("accept-language").substr(0, 5), "de-DE") << path;
        // The sub-category on elsewhere.example is never requested.
        EXPECT_EQ(r.target.find("elsewhere"), std::string::npos);
    }
    EXPECT_EQ(asked["/gp/bestsellers/"], 1);
    for (const char *path : {"/gp/bestsellers/auto", "/gp/bestsellers/buch", "/gp/bestsellers/auto/reifen/ref=zg_1",
                             "/gp/bestsellers/geteilt/ref=zg_a", "/gp/bestsellers/tief"})
        EXPECT_EQ(asked[path], 1) << path;
    // This link differs from the Geteilt already read only after "ref=", and it is expected never
    // to be asked.
    EXPECT_EQ(asked["/gp/bestsellers/geteilt/ref=zg_b"], 0);
    EXPECT_EQ(asked.count("/gp/bestsellers/tiefer"), 0u);
    EXPECT_EQ(kaputtFirstPage, 2);

    // Without --depth only the departments are read.
    const CliResult flat = runCli({S("run"), S("--site"), S("amazon.de"), S("--list"), S("Best Sellers"),
                                   S("--all"), S("--no-history")},
                                  options);
    // Only Auto and Bücher are read, so Kaputt is never reached and the exit code is 0.
    EXPECT_EQ(flat.exitCode, 0) << flat.err.toStdString();
    EXPECT_EQ(categoriesAndPrices(flat.out).size(), 2u);

    // Depth 4 is refused with exit code 2.
    const CliResult bad = runCli({S("run"), S("--site"), S("amazon.de"), S("--list"), S("Best Sellers"),
                                  S("--all"), S("--depth"), S("4")},
                                 options);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(S("--depth must be from 0 to 3, not 4"))) << bad.err.toStdString();
}

} // namespace
