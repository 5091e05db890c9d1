// The checks a metafile passes before a metafile library sees it: sizes from the header, and the
// lies about lengths and records that made the libraries read past their buffer or allocate
// gigabytes.

#include "decoder/metafileheader.h"

#include "support/metafilewriter.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Writes value little-endian at offset, in place; nothing checks the bounds, so offset plus the
// value's width must lie inside bytes.
void put32(QByteArray &bytes, qsizetype offset, quint32 value) { qToLittleEndian(value, bytes.data() + offset); }
void put16(QByteArray &bytes, qsizetype offset, quint16 value) { qToLittleEndian(value, bytes.data() + offset); }

// The refusal cases treat emfHeader as the offset of the record after the header: they write its
// type at emfHeader and its size at emfHeader + 4.
constexpr qsizetype emfHeader = 88;
// The standard header starts at this offset, so wmfStart + 2 is its header-size field and wmfStart
// + 12 is its largest-record field in the cases below.
constexpr qsizetype wmfStart = 22; // after the placeable header

// An accepted file reports an empty problem, and length reports how many bytes the checker took as
// the drawing.
TEST(MetafileHeader, WellFormedFilesPassWithTheirDeclaredSize)
{
    const QByteArray emf = makeTestEmf();
    const MetafileCheck enhanced = CheckEnhancedMetafile(emf);
    EXPECT_TRUE(enhanced.problem.isEmpty()) << enhanced.problem.toStdString();
    EXPECT_EQ(enhanced.width, 200);
    EXPECT_EQ(enhanced.height, 100);
    EXPECT_EQ(enhanced.length, emf.size());

    const QByteArray wmf = makeTestWmf();
    const MetafileCheck windows = CheckWindowsMetafile(wmf);
    EXPECT_TRUE(windows.problem.isEmpty()) << windows.problem.toStdString();
    EXPECT_EQ(windows.width, 200);
    EXPECT_EQ(windows.height, 100);
    EXPECT_EQ(windows.length, wmf.size());

    // Without the placeable header only playing the records tells the size.
    const MetafileCheck bare = CheckWindowsMetafile(wmf.mid(wmfStart));
    EXPECT_TRUE(bare.problem.isEmpty()) << bare.problem.toStdString();
    // A width of 0 is how the checker reports that the header gave no size.
    EXPECT_EQ(bare.width, 0);
    // Length is counted from the cut start, so it is 22 bytes less than the full file's.
    EXPECT_EQ(bare.length, wmf.size() - wmfStart);

    // Bytes after the end record are no part of the drawing.
    const MetafileCheck trailing = CheckWindowsMetafile(wmf + QByteArray(10, 'x'));
    // The 10 extra bytes are not counted: length stays wmf.size(), not wmf.size() + 10.
    EXPECT_EQ(trailing.length, wmf.size());
}

// Only the reported sizes are checked here; nothing asserts a problem, so deciding whether a size
// is too large is left to the caller.
TEST(MetafileHeader, BombsDeclareTheirFullSize)
{
    // A 126-byte WMF of 16000 × 16000 and a small EMF whose frame comes to 16384²: the size is
    // known before a single record is played.
    QByteArray wmf = makeTestWmf();
    // Offsets 10 and 12 lie inside the placeable header, before wmfStart, and the reported width
    // and height follow the values written there.
    put16(wmf, 10, 16000);
    put16(wmf, 12, 16000);
    const MetafileCheck windows = CheckWindowsMetafile(wmf);
    EXPECT_EQ(windows.width, 16000);
    EXPECT_EQ(windows.height, 16000);

    QByteArray emf = makeTestEmf();
    // Both fields get the same value, so width and height come out equal; every other header field
    // stays as makeTestEmf wrote it.
    put32(emf, 32, 433494);
    put32(emf, 36, 433494);
    const MetafileCheck enhanced = CheckEnhancedMetafile(emf);
    EXPECT_EQ(enhanced.width, 16384);
    EXPECT_EQ(enhanced.height, 16384);
}

