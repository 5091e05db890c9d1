/*
 * Tests the non-visual half of feedback: trimming and joining the text, building the request
 * lines, the default address, and posting to a local service, where only a reply of OK with blanks
 * around it at most counts as delivered and a transfer that cannot be verified never counts.
 */
#include "online/feedbackrequest.h"

#include "support/localwebservice.h"

#include <gtest/gtest.h>

namespace {

TEST(FeedbackTextTest, TrimsControlsAndJoinsTheChoiceWithOneCarriageReturn)
{
    // Characters with codes up to 32 go from both ends, including \x01 and \x1f, while line breaks
    // and spaces inside stay.
    EXPECT_EQ(TrimControls(QStringLiteral(" \t\r\n\x01 body\r\n  text \x1f\n")), QStringLiteral("body\r\n  text"));
    EXPECT_EQ(TrimControls(QStringLiteral(" \r\n\t ")), QString());
    // A no-break space has code 160, above 32, so it is kept at both ends.
    EXPECT_EQ(TrimControls(QStringLiteral("\u00a0x\u00a0")), QStringLiteral("\u00a0x\u00a0")); // above 32: kept

    // With no choice the body stands alone; an untranslated caption appears once, a translated one
    // as the original followed by the translation in parentheses, then a carriage return and the
    // body.
    EXPECT_EQ(FeedbackText(QString(), QStringLiteral("B")), QStringLiteral("B"));
    EXPECT_EQ(FeedbackText(ChoiceText(QStringLiteral("I dislike it!"), QStringLiteral("I dislike it!")),
                           QStringLiteral("B")),
              QStringLiteral("I dislike it!\rB"));
    EXPECT_EQ(FeedbackText(ChoiceText(QStringLiteral("I like it!"), QStringLiteral("Gefällt mir!")), QStringLiteral("B")),
              QStringLiteral("I like it! (Gefällt mir!)\rB"));
}

TEST(FeedbackTextTest, EmailLineOnlyForAnAddress)
{
    const QStringList withoutAddress =
        FeedbackRequestLines(QStringLiteral("C - P"), QStringLiteral("2.2"), QStringLiteral("F"), QString());
    // Fields come out as name=value lines in a fixed order, with email appended last only when an
    // address is given.
    EXPECT_EQ(withoutAddress, (QStringList{QStringLiteral("cmd=feedback"), QStringLiteral("appname=C - P"),
                                           QStringLiteral("version=2.2"), QStringLiteral("feedback=F")}));
    const QStringList withAddress =
        FeedbackRequestLines(QStringLiteral("C - P"), QStringLiteral("2.2"), QStringLiteral("F"), QStringLiteral("a@b.c"));
    EXPECT_EQ(withAddress, withoutAddress + QStringList{QStringLiteral("email=a@b.c")});
}

TEST(FeedbackServiceTest, DefaultAddressIsHttps)
{
    EXPECT_TRUE(FeedbackService().url.startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(FeedbackService().url.endsWith(QStringLiteral("/php/feedback.php")));
}

struct ReplyCase {
    QByteArray body;
    bool accepted;
};

class FeedbackReplyTest : public testing::TestWithParam<ReplyCase>
{
};

// Each post goes out once, whatever the reply: there is no second attempt.
TEST_P(FeedbackReplyTest, OnlyATrimmedOkCountsAsReceived)
{
    // Each case gets its own service, so received() counts only this post.
    LocalWebService service;
    service.setReply(QStringLiteral("/php/feedback.php"), {200, GetParam().body});
    const FeedbackService target{service.url(QStringLiteral("/php/feedback.php")), service.authorityFile()};

    EXPECT_EQ(PostFeedback(target, {QStringLiteral("cmd=feedback")}), GetParam().accepted)
        << GetParam().body.toStdString();
    EXPECT_EQ(service.received().size(), 1);
}

// Blanks and line breaks around OK are ignored; another case, extra punctuation, an empty body, an
// inner space or a second OK all fail.
INSTANTIATE_TEST_SUITE_P(Replies, FeedbackReplyTest,
                         testing::Values(ReplyCase{"OK", true}, ReplyCase{"  OK", true}, ReplyCase{"OK\r\n", true},
                                         ReplyCase{"\r\nOK\n", true}, ReplyCase{"ok", false}, ReplyCase{"OK.", false},
                                         ReplyCase{"", false}, ReplyCase{"O K", false},
                                         ReplyCase{"OK\r\nOK", false}));

TEST(FeedbackServiceTest, FailedTransfersCountAsNotReceived)
{
    LocalWebService service;
    service.setReply(QStringLiteral("/php/feedback.php"), {200, "OK"});
    const QString url = service.url(QStringLiteral("/php/feedback.php"));

    // A certificate the system does not trust: the post fails instead of going on unverified.
    EXPECT_FALSE(PostFeedback({url, QString()}, {QStringLiteral("cmd=feedback")}));
    // Nobody listening.
    EXPECT_FALSE(PostFeedback({QStringLiteral("https://127.0.0.1:1/php/feedback.php"), service.authorityFile()},
                              {QStringLiteral("cmd=feedback")}));
    // Neither post reached the service, so the untrusted certificate stopped the first before any
    // request was read.
    EXPECT_TRUE(service.received().isEmpty());
}

TEST(FeedbackServiceTest, PlainHttpIsNeverUsed)
{
    // A plain HTTP service answering OK still counts as a failure, and no request reaches it.
    LocalWebService plain(LocalWebService::Transport::Http);
    plain.setReply(QStringLiteral("/php/feedback.php"), {200, "OK"});
    EXPECT_FALSE(PostFeedback({plain.url(QStringLiteral("/php/feedback.php")), plain.authorityFile()},
                              {QStringLiteral("cmd=feedback")}));
    EXPECT_TRUE(plain.received().isEmpty());
}

} // namespace
