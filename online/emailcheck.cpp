/*
 * Checks an address against one PCRE2 pattern, compiled on first use into a function-local static;
 * each call makes its own match data and matches the address's UTF-8 bytes.
 */
#include "online/emailcheck.h"

// Must come before the header, because it selects the 8-bit code-unit functions used below.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr char emailPattern[] = R"(^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$)";

struct CodeDeleter {
    void operator()(pcre2_code *code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};

// Default options: case-sensitive, single line, bytes rather than UTF-8 characters, so every
// non-ASCII letter falls outside the ASCII classes.
const pcre2_code *compiledPattern()
{
    // If compiling throws, the static stays uninitialised and the next call tries again.
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        pcre2_code *compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(emailPattern), PCRE2_ZERO_TERMINATED, 0,
                                             &errorCode, &errorOffset, nullptr);
        if (!compiled) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(errorCode, message, sizeof message);
            throw std::runtime_error("The e-mail pattern does not compile: " +
                                     std::string(reinterpret_cast<const char *>(message)));
        }
        return std::unique_ptr<pcre2_code, CodeDeleter>(compiled);
    }();
    return code.get();
}

} // namespace

bool IsValidEmail(const QString &address)
{
    const pcre2_code *code = compiledPattern();
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> matchData(
        pcre2_match_data_create_from_pattern(code, nullptr));
    if (!matchData)
        throw std::bad_alloc();
    const QByteArray subject = address.toUtf8();
    // The pattern's "$" also matches before a final line break; the match must reach the real end.
    const int result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.constData()), PCRE2_SIZE(subject.size()),
                                   0, PCRE2_NOTEMPTY | PCRE2_ENDANCHORED, matchData.get(), nullptr);
    // No match and every matching error both come back negative, so both give false.
    return result >= 0;
}
