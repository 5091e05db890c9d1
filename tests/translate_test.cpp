/*
 * Checks Translate against small tables: each case sets a switch text and a table, translates one
 * text and compares the result. TearDown clears the table so that no case leaks into the next.
 */
#include "base/translate.h"

#include <gtest/gtest.h>

namespace {

struct TranslateCase {
    const char *switchText;
    QStringList table;
    const char *text;
    const char *expected;
};

class TranslateTest : public testing::TestWithParam<TranslateCase>
{
protected:
    void TearDown() override { setTranslationTable({}, {}); }
};

TEST_P(TranslateTest, LooksUpTheFirstMatchingLine)
{
    const TranslateCase &c = GetParam();
    setTranslationTable(QString::fromUtf8(c.switchText), c.table);
    EXPECT_EQ(Translate(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
}

// Each line is "{text}translation". The second Zoom line is never reached because lookup stops at
// the first match, and "{X:}Y:}Z" shows that only the first "}" ends the key.
const QStringList germanTable{
    QStringLiteral("{Zoom:}Vergrößerung:"),
    QStringLiteral("{Zoom:}second line never used"),
    QStringLiteral("{Exit}"),
    QStringLiteral("{X:}Y:}Z"),
};

INSTANTIATE_TEST_SUITE_P(Cases, TranslateTest, testing::Values(
    TranslateCase{"", germanTable, "Zoom:", "Zoom:"},              // switch off: as written
    TranslateCase{"de", germanTable, "Zoom:", "Vergrößerung:"},    // first matching line wins
    TranslateCase{"de", germanTable, "Exit", "Exit"},              // empty rest: unchanged
    TranslateCase{"de", germanTable, "Help", "Help"},              // no line: unchanged
    TranslateCase{"de", germanTable, "X:", "Y:}Z"}));              // rest after the first "}"

} // namespace
