// The browser fallback next to the plain read: the captured US Tools page (50 ranks, 30 cards)
// read from a loopback storefront, once by the fetcher and the card reader alone
// (BM_PlainRead), once more in the browser engine offscreen, scrolled to its end until no card
// is added (BM_BrowserRead), as a page whose continuation failed would be. The engine's
// resolver sends every host name to the storefront, so the page's images and scripts are asked
// of it too and nothing leaves the machine. Counters: "rss_mib", this process's peak resident
// memory, and "engine_rss_mib", the engine's helper processes' resident memory at the end.

#include "Extractor.h"
#include "Host.h"
#include "PageBrowser.h"
#include "ProductTable.h"
#include "StringGrid.h"
#include "TodaysStorefront.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/resource.h>

#include <memory>

using namespace tallyglass;
using namespace testing_support;

namespace {

const QString pageUrl = QStringLiteral("http://www.amazon.com/Best-Sellers-Tools-Home-Improvement/zgbs/hi&pg=1");

// The storefront on this thread's event loop, any number of connections at once (the engine
// opens several and may leave some idle): the list page for its path, "not here" for anything
// else, each answer closing its connection.
class Storefront : public QObject
{
public:
    explicit Storefront(QByteArray page) : m_page(std::move(page))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &head = m_heads[socket];
        head += socket->readAll();
        // The page's https:// images and scripts come here too; a TLS greeting gets no answer
        // but a closed connection, as from a host that does not serve them.
        if (!head.isEmpty() && (head[0] < 'A' || head[0] > 'Z')) {
            m_heads.remove(socket);
            socket->abort();
            return;
        }
        if (!head.contains("\r\n\r\n"))
            return;
        const bool list = head.left(head.indexOf('\n')).contains("/zgbs/hi");
        m_heads.remove(socket);
        const QByteArray body = list ? m_page : QByteArray("not here");
        socket->write("HTTP/1.1 " + QByteArray(list ? "200 OK" : "404 Not Found")
                      + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QByteArray m_page;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_heads;
};

// Lets the storefront answer while the fetcher waits.
class EventsHost : public Host
{
public:
    void processEvents() override { QCoreApplication::processEvents(); }
    void showWarning(const QString &) override {}
    bool askYesNo(const QString &) override { return false; }
    void openUrl(const QString &) override {}
    void setStatusText(const QString &) override {}
    void setProgress(int, int) override {}
};

double peakRssMib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The resident memory of this process's children (the engine's helpers), from /proc.
double childrenRssMib()
{
    double kib = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            QFile status(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(pid.trimmed())));
            if (pid.trimmed().isEmpty() || !status.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    kib += line.mid(6).trimmed().split(' ').value(0).toDouble();
        }
    }
    return kib / 1024.0;
}

void BM_PlainRead(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        StringGrid grid;
        ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
        PageRequest request;
        request.url = pageUrl;
        request.category = QStringLiteral("Tools");
        PageReadOptions options;
        options.domain = QStringLiteral("amazon.com");
        options.decimalSeparator = QStringLiteral(".");
        ExtractAmazonItems(grid, request, options);
        rows = grid.rowCount() - 1;
    }
    state.counters["rows"] = rows;
    state.counters["rss_mib"] = peakRssMib();
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_BrowserRead(benchmark::State &state)
{
    int cards = 0;
    for (auto _ : state) {
        FetchSettings settings;
        settings.acceptLanguage = storefrontLanguage(QStringLiteral("amazon.com"));
        const BrowserPage shown = readPageInBrowser(pageUrl, settings);
        if (!shown.failure.isEmpty())
            state.SkipWithError(shown.failure.toUtf8().constData());
        cards = int(shown.html.count(QStringLiteral("id=\"gridItemRoot\"")));
    }
    state.counters["cards"] = cards;
    state.counters["rss_mib"] = peakRssMib();
    state.counters["engine_rss_mib"] = childrenRssMib();
}
BENCHMARK(BM_BrowserRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    clearOtherProxies();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    Storefront store(QByteArray::fromStdString(capturedUsPage()));
    proxyThrough(store.port());
    // Read by the engine when it starts, at the first page it reads.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")
                                              + " --host-resolver-rules=\"MAP * 127.0.0.1:"
                                              + QByteArray::number(store.port()) + '"');
    EventsHost host;
    setCurrentHost(&host);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setCurrentHost(nullptr);
    return 0;
}
