#include "app/helppage.h"

#include <gtest/gtest.h>

TEST(HelpPage, AddressIsSiteHelpSlug)
{
    const struct {
        const char *product;
        const char *address;
    } cases[] = {
        {"Photo Blend Tool", "https://zentrova.example/help/photo-blend-tool/"},
        {"Zentrova", "https://zentrova.example/help/zentrova/"},
        {"MIXED Case  Name", "https://zentrova.example/help/mixed-case--name/"},
        // Only A to Z are lowered; other letters and signs stay as they are.
        {"\xC3\x84rger Tool_2", "https://zentrova.example/help/%C3%84rger-tool_2/"},
        // A "?" or "#" in the name stays in the path instead of starting a query or fragment.
        {"What? #1", "https://zentrova.example/help/what%3F-%231/"},
    };
    for (const auto &c : cases) {
        const QUrl url = HelpPageUrl(QStringLiteral("https://zentrova.example/"), QString::fromUtf8(c.product));
        EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), c.address) << c.product;
    }
    EXPECT_EQ(helpSlug(QString::fromUtf8("\xC3\x84rger Tool")), QString::fromUtf8("\xC3\x84rger-tool"));
}
