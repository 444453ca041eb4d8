// Time from process start to the main window shown, for the program (with every window created
// and the category browser's engine deferred) next to a minimal Qt Widgets program showing one
// empty main window. The first opening of the category browser (the engine's start and its
// loading page) is reported on its own. Each iteration starts a fresh process.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Launch
{
    double secondsToShown = -1;
    double browserSeconds = -1;
};

// Starts `program` and reads its stdout until it has reported "shown" and ended.
Launch launch(const char *program, const std::vector<std::string> &extraArgs = {})
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char *> argv{const_cast<char *>(program)};
    for (const std::string &a : extraArgs)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    Launch result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return {};
    }
    std::string text;
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, std::size_t(n));
        if (result.secondsToShown < 0 && text.find("shown\n") != std::string::npos)
            result.secondsToShown =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (const auto at = text.find("browser "); at != std::string::npos)
        result.browserSeconds = std::strtod(text.c_str() + at + 8, nullptr) / 1e9;
    return result;
}

void reportShown(benchmark::State &state, const char *program)
{
    for (auto _ : state) {
        const Launch l = launch(program);
        if (l.secondsToShown < 0) {
            state.SkipWithError("the program did not report its window");
            return;
        }
        state.SetIterationTime(l.secondsToShown);
    }
}

void BM_MinimalWindow(benchmark::State &state)
{
    reportShown(state, STARTUP_BENCH_MINIMAL);
}

void BM_TallyglassMainWindow(benchmark::State &state)
{
    reportShown(state, STARTUP_BENCH_PROBE);
}

void BM_CategoryBrowserFirstOpen(benchmark::State &state)
{
    for (auto _ : state) {
        const Launch l = launch(STARTUP_BENCH_PROBE, {"--open-browser"});
        if (l.browserSeconds < 0) {
            state.SkipWithError("the probe did not report the browser");
            return;
        }
        state.SetIterationTime(l.browserSeconds);
    }
}

} // namespace

BENCHMARK(BM_MinimalWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_TallyglassMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_CategoryBrowserFirstOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // Windows without a display, and the web engine's sandbox off where it cannot run (root).
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
