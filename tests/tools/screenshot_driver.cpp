// Runs the main window as a user would for the README's picture: a loopback storefront in this
// process (reached through http_proxy, so the program's own addresses are used), the storefront,
// list and category picked, Start pressed, the table sorted by "Reviews", then the window saved
// as a PNG. Started by scripts/screenshot.sh under Xvfb; nothing leaves the machine.
//
//   screenshot_driver OUT.png

#include "AboutFrm.h"
#include "CatFrm.h"
#include "GridHeader.h"
#include "GridView.h"
#include "ListPageFixture.h"
#include "LoopbackServer.h"
#include "MainFrm.h"
#include "ProductTable.h"
#include "ProgramFont.h"
#include "VersionFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tallyglass;
using namespace testing_support;

namespace {

// One made-up book; `days` is the base for the product's "days in the top 100" text.
struct Book
{
    const char *title;
    const char *listPrice;
    const char *salePrice;
    const char *rating;
    const char *reviews;
    int days;
};

// Made-up books: titles, prices and counts that look like a real list.
const Book books[] = {
    {"The Lantern Keeper's Daughter: A Novel", "$28.00", "$16.79", "4.6", "12,408", 41},
    {"Small Kitchen, Big Flavour: 120 Weeknight Recipes", "$35.00", "$21.49", "4.8", "3,217", 12},
    {"Atlas of Forgotten Rivers", "$45.00", "$29.25", "4.7", "864", 5},
    {"Running the Numbers: A Field Guide to Everyday Statistics", "$24.99", "$17.99", "4.4", "1,932", 77},
    {"The Night Orchard", "$18.99", "$11.39", "4.3", "25,116", 203},
    {"Quiet Mornings: A Year of Slow Living", "$22.00", "$14.08", "4.5", "2,045", 33},
    {"Circuit Breakers: Building Small Machines at Home", "$39.99", "$27.19", "4.6", "512", 9},
    {"Salt and Ember", "$27.00", "$13.50", "4.2", "7,731", 58},
    {"The Cartographer's Apprentice", "$16.99", "$9.99", "4.7", "18,220", 114},
    {"Habits of the Patient Gardener", "$29.95", "$19.47", "4.8", "4,490", 26},
};

// Each page holds two products: page p has products 2p-1 and 2p, so page 2 has n = 3 and 4. These
// take books[9] and books[2] through (n * 3) % 10.
std::string listPage(int page)
{
    const ListPageFixture &fixture = ListPageFixture::instance();
    QString products;
    for (int k = 0; k < 2; ++k) {
        const int n = (page - 1) * 2 + k + 1;
        const Book &b = books[(n * 3) % std::size(books)];
        ProductSpec p = ProductSpec::numbered(n);
        // The ID is a formula of n written in base 36, upper-cased, left-padded with '7' to eight
        // characters and cut to its last eight. Every product thus gets "B0" plus eight
        // characters.
        p.asin = QStringLiteral("B0") + QString::number(0x5A3F917LL * n + 0x1C2D3E4LL, 36)
                                            .toUpper()
                                            .rightJustified(8, u'7')
                                            .right(8);
        p.title = QString::fromUtf8(b.title);
        p.listPrice = QString::fromUtf8(b.listPrice);
        p.salePrice = QString::fromUtf8(b.salePrice);
        p.rating = QString::fromUtf8(b.rating);
        p.reviewCount = QString::fromUtf8(b.reviews);
        // Adding n keeps products that share a book from showing the same days text.
        p.daysText = QStringLiteral("%1 days in the top 100").arg(b.days + n);
        products += fixture.product(p);
    }
    return fixture.page(products, QStringLiteral("Books")).toStdString();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot_driver OUT.png\n");
        // Exit code 2 marks wrong usage; 1 marks a failed run.
        return 2;
    }
    LoopbackServer server([](const HttpRequest &request) {
        // The page number is read after the last "pg=" in the target; a target without one gets
        // page 1.
        const auto at = request.target.rfind("pg=");
        return htmlReply(listPage(at == std::string::npos ? 1 : std::atoi(request.target.c_str() + at + 3)));
    });
    // no_proxy is removed so that no exemption sends the program's storefront requests past the
    // loopback proxy.
    proxyThrough(server.port());
    ::unsetenv("no_proxy");

    // Qt reads this attribute only if it is set before the QApplication is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallyglass"));
    QApplication::setFont(programFont());

    TMainForm form(QCoreApplication::applicationFilePath(), nullptr, QString());
    // The form's host is registered for the run and unregistered before the form goes out of
    // scope.
    setCurrentHost(&form.host());
    TAboutForm about(&form);
    TVersionForm version(&form);
    TCatForm browser(&form);
    form.setAboutForm(&about);
    form.setVersionForm(&version);
    form.setCatForm(&browser);
    // URL opens are swallowed, so no browser starts during the capture.
    form.host().setUrlOpener([](const QUrl &) {});
    form.move(0, 0);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    auto pick = [&form](const char *name, const QString &caption) {
        auto *combo = form.findChild<QComboBox *>(QString::fromLatin1(name));
        // Entries are found by the end of their text, so "amazon.com" matches however the entry
        // begins.
        combo->setCurrentIndex(combo->findText(caption, Qt::MatchEndsWith));
    };
    pick("AmazonSiteCB", QStringLiteral("amazon.com"));
    pick("AmazonSourceCB", QStringLiteral("Best Sellers"));
    pick("CategoriesCB", QStringLiteral("Books"));
    form.GoBtnClick();
    form.gridView()->gridHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    // The column is located by its header text, so it follows the table's column order.
    form.DataGridHeaderClick(ProductTable::headerTexts().indexOf(QStringLiteral("Reviews")));
    // Events are processed for 300 ms so that the sort and repaint finish before the grab.
    QTest::qWait(300);

    // The window is grabbed from the screen, and rendered from the widget itself when that yields
    // no pixmap.
    QPixmap shot = form.screen()->grabWindow(form.winId());
    if (shot.isNull())
        shot = form.grab();
    setCurrentHost(nullptr);
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
