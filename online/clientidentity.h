#pragma once
// The facts that identify this client to the maker's web service, and the name of the
// product's settings store.

#include <QLocale>
#include <QString>

// Upper-case hex MD5 of the title's characters as ASCII bytes; every character above code 127
// counts as "?".
QString StoreName(const QString &title);

// A GUID that stays the same for this machine, in the lower-case 8-4-4-4-12 form; empty when the
// system keeps no machine id. It is derived from the machine id, never the id itself (see .cpp).
QString MachineGuid();

// The locale's name in the language-REGION form ("en-US"); "xx" when there is none (the C locale).
QString LocaleName(const QLocale &locale);
// The same for the user's locale.
QString LocaleName();

// What the description of an operating system is made from.
struct OsFacts {
    QString productName;
    int majorVersion = 0;
    int minorVersion = 0;
    int buildNumber = 0;
    int servicePack = 0; // 0: none
    bool is64Bit = false;
};

// "<name> (Version <major>.<minor>, Build <build>, 64-bit Edition)", or with a service pack
// "<name> Service Pack <n> (Version ...)"; "32-bit Edition" for a 32-bit system.
QString OsDescription(const OsFacts &facts);
// The description of the running system: its product name, kernel version and architecture.
QString OsDescription();
