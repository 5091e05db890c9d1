#pragma once
// The rules of the update check that need no network and no settings: the daily throttle, the
// reading of the reply's lines and the decision whether a reply announces an update.

#include <QString>
#include <QStringList>

// How many checks of a day may reach the service, and how many of those may announce an update.
inline constexpr int dailyContactLimit = 5;
inline constexpr int dailyAnnouncementLimit = 3;

struct ThrottleStep {
    bool contact = false;     // false: the limit of the day is reached, the service is not asked
    bool firstOfDay = false;  // the stored date is not today's (texts compared exactly)
    int count = 0;            // the day's count including this check; only meaningful with contact
};

// lastCheck and count as stored, today as the date text of this run.
ThrottleStep NextThrottleStep(const QString &lastCheck, int count, const QString &today);

// Optional leading blanks, an optional sign and decimal digits only, within the signed 32-bit range.
bool IsWholeNumber(const QString &text);

// The reply split at CR LF, LF or CR; a final line break adds no empty line.
QStringList SplitReplyLines(const QString &reply);

// An update is announced when the reply's version differs from the running one and reads as a whole
// number once its points are removed, the user wants announcements ("ShowUpdate" exactly 1), and the
// check is the first of its day or among its first three.
bool UpdateWanted(const QString &newVersion, const QString &runningVersion, int showUpdate,
                  const ThrottleStep &step);
