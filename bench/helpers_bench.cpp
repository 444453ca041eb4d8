// The text helpers on degenerate input at 100 KB and 1 MB: the time per byte must stay flat
// (linear), not grow with the input (quadratic re-scanning).

#include "header.h"

#include <benchmark/benchmark.h>

using namespace tallyglass;

namespace {

// Kinds of degenerate input; `sizes` walks them from AllLt to PageLike, so PageLike must stay last
// and `inputName` must list them in the same order.
enum Input { AllLt, AllGt, OpenDivs, Unbalanced, PageLike };

// Each kind repeats a fixed pattern to about `size` characters, rounded down. Example: OpenDivs at
// 1 MB repeats the 5-character "<div>" 1048576 / 5 = 209715 times, which gives 1048575 characters.
QString makeInput(int kind, qsizetype size)
{
    switch (kind) {
    case AllLt:
        return QString(size, u'<');
    case AllGt:
        return QString(size, u'>');
    case OpenDivs:
        return QStringLiteral("<div>").repeated(size / 5);
    case Unbalanced:
        return QStringLiteral("<div><b>x</div></b><i>").repeated(size / 22);
    default:
        return QStringLiteral("<li class=\"zg_item\"><a href=\"/dp/B000\">Title &amp; more</a>"
                              "<span>4.5 out of 5 stars</span></li>\r\n")
            .repeated(size / 90);
    }
}

const char *inputName(int kind)
{
    static const char *names[] = {"all<", "all>", "open-divs", "unbalanced", "page-like"};
    return names[kind];
}

template <typename F>
void runHelper(benchmark::State &state, F f)
{
    // range(0) is the Input kind and range(1) the size in characters.
    const QString input = makeInput(int(state.range(0)), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(f(input));
    // A QString holds UTF-16, two bytes per character, so the reported rate counts the memory that
    // was scanned.
    state.SetBytesProcessed(state.iterations() * input.size() * 2);
    state.SetLabel(inputName(int(state.range(0))));
}

// The helpers that take a tag or prefix get "div" or "<d", the tag that OpenDivs and Unbalanced
// repeat.
void BM_ParseITags(benchmark::State &s) { runHelper(s, [](const QString &t) { return ParseITags(t, QStringLiteral("div")); }); }
void BM_ParseOutData(benchmark::State &s) { runHelper(s, [](const QString &t) { return ParseOutData(t); }); }
void BM_StripHTML(benchmark::State &s) { runHelper(s, [](const QString &t) { return StripHTML(t); }); }
void BM_deletesub(benchmark::State &s) { runHelper(s, [](const QString &t) { return deletesub(QStringLiteral("<d"), t); }); }
void BM_GetCategoryFromTitle(benchmark::State &s) { runHelper(s, [](const QString &t) { return GetCategoryFromTitle(t); }); }
void BM_StripNumber(benchmark::State &s) { runHelper(s, [](const QString &t) { return StripNumber(t); }); }

// Five kinds times two sizes makes ten argument pairs per helper: 102400 and 1048576 characters.
void sizes(benchmark::internal::Benchmark *b)
{
    for (int kind = AllLt; kind <= PageLike; ++kind)
        for (qsizetype size : {qsizetype(100) << 10, qsizetype(1) << 20})
            b->Args({kind, size});
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_ParseITags)->Apply(sizes);
BENCHMARK(BM_ParseOutData)->Apply(sizes);
BENCHMARK(BM_StripHTML)->Apply(sizes);
BENCHMARK(BM_deletesub)->Apply(sizes);
BENCHMARK(BM_GetCategoryFromTitle)->Apply(sizes);
BENCHMARK(BM_StripNumber)->Apply(sizes);

BENCHMARK_MAIN();
