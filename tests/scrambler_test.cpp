#include "online/scrambler.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(Scrambler, RoundTripsAnyText)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("https://zentrova.example/download/zentrova-2.3.zip?lang=de&x=1"),
        QStringLiteral("Grüße aus Ελλάδα \U0001F600"),
        QString(300, u'a'),
    };
    static const QRegularExpression upperHex(QStringLiteral("^([0-9A-F]{2})*$"));
    for (const QString &text : texts) {
        const QString scrambled = ScrambleText(text);
        EXPECT_TRUE(upperHex.match(scrambled).hasMatch()) << scrambled.toStdString();
        EXPECT_EQ(scrambled.size(), 2 * text.toUtf8().size());
        EXPECT_EQ(UnscrambleText(scrambled), text);
        EXPECT_EQ(UnscrambleText(scrambled.toLower()), text);
    }
}

TEST(Scrambler, StoredAddressesStayReadable)
{
    // Written by this program before; a change of its constants would turn them into garbage.
    EXPECT_EQ(ScrambleText(QStringLiteral("A")), QStringLiteral("2C"));
    EXPECT_EQ(UnscrambleText(QStringLiteral("057B6B8F820AB33F71C5B024030FDAA45CDDD31FFB1C1455C7538EE61F9C653488")),
              QStringLiteral("https://zentrova.example/download"));
}

TEST(Scrambler, MalformedHexGivesEmptyText)
{
    EXPECT_EQ(UnscrambleText(QString()), QString());
    EXPECT_EQ(UnscrambleText(QStringLiteral("2G")), QString());
    EXPECT_EQ(UnscrambleText(QStringLiteral("2C 2C")), QString());
    EXPECT_EQ(UnscrambleText(QStringLiteral("2C\u00E90")), QString());
    EXPECT_EQ(UnscrambleText(QStringLiteral("2C7")), QStringLiteral("A")); // a lone last digit is ignored
}

} // namespace
