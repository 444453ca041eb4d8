/*
 * Makes today's list pages and continuation answers for a loopback storefront. Each card is cut
 * from the captured page's first card, and its ID, rank badge, title, rating, review count and
 * price are swapped by plain text replacement. todaysPage lists more ranks in its JSON attribute
 * than it renders cards. continuationAnswer reads the ranks and IDs a POST asks for through
 * askedProducts and renders those cards. madeId and madeFields derive every value from the rank,
 * so a test can predict the text it should find.
 */
#include "TodaysStorefront.h"

#include "TestFiles.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#ifndef TALLYGLASS_TEST_DATA_DIR
#error "TALLYGLASS_TEST_DATA_DIR must name tests/data"
#endif

namespace testing_support {

namespace {

// What the captured page's first card says, as written in it.
struct FirstCard
{
    // These must match the captured file byte for byte, or replaceAll finds nothing and the made
    // card keeps the original value.
    static constexpr const char *id = "B08N5NQ869";
    static constexpr const char *badge = ">#1<";
    static constexpr const char *title =
        "Ring Video Doorbell - 1080p HD video, improved motion detection, easy installation – Satin Nickel";
    static constexpr const char *rating = "4.6 out of 5 stars";
    static constexpr const char *reviews = "132,223";
    static constexpr const char *price = "$59.99";
};

// The captured page's first card: from its first id="gridItemRoot" to the second.
std::string firstCardMarkup()
{
    // Cut once on the first call and kept, so every made card starts from the same markup.
    static const std::string card = [] {
        const std::string page = capturedUsPage();
        // rfind backs up from each id attribute to the '<' of its tag. The second search starts 20
        // bytes past the first tag, so it finds the next card; this needs the page to hold at
        // least two cards.
        const size_t first = page.rfind('<', page.find("id=\"gridItemRoot\""));
        const size_t second = page.rfind('<', page.find("id=\"gridItemRoot\"", first + 20));
        return page.substr(first, second - first);
    }();
    return card;
}

void replaceAll(std::string &s, const std::string &from, const std::string &to)
{
    // The search resumes after the inserted text, so a replacement that contains `from` is never
    // replaced again: "ab" to "abab" in "ab" gives "abab" and stops.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// The entry of the page's JSON list for a rank, HTML-escaped as in the attribute.
std::string listEntry(int rank, const std::string &id)
{
    // Quotes are written as &quot; because the list sits inside a double-quoted attribute, and the
    // rank is a JSON string, not a number.
    return "{&quot;id&quot;:&quot;" + id + "&quot;,&quot;metadataMap&quot;:{&quot;render.zg.rank&quot;:&quot;"
           + std::to_string(rank) + "&quot;,&quot;disablePercolateLinkParams&quot;:&quot;true&quot;},"
           + "&quot;linkParameters&quot;:{}}";
}

} // namespace

std::string capturedUsPage()
{
    return dataBytes("bestsellers-us-tools.html").toStdString();
}

std::string madeId(int rank)
{
    // The rank is zero-padded to nine digits: madeId(42) is "C000000042". A rank of more than nine
    // digits does not fit.
    std::string digits = std::to_string(rank);
    return "C" + std::string(9 - digits.size(), '0') + digits;
}

MadeCard madeFields(int rank)
{
    // For rank 12: title "Made product number 12", rating "4.2", reviews "12,112", price "12.25".
    return {madeId(rank), "Made product number " + std::to_string(rank),
            "4." + std::to_string(rank % 10), std::to_string(rank) + "," + std::to_string(100 + rank),
            std::to_string(rank) + ".25"};
}

std::string cardFor(int rank, const std::string &id)
{
    std::string card = firstCardMarkup();
    const MadeCard f = madeFields(rank);
    replaceAll(card, FirstCard::id, id);
    replaceAll(card, FirstCard::badge, ">#" + std::to_string(rank) + "<");
    replaceAll(card, FirstCard::title, f.title);
    // The original rating suffix and price prefix are added back around the made values.
    replaceAll(card, FirstCard::rating, f.rating + " out of 5 stars");
    replaceAll(card, FirstCard::reviews, f.reviews);
    replaceAll(card, FirstCard::price, "$" + f.price);
    return card;
}

std::string todaysPage(int ranks, int cards, bool continuation, const std::string &acpPath)
{
    std::string entries;
    for (int r = 1; r <= ranks; ++r)
        entries += (r > 1 ? "," : "") + listEntry(r, madeId(r));
    std::string page = "<!doctype html><html><head><title>Amazon Best Sellers: Best Books</title></head><body>";
    // The continuation attributes go on the outer div; without them that div carries only its id.
    page += continuation ? "<div id=\"CardInstanceTest\" data-acp-params=\"" + std::string(kAcpParams)
                               + "\" data-acp-path=\"" + acpPath + "\" data-acp-stamp=\"1669569456347\">"
                         : std::string("<div id=\"CardInstanceTest\">");
    page += "<div class=\"p13n-desktop-grid\" data-client-recs-list=\"[" + entries
            + "]\" data-reftag=\"zg_bs_books\" data-faceoutkataname=\"GeneralFaceout\">";
    // Only ranks 1..cards get markup; ranks above `cards` appear only in the JSON list.
    for (int r = 1; r <= cards; ++r)
        page += cardFor(r, madeId(r));
    page += "</div></div></body></html>";
    return page;
}

std::string todaysPageFetchingLate()
{
    std::string page = todaysPage(6, 2, false);
    const std::string script =
        "<div style=\"height:4000px\"></div><div id=\"sentinel\">end</div>"
        "<script>var asked = false;"
        "window.addEventListener('scroll', function () {"
        "  if (asked || window.scrollY + window.innerHeight < document.body.scrollHeight - 50) return;"
        "  asked = true;"
        "  fetch('/more-cards').then(function (r) { return r.text(); }).then(function (html) {"
        "    document.querySelector('.p13n-desktop-grid').insertAdjacentHTML('beforeend', html);"
        "  });"
        "});</script>";
    // The tall spacer and script go before </body>, after the grid, so the script finds the grid
    // and the page needs scrolling before it fetches.
    page.insert(page.rfind("</body>"), script);
    return page;
}

std::string lateCards()
{
    std::string cards;
    // Ranks 3 to 6 are the ones todaysPageFetchingLate lists without cards.
    for (int rank = 3; rank <= 6; ++rank)
        cards += cardFor(rank, madeId(rank));
    return cards;
}

std::vector<std::pair<int, std::string>> askedProducts(const HttpRequest &request)
{
    std::vector<std::pair<int, std::string>> out;
    // A body that is not JSON parses to an empty object, which yields no ids and an empty result.
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    const QJsonArray ids = body.value(QStringLiteral("ids")).toArray();
    for (const QJsonValue &entry : ids) {
        // Each entry is a JSON string that holds an object, so it is parsed a second time. The
        // rank is a string too; toInt yields 0 when it is not numeric.
        const QJsonObject o = QJsonDocument::fromJson(entry.toString().toUtf8()).object();
        const int rank = o.value(QStringLiteral("metadataMap")).toObject().value(QStringLiteral("render.zg.rank"))
                             .toString().toInt();
        out.emplace_back(rank, o.value(QStringLiteral("id")).toString().toStdString());
    }
    return out;
}

bool isContinuation(const HttpRequest &request)
{
    // path() drops scheme and host. The request must also be a POST, so a GET of the same path is
    // not a continuation.
    return request.method == "POST" && request.path().find("/nextPage?") != std::string::npos;
}

HttpReply continuationAnswer(const HttpRequest &request)
{
    HttpReply reply;
    reply.headers = {{"Content-Type", "text/html;charset=UTF-8"}};
    reply.body = "<div class=\"p13n-gridRow\">";
    // A body that asks for nothing still gets the empty row div.
    for (const auto &[rank, id] : askedProducts(request))
        reply.body += cardFor(rank, id);
    reply.body += "</div>";
    return reply;
}

} // namespace testing_support
