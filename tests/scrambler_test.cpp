/*
 * Tests that ScrambleText turns text into upper-case hex with two digits for each UTF-8 byte, and
 * that UnscrambleText turns it back in either letter case. Fixed pairs written earlier must still
 * convert both ways. Malformed hex must give an empty string. The stored pairs show that
 * scrambling a prefix of a text gives a prefix of the text's scrambled form.
 */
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
    // Anchored at both ends and repeated by whole pairs, so an odd digit count, a lower-case
    // letter or a separator fails the match, while the empty result of an empty text passes.
    static const QRegularExpression upperHex(QStringLiteral("^([0-9A-F]{2})*$"));
    for (const QString &text : texts) {
        const QString scrambled = ScrambleText(text);
        EXPECT_TRUE(upperHex.match(scrambled).hasMatch()) << scrambled.toStdString();
        // Lengths count UTF-8 bytes, not QChars: "ü" is one QChar but two bytes, so it adds four
        // digits, and the emoji is two QChars but four bytes, so it adds eight.
        EXPECT_EQ(scrambled.size(), 2 * text.toUtf8().size());
        EXPECT_EQ(UnscrambleText(scrambled), text);
        // Unscrambling must not depend on the letter case of the hex digits.
        EXPECT_EQ(UnscrambleText(scrambled.toLower()), text);
    }
}

TEST(Scrambler, StoredAddressesStayReadable)
{
    // Written by this program before; a change of its constants or of its arithmetic would turn
    // them into garbage. The high bytes drive the running key through its widest products.
    const struct {
        QString plain;
        const char *scrambled;
    } stored[] = {
        {QStringLiteral("A"), "2C"},
        {QStringLiteral("https://zentrova.example/download"),
         "057B6B8F820AB33F71C5B024030FDAA45CDDD31FFB1C1455C7538EE61F9C653488"},
        {QStringLiteral("https://zentrova.example/download/zentrova-2.3.zip?lang=de&x=1"),
         "057B6B8F820AB33F71C5B024030FDAA45CDDD31FFB1C1455C7538EE61F9C653488E23BAB7D1F988AA51704AF90B052A5D4CB53"
         "775C54DFDAEE50CE4F283D"},
        {QStringLiteral("\u00FF\u00FF\u00FF\u00FF"), "AE8891FF87F24145"},
        {QStringLiteral("Grüße aus Ελλάδα \U0001F600"), "2A2454C3E70DAA6CA750B79AF206DED5D6C5B71BF583E6B8C2E94DF345"},
        {QString(40, u'\u00FF'),
         "AE8891FF87F2414533DE903A01F969B9BC10F435890FB52E57AA1F236E91CDC045F695DBC710AAC87603F97F14CF5396E71EF25D"
         "67D204F07DDA0FBA4CDA0D8FAC9A18DC744C68E27081E1617D5AC659"},
    };
    for (const auto &entry : stored) {
        // Both directions are checked, so a change to either one alone fails here.
        EXPECT_EQ(ScrambleText(entry.plain), QLatin1String(entry.scrambled)) << entry.plain.toStdString();
        EXPECT_EQ(UnscrambleText(QLatin1String(entry.scrambled)), entry.plain);
    }
}

TEST(Scrambler, MalformedHexGivesEmptyText)
{
    // An empty input is both malformed and the scrambled form of empty text, so empty text results
    // either way.
    EXPECT_EQ(UnscrambleText(QString()), QString());
    // Any character outside the hex digits, even one in an otherwise well-formed pair, rejects the
    // whole input rather than just that pair.
    EXPECT_EQ(UnscrambleText(QStringLiteral("2G")), QString());
    EXPECT_EQ(UnscrambleText(QStringLiteral("2C 2C")), QString());
    EXPECT_EQ(UnscrambleText(QStringLiteral("2C\u00E90")), QString());
    EXPECT_EQ(UnscrambleText(QStringLiteral("2C7")), QStringLiteral("A")); // a lone last digit is ignored
}

} // namespace
