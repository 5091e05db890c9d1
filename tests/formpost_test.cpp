/*
 * Tests PostForm against a LocalWebService that records each request it receives and answers with
 * a canned reply. The fixture runs every TEST_P once over plain HTTP and once over HTTPS, and its
 * post helper passes PostOptions that trust the service's own certificate authority. The shared
 * cases cover form encoding, reply decoding by charset, the time-out, the abort flag, and the
 * limits on time and size. Further tests hold what differs between the transports: headers, error
 * statuses, certificates and redirects.
 */
#include "online/formpost.h"

#include "online/clientidentity.h"

#include "support/localwebservice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using Transport = LocalWebService::Transport;
using Form = QList<QPair<QString, QString>>;


class FormPostTest : public testing::TestWithParam<Transport>
{
protected:
    // Members are initialised in declaration order, so the service exists before
    // trustTestAuthority reads its authority file; swapping these two lines would read from an
    // unconstructed service.
    LocalWebService service{GetParam()};
    PostOptions trustTestAuthority{service.authorityFile()};

    // Every fixture call trusts the test authority and, unless told otherwise, allows 10 seconds.
    QString post(const QString &url, const QStringList &lines, int timeoutMs = 10000)
    {
        return PostForm(url, lines, timeoutMs, trustTestAuthority);
    }
};

TEST_P(FormPostTest, FormArrivesIntactAfterDecoding)
{
    // The reply ends in CRLF so the test also shows that the body comes back unchanged, line
    // ending included.
    service.setReply(QStringLiteral("/form"), {200, "<version>2.3</version>\r\n"});
    const QString osText = OsDescription();
    // Each line is "name=value". The expected form shows the rules: only the first "=" splits, an
    // empty value stays as an empty string, a line with an empty name or with no "=" is dropped,
    // and the order of the rest is kept.
    const QStringList lines{
        QStringLiteral("cmd=check"),
        QStringLiteral("os=") + osText,
        QStringLiteral("text=a, b & c = [d] {e} 100% +1 Grüße, Ελλάδα"),
        QStringLiteral("expr=a=b=c"),       // split at the first "=" only
        QStringLiteral("guid="),            // empty value
        QStringLiteral("=no name"),         // left out
        QStringLiteral("no equals sign"),   // left out
        QStringLiteral("local=de-DE"),
    };

    EXPECT_EQ(post(service.url(QStringLiteral("/form")), lines), QStringLiteral("<version>2.3</version>\r\n"));

    // The service decodes the posted body into name and value pairs, so this compares what the
    // server saw, not the bytes sent.
    const QList<ReceivedRequest> received = service.received();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].method, QStringLiteral("POST"));
    const Form expected{
        {QStringLiteral("cmd"), QStringLiteral("check")},
        {QStringLiteral("os"), osText},
        {QStringLiteral("text"), QStringLiteral("a, b & c = [d] {e} 100% +1 Grüße, Ελλάδα")},
        {QStringLiteral("expr"), QStringLiteral("a=b=c")},
        {QStringLiteral("guid"), QString()},
        {QStringLiteral("local"), QStringLiteral("de-DE")},
    };
    EXPECT_EQ(received[0].form, expected);
}

TEST_P(FormPostTest, BodyIsEncodedByteForByte)
{
    // The reply does not matter here; only the request body is checked.
    service.setReply(QStringLiteral("/form"), {200, "ok"});
    post(service.url(QStringLiteral("/form")),
         {QStringLiteral("a b=x y"), QStringLiteral("keep=*-._"), QStringLiteral("esc=~/é"), QStringLiteral("guid=")});
    ASSERT_EQ(service.received().size(), 1);
    // Worked through: a space becomes "+", and "*-._" stay as they are. "~" becomes %7E and "/"
    // becomes %2F. "é" is sent as its UTF-8 bytes C3 A9, giving %C3%A9. Pairs are joined with "&",
    // and the empty guid leaves "guid=".
    EXPECT_EQ(service.received()[0].body, QByteArray("a+b=x+y&keep=*-._&esc=%7E%2F%C3%A9&guid="));
}

TEST_P(FormPostTest, ReplyIsDecodedByItsCharset)
{
    struct Case {
        QByteArray contentType;
        QByteArray body;
        QString expected;
    };
    // Each case names the charset differently: none at all, UTF-8, a quoted iso-8859-1 where E9 is
    // é, and windows-1252 where byte 0x80 is the euro sign.
    const Case cases[] = {
        {"text/plain", "Gr\xC3\xBC\xC3\x9F" "e", QStringLiteral("Grüße")},                 // none named: UTF-8
        {"text/plain; charset=UTF-8", "\xC3\xA9", QStringLiteral("é")},
        {"text/html; charset=\"iso-8859-1\"", "caf\xE9", QStringLiteral("café")},
        {"text/plain; charset=windows-1252", "\x80 5", QStringLiteral("€ 5")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.contentType.constData());
        // The same path is answered anew for each case; SCOPED_TRACE above tags any failure with
        // its content type.
        service.setReply(QStringLiteral("/text"), {200, c.body, c.contentType});
        EXPECT_EQ(post(service.url(QStringLiteral("/text")), {QStringLiteral("cmd=check")}), c.expected);
    }
}

