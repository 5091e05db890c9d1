/*
 * Checks that ExtractTag returns the text between an opening and a closing tag only when the whole
 * line is exactly that lower-case pair, and an empty string otherwise.
 */
#include "online/replytag.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplyTag, ExtractsOnlyAnExactlyTaggedLine)
{
    struct Case {
        const char *line;
        const char *tag;
        const char *expected;
    };
    // Each rejected line differs from a match in one way: case, a leading or trailing space, a
    // carriage return, no content, another closing tag, or none.
    const Case cases[] = {
        {"<version>2.3</version>", "version", "2.3"},
        {"<version>2.3</version>", "Version", "2.3"},             // the tag argument is lower-cased
        {"<url>https://a.example/x?a=<b></url>", "url", "https://a.example/x?a=<b>"},
        {"<VERSION>2.3</VERSION>", "version", ""},                // the line is compared as it is
        {" <version>2.3</version>", "version", ""},
        {"<version>2.3</version> ", "version", ""},
        {"<version>2.3</version>\r", "version", ""},
        {"<version></version>", "version", ""},
        {"<version>2.3</url>", "version", ""},
        {"<version>", "version", ""},
        {"", "version", ""},
        {"<>2.3</>", "", ""},
    };
    for (const Case &c : cases) {
        // The streamed line and tag show which case failed.
        EXPECT_EQ(ExtractTag(QString::fromUtf8(c.line), QString::fromUtf8(c.tag)), QString::fromUtf8(c.expected))
            << c.line << " / " << c.tag;
    }
}

} // namespace
