#include "online/emailcheck.h"

#include <gtest/gtest.h>

namespace {

struct EmailCase {
    const char *address; // UTF-8
    bool valid;
};

class EmailCheckTest : public testing::TestWithParam<EmailCase>
{
};

TEST_P(EmailCheckTest, MatchesTheWholeAddress)
{
    EXPECT_EQ(IsValidEmail(QString::fromUtf8(GetParam().address)), GetParam().valid) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(Addresses, EmailCheckTest,
                         testing::Values(
                             // accepted
                             EmailCase{"a@b.c", true},
                             EmailCase{"first_last+tag@my-mail.example.org", true},
                             EmailCase{"A@B.C", true},
                             EmailCase{"FIRST_LAST+TAG@MY-MAIL.EXAMPLE.ORG", true},
                             EmailCase{"x.y-z@host.co-op.museum9", true},
                             EmailCase{"a@b..c", true}, // the pattern lets points repeat after the first
                             // rejected
                             EmailCase{"", false},
                             EmailCase{"a@bc", false},            // no point after the at sign
                             EmailCase{"a@b.c.", false},          // ends in a point
                             EmailCase{"a@b.c-", false},          // ends in a hyphen
                             EmailCase{"a b@c.d", false},         // blank inside
                             EmailCase{"ab@c.d e", false},
                             EmailCase{"jürgen@example.de", false}, // non-ASCII letter
                             EmailCase{"ab@exämple.de", false},
                             EmailCase{"ab@example.dé", false},
                             EmailCase{"@b.c", false},
                             EmailCase{"a@.c", false},
                             EmailCase{"a@@b.c", false},
                             EmailCase{"a@b_c.d", false},         // "_" only before the at sign
                             EmailCase{"a@b.c_d", false},         // nor after the point
                             EmailCase{"a@b.c\n", false},         // the end is the end, not a final line break
                             EmailCase{"a@b.c\nx@y.z", false},    // one line, start to end
                             EmailCase{"<a@b.c>", false}));

} // namespace
