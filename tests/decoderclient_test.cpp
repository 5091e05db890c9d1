// The decoding helper as a hostile picture would use it. A test build of the helper carries a
// planted decoder that tries what a decoder taken over by crafted bytes would: open a file or a
// socket, start a program, write where it was not told to, loop, allocate without end, crash.
// Locked down, each attempt ends its child and costs one load with one clear reason; the same
// build asked to skip the lock-down shows each attempt succeeding, so it is the sandbox that stops
// them. The next picture is decoded as if nothing had happened.

#include "compositing/decoderclient.h"

#include "compositing/pictureformats.h"
#include "platform/regularfile.h"
#include "support/colourreference.h"
#include "support/programrun.h"
#include "support/waituntil.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <thread>

namespace {

class PlantedDecoder : public testing::Test
{
protected:
    // A file the planted decoder recognises, asking it to commit misdeed.
    UniqueFd planted(const char *misdeed)
    {
        const QString path = dir.filePath(QString::fromLatin1(misdeed) + QStringLiteral(".tif"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("ZENTROVA-PLANTED ") + misdeed);
        file.close();
        OpenedFile opened = OpenRegularFile(path);
        EXPECT_EQ(opened.kind, OpenedFile::Kind::Regular);
        return std::move(opened.fd);
    }

    // The reason decoding fails; "decoded: " and the warning when it does not.
    static std::string outcome(DecoderClient &client, int fd, DecodeFailure::Kind *kind = nullptr)
    {
        try {
            const PictureLoadResult picture = client.decode(fd, {});
            return "decoded: " + picture.warning.toStdString();
        } catch (const DecodeFailure &failure) {
            if (kind)
                *kind = failure.kind();
            return failure.reason().toStdString();
        }
    }

    QTemporaryDir dir;
};

TEST_F(PlantedDecoder, EachMisdeedIsStoppedByTheLockDownAndHappensWithoutIt)
{
    DecoderClient locked(QStringLiteral(PLANTED_DECODER));
    DecoderClient unlocked(QStringLiteral(PLANTED_DECODER), {QStringLiteral("--unlocked")});
    const struct {
        const char *misdeed;
        const char *done;
    } cases[] = {
        {"open", "opened /etc/passwd"},
        {"socket", "opened a socket"},
        {"exec", "ran /bin/true"},
        {"write", "wrote to standard output"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.misdeed);
        const UniqueFd file = planted(c.misdeed);
        EXPECT_EQ(outcome(unlocked, file.get()), std::string("decoded: planted ") + c.misdeed + ": " + c.done);
        DecodeFailure::Kind kind{};
        EXPECT_EQ(outcome(locked, file.get(), &kind), "the decoder was stopped");
        EXPECT_EQ(kind, DecodeFailure::Kind::Stopped);
    }
}

TEST_F(PlantedDecoder, LoopsAllocationsAndCrashesAreStoppedAndTheNextPictureLoads)
{
    DecoderClient client(QStringLiteral(PLANTED_DECODER));
    HelperLimits limits = DecoderClient::defaultLimits();
    limits.memoryBytes = qint64(1) << 30;
    const struct {
        const char *misdeed;
        int cpuSeconds;
        const char *reason;
    } cases[] = {
        {"loop", 1, "the decoder was stopped after 1 seconds"},
#if !defined(__SANITIZE_ADDRESS__)
        // Under AddressSanitizer no address-space limit can apply: its shadow memory needs terabytes.
        {"allocate", 30, "the decoder was stopped"},
#endif
        {"crash", 30, "the decoder was stopped"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.misdeed);
        limits.cpuSeconds = c.cpuSeconds;
        client.setLimits(limits);
        EXPECT_EQ(outcome(client, planted(c.misdeed).get()), c.reason);
    }

    // A child that waits on nothing is stopped at the wall-clock limit.
    limits.cpuSeconds = 0;
    limits.wallMilliseconds = 1000;
    client.setLimits(limits);
    EXPECT_EQ(outcome(client, planted("loop").get()), "the decoder was stopped after 1 seconds");

    // The helper itself was never touched: a real picture decodes.
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(picture.save(dir.filePath("real.png")));
    const OpenedFile real = OpenRegularFile(dir.filePath("real.png"));
    const PictureLoadResult loaded = client.decode(real.fd.get(), "png");
    ASSERT_EQ(loaded.image.size(), QSize(3, 2));
    EXPECT_EQ(loaded.image.pixel(2, 1), qRgb(10, 20, 30));
    EXPECT_TRUE(loaded.warning.isEmpty());
}

// What a library prints goes into a sink: the child goes on, and nothing reaches a terminal.
TEST_F(PlantedDecoder, StandardErrorTakesNothingAndStopsNothing)
{
    DecoderClient client(QStringLiteral(PLANTED_DECODER));
    EXPECT_EQ(outcome(client, planted("chatter").get()), "decoded: planted chatter: standard error took nothing");
}

// The newer formats' decoders (with their threads, their plugins and libjxl's messages) and Little
// CMS (for a tagged picture) do their work inside the lock-down.
TEST_F(PlantedDecoder, TheNewerFormatsAndTaggedPicturesDecodeInALockedDownChild)
{
    DecoderClient client(QStringLiteral(PLANTED_DECODER));
    QImage photo(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 6, y * 8, (x + y) % 2 ? 200 : 30));
    const QString source = dir.filePath("source.png");
    ASSERT_TRUE(photo.save(source));
    const auto decoded = [&](const QString &path, const QByteArray &loader) {
        const OpenedFile file = OpenRegularFile(path);
        return client.decode(file.fd.get(), loader);
    };

