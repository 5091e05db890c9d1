/*
 * Checks ErrorBoxText against pairs of message and expected text: a point is added when the last
 * character's code is above the point's, as with a letter, digit or '?', and not after '.', '!',
 * ')' or an empty message.
 */
#include "windowkit/errorbox.h"

#include <gtest/gtest.h>

TEST(ErrorBoxTextTest, AppendsAPointOnlyAfterCharactersAboveIt)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Bitmaps must be 24 bit", "Bitmaps must be 24 bit."},
        {"Done.", "Done."},
        {"Why?", "Why?."},             // '?' comes after '.'
        {"Failed!", "Failed!"},        // '!' comes before '.'
        {"Code 7", "Code 7."},
        {"(.png)", "(.png)"},          // ')' comes before '.'
        {"", ""},
    };
    for (const auto &[message, shown] : cases)
        EXPECT_EQ(ErrorBoxText(QString::fromUtf8(message)), QString::fromUtf8(shown)) << message;
}
