/*
 * Checks ErrorRecord: Append skips messages made only of blanks, control characters or no-break
 * spaces, keeps the others untrimmed, joins them with two carriage returns and sets HasError;
 * Clear empties both.
 */
#include "online/errorlog.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorLog, BlankMessagesAreIgnored)
{
    ErrorRecord log;
    for (const QString &blank : {QString(), QStringLiteral("   "), QStringLiteral(" \t\r\n\u0001\u00A0")})
        log.Append(blank);
    EXPECT_FALSE(log.HasError);
    EXPECT_EQ(log.Text, QString());
}

TEST(ErrorLog, MessagesAreJoinedWithTwoCarriageReturnsAndCleared)
{
    ErrorRecord log;
    log.Append(QStringLiteral("HTTPS Response:\rtimed out "));
    // A blank message between two real ones adds no separator, so only one pair of carriage
    // returns appears in the text.
    log.Append(QStringLiteral("  "));
    log.Append(QStringLiteral(" INVALIDSERVERRESPONSE"));
    EXPECT_TRUE(log.HasError);
    EXPECT_EQ(log.Text, QStringLiteral("HTTPS Response:\rtimed out \r\r INVALIDSERVERRESPONSE"));

    log.Clear();
    EXPECT_FALSE(log.HasError);
    EXPECT_EQ(log.Text, QString());
}

} // namespace