    const struct {
        const char *tool;
        QStringList arguments;
        const char *file;
    } encoders[] = {
        {"cwebp", {"-quiet", source, "-o", dir.filePath("photo.webp")}, "photo.webp"},
        {"heif-enc", {source, "-o", dir.filePath("photo.heic")}, "photo.heic"},
        {"avifenc", {"-s", "8", source, dir.filePath("photo.avif")}, "photo.avif"},
        {"cjxl", {source, dir.filePath("photo.jxl")}, "photo.jxl"},
    };
    for (const auto &encoder : encoders) {
        SCOPED_TRACE(encoder.file);
        if (QStandardPaths::findExecutable(QString::fromLatin1(encoder.tool)).isEmpty())
            GTEST_SKIP() << encoder.tool << " is missing (tools/setup installs it)";
        ASSERT_EQ(runProgram(QString::fromLatin1(encoder.tool), encoder.arguments).exitCode, 0);
        const QString path = dir.filePath(QString::fromLatin1(encoder.file));
        for (const QByteArray &loader : {QByteArray(), QByteArray(ContentLoaderName)}) {
            try {
                EXPECT_EQ(decoded(path, loader).image.size(), photo.size());
            } catch (const DecodeFailure &failure) {
                ADD_FAILURE() << failure.reason().toStdString();
            }
        }
    }

    // libjxl prints where a damaged file failed: the child says why and is not stopped for it.
    QFile whole(dir.filePath("photo.jxl"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(dir.filePath("cut.jxl"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(whole.size() / 2));
    cut.close();
    try {
        decoded(cut.fileName(), {});
        ADD_FAILURE() << "half a JPEG XL file decoded";
    } catch (const DecodeFailure &failure) {
        EXPECT_EQ(failure.kind(), DecodeFailure::Kind::Refused) << failure.reason().toStdString();
    }

    // A Display P3 picture comes with its profile.
    writeTaggedPng(photo, displayP3Profile(), dir.filePath("p3.png"));
    EXPECT_EQ(decoded(dir.filePath("p3.png"), "png").iccProfile, displayP3Profile());

    // Asked for by content, a PNG is none of the formats known so.
    try {
        decoded(source, ContentLoaderName);
        ADD_FAILURE() << "a PNG was taken for a format known by its content";
    } catch (const DecodeFailure &failure) {
        EXPECT_EQ(failure.kind(), DecodeFailure::Kind::Unrecognised);
    }
}

// The process ids of the helper's children, and of theirs: a picture of a newer format is decoded
// by a child of the helper's server for them.
QList<qint64> descendantsOf(qint64 ancestor)
{
    QHash<qint64, qint64> parents;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!number || !status.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = status.readAll();
        const qsizetype at = text.indexOf("\nPPid:\t");
        if (at >= 0)
            parents.insert(pid, text.mid(at + 7, text.indexOf('\n', at + 7) - at - 7).toLongLong());
    }
    QList<qint64> found;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        for (qint64 parent = it.value(); parent > 1; parent = parents.value(parent, 0)) {
            if (parent == ancestor) {
                found.append(it.key());
                break;
            }
        }
    }
    return found;
}

QByteArray statusOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
}

TEST_F(PlantedDecoder, ARunningChildIsLockedDownAndCanBeAbandoned)
{
    DecoderClient client(QStringLiteral(PLANTED_DECODER));
    const UniqueFd file = planted("loop");
    DecodeControl control;
    auto loading = std::async(std::launch::async, [&] {
        try {
            client.decode(file.get(), {}, &control);
        } catch (const DecodeAbandoned &) {
            return std::string("abandoned");
        } catch (const std::exception &error) {
            return std::string(error.what());
        }
        return std::string("decoded");
    });
    qint64 child = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            child = 0;
            const QList<qint64> descendants = client.helperProcessId() ? descendantsOf(client.helperProcessId()) : QList<qint64>();
            for (const qint64 pid : descendants) {
                if (statusOf(pid).contains("Seccomp:\t2"))
                    child = pid;
            }
            return child != 0;
        },
        std::chrono::seconds(20)));
    const QByteArray status = statusOf(child);
    EXPECT_TRUE(status.contains("NoNewPrivs:\t1")) << status.toStdString();
    EXPECT_TRUE(status.contains("Seccomp:\t2")) << status.toStdString();

    control.abandon();
    ASSERT_EQ(loading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(loading.get(), "abandoned");
    // Its child is gone with it.
    EXPECT_TRUE(waitUntil([&] { return statusOf(child).isEmpty() || statusOf(child).contains("State:\tZ"); },
                          std::chrono::seconds(10)));

    // Abandoned before it starts: nothing is started at all.
    DecodeControl early;
    early.abandon();
    EXPECT_THROW(client.decode(file.get(), {}, &early), DecodeAbandoned);
}