TEST_P(FormPostTest, SilentServerRaisesAfterTheTimeOut)
{
    // A silent reply accepts the request and never answers. The call must throw after its 500 ms,
    // and the request still counts as received once.
    service.setReply(QStringLiteral("/slow"), CannedReply::silence());
    EXPECT_THROW(post(service.url(QStringLiteral("/slow")), {QStringLiteral("cmd=check")}, 500), std::runtime_error);
    EXPECT_EQ(service.received().size(), 1);
}

TEST_P(FormPostTest, AbortFlagStopsTheTransfer)
{
    service.setReply(QStringLiteral("/slow"), CannedReply::silence());
    const QString url = service.url(QStringLiteral("/slow"));
    // The abort flag is read before anything is sent: when it is already true, PostForm throws and
    // the service sees no request.
    std::atomic<bool> stop{true};
    PostOptions options = trustTestAuthority;
    options.abort = &stop;

    // Already set: nothing goes out.
    EXPECT_THROW(PostForm(url, {QStringLiteral("cmd=check")}, 20000, options), std::runtime_error);
    EXPECT_TRUE(service.received().isEmpty());

    // Set while the reply is awaited: the call gives up long before its time-out would.
    stop = false;
    std::atomic<bool> requestArrived{false};
    // The helper thread sets the flag only once the request has arrived, so the main thread's
    // PostForm must notice it while waiting for the reply. The exact message tells this
    // abandonment apart from a time-out.
    std::thread stopper([&] {
        // Stops the call even when the request never arrives, so a fault cannot hang the test.
        requestArrived = service.waitForRequests(1, std::chrono::seconds(30));
        stop = true;
    });
    try {
        PostForm(url, {QStringLiteral("cmd=check")}, 20000, options);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "The transfer was abandoned");
    }
    // Joining first makes sure the thread's write to requestArrived is finished before it is read.
    stopper.join();
    EXPECT_TRUE(requestArrived) << "the request never reached the service";
}

// Servers that keep sending: neither may hold the caller past the deadline or fill its memory.
TEST_P(FormPostTest, EndlessRepliesStopAtTheirLimits)
{
    using std::chrono::milliseconds;
    // Returns the error text, or "no exception", so that a mismatch in EXPECT_EQ shows what
    // actually happened.
    const auto failureOf = [this](const QString &path, int timeoutMs) -> std::string {
        try {
            post(service.url(path), {QStringLiteral("cmd=check")}, timeoutMs);
        } catch (const std::runtime_error &error) {
            return error.what();
        }
        return "no exception";
    };

    // A byte every 300 ms never lets the 1-second wait run out; without a deadline the 40 bytes
    // would arrive whole after 12 s.
    service.setReply(QStringLiteral("/drip"), CannedReply::trickle("x", milliseconds(300), 40));
    EXPECT_EQ(failureOf(QStringLiteral("/drip"), 1000), "The server's reply did not come within the limit of 3000 milliseconds");

    // 64 KiB pieces up to 256 MiB, as fast as they go; without a cap they would all be kept.
    service.setReply(QStringLiteral("/endless"), CannedReply::trickle(QByteArray(64 * 1024, 'x'), milliseconds(0), 4096));
    // 4096 pieces of 64 KiB make 256 MiB. The cap of 1048576 bytes (1 MiB) is passed within the
    // seventeenth piece.
    EXPECT_EQ(failureOf(QStringLiteral("/endless"), 10000), "The server's reply is larger than the limit of 1048576 bytes");

    // A large reply within the cap comes whole.
    service.setReply(QStringLiteral("/large"), CannedReply::trickle(QByteArray(64 * 1024, 'y'), milliseconds(0), 15));
    // 15 pieces make 983040 bytes, just under the 1 MiB cap. The reply is all ASCII 'y', so the
    // string's length equals its byte count.
    EXPECT_EQ(post(service.url(QStringLiteral("/large")), {QStringLiteral("cmd=check")}).size(), 15 * 64 * 1024);
}

