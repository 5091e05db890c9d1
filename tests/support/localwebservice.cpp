/*
 * Runs an httplib server on a loopback port in its own thread and routes every GET and POST
 * through Private::handle. That handler logs the request, looks up the responder registered for
 * its exact path and turns the CannedReply into a response. One mutex guards the log, the
 * responders and the stopping flag. The condition variable arrived wakes waitForRequests, and
 * released frees handlers parked on silent or trickling replies when the destructor runs.
 */
#include "support/localwebservice.h"

#include "support/testcertificates.h"
#include "support/waituntil.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// Form decoding as a web server does it, kept apart from the program's encoder on purpose.
QList<QPair<QString, QString>> decodeForm(const QByteArray &body)
{
    // Turns '+' into spaces before percent-decoding, so an encoded %2B still comes out as a plus.
    const auto decode = [](QByteArray part) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
    };
    QList<QPair<QString, QString>> form;
    if (body.isEmpty())
        return form;
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // A pair with no '=' becomes a name with an empty value: "a=1&b" gives (a, 1) and (b,
        // empty).
        if (equals < 0)
            form.append({decode(pair), QString()});
        else
            form.append({decode(pair.left(equals)), decode(pair.mid(equals + 1))});
    }
    return form;
}

} // namespace

// Returns the value of the first matching name, so a repeated header yields its earliest value.
QByteArray ReceivedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool ReceivedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

struct LocalWebService::Private {
    Transport transport = Transport::Https;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    // Set on the server thread when listening returns, so the constructor stops waiting even when
    // the loop ends without ever running.
    std::atomic<bool> loopEnded = false;

    mutable std::mutex mutex;
    std::condition_variable released;
    mutable std::condition_variable arrived;
    bool stopping = false;
    std::map<QString, Responder> responders;
    QList<ReceivedRequest> log;

    void handle(const httplib::Request &request, httplib::Response &response);
    bool trickle(const CannedReply &reply, httplib::DataSink &sink);
};

// Sends the whole trickle in one go; stops early when the client has gone or the service ends.
bool LocalWebService::Private::trickle(const CannedReply &reply, httplib::DataSink &sink)
{
    // Each wait lasts up to pieceInterval but ends at once when the destructor sets stopping;
    // returning false then stops the provider without calling done.
    for (qint64 sent = 0; sent < reply.pieceCount; ++sent) {
        {
            std::unique_lock lock(mutex);
            if (released.wait_for(lock, reply.pieceInterval, [this] { return stopping; }))
                return false;
        }
        if (!sink.is_writable() || !sink.write(reply.piece.constData(), size_t(reply.piece.size())))
            return false;
    }
    if (!reply.body.isEmpty() && !sink.write(reply.body.constData(), size_t(reply.body.size())))
        return false;
    sink.done();
    return true;
}

void LocalWebService::Private::handle(const httplib::Request &request, httplib::Response &response)
{
    ReceivedRequest received;
    received.method = QString::fromStdString(request.method);
    received.path = QString::fromStdString(request.path);
    received.body = QByteArray::fromStdString(request.body);
    received.form = decodeForm(received.body);
    for (const auto &[name, value] : request.headers) {
        // httplib files the socket's addresses among the headers; the client never sent them.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        received.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    }

    // The responder is copied out under the lock and called after it is released, so a slow
    // responder does not block setResponder, received or waitForRequests.
    Responder responder;
    {
        const std::lock_guard lock(mutex);
        log.append(received);
        const auto found = responders.find(received.path);
        if (found != responders.end())
            responder = found->second;
    }
    // Notified only after the request is in the log, so waitForRequests counts it.
    arrived.notify_all();
    CannedReply reply;
    if (responder) {
        reply = responder(received);
    } else {
        reply.status = 404;
        reply.body = "Not Found";
    }

    // A silent reply keeps this handler thread blocked until the destructor sets stopping.
    if (reply.silent) {
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return stopping; });
        return;
    }
    response.status = reply.status;
    if (!reply.location.isEmpty())
        response.set_header("Location", reply.location.toStdString());
    if (reply.pieceCount > 0) {
        // The provider runs after handle has returned, so it holds its own copy of reply.
        response.set_chunked_content_provider(reply.contentType.toStdString(),
                                              [this, reply](size_t, httplib::DataSink &sink) {
                                                  return trickle(reply, sink);
                                              });
        return;
    }
    response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
}

LocalWebService::LocalWebService(Transport transport)
    : d(std::make_unique<Private>())
{
    d->transport = transport;
    if (transport == Transport::Https) {
        const TestCertificates &certificates = testCertificates();
        d->server = std::make_unique<httplib::SSLServer>(certificates.certificateFile.toLocal8Bit().constData(),
                                                         certificates.keyFile.toLocal8Bit().constData());
    } else {
        d->server = std::make_unique<httplib::Server>();
    }
    if (!d->server->is_valid())
        throw std::runtime_error("the local web service could not be set up");

    const auto handler = [this](const httplib::Request &request, httplib::Response &response) {
        d->handle(request, response);
    };
    // The pattern matches every path; the exact-path lookup happens in handle.
    d->server->Get(".*", handler);
    d->server->Post(".*", handler);

    // bind_to_any_port picks a free port; a result of zero or less means it failed.
    d->port = d->server->bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        throw std::runtime_error("the local web service found no free port");
    // The socket listens from here on; connections wait in its queue until the loop runs.
    d->thread = std::thread([this] {
        d->server->listen_after_bind();
        d->loopEnded = true;
    });
    // stop() does nothing before the loop runs, so a service destroyed at once would never end.
    if (!waitUntil([this] { return d->server->is_running() || d->loopEnded; }, std::chrono::seconds(30)))
        throw std::runtime_error("the local web service did not start listening within 30 seconds");
}

LocalWebService::~LocalWebService()
{
    {
        const std::lock_guard lock(d->mutex);
        // Stopping is set and released notified before the server is stopped, so handlers parked
        // on silent or trickling replies return before stop and join.
        d->stopping = true;
    }
    d->released.notify_all();
    d->server->stop();
    d->thread.join();
}

void LocalWebService::setReply(const QString &path, const CannedReply &reply)
{
    // The reply is copied into the responder, so every request to path gets the same canned
    // answer.
    setResponder(path, [reply](const ReceivedRequest &) { return reply; });
}

void LocalWebService::setResponder(const QString &path, Responder responder)
{
    const std::lock_guard lock(d->mutex);
    // Replaces any responder already set for path; requests already being handled keep the one
    // they copied.
    d->responders[path] = std::move(responder);
}

QString LocalWebService::url(const QString &path) const
{
    const QString scheme = d->transport == Transport::Https ? QStringLiteral("https") : QStringLiteral("http");
    return scheme + QStringLiteral("://127.0.0.1:") + QString::number(d->port) + path;
}

QString LocalWebService::authorityFile() const
{
    return testCertificates().authorityFile;
}

QList<ReceivedRequest> LocalWebService::received() const
{
    const std::lock_guard lock(d->mutex);
    return d->log;
}

bool LocalWebService::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(d->mutex);
    // The predicate is checked first, so this returns true at once when count requests have
    // already arrived, and for a count of zero or less.
    return d->arrived.wait_for(lock, timeout, [this, count] { return d->log.size() >= count; });
}