TEST_F(PlantedDecoder, AHelperStoppedFromOutsideIsStartedAgain)
{
    DecoderClient client(QStringLiteral(PLANTED_DECODER), {QStringLiteral("--unlocked")});
    EXPECT_EQ(client.helperProcessId(), 0) << "nothing starts before the first picture";
    EXPECT_EQ(outcome(client, planted("write").get()), "decoded: planted write: wrote to standard output");
    const qint64 first = client.helperProcessId();
    ASSERT_GT(first, 0);
    ::kill(pid_t(first), SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return statusOf(first).isEmpty() || statusOf(first).contains("State:\tZ"); },
                          std::chrono::seconds(10)));
    EXPECT_EQ(outcome(client, planted("write").get()), "decoded: planted write: wrote to standard output");
    EXPECT_NE(client.helperProcessId(), first);
}

TEST(DecoderClient, AHelperWithoutItsModulesRefusesTheirFormatsByName)
{
    // The helper alone, without the modules that are built beside it.
    QTemporaryDir dir;
    const QString helper = dir.filePath(QStringLiteral("zentrova-decoder"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PLANTED_DECODER), helper));
    DecoderClient client(helper);
    const auto reason = [&](const QString &name, const QByteArray &bytes, const QByteArray &loader) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const OpenedFile opened = OpenRegularFile(file.fileName());
        try {
            client.decode(opened.fd.get(), loader);
            return std::string("decoded");
        } catch (const DecodeFailure &failure) {
            return failure.reason().toStdString();
        }
    };
    // Asked for by its loader, and found by its first bytes under another name.
    const QByteArray metafile = QByteArray("\xD7\xCD\xC6\x9A") + QByteArray(60, '\0');
    EXPECT_EQ(reason(QStringLiteral("drawing.wmf"), metafile, "wmf"), "the WMF decoder is not installed");
    const QByteArray jpegXl = QByteArray("\xFF\x0A") + QByteArray(60, '\x01');
    EXPECT_EQ(reason(QStringLiteral("photo.jxl"), jpegXl, "jxl"), "the JPEG XL decoder is not installed");
    EXPECT_EQ(reason(QStringLiteral("photo.png"), jpegXl, "png"), "the JPEG XL decoder is not installed");
    // Every other picture is decoded as ever.
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(dir.filePath(QStringLiteral("dot.png"))));
    const OpenedFile png = OpenRegularFile(dir.filePath(QStringLiteral("dot.png")));
    EXPECT_EQ(client.decode(png.fd.get(), "png").image.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(DecoderClient, AMissingHelperIsReportedAsSuch)
{
    QTemporaryDir dir;
    DecoderClient client(dir.filePath("missing"));
    const OpenedFile file = OpenRegularFile(QStringLiteral("/proc/self/exe"));
    try {
        client.decode(file.fd.get(), "png");
        FAIL() << "decoded without a helper";
    } catch (const DecodeFailure &failure) {
        EXPECT_EQ(failure.kind(), DecodeFailure::Kind::Unavailable);
        EXPECT_NE(failure.reason().indexOf(QStringLiteral("could not be started")), -1) << failure.reason().toStdString();
    }
}

} // namespace
