/*
 * Builds the feedback text and request lines, then posts them once through PostForm with a
 * 3-second time-out and reduces the reply to true or false.
 */
#include "online/feedbackrequest.h"

#include "buildconfig.h"
#include "online/formpost.h"

#include <exception>

namespace {
constexpr int feedbackTimeoutMs = 3000;
}

QString TrimControls(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Only codes up to 32 count, so " OK\r\n" trims to "OK" while a non-breaking space stays.
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QString ChoiceText(const QString &englishText, const QString &shownCaption)
{
    // ("Bug", "Bug") gives "Bug"; ("Bug", "Fehler") gives "Bug (Fehler)".
    if (shownCaption == englishText)
        return englishText;
    return englishText + QStringLiteral(" (") + shownCaption + QLatin1Char(')');
}

QString FeedbackText(const QString &choiceText, const QString &body)
{
    if (choiceText.isEmpty())
        return body;
    return choiceText + QLatin1Char('\r') + body;
}

QStringList FeedbackRequestLines(const QString &productTitle, const QString &version, const QString &feedback,
                                 const QString &email)
{
    QStringList lines{
        QStringLiteral("cmd=feedback"),
        QStringLiteral("appname=") + productTitle,
        QStringLiteral("version=") + version,
        QStringLiteral("feedback=") + feedback,
    };
    // An empty address leaves the e-mail field out of the post altogether.
    if (!email.isEmpty())
        lines.append(QStringLiteral("email=") + email);
    return lines;
}

QString FeedbackService::defaultFeedbackUrl()
{
    return QStringLiteral("https://") + QString::fromUtf8(BuildConfig::ServiceHost) + QStringLiteral("/php/feedback.php");
}

bool PostFeedback(const FeedbackService &service, const QStringList &lines)
{
    // Checked before any transfer, so nothing goes out over plain HTTP.
    if (!service.url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return false;
    try {
        const QString reply = PostForm(service.url, lines, feedbackTimeoutMs, PostOptions{service.caFile});
        // The comparison is exact and case-sensitive, so "ok" or "OK." gives false.
        return TrimControls(reply) == QStringLiteral("OK");
    } catch (const std::exception &) {
        // The window reports every failure the same way; the transfer's own message is not shown.
        return false;
    }
}
