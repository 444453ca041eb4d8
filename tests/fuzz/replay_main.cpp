// Runs a fuzz target over saved inputs without libFuzzer, so that the ordinary and sanitizer
// builds (g++) replay the seed corpora and the saved findings as tests.
//
//   fuzz_<name> [--optional] PATH…
//
// Each PATH is a file or a folder whose files are replayed in name order. Without --optional a
// missing PATH or one that holds no input fails; with it, missing folders count as empty. A
// failing input aborts inside the target (a sanitizer report or a check), which fails the test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool replayFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = f.readAll();
    std::fprintf(stderr, "replaying %s (%lld bytes)\n", qPrintable(path), qint64(bytes.size()));
    // A copy of exactly the input's size, so that reading past the end is caught.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    bool optional = false;
    int replayed = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--optional") == 0) {
            optional = true;
            continue;
        }
        const QString path = QFile::decodeName(argv[i]);
        const QFileInfo info(path);
        if (info.isFile()) {
            ok = replayFile(path) && ok;
            ++replayed;
        } else if (info.isDir()) {
            const QStringList names =
                QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            for (const QString &name : names) {
                ok = replayFile(QDir(path).filePath(name)) && ok;
                ++replayed;
            }
        } else if (!optional) {
            std::fprintf(stderr, "no such file or folder: %s\n", qPrintable(path));
            ok = false;
        }
    }
    std::fprintf(stderr, "%d input(s) replayed\n", replayed);
    if (replayed == 0 && !optional)
        return 1;
    return ok ? 0 : 1;
}