TEST(MetafileHeader, EnhancedMetafilesThatLieAreRefused)
{
    const QByteArray good = makeTestEmf();
    const qsizetype size = good.size();
    // Each case has a label that is printed on failure, an in-place change to the bytes, and a
    // phrase that the problem must contain.
    const struct {
        const char *what;
        std::function<void(QByteArray &)> change;
        const char *problem;
    } cases[] = {
        {"more bytes than the file holds", [&](QByteArray &b) { put32(b, 48, quint32(size + 4)); }, "shorter than its header says"},
        {"more records than it holds", [](QByteArray &b) { put32(b, 52, 11); }, "fewer records"},
        {"a header record spanning the file", [&](QByteArray &b) { put32(b, 4, quint32(size)); }, "not a valid"},
        {"a header record past the end", [&](QByteArray &b) { put32(b, 4, quint32(size + 8)); }, "not a valid"},
        {"a record of size zero", [](QByteArray &b) { put32(b, emfHeader + 4, 0); }, "does not fit"},
        {"a record running past the end", [](QByteArray &b) { put32(b, emfHeader + 4, 0x7ffffff0); }, "does not fit"},
        {"a record size not in words", [](QByteArray &b) { put32(b, emfHeader + 4, 26); }, "does not fit"},
        {"no end record", [&](QByteArray &b) { put32(b, size - 20, 37); }, "no end record"},
        {"a description outside the header", [](QByteArray &b) { put32(b, 60, 4); put32(b, 64, 200); }, "not a valid"},
        {"a second header", [](QByteArray &b) { put32(b, emfHeader, 1); }, "not a valid"},
        {"no signature", [](QByteArray &b) { put32(b, 40, 0); }, "not a valid"},
        {"cut short", [](QByteArray &b) { b.truncate(60); }, "not a valid"},
        {"cut before its end record", [&](QByteArray &b) { b.truncate(size - 20); }, "shorter than its header says"},
    };
    // Every case starts from a fresh copy of good, so no change carries over into the next case.
    for (const auto &c : cases) {
        QByteArray bytes = good;
        c.change(bytes);
        const MetafileCheck check = CheckEnhancedMetafile(bytes);
        // An accepted file leaves problem empty, and an empty string contains no non-empty phrase,
        // so a case the checker lets through fails here.
        EXPECT_TRUE(check.problem.contains(QLatin1String(c.problem))) << c.what << ": " << check.problem.toStdString();
    }
}

TEST(MetafileHeader, WindowsMetafilesThatLieAreRefused)
{
    const QByteArray good = makeTestWmf();
    const qsizetype size = good.size();
    // The standard header is 18 bytes long, so this is the offset of the first record's 32-bit
    // size field.
    const qsizetype firstRecord = wmfStart + 18;
    const struct {
        const char *what;
        std::function<void(QByteArray &)> change;
        const char *problem;
    } cases[] = {
        // The header's largest record sizes the reader's buffer: 3.2 G words asked malloc for 6.4 GB.
        {"a largest record beyond the file", [](QByteArray &b) { put32(b, wmfStart + 12, 0xC0000000); }, "does not match"},
        {"a record larger than the header's largest", [](QByteArray &b) { put32(b, wmfStart + 12, 3); }, "does not match"},
        {"a record running past the end", [](QByteArray &b) { put32(b, firstRecord, 0x10000); }, "does not fit"},
        {"a record shorter than its own header", [](QByteArray &b) { put32(b, firstRecord, 1); }, "does not fit"},
        {"no end record", [&](QByteArray &b) { put16(b, size - 2, 0x0201); }, "no end record"},
        {"cut before its end record", [&](QByteArray &b) { b.truncate(size - 6); }, "no end record"},
        {"no units per inch", [](QByteArray &b) { put16(b, 14, 0); }, "not a valid"},
        {"an unknown type", [](QByteArray &b) { put16(b, wmfStart, 7); }, "not a valid"},
        {"a header of the wrong size", [](QByteArray &b) { put16(b, wmfStart + 2, 12); }, "not a valid"},
        {"only a placeable header", [](QByteArray &b) { b.truncate(wmfStart + 4); }, "not a valid"},
    };
    // Each case works on its own copy of good, as in the enhanced cases.
    for (const auto &c : cases) {
        QByteArray bytes = good;
        c.change(bytes);
        const MetafileCheck check = CheckWindowsMetafile(bytes);
        EXPECT_TRUE(check.problem.contains(QLatin1String(c.problem))) << c.what << ": " << check.problem.toStdString();
    }
}

// The copy keeps only the first 6 bytes, the length given as checked, and fills the rest with
// zeros.
TEST(MetafileHeader, PaddedCopyHoldsTheCheckedBytesThenZeros)
{
    const QByteArray data("abcdefgh");
    const QByteArray copy = PaddedMetafileCopy(data, 6);
    // More than 16 bytes must follow the 6 checked ones, so at least 17 of them are zeros.
    ASSERT_GT(copy.size(), 6 + 16);
    EXPECT_EQ(copy.left(6), QByteArray("abcdef"));
    // The unchecked "gh" must not reach the copy: every byte past the first 6 has to be zero.
    EXPECT_EQ(copy.mid(6), QByteArray(copy.size() - 6, '\0'));
}

} // namespace
