// The window-free pieces of the version check: the request address with its time tag, and
// reading a dotted version as one whole number.

#include "ProgramValues.h"
#include "VersionCheck.h"

#include <gtest/gtest.h>

using namespace tallyglass;

TEST(VersionCheck, RequestAddressEndsInTheBareTimeTag)
{
    const QString url = QStringLiteral("http://maker.test/software/getversion.php?s=tglass");
    const struct
    {
        double fraction;
        QChar separator;
        const char *tag;
    } cases[] = {
        {0.5, u'.', "05"},        // noon: the point goes
        {0.5, u',', "0,5"},       // another separator stays
        {0.0, u'.', "0"},         // midnight
        {0.123456, u'.', "0123456"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(versionRequestAddress(url, c.fraction, c.separator),
                  url + u'&' + QString::fromLatin1(c.tag));
    }
}

TEST(VersionCheck, VersionsReadAsWholeNumbers)
{
    EXPECT_EQ(versionNumber(QStringLiteral("2.0.1.0")), 2010);
    EXPECT_EQ(versionNumber(QStringLiteral("  2.1")), 21); // leading blanks are allowed
    for (const char *bad : {"", "   ", "2.0.1.0 ", "v2.0", "-1", "+2", "2.0.1.0a",
                            "99999999999999999999"}) // too large for a whole number
        EXPECT_FALSE(versionNumber(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_TRUE(isNewerVersion(QStringLiteral("2.0.2.0"), QStringLiteral("2.0.1.0")));
    EXPECT_FALSE(isNewerVersion(QStringLiteral("2.0.2.0"), QString())); // no version of our own
    EXPECT_EQ(checkedVersionText(QStringLiteral("\r\n\t2.0.10.0 beta\r\n")), QStringLiteral("2.0.10."));
}

TEST(VersionCheck, MakerAddressesKeepAnHttpsScheme)
{
    setMakerAddresses(QStringLiteral("https://maker.test/"));
    EXPECT_EQ(VersionURL, QStringLiteral("https://maker.test/software/getversion.php?s=tglass"));
    setMakerAddresses(QStringLiteral("maker.test"));
    EXPECT_EQ(DownloadURL, QStringLiteral("http://maker.test/updates.php"));
    setMakerAddresses(QString());
    EXPECT_TRUE(HelpURL.isEmpty() && VersionURL.isEmpty() && TwitterShareURL.isEmpty());
}
