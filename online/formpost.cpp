/*
 * Posts an encoded form over HTTP or HTTPS with libcurl and returns the decoded reply body. One
 * Transfer per call collects the body, the last status line and the byte count through libcurl's
 * callbacks, and a progress callback enforces the idle wait and the abort flag. Exceptions raised
 * in callbacks are parked in the Transfer and rethrown after easyPerform returns, and the flags
 * the callbacks set then become messages in a fixed order. Over HTTPS the body is returned
 * whatever the status; over HTTP only 2xx gives the body, a redirect gives an empty string and any
 * other status throws.
 */
#include "online/formpost.h"

#include "online/curllibrary.h"
#include "online/formbody.h"

#include <QStringDecoder>


#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// What one transfer collects, and the clock of its response wait.
struct Transfer {
    QByteArray body;
    QByteArray statusLine;
    qsizetype replyBytes = 0; // header and body bytes so far, held against replySizeLimit
    std::chrono::milliseconds timeout{0};
    bool connected = false;
    bool timedOut = false;
    bool tooLarge = false;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastUploaded = 0;
    const std::atomic<bool> *abort = nullptr;
    bool aborted = false;
    // An exception raised inside a callback waits here until libcurl has returned: it must never
    // unwind through libcurl's C frames.
    std::exception_ptr failure;

    // False when the reply has grown past the limit; the transfer then stops.
    bool take(size_t bytes)
    {
        // The room left is compared as size_t, so an oversized chunk cannot overflow a sum; with
        // 10 bytes of room, a 12-byte chunk is refused whole and none of it is kept.
        if (bytes > size_t(replySizeLimit - replyBytes)) {
            tooLarge = true;
            return false;
        }
        replyBytes += qsizetype(bytes);
        // Received bytes count as activity too, so a reply that keeps arriving is not cut off by
        // onProgress.
        lastActivity = Clock::now();
        return true;
    }
};

size_t onBody(char *data, size_t size, size_t count, void *userData) noexcept
{
    auto &transfer = *static_cast<Transfer *>(userData);
    const size_t bytes = size * count;
    try {
        // Returning a count other than the chunk's size makes libcurl end the transfer with a
        // write error; tooLarge or failure then supplies the message.
        if (!transfer.take(bytes))
            return 0;
        transfer.body.append(data, qsizetype(bytes));
        return bytes;
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
}

size_t onHeader(char *data, size_t size, size_t count, void *userData) noexcept
{
    auto &transfer = *static_cast<Transfer *>(userData);
    const size_t bytes = size * count;
    try {
        if (!transfer.take(bytes))
            return 0;
        const QByteArray line(data, qsizetype(bytes));
        // Interim replies (100 Continue) come first; the last status line is the one that counts.
        if (line.startsWith("HTTP/"))
            transfer.statusLine = line.trimmed();
        return bytes;
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
}

int onConnected(void *userData, char *, char *, int, int) noexcept
{
    auto &transfer = *static_cast<Transfer *>(userData);
    // Runs once the connection stands and before the request goes out; from then on onProgress
    // applies the idle limit instead of leaving the wait to the connect time-out.
    transfer.connected = true;
    transfer.lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// libcurl only bounds the whole transfer; the wait for the reply is bounded here instead, as the
// time since the connection was made or data last moved.
int onProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) noexcept
{
    auto &transfer = *static_cast<Transfer *>(userData);
    // Checked before the connected test, so an abort during connecting stops at once; a non-zero
    // return makes libcurl end the transfer as aborted by the callback.
    if (transfer.abort && transfer.abort->load(std::memory_order_relaxed)) {
        transfer.aborted = true;
        return 1;
    }
    if (!transfer.connected)
        return 0; // still connecting: the connect time-out applies
    const Clock::time_point now = Clock::now();
    // Upload progress counts as activity here; download progress is counted in take().
    if (uploaded != transfer.lastUploaded) {
        transfer.lastUploaded = uploaded;
        transfer.lastActivity = now;
        return 0;
    }
    // With a 3000 ms time-out, a last activity 3001 ms ago stops the transfer.
    if (now - transfer.lastActivity > transfer.timeout) {
        transfer.timedOut = true;
        return 1;
    }
    return 0;
}

QString decodeBody(const QByteArray &body, const char *contentType)
{
    QByteArray charset;
    if (contentType) {
        const QList<QByteArray> parts = QByteArray(contentType).split(';');
        // Part 0 is the media type. A later charset parameter overrides an earlier one, and quotes
        // are stripped: text/plain; charset="ISO-8859-1" gives ISO-8859-1.
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed();
            if (parameter.toLower().startsWith("charset=")) {
                charset = parameter.mid(8).trimmed();
                if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                    charset = charset.mid(1, charset.size() - 2);
            }
        }
    }
    QStringDecoder decoder(charset.isEmpty() ? QByteArray("UTF-8") : charset);
    // An unknown charset name gives an invalid decoder, and the body is then read as UTF-8.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

template <typename Value>
void setOption(CURL *handle, CURLoption option, Value value)
{
    const CURLcode result = Curl().easySetopt(handle, option, value);
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("The HTTP client refused a setting: ") + Curl().easyStrerror(result));
}

} // namespace

// A 3000 ms time-out gives a 9000 ms deadline for the whole transfer.
qint64 PostDeadlineMs(int timeoutMs)
{
    // Connecting, waiting for the reply and receiving it get one time-out each.
    return 3 * qint64(timeoutMs);
}

