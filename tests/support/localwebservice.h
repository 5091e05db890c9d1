#pragma once
// A real web server on 127.0.0.1 for tests of online code: plain HTTP or HTTPS (with a test
// authority made at run time), canned or computed replies per path, and a log of what arrived.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

struct ReceivedRequest {
    QString method;
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers; // in the order they arrived
    QByteArray body;                              // as sent
    QList<QPair<QString, QString>> form;          // the body decoded as an HTML form, in order

    // The first value of a header (names compared without letter case); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct CannedReply {
    CannedReply(int status = 200, QByteArray body = {}, QByteArray contentType = "text/plain; charset=utf-8",
                QByteArray location = {})
        : status(status), body(std::move(body)), contentType(std::move(contentType)), location(std::move(location))
    {
    }
    // A reply that never comes: the request hangs until the service is destroyed.
    static CannedReply silence()
    {
        CannedReply reply;
        reply.silent = true;
        return reply;
    }

    // A reply whose body comes in pieces: piece every interval, count times, then body. For a
    // server that drips a byte now and then, or one that sends without end (a large count).
    static CannedReply trickle(QByteArray piece, std::chrono::milliseconds interval, qint64 count,
                               QByteArray body = {})
    {
        CannedReply reply(200, std::move(body));
        reply.piece = std::move(piece);
        reply.pieceInterval = interval;
        reply.pieceCount = count;
        return reply;
    }

    int status;
    QByteArray body;
    QByteArray contentType;
    QByteArray location; // sent as the Location header when not empty
    bool silent = false;
    QByteArray piece;
    std::chrono::milliseconds pieceInterval{0};
    qint64 pieceCount = 0; // 0: the body goes out at once
};

class LocalWebService
{
public:
    enum class Transport { Http, Https };
    using Responder = std::function<CannedReply(const ReceivedRequest &)>;

    // Listens on a free port of 127.0.0.1 at once; raises std::runtime_error when it cannot.
    explicit LocalWebService(Transport transport = Transport::Https);
    ~LocalWebService();
    LocalWebService(const LocalWebService &) = delete;
    LocalWebService &operator=(const LocalWebService &) = delete;

    // Replies for GET and POST on an exact path; paths without a reply get 404.
    void setReply(const QString &path, const CannedReply &reply);
    void setResponder(const QString &path, Responder responder);

    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>" followed by path.
    QString url(const QString &path) const;
    // The authority that signed the HTTPS certificate (also valid for an HTTP service).
    QString authorityFile() const;
    // Every request received so far, oldest first.
    QList<ReceivedRequest> received() const;
    // Waits until at least count requests have arrived; false when timeout passes first.
    bool waitForRequests(int count, std::chrono::milliseconds timeout) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