TEST_P(FormPostTest, UnreachableServerRaisesWithTheClientsMessage)
{
    QString url;
    {
        // The service is destroyed at the end of this block, so nothing listens at the URL it
        // gave. Only a non-empty message is required.
        LocalWebService gone(GetParam());
        url = gone.url(QStringLiteral("/form"));
    }
    try {
        post(url, {QStringLiteral("cmd=check")}, 2000);
        FAIL() << "no exception";
    } catch (const std::runtime_error &error) {
        EXPECT_STRNE(error.what(), "");
    }
}

// The name generator gives each instantiated test the suffix "Http" or "Https".
INSTANTIATE_TEST_SUITE_P(Transports, FormPostTest, testing::Values(Transport::Http, Transport::Https),
                         [](const testing::TestParamInfo<Transport> &info) {
                             return info.param == Transport::Http ? "Http" : "Https";
                         });

TEST(FormPostHttps, SendsItsHeadersAndTakesSchemeInAnyCase)
{
    LocalWebService service(Transport::Https);
    service.setReply(QStringLiteral("/form"), {200, "ok"});
    QString url = service.url(QStringLiteral("/form"));
    // The scheme is upper-cased, and the call must still take it as HTTPS.
    url.replace(QStringLiteral("https://"), QStringLiteral("HTTPS://"));

    EXPECT_EQ(PostForm(url, {QStringLiteral("cmd=check")}, 10000, {service.authorityFile()}), QStringLiteral("ok"));
    ASSERT_EQ(service.received().size(), 1);
    const ReceivedRequest request = service.received()[0];
    // Over HTTPS the request asks the server to close the connection and names UTF-8 in its
    // content type; the HTTP test below expects neither.
    EXPECT_EQ(request.header("Connection"), QByteArray("close"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
}

TEST(FormPostHttps, ErrorStatusReturnsThePage)
{
    LocalWebService service(Transport::Https);
    // Over HTTPS an error status returns its page as the result, while over HTTP (further down)
    // the same reply raises.
    service.setReply(QStringLiteral("/form"), {500, "<h1>Internal error</h1>", "text/html"});
    EXPECT_EQ(PostForm(service.url(QStringLiteral("/form")), {QStringLiteral("cmd=check")}, 10000,
                       {service.authorityFile()}),
              QStringLiteral("<h1>Internal error</h1>"));
}

TEST(FormPostHttps, UntrustedCertificateRaises)
{
    LocalWebService service(Transport::Https);
    service.setReply(QStringLiteral("/form"), {200, "ok"});
    // Without the test authority only the system's store is trusted, which never signed this server.
    EXPECT_THROW(PostForm(service.url(QStringLiteral("/form")), {QStringLiteral("cmd=check")}), std::runtime_error);
    EXPECT_TRUE(service.received().isEmpty());
}

TEST(FormPostHttp, SendsOnlyThePlainContentType)
{
    LocalWebService service(Transport::Http);
    service.setReply(QStringLiteral("/form"), {200, "ok"});
    PostForm(service.url(QStringLiteral("/form")), {QStringLiteral("cmd=check")});
    ASSERT_EQ(service.received().size(), 1);
    const ReceivedRequest request = service.received()[0];
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_NE(request.header("Connection"), QByteArray("close"));
}

TEST(FormPostHttp, ErrorStatusRaisesWithStatusText)
{
    LocalWebService service(Transport::Http);
    service.setReply(QStringLiteral("/form"), {500, "<h1>Internal error</h1>", "text/html"});
    try {
        PostForm(service.url(QStringLiteral("/form")), {QStringLiteral("cmd=check")});
        FAIL() << "no exception";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("500 Internal Server Error"), std::string::npos) << error.what();
    }
}

TEST(FormPostHttp, RedirectsAreNotFollowed)
{
    struct Case {
        int status;
        QByteArray location;
        bool raises;
    };
    // A 301, 302, 303 or 307 with a location gives an empty result. A 302 with no location and a
    // 304 both raise.
    const Case cases[] = {
        {301, "/moved", false},
        {302, "/moved", false},
        {303, "http://127.0.0.1:1/elsewhere", false},
        {307, "/moved", false},
        {302, "", true},        // no new location
        {304, "/moved", true},  // not a redirect
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // Each case gets a fresh service, so the count of one below proves that /moved, or the
        // 303's other host, was never requested.
        LocalWebService service(Transport::Http);
        service.setReply(QStringLiteral("/form"), {c.status, "redirect page", "text/plain", c.location});
        service.setReply(QStringLiteral("/moved"), {200, "moved page"});
        const QString url = service.url(QStringLiteral("/form"));
        if (c.raises) {
            EXPECT_THROW(PostForm(url, {QStringLiteral("cmd=check")}), std::runtime_error);
        } else {
            EXPECT_EQ(PostForm(url, {QStringLiteral("cmd=check")}), QString());
        }
        EXPECT_EQ(service.received().size(), 1);
    }
}

} // namespace
