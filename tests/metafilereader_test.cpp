// Metafiles drawn by the helper apart from us: the real helper draws and refuses, and a helper
// that crashes, hangs or answers nonsense costs one failed load with a reason, nothing more.

#include "compositing/metafilereader.h"

#include "compositing/metafilereply.h"
#include "support/metafilewriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The message ReadMetafileApart throws; empty when it draws.
std::string failure(QByteArrayView data, MetafileKind kind, const QString &helper = {},
                    const HelperLimits &limits = MetafileHelperLimits())
{
    try {
        ReadMetafileApart(data, kind, helper, limits);
    } catch (const std::runtime_error &error) {
        return error.what();
    }
    return {};
}

class MetafileReaderTest : public testing::Test
{
protected:
    // A stand-in helper: a shell script that behaves as told.
    QString script(const char *name, const QByteArray &body)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(MetafileReaderTest, TheInstalledHelperDrawsAndGivesItsReasons)
{
    ASSERT_FALSE(FindHelperProgram(QString::fromLatin1(MetafileHelperName)).isEmpty());
    const QImage picture = ReadMetafileApart(makeTestWmf(), MetafileKind::Windows);
    ASSERT_EQ(picture.size(), QSize(200, 100));
    EXPECT_EQ(picture.pixel(50, 50), qRgb(255, 0, 0));

    // A WMF without its placeable header: the size comes from playing it, in the helper.
    EXPECT_EQ(ReadMetafileApart(makeTestWmf().mid(22), MetafileKind::Windows).isNull(), false);

    // An EMF given as a WMF passes no check of ours and reaches the helper's own.
    const std::string reason = failure(makeTestEmf(), MetafileKind::Windows);
    EXPECT_NE(reason.find("not a valid Windows metafile"), std::string::npos) << reason;
}

TEST_F(MetafileReaderTest, BombsAndLiesAreRefusedBeforeAnyHelperRuns)
{
    // No helper would be found at this path: the refusal comes from the header alone.
    const QString nowhere = dir.filePath("never-started");
    QByteArray wmf = makeTestWmf();
    qToLittleEndian<quint16>(16000, wmf.data() + 10);
    qToLittleEndian<quint16>(16000, wmf.data() + 12);
    std::string reason = failure(wmf, MetafileKind::Windows, nowhere);
    EXPECT_NE(reason.find("16000 \u00d7 16000"), std::string::npos) << reason;
    EXPECT_NE(reason.find("limit"), std::string::npos) << reason;

    QByteArray emf = makeTestEmf();
    qToLittleEndian<quint32>(433494, emf.data() + 32);
    qToLittleEndian<quint32>(433494, emf.data() + 36);
    reason = failure(emf, MetafileKind::Enhanced, nowhere);
    EXPECT_NE(reason.find("16384 \u00d7 16384"), std::string::npos) << reason;

    QByteArray lying = makeTestEmf();
    qToLittleEndian<quint32>(quint32(lying.size() + 400), lying.data() + 48);
    reason = failure(lying, MetafileKind::Enhanced, nowhere);
    EXPECT_NE(reason.find("shorter than its header says"), std::string::npos) << reason;
}

TEST_F(MetafileReaderTest, AHelperThatFailsCostsOneLoad)
{
    HelperLimits limits = MetafileHelperLimits();
    limits.wallMilliseconds = 1000;
    const QByteArray wmf = makeTestWmf();
    const struct {
        const char *name;
        QByteArray body;
        const char *reason;
    } cases[] = {
        {"crashes", "cat >/dev/null; kill -SEGV $$", "stopped on this file (Segmentation fault)"},
        {"aborts", "kill -ABRT $$", "stopped on this file (Aborted)"},
        {"hangs", "exec sleep 60", "took longer than 1 seconds"},
        {"says-nothing", "exit 0", "ended without an answer"},
        {"talks-nonsense", "printf 'Segmentation fault (core dumped)'", "unusable answer"},
        // A well-formed answer for a picture the size policy refuses, and one a byte short.
        {"too-large", "printf 'ZMF1\\001\\000\\000\\000\\240\\206\\001\\000\\240\\206\\001\\000'", "100000 \u00d7 100000"},
        {"cut-short", "printf 'ZMF1\\001\\000\\000\\000\\001\\000\\000\\000\\001\\000\\000\\000abc'", "unusable answer"},
        {"gives-a-reason", "printf 'ZMF1\\002\\000\\000\\000\\005\\000\\000\\000\\000\\000\\000\\000why?!'", "why?!"},
    };
    for (const auto &c : cases) {
        const std::string reason = failure(wmf, MetafileKind::Windows, script(c.name, c.body), limits);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }

    // The helper's answer, once well-formed, is the picture.
    const QImage one = ReadMetafileApart(
        wmf, MetafileKind::Windows,
        script("one-pixel", "printf 'ZMF1\\001\\000\\000\\000\\001\\000\\000\\000\\001\\000\\000\\000\\001\\002\\003\\377'"), limits);
    ASSERT_EQ(one.size(), QSize(1, 1));
    EXPECT_EQ(one.pixel(0, 0), qRgba(3, 2, 1, 255));
}

} // namespace
