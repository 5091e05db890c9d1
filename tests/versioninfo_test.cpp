/*
 * Tests how version information is read from an executable: the fields the built program reports,
 * the system error codes raised for files without a version block, and that truncated,
 * header-damaged or randomly corrupted executables only ever read or raise OSError. The block
 * tests build a block at compile time with versionBlockBytes and hand it straight to
 * ReadVersionInfoFromBlock, with no file involved. ReadFileVersionMS gives an optional major/minor
 * word, which FormatVersionString turns into text.
 */
#include "base/versionblockwriter.h"
#include "base/versioninfo.h"
#include "platform/oserror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The path of the built program, supplied by the build as ZENTROVA_EXE.
const QString programFile = QStringLiteral(ZENTROVA_EXE);

// Throws instead of returning an empty array, so a test never carries on with input it could not
// read.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeAll(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    // A short write counts as a failure, like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Either outcome is fine for a damaged file; a crash or another kind of error is not.
void expectReadsOrRaisesOSError(const QString &path)
{
    TEXEVersionData data;
    try {
        ReadVersionInfo(path, data);
    } catch (const OSError &) {
    }
    // Its result is ignored; the call only has to return.
    ReadFileVersionMS(path);
}

TEST(VersionInfo, BuiltProgramReportsItsIdentity)
{
    TEXEVersionData data;
    ReadVersionInfo(programFile, data);
    EXPECT_EQ(data.CompanyName, u"KESTRANI");
    EXPECT_EQ(data.ProductName, u"Zentrova");
    EXPECT_EQ(data.FileVersion, u"2.2.0.0");
    EXPECT_EQ(data.ProductVersion, u"2.2");
    EXPECT_EQ(data.OriginalFileName, u"zentrova");
    EXPECT_FALSE(data.FileDescription.isEmpty());

    // The major number sits in the high 16 bits and the minor in the low 16: 0x0002 and 0x0002
    // give "2.2".
    EXPECT_EQ(ReadFileVersionMS(programFile), std::optional<quint32>(0x00020002));
    EXPECT_EQ(FormatVersionString(ReadFileVersionMS(programFile)), u"2.2");
}

TEST(VersionInfo, FilesWithoutABlockRaiseTheSystemsError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // The program with its section renamed is a sound executable that lacks the block.
    QByteArray renamed = readAll(programFile);
    // The section name table comes last; the reader's own copy of the name sits in the program's data.
    const qsizetype at = renamed.lastIndexOf(QByteArrayView(".zentrova_version\0", 18));
    ASSERT_GE(at, 0);
    // Changing one letter keeps every length and offset, so the file is still a sound executable.
    // Only the lookup by name fails, which gives ENODATA.
    renamed[at + 1] = 'Z';
    writeAll(dir.filePath(u"renamed"_s), renamed);
    writeAll(dir.filePath(u"text.txt"_s), "just some text\n");
    writeAll(dir.filePath(u"empty"_s), "");

    const struct {
        const char *name;
        int code;
    } cases[] = {
        {"missing", ENOENT}, {"renamed", ENODATA}, {"text.txt", ENOEXEC}, {"empty", ENOEXEC}, {".", EISDIR},
    };
    // "." resolves to the temporary folder itself, so opening it gives EISDIR.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        TEXEVersionData data;
        data.CompanyName = u"untouched"_s;
        try {
            ReadVersionInfo(path, data);
            ADD_FAILURE() << "no error raised";
        } catch (const OSError &e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_FALSE(e.message().isEmpty());
            // For example, ENOENT (2) reads "System Error.  Code: 2.\n" followed by the message.
            EXPECT_EQ(std::string(e.what()),
                      "System Error.  Code: " + std::to_string(c.code) + ".\n" + e.message().toStdString());
        }
        // The fields must not be written before the error is raised.
        EXPECT_EQ(data.CompanyName, u"untouched");
        EXPECT_EQ(ReadFileVersionMS(path), std::nullopt);
    }
}

