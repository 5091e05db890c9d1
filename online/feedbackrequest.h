#pragma once
// What the feedback window sends: the feedback text, the request lines, and the one HTTPS post
// whose reply tells whether the web service took the feedback.

#include <QString>
#include <QStringList>

// Removes white space and control characters (every character up to code 32) from both ends.
QString TrimControls(const QString &text);

// The English choice text, followed by " (" + caption + ")" when a translation shows the choice
// panel with another caption; the service always gets the English words.
QString ChoiceText(const QString &englishText, const QString &shownCaption);

// The choice text and one CR (code 13) before the body; the body alone when nothing is chosen.
QString FeedbackText(const QString &choiceText, const QString &body);

// "cmd=feedback", "appname=", "version=", "feedback=" and, only for a non-empty address, "email=".
QStringList FeedbackRequestLines(const QString &productTitle, const QString &version, const QString &feedback,
                                 const QString &email);

// Where feedback goes. Only "https://" addresses are used: the text and the address the user gives
// never travel in clear, and the service's certificate is always verified.
struct FeedbackService {
    QString url = defaultFeedbackUrl();
    QString caFile; // certificate authorities to trust instead of the system's; empty for the system's

    static QString defaultFeedbackUrl(); // "https://" + the build's service host + "/php/feedback.php"
};

// Posts the lines once, with 3-second time-outs, and returns true only when the trimmed reply is
// exactly "OK". A failed transfer, any other reply, or an address that is not "https://" gives
// false; nothing is retried.
bool PostFeedback(const FeedbackService &service, const QStringList &lines);
