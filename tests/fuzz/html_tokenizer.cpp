// The HTML tokenizer on arbitrary text: it ends, its tokens follow each other without gaps or
// overlaps, tags have names, attribute views lie inside their tag, and decoding a value never
// fails.

#include "FuzzCheck.h"
#include "HtmlTokenizer.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using tallyglass::HtmlTokenizer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    HtmlTokenizer t(html);
    qsizetype at = 0;
    qsizetype count = 0;
    while (t.next()) {
        FUZZ_CHECK(t.begin() == at);
        FUZZ_CHECK(t.end() > t.begin() && t.end() <= html.size());
        at = t.end();
        FUZZ_CHECK(++count <= html.size());
        const bool tag = t.kind() == HtmlTokenizer::Kind::StartTag
                         || t.kind() == HtmlTokenizer::Kind::EndTag;
        if (tag) {
            FUZZ_CHECK(!t.tagName().isEmpty());
            const QChar *first = html.constData() + t.begin();
            const QChar *last = html.constData() + t.end();
            for (const auto &a : t.attributes()) {
                FUZZ_CHECK(a.name.data() >= first && a.name.data() + a.name.size() <= last);
                (void)t.attribute(a.name.toString().toLower());
            }
        } else {
            FUZZ_CHECK(t.attributes().empty());
        }
    }
    FUZZ_CHECK(t.kind() == HtmlTokenizer::Kind::End);
    FUZZ_CHECK(at <= html.size());
    return 0;
}
