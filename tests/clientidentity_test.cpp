/*
 * Tests the strings that identify this client and its machine, each against fixed inputs and,
 * where the system provides one, against the running machine. The expectations are literal strings
 * or patterns, so any change to a format shows up here.
 */
#include "online/clientidentity.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

TEST(ClientIdentity, StoreNameIsUpperCaseMd5OfAsciiTitle)
{
    // The last three cases share one hash: every non-ASCII character, even the emoji that takes
    // two UTF-16 units, becomes a single "?" before hashing.
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E")},
        {QStringLiteral("abc"), QStringLiteral("900150983CD24FB0D6963F7D28E17F72")},
        {QStringLiteral("KESTRANI - Zentrova"), QStringLiteral("AD894BC54E0E98F452CB8513A6A6C6C2")},
        {QStringLiteral("Caf?"), QStringLiteral("42E89FB57D5CD00BBEEA4B0DA53892D0")},
        {QStringLiteral("Café"), QStringLiteral("42E89FB57D5CD00BBEEA4B0DA53892D0")},  // é hashed as "?"
        {QStringLiteral("Caf\U0001F600"), QStringLiteral("42E89FB57D5CD00BBEEA4B0DA53892D0")}, // one character, one "?"
    };
    for (const auto &[title, expected] : cases)
        EXPECT_EQ(StoreName(title), expected) << title.toStdString();
}

TEST(ClientIdentity, MachineGuidIsStableDerivedGuid)
{
    const QString guid = MachineGuid();
    // Without a machine id from the system, the GUID is expected to be empty rather than made up.
    if (QSysInfo::machineUniqueId().isEmpty()) {
        EXPECT_EQ(guid, QString());
        return;
    }
    // GUID layout in lower case, with a 4 opening the third group and 8, 9, a or b opening the
    // fourth.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
    EXPECT_EQ(MachineGuid(), guid);
    QString bareGuid = guid;
    // With its dashes removed, the GUID must still differ from the raw machine id, so that id is
    // not passed on as it stands.
    EXPECT_NE(bareGuid.remove(u'-').toLatin1(), QSysInfo::machineUniqueId()); // never the machine id itself
}

TEST(ClientIdentity, LocaleNameInLanguageRegionForm)
{
    EXPECT_EQ(LocaleName(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("en-US"));
    EXPECT_EQ(LocaleName(QLocale(QLocale::German, QLocale::Austria)), QStringLiteral("de-AT"));
    // The C locale has no language code of its own and yields "xx".
    EXPECT_EQ(LocaleName(QLocale::c()), QStringLiteral("xx"));
    EXPECT_FALSE(LocaleName().isEmpty());
}

TEST(ClientIdentity, OsDescriptionFormats)
{
    // A service pack of 0 adds no text, and "%1" or "%" in the product name pass through
    // unchanged.
    const std::pair<OsFacts, QString> cases[] = {
        {{QStringLiteral("Windows 10"), 10, 0, 19045, 0, true},
         QStringLiteral("Windows 10 (Version 10.0, Build 19045, 64-bit Edition)")},
        {{QStringLiteral("Windows 7"), 6, 1, 7601, 1, false},
         QStringLiteral("Windows 7 Service Pack 1 (Version 6.1, Build 7601, 32-bit Edition)")},
        {{QStringLiteral("Odd %1 100%"), 6, 1, 0, 0, true},
         QStringLiteral("Odd %1 100% (Version 6.1, Build 0, 64-bit Edition)")},
    };
    for (const auto &[facts, expected] : cases)
        EXPECT_EQ(OsDescription(facts), expected);

    static const QRegularExpression form(QStringLiteral("^.+ \\(Version \\d+\\.\\d+, Build \\d+, (32|64)-bit Edition\\)$"));
    const QString running = OsDescription();
    EXPECT_TRUE(form.match(running).hasMatch()) << running.toStdString();
    EXPECT_TRUE(running.startsWith(QSysInfo::prettyProductName()));
}

} // namespace