TEST(VersionInfo, DamagedExecutablesDoNotCrashTheReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray original = readAll(programFile);
    ASSERT_GT(original.size(), qsizetype(sizeof(Elf64_Ehdr)));
    const QString path = dir.filePath(u"damaged"_s);

    // Cuts inside the identification bytes, right after them, partway through the header, right
    // after the header, at half the file, and one byte short. Each of these must raise.
    for (qsizetype length : {qsizetype(4), qsizetype(EI_NIDENT), qsizetype(40), qsizetype(sizeof(Elf64_Ehdr)),
                             original.size() / 2, original.size() - 1}) {
        SCOPED_TRACE(length);
        writeAll(path, original.first(length));
        TEXEVersionData data;
        EXPECT_THROW(ReadVersionInfo(path, data), OSError);
    }

    // Header fields that point outside the file or at nonsense.
    Elf64_Ehdr header;
    std::memcpy(&header, original.constData(), sizeof header);
    // Each case is the whole program with a single header field changed.
    auto withHeader = [&](auto change) {
        Elf64_Ehdr h = header;
        change(h);
        QByteArray bytes = original;
        std::memcpy(bytes.data(), &h, sizeof h);
        return bytes;
    };
    const QByteArray headerCases[] = {
        withHeader([](Elf64_Ehdr &h) { h.e_shoff = ~Elf64_Off(0) - 8; }),
        withHeader([&](Elf64_Ehdr &h) { h.e_shoff = Elf64_Off(original.size()); }),
        withHeader([](Elf64_Ehdr &h) { h.e_shnum = 0xFFFF; }),
        withHeader([](Elf64_Ehdr &h) { h.e_shnum = 0; }),
        withHeader([](Elf64_Ehdr &h) { h.e_shentsize = 1; }),
        withHeader([](Elf64_Ehdr &h) { h.e_shentsize = 0xFFFF; }),
        withHeader([](Elf64_Ehdr &h) { h.e_shstrndx = 0xFFFE; }),
        withHeader([](Elf64_Ehdr &h) { h.e_shstrndx = SHN_XINDEX; }),
        withHeader([](Elf64_Ehdr &h) { h.e_ident[EI_CLASS] = ELFCLASS32; }),
        withHeader([](Elf64_Ehdr &h) { h.e_ident[EI_CLASS] = 7; }),
    };
    for (const QByteArray &bytes : headerCases) {
        writeAll(path, bytes);
        expectReadsOrRaisesOSError(path);
    }

    // Random bytes in the section table, its names and the block itself.
    writeAll(path, original);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 tableStart = qint64(header.e_shoff);
    ASSERT_LT(tableStart, original.size());
    // The key is stored as UTF-16; the three 16-bit words before it (length, value length, type)
    // begin the block.
    const qsizetype blockStart = original.indexOf("V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0") - 6;
    ASSERT_GT(blockStart, 0);
    // A fixed seed makes every round repeatable.
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        // Odd rounds damage the first 0x400 bytes of the block. Even rounds damage anywhere from
        // the section table to the end of the file.
        const bool inBlock = round % 2 == 1;
        std::uniform_int_distribution<qint64> where(inBlock ? blockStart : tableStart,
                                                    inBlock ? blockStart + 0x3FF : original.size() - 1);
        std::vector<qint64> changed;
        for (int i = 0; i < 3; ++i) {
            changed.push_back(where(random));
            file.seek(changed.back());
            file.putChar(char(random()));
        }
        file.flush();
        expectReadsOrRaisesOSError(path);
        // Putting the original bytes back makes each round start from the sound program, even when
        // two changes hit the same byte.
        for (qint64 at : changed) {
            file.seek(at);
            file.putChar(original[at]);
        }
    }
}

TEST(VersionInfo, ReadsTheTableOfTheFirstTranslationAndKeepsMissingFields)
{
    static constexpr VersionText texts[] = {
        {u"CompanyName", u"Fırma Ünlü"},
        {u"PRODUCTNAME", u"Ürün"},  // keys match without regard to case
        {u"Comments", u""},
    };
    constexpr VersionBlockContent content{{3, 1, 4, 1}, {3, 1, 0, 0}, 0x0407, 0x04B0, texts};
    constexpr auto block = versionBlockBytes<versionBlockSize(content)>(content);
    const QByteArrayView bytes(block.data(), qsizetype(block.size()));

    TEXEVersionData data;
    // FileVersion has no text in the block, so it keeps its value. Comments has an empty text,
    // which replaces "replaced".
    data.FileVersion = u"kept"_s;
    data.Comments = u"replaced"_s;
    ReadVersionInfoFromBlock(bytes, data);
    EXPECT_EQ(data.CompanyName, u"Fırma Ünlü");
    EXPECT_EQ(data.ProductName, u"Ürün");
    EXPECT_EQ(data.FileVersion, u"kept");
    EXPECT_EQ(data.Comments, u"");

    // Every single damaged byte (a length, a key, a text) either reads or raises, and nothing is
    // read outside the block: each copy sits alone on the heap, where a checked build notices.
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        for (char damage : {'\x00', '\x7F', '\xFF'}) {
            // The vector holds exactly the block's bytes, so reading one byte past the end leaves
            // the allocation.
            std::vector<char> copy(bytes.begin(), bytes.end());
            copy[size_t(at)] = damage;
            TEXEVersionData partial;
            try {
                ReadVersionInfoFromBlock(QByteArrayView(copy.data(), qsizetype(copy.size())), partial);
            } catch (const OSError &e) {
                // A damaged block may only raise ENODATA, the same code as a missing one.
                EXPECT_EQ(e.code(), ENODATA);
            }
        }
    }
}

TEST(VersionInfo, FormatsTheMajorAndMinorNumber)
{
    EXPECT_EQ(FormatVersionString(0x00020002), u"2.2");
    EXPECT_EQ(FormatVersionString(0xFFFE000A), u"65534.10");
    // With no version, both halves show their maximum, 0xFFFF, which is 65535.
    EXPECT_EQ(FormatVersionString(std::nullopt), u"65535.65535");
}

}  // namespace
