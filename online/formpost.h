#pragma once
// The program's one network operation: posts name=value lines as an HTML form and returns the
// reply's body as text. Blocking, stateless, safe to call from several threads at once.

#include <QString>
#include <QStringList>

#include <atomic>

struct PostOptions {
    // PEM file of certificate authorities trusted in place of the system's store; empty means the
    // system's store. Tests pass the authority of their local server here.
    QString caFile;
    // When given and set (from any thread), the transfer stops at curl's next progress report,
    // at the latest about a second later, and the call raises.
    const std::atomic<bool> *abort = nullptr;
};

// Far above any reply of the web service; a larger one is refused rather than held in memory.
inline constexpr qsizetype replySizeLimit = 1024 * 1024;

// The most one attempt may take from start to end, whatever the server does: three time-outs.
qint64 PostDeadlineMs(int timeoutMs);

// Addresses starting with "https://" (in any letter case) go the HTTPS way: "Connection: close",
// a UTF-8 form content type, and the body comes back whatever the status. Every other address
// goes the plain-HTTP way: a 2xx reply returns its body, a redirect (3xx other than 304, with a
// location) returns empty text without being followed, any other status raises with the status
// code and reason phrase. Connecting and waiting for the reply are each bounded by timeoutMs, the
// whole attempt by PostDeadlineMs(timeoutMs), and the reply's size by replySizeLimit. Transfer
// failures raise std::runtime_error with the HTTP client's message, or our own for these limits.
QString PostForm(const QString &url, const QStringList &lines, int timeoutMs = 10000,
                 const PostOptions &options = {});