QString PostForm(const QString &url, const QStringList &lines, int timeoutMs, const PostOptions &options)
{
    // Rejected before libcurl is even loaded.
    if (timeoutMs <= 0)
        throw std::invalid_argument("The time-out of a form post must be positive");
    const CurlLibrary &curl = Curl();

    const bool secure = url.toLower().startsWith(QLatin1String("https://"));
    const QByteArray address = url.toUtf8();
    // The body must outlive easyPerform, because libcurl reads the POSTFIELDS buffer in place
    // rather than copying it.
    const QByteArray body = EncodeFormBody(lines);
    const QByteArray caFile = options.caFile.toLocal8Bit();

    const std::unique_ptr<CURL, decltype(curl.easyCleanup)> client(curl.easyInit(), curl.easyCleanup);
    if (!client)
        throw std::runtime_error("The HTTP client could not be created");
    CURL *handle = client.get();

    std::unique_ptr<curl_slist, decltype(curl.slistFreeAll)> headers(nullptr, curl.slistFreeAll);
    const auto addHeader = [&headers, &curl](const char *header) {
        curl_slist *extended = curl.slistAppend(headers.get(), header);
        if (!extended)
            throw std::runtime_error("The HTTP client ran out of memory");
        // slistAppend returns the same head for a non-empty list; releasing first keeps reset from
        // freeing the very list it is handed back.
        headers.release();
        headers.reset(extended);
    };
    if (secure) {
        addHeader("Connection: close");
        addHeader("Content-Type: application/x-www-form-urlencoded; charset=utf-8");
    } else {
        addHeader("Content-Type: application/x-www-form-urlencoded");
    }

    Transfer transfer;
    transfer.timeout = std::chrono::milliseconds(timeoutMs);
    transfer.abort = options.abort;
    char errorText[CURL_ERROR_SIZE] = {};

    setOption(handle, CURLOPT_URL, address.constData());
    // Each branch speaks only its own protocol, so no other scheme is ever fetched.
    setOption(handle, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http");
    setOption(handle, CURLOPT_NOSIGNAL, 1L); // the update check posts from a worker thread
    setOption(handle, CURLOPT_POST, 1L);
    setOption(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    setOption(handle, CURLOPT_POSTFIELDS, body.constData());
    setOption(handle, CURLOPT_HTTPHEADER, headers.get());
    setOption(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    // The two time-outs above bound silence, not a server that keeps sending a byte now and then.
    setOption(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(PostDeadlineMs(timeoutMs)));
    setOption(handle, CURLOPT_WRITEFUNCTION, &onBody);
    setOption(handle, CURLOPT_WRITEDATA, &transfer);
    setOption(handle, CURLOPT_HEADERFUNCTION, &onHeader);
    setOption(handle, CURLOPT_HEADERDATA, &transfer);
    setOption(handle, CURLOPT_PREREQFUNCTION, &onConnected);
    setOption(handle, CURLOPT_PREREQDATA, &transfer);
    setOption(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
    setOption(handle, CURLOPT_XFERINFODATA, &transfer);
    // Without this, libcurl never calls the progress function, and neither the idle limit nor the
    // abort flag would take effect.
    setOption(handle, CURLOPT_NOPROGRESS, 0L);
    // libcurl writes its detailed message here on failure; it is preferred over the generic text
    // below.
    setOption(handle, CURLOPT_ERRORBUFFER, errorText);
    if (!caFile.isEmpty())
        setOption(handle, CURLOPT_CAINFO, caFile.constData());

    const auto abandoned = [] { return std::runtime_error("The transfer was abandoned"); };
    // A flag that is already set stops the post before any connection is tried.
    if (options.abort && options.abort->load(std::memory_order_relaxed))
        throw abandoned();
    const CURLcode result = curl.easyPerform(handle);
    // Callback exceptions come first, then the flags, and only then libcurl's result, since a
    // callback that stops the transfer also turns the result into an error.
    if (transfer.failure)
        std::rethrow_exception(transfer.failure);
    if (transfer.aborted)
        throw abandoned();
    if (transfer.tooLarge) {
        throw std::runtime_error("The server's reply is larger than the limit of " + std::to_string(replySizeLimit)
                                 + " bytes");
    }
    if (transfer.timedOut) {
        throw std::runtime_error("Operation timed out after " + std::to_string(timeoutMs)
                                 + " milliseconds waiting for the server's reply");
    }
    // Before the connection stands, only the connect time-out can have run out.
    if (result == CURLE_OPERATION_TIMEDOUT && transfer.connected) {
        throw std::runtime_error("The server's reply did not come within the limit of "
                                 + std::to_string(PostDeadlineMs(timeoutMs)) + " milliseconds");
    }
    if (result != CURLE_OK)
        throw std::runtime_error(errorText[0] ? errorText : curl.easyStrerror(result));

    const char *contentType = nullptr;
    // Null when the reply has no Content-Type, which decodeBody reads as UTF-8; the text belongs
    // to the handle, which is still alive here.
    curl.easyGetinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
    // Over HTTPS the body is returned whatever the status.
    if (secure)
        return decodeBody(transfer.body, contentType);

    long status = 0;
    curl.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300)
        return decodeBody(transfer.body, contentType);
    const char *location = nullptr;
    curl.easyGetinfo(handle, CURLINFO_REDIRECT_URL, &location);
    // Redirects are not followed: a 3xx other than 304 that names a target gives an empty string.
    if (status >= 300 && status < 400 && status != 304 && location && *location)
        return {};
    // The last status line becomes the message, as in "HTTP/1.1 404 Not Found"; when there is
    // none, the message is "HTTP status" and the number.
    throw std::runtime_error(transfer.statusLine.isEmpty() ? "HTTP status " + std::to_string(status)
                                                           : transfer.statusLine.toStdString());
}
