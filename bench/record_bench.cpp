// Saving and loading project files of product rows, and exporting them as CSV, next to writing
// and reading the same number of bytes with plain file calls (the floor). Row counts go up tenfold to the most a project file
// holds (65,535 products and the header row), so the ratio of the two shows any step that is not
// linear; 10,000 rows are timed as well.

#include "Extractor.h"
#include "ListPageFixture.h"
#include "ProductTable.h"
#include "RecordFile.h"
#include "TextExport.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>

#include <unistd.h>

using namespace tallyglass;
using testing_support::ListPageFixture;
using testing_support::ProductSpec;

namespace {

// A results table of `products` rows as runs leave it: the rows of a page of 100 products read
// by the extractor, over and over, each with a rank, ID and title of its own.
StringGrid productGrid(int products)
{
    QString page;
    for (int n = 1; n <= 100; ++n) {
        ProductSpec p = ProductSpec::numbered(n);
        p.title = QStringLiteral("Product %1 with a title of ordinary length, in a box").arg(n);
        if (n % 9 == 0)
            p.title += QStringLiteral(" — édition spéciale");
        if (n % 7 == 0)
            p.hasReviews = false;
        page += ListPageFixture::instance().product(p);
    }
    const ListPage read = readListPage(ListPageFixture::instance().page(page), QStringLiteral("Books"),
                                       QStringLiteral("amazon.com"), QStringLiteral("."));
    StringGrid grid;
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 800);
    grid.setCellColour(product::ListPrice, 0, ProductTable::filteredSortHighlight);
    StringGrid rows(product::ColumnCount, 1);
    rows.setRowCount(1 + products);
    for (int r = 1; r <= products; ++r) {
        const ProductRow &src = read.rows[size_t((r - 1) % read.rows.size())];
        for (int c = 0; c < product::ColumnCount; ++c)
            rows.setCell(c, r, src[size_t(c)]);
        const QString id = QStringLiteral("B1%1").arg(r, 8, 10, QLatin1Char('0'));
        rows.setCell(product::Rank, r, QString::number(r % 100 + 1));
        rows.setCell(product::LinkMark, r, QStringLiteral("<Z>http://www.amazon.com/Product/dp/%1</Z>").arg(id));
        rows.setCell(product::Title, r, src[product::Title] + u' ' + QString::number(r));
    }
    grid.appendRowsFrom(rows, 1);
    grid.removeRow(1); // the empty row 1 of the fresh table
    return grid;
}

struct Fixture
{
    QTemporaryDir dir;
    StringGrid grid;
    QString path;
    QString plainPath;
    QByteArray bytes; // the file, as the floor writes and reads it
    QString csvPath;
    QByteArray csv;   // the CSV export, as its floor writes it

    explicit Fixture(int products) : grid(productGrid(products))
    {
        path = dir.filePath(QStringLiteral("table.tgp"));
        plainPath = dir.filePath(QStringLiteral("plain.bin"));
        if (!saveRecordFile(grid, path).ok())
            std::abort();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            std::abort();
        bytes = f.readAll();
        csvPath = dir.filePath(QStringLiteral("table.csv"));
        csv = exportText(grid);
    }
};

void plainWrite(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
}

QByteArray plainRead(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    return f.readAll();
}

void setBytes(benchmark::State &state, const Fixture &f)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * f.bytes.size());
    state.counters["file_MB"] = double(f.bytes.size()) / (1 << 20);
}

void BM_Save(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        if (!saveRecordFile(f.grid, f.path).ok())
            state.SkipWithError("save failed");
    }
    setBytes(state, f);
}

void BM_SaveFloor(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state)
        plainWrite(f.plainPath, f.bytes);
    setBytes(state, f);
}

// A save goes through a temporary file that is flushed to the disk before it replaces the old
// one, so that a crash never leaves half a file: the floor with that same flush.
void BM_SaveFloorSynced(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        QFile file(f.plainPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(f.bytes) != f.bytes.size() || !file.flush()
            || ::fsync(file.handle()) != 0)
            std::abort();
    }
    setBytes(state, f);
}

void BM_Load(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        StringGrid target;
        if (!loadRecordFile(f.path, target).ok())
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(target);
    }
    setBytes(state, f);
}

void BM_LoadFloor(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    plainWrite(f.plainPath, f.bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(f.plainPath));
    setBytes(state, f);
}

void setCsvBytes(benchmark::State &state, const Fixture &f)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * f.csv.size());
    state.counters["file_MB"] = double(f.csv.size()) / (1 << 20);
}

// The whole export: building the lines, then the write through a temporary file and a rename.
void BM_ExportCsv(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        if (!saveTextExport(f.grid, f.csvPath).ok())
            state.SkipWithError("export failed");
    }
    setCsvBytes(state, f);
}

void BM_ExportCsvFloor(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state)
        plainWrite(f.plainPath, f.csv);
    setCsvBytes(state, f);
}

void BM_ExportCsvFloorSynced(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        QFile file(f.plainPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(f.csv) != f.csv.size() || !file.flush()
            || ::fsync(file.handle()) != 0)
            std::abort();
    }
    setCsvBytes(state, f);
}

constexpr int smallRows = 6553;
constexpr int largeRows = 65535;

// Wall time: the disk's part of a save is no CPU time.
BENCHMARK(BM_Save)->Arg(smallRows)->Arg(10000)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFloor)->Arg(smallRows)->Arg(10000)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFloorSynced)->Arg(smallRows)->Arg(10000)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load)->Arg(smallRows)->Arg(10000)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFloor)->Arg(smallRows)->Arg(10000)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportCsv)->Arg(smallRows)->Arg(10000)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportCsvFloor)->Arg(smallRows)->Arg(10000)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportCsvFloorSynced)->Arg(smallRows)->Arg(10000)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten times the rows against one: both sizes in the same iteration, so the machine's state is
// shared. Linear gives about 10.
void BM_ScalingTenfold(benchmark::State &state)
{
    Fixture small(smallRows);
    Fixture large(largeRows);
    using Clock = std::chrono::steady_clock;
    Clock::duration saveSmall{}, saveLarge{}, loadSmall{}, loadLarge{}, csvSmall{}, csvLarge{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        saveRecordFile(small.grid, small.path);
        auto t1 = Clock::now();
        saveRecordFile(large.grid, large.path);
        auto t2 = Clock::now();
        {
            StringGrid g;
            loadRecordFile(small.path, g);
        }
        auto t3 = Clock::now();
        {
            StringGrid g;
            loadRecordFile(large.path, g);
        }
        auto t4 = Clock::now();
        saveTextExport(small.grid, small.csvPath);
        auto t5 = Clock::now();
        saveTextExport(large.grid, large.csvPath);
        auto t6 = Clock::now();
        csvSmall += t5 - t4;
        csvLarge += t6 - t5;
        saveSmall += t1 - t0;
        saveLarge += t2 - t1;
        loadSmall += t3 - t2;
        loadLarge += t4 - t3;
    }
    state.counters["save_ratio"] = double(saveLarge.count()) / double(saveSmall.count());
    state.counters["load_ratio"] = double(loadLarge.count()) / double(loadSmall.count());
    state.counters["csv_ratio"] = double(csvLarge.count()) / double(csvSmall.count());
}
BENCHMARK(BM_ScalingTenfold)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
