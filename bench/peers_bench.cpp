// Our programs against the part they are made of or the best peer, as whole program runs taking
// turns in one run: the table of the performance page, from one command.
//
//   zentrova-cli video (715², 1080p, 4K)   ffmpeg encoding the same fade's frames, ready as raw
//                                          yuv420p, with our encoder's options and environment
//   compose 4K JPEGs → PNG, → TIFF         libvips, the same blend in one process (vipsblend), its
//                                          default settings (PNG compression 6, TIFF uncompressed)
//   45-megapixel JPEG base, small overlay  djpeg alone (→ BMP), and libvips' blend (→ PPM: libvips
//   → BMP                                  writes no BMP; both are the bytes uncompressed)
//   start to the first window              a bare Qt window with a menu bar (barewindow), both until
//                                          the X server maps their first window (a private Xvfb)
//   one tiny compose (16 × 16 PNGs)        ImageMagick's convert doing the same blend
//   batch of 100 1080p rows, -j 2          GNU parallel -j 2 running ImageMagick's convert per row
//
// Each line's median over its repetitions, with the fastest and slowest, then the ratio to the
// peer; peak memory of one more run of each (/usr/bin/time's figure: the program itself, without
// the children it starts). With ZENTROVA_BASELINE_CLI and ZENTROVA_BASELINE_WINDOW naming other
// builds (an older one, say), those run too, taking turns, as the "before" column.
// Run with: tools/bench peers (--benchmark_filter=Video for some lines only;
// --benchmark_repetitions=N for other than 5).

#include "video/encodercommand.h"
#include "video/encoderenvironment.h"

#include "benchreporter.h"
#include "childrun.h"
#include "samplepictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Command = std::vector<QByteArray>;

QByteArray bytes(const QString &text) { return QFile::encodeName(text); }

QByteArray found(const char *program)
{
    return bytes(QStandardPaths::findExecutable(QString::fromLatin1(program)));
}

// A private X server for the window lines: nothing else draws on it. Not reset when its last
// client leaves, which would refuse the next one for a moment.
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        int number = 90;
        while (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            ++number;
        const QByteArray name = ":" + QByteArray::number(number);
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QString::fromLatin1(name), QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                               QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        m_server.start();
        if (!m_server.waitForStarted())
            return;
        for (int attempt = 0; attempt < 100 && m_name.isEmpty(); ++attempt) {
            xcb_connection_t *connection = xcb_connect(name.constData(), nullptr);
            if (!xcb_connection_has_error(connection))
                m_name = name;
            xcb_disconnect(connection);
            if (m_name.isEmpty())
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ~PrivateDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QByteArray name() const { return m_name; }

private:
    QProcess m_server;
    QByteArray m_name;
};

// Seconds from starting command until the X server maps a window of it; negative when none came
// within ten seconds. The program is ended afterwards (and its end not measured).
double secondsToFirstWindow(const QByteArray &display, const Command &command, const std::vector<QByteArray> &environment)
{
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "No connection to the X server %s.\n", display.constData());
        xcb_disconnect(connection);
        return -1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    std::vector<QByteArray> fullEnvironment = environment;
    fullEnvironment.push_back("DISPLAY=" + display);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    std::thread runner([&] { RunChild(command, fullEnvironment, {}, &pid); });
    double seconds = -1;
    pollfd events{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (seconds < 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        if (::poll(&events, 1, 100) < 0)
            break;
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && seconds < 0) {
                const auto *mapped = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (!mapped->override_redirect)
                    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            std::free(event);
        }
    }
    // The runner stores the pid as it spawns: by the first map it has long done so.
    while (__atomic_load_n(&pid, __ATOMIC_ACQUIRE) <= 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(11))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (pid > 0)
        ::kill(pid, SIGKILL);
    runner.join();
    if (seconds < 0)
        std::fprintf(stderr, "%s showed no window within ten seconds.\n", command.front().constData());
    xcb_disconnect(connection);
    return seconds;
}

struct Line {
    std::string name;   // the table's first column
    std::string key;    // benchmark names: key/ours, key/before, key/peer, key/peer2
    QString output;     // ours' output file, for its size
    QString peerOutput;
    QString beforeOutput; // the other build's, apart from ours: the two take turns
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir root;
    const QDir folder(root.path());
    const auto at = [&folder](const QString &name) { return folder.filePath(name); };
    const QByteArray cli = ZENTROVA_CLI;
    const QByteArray window = ZENTROVA_WINDOW;
    const QByteArray beforeCli = qgetenv("ZENTROVA_BASELINE_CLI");
    const QByteArray beforeWindow = qgetenv("ZENTROVA_BASELINE_WINDOW");
    const QByteArray ffmpeg = found("ffmpeg");
    const QByteArray convert = QFileInfo::exists(QStringLiteral("/usr/bin/convert")) ? QByteArray("/usr/bin/convert") : found("convert");
    const QByteArray djpeg = found("djpeg");
    const QByteArray parallel = found("parallel");
    const QByteArray vipsBlend = VIPS_BLEND;
    const QByteArray bareWindow = BARE_WINDOW;

    std::vector<Line> lines;
    // Each registered run: a command and the environment it runs in; false when it failed.
    std::map<std::string, std::function<bool()>> runs;
    std::map<std::string, std::function<long()>> peaks;
    const auto add = [&](const std::string &name, const Command &command, const std::vector<QByteArray> &environment = {},
                         const QByteArray &input = {}) {
        if (command.empty() || command.front().isEmpty())
            return;
        runs[name] = [=] { return RunChild(command, environment, input).status == 0; };
        // By /usr/bin/time: wait4's figure for a child of this process would count the memory
        // this process shares with it until the program starts.
        peaks[name] = [=] {
            QTemporaryDir folder;
            const QByteArray figure = bytes(folder.filePath(QStringLiteral("peak")));
            Command timed = {"/usr/bin/time", "-f", "%M", "-o", figure};
            timed.insert(timed.end(), command.begin(), command.end());
            if (RunChild(timed, environment, input).status != 0)
                return -1L;
            QFile file(QString::fromLocal8Bit(figure));
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLong() : -1L;
        };
    };

    // The video lines, whose pictures also serve the compose and batch lines.
    struct VideoSize {
        const char *name;
        QSize size;
    };
    const std::vector<VideoSize> videoSizes = {{"715x715", {715, 715}}, {"1920x1080", {1920, 1080}}, {"3840x2160", {3840, 2160}}};
    for (const VideoSize &video : videoSizes) {
        const QString name = QString::fromLatin1(video.name);
        const QString base = at(name + QStringLiteral("-base.jpg"));
        const QString overlay = at(name + QStringLiteral("-overlay.jpg"));
        SaveSamplePictures(video.size, base, overlay);
        const QString ours = at(name + QStringLiteral("-ours.mp4"));
        const QString frames = at(name + QStringLiteral("-frames.yuv"));
        // The encoder alone gets the fade's own frames: our video's, back at the input's rate.
        if (RunChild({cli, "video", bytes(base), bytes(overlay), "-o", bytes(ours)}).status != 0
            || RunChild({ffmpeg, "-y", "-v", "error", "-i", bytes(ours), "-vf", "fps=20", "-f", "rawvideo", "-pix_fmt",
                         "yuv420p", bytes(frames)})
                       .status
                   != 0) {
            std::fprintf(stderr, "The %s video could not be made.\n", video.name);
            return 1;
        }
        const std::string key = std::string("Video/") + video.name;
        const QString before = at(name + QStringLiteral("-before.mp4"));
        lines.push_back({std::string("zentrova-cli video ") + video.name, key, ours, {}, before});
        add(key + "/ours", {cli, "video", bytes(base), bytes(overlay), "-o", bytes(ours)});
        add(key + "/before", {beforeCli, "video", bytes(base), bytes(overlay), "-o", bytes(before)});
        const QString alone = at(name + QStringLiteral("-alone.mp4"));
        Command encoder;
        for (const QString &word : QProcess::splitCommand(StreamEncoderCommand(
                 alone, QStringLiteral("-f rawvideo -pix_fmt yuv420p -s %1x%2").arg(video.size.width()).arg(video.size.height()))))
            encoder.push_back(bytes(word));
        // The program and the output, the first and last words, as they are: the command quotes the
        // output for the shell, which splitting leaves in.
        encoder.front() = ffmpeg;
        encoder.back() = bytes(alone);
        std::vector<QByteArray> environment;
        for (const QByteArray &entry : encoderEnvironment())
            environment.push_back(entry);
        add(key + "/peer", encoder, environment, bytes(frames));
    }

    const QString base4k = at(QStringLiteral("3840x2160-base.jpg"));
    const QString overlay4k = at(QStringLiteral("3840x2160-overlay.jpg"));
    // The blend at the default transparency: the base weighs 125 of 256, the overlay the rest.
    const QByteArray overlayAlpha = QByteArray::number(255.0 * 131 / 256, 'f', 2);
    for (const char *format : {"png", "tif"}) {
        const std::string key = std::string("Compose4k/") + format;
        const QString ours = at(QStringLiteral("compose.") + QLatin1String(format));
        const QString peer = at(QStringLiteral("vips.") + QLatin1String(format));
        const QString before = at(QStringLiteral("compose-before.") + QLatin1String(format));
        lines.push_back({std::string("compose 4K JPEGs → ") + (format == std::string("png") ? "PNG" : "TIFF"), key, ours, peer, before});
        add(key + "/ours", {cli, "compose", bytes(base4k), bytes(overlay4k), "-o", bytes(ours)});
        add(key + "/before", {beforeCli, "compose", bytes(base4k), bytes(overlay4k), "-o", bytes(before)});
        add(key + "/peer", {vipsBlend, bytes(base4k), bytes(overlay4k), bytes(peer), overlayAlpha, "0", "0"});
    }

    {
        const QString base = at(QStringLiteral("45mp-base.jpg"));
        const QString overlay = at(QStringLiteral("45mp-overlay.jpg"));
        SaveSamplePicture(QStringLiteral(":/pictures/sample_base.jpg"), QSize(8256, 5504), base);
        SaveSamplePicture(QStringLiteral(":/pictures/sample_overlay.jpg"), QSize(715, 715), overlay);
        const std::string key = "Base45mp";
        const QString ours = at(QStringLiteral("45mp.bmp"));
        const QString before = at(QStringLiteral("45mp-before.bmp"));
        lines.push_back({"45-megapixel JPEG base, small overlay → BMP", key, ours, {}, before});
        add(key + "/ours", {cli, "compose", bytes(base), bytes(overlay), "-o", bytes(ours)});
        add(key + "/before", {beforeCli, "compose", bytes(base), bytes(overlay), "-o", bytes(before)});
        add(key + "/peer", {djpeg, "-bmp", "-outfile", bytes(at(QStringLiteral("djpeg.bmp"))), bytes(base)});
        add(key + "/peer2", {vipsBlend, bytes(base), bytes(overlay), bytes(at(QStringLiteral("vips45.ppm"))), overlayAlpha, "0", "0"});
    }

    {
        const QString home = at(QStringLiteral("home"));
        folder.mkpath(QStringLiteral("home/.config"));
        const std::vector<QByteArray> environment = {"HOME=" + bytes(home), "XDG_CONFIG_HOME=" + bytes(home + QStringLiteral("/.config")),
                                                     "QT_QPA_PLATFORM=xcb"};
        static PrivateDisplay display;
        if (display.name().isEmpty()) {
            std::printf("No private X server (Xvfb): no start-up line.\n");
        } else {
            const std::string key = "Startup";
            lines.push_back({"start to the first window", key, {}, {}, {}});
            const auto windowRun = [&, environment](const QByteArray &program) -> std::function<bool()> {
                return [=] { return secondsToFirstWindow(display.name(), {program}, environment) > 0; };
            };
            runs[key + "/ours"] = windowRun(window);
            if (!beforeWindow.isEmpty())
                runs[key + "/before"] = windowRun(beforeWindow);
            runs[key + "/peer"] = windowRun(bareWindow);
        }
    }

    {
        QImage tinyBase(16, 16, QImage::Format_RGB32);
        tinyBase.fill(qRgb(200, 40, 10));
        QImage tinyOverlay(16, 16, QImage::Format_RGB32);
        tinyOverlay.fill(qRgb(10, 90, 240));
        tinyBase.save(at(QStringLiteral("tiny-base.png")));
        tinyOverlay.save(at(QStringLiteral("tiny-overlay.png")));
        const std::string key = "TinyCompose";
        lines.push_back({"one tiny compose (fixed cost of a run)", key, {}, {}, {}});
        const QByteArray tinyBaseFile = bytes(at(QStringLiteral("tiny-base.png")));
        const QByteArray tinyOverlayFile = bytes(at(QStringLiteral("tiny-overlay.png")));
        add(key + "/ours", {cli, "compose", tinyBaseFile, tinyOverlayFile, "-o", bytes(at(QStringLiteral("tiny.png")))});
        add(key + "/before", {beforeCli, "compose", tinyBaseFile, tinyOverlayFile, "-o", bytes(at(QStringLiteral("tiny.png")))});
        add(key + "/peer", {convert, tinyBaseFile, tinyOverlayFile, "-compose", "blend", "-define", "compose:args=51", "-composite",
                            bytes(at(QStringLiteral("tiny-magick.png")))});
    }

    {
        folder.mkdir(QStringLiteral("batch"));
        QByteArray manifest = "base,overlay,output\n";
        QByteArray rows;
        for (int i = 0; i < 100; ++i) {
            const QByteArray output = "batch/" + QByteArray::number(i) + ".png";
            manifest += "1920x1080-base.jpg,1920x1080-overlay.jpg," + output + "\n";
            rows += "1920x1080-base.jpg,1920x1080-overlay.jpg,batch/m" + QByteArray::number(i) + ".png\n";
        }
        QFile manifestFile(at(QStringLiteral("manifest.csv")));
        QFile rowsFile(at(QStringLiteral("rows.csv")));
        if (!manifestFile.open(QIODevice::WriteOnly) || manifestFile.write(manifest) != manifest.size() || !rowsFile.open(QIODevice::WriteOnly)
            || rowsFile.write(rows) != rows.size())
            return 1;
        manifestFile.close();
        rowsFile.close();
        const std::string key = "Batch";
        lines.push_back({"batch of 100 1080p rows, -j 2", key, {}, {}, {}});
        const QByteArray report = bytes(at(QStringLiteral("report.jsonl")));
        add(key + "/ours", {cli, "batch", bytes(at(QStringLiteral("manifest.csv"))), "-j", "2", "--report", report});
        add(key + "/before", {beforeCli, "batch", bytes(at(QStringLiteral("manifest.csv"))), "-j", "2", "--report", report});
        // parallel runs its commands through a shell: the names are ours, made above, in a
        // folder whose name has no quote in it.
        if (!parallel.isEmpty() && !convert.isEmpty())
            add(key + "/peer", {parallel, "-j", "2", "--colsep", ",", "-a", bytes(at(QStringLiteral("rows.csv"))), convert,
                                "'" + bytes(folder.path()) + "'/{1}", "'" + bytes(folder.path()) + "'/{2}", "-compose", "blend",
                                "-define", "compose:args=51", "-composite", "'" + bytes(folder.path()) + "'/{3}"});
    }

    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        repetitionsGiven = repetitionsGiven || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    for (const auto &[name, run] : runs) {
        auto *benchmark = benchmark::RegisterBenchmark(name.c_str(), [run, name](benchmark::State &state) {
            for (auto _ : state)
                if (!run())
                    state.SkipWithError((name + " failed").c_str());
        });
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        if (!repetitionsGiven)
            benchmark->Repetitions(5);
    }
    BestTimeReporter reporter(BestTimeReporter::Clock::Wall);
    if (!runInterleavedBenchmarks(argc, argv, reporter))
        return 1;

    const auto median = [&reporter](const std::string &name) { return reporter.spreadOf(name).median; };
    const auto timeText = [&reporter](const std::string &name) -> std::string {
        const auto spread = reporter.spreadOf(name);
        if (spread.median <= 0)
            return "-";
        char text[96];
        std::snprintf(text, sizeof text, "%.3f s (%.3f-%.3f)", spread.median, spread.min, spread.max);
        return text;
    };
    const auto peakText = [&peaks](const std::string &name) -> std::string {
        const auto it = peaks.find(name);
        if (it == peaks.end())
            return "";
        const long kilobytes = it->second();
        if (kilobytes <= 0)
            return "";
        char text[32];
        std::snprintf(text, sizeof text, ", %.0f MB", double(kilobytes) / 1024.0);
        return text;
    };
    const auto sizeText = [](const QString &file) -> std::string {
        if (file.isEmpty() || !QFileInfo::exists(file))
            return "";
        char text[32];
        std::snprintf(text, sizeof text, ", %.1f MB file", double(QFileInfo(file).size()) / 1e6);
        return text;
    };
    std::printf("\n| work | before | ours | part alone / peer | ratio |\n| --- | --- | --- | --- | --- |\n");
    for (const Line &line : lines) {
        const std::string ours = line.key + "/ours";
        if (median(ours) <= 0)
            continue;
        std::string peerText = timeText(line.key + "/peer") + peakText(line.key + "/peer") + sizeText(line.peerOutput);
        std::string ratioText;
        char ratio[64];
        for (const char *peer : {"/peer", "/peer2"}) {
            const double peerMedian = median(line.key + peer);
            if (peerMedian > 0) {
                std::snprintf(ratio, sizeof ratio, "%s%.2fx", ratioText.empty() ? "" : " / ", median(ours) / peerMedian);
                ratioText += ratio;
            }
        }
        if (median(line.key + "/peer2") > 0)
            peerText += " / " + timeText(line.key + "/peer2") + peakText(line.key + "/peer2");
        std::printf("| %s | %s | %s | %s | %s |\n", line.name.c_str(), (timeText(line.key + "/before") + peakText(line.key + "/before") + sizeText(line.beforeOutput)).c_str(),
                    (timeText(ours) + peakText(ours) + sizeText(line.output)).c_str(), peerText.c_str(), ratioText.c_str());
    }
    return 0;
}
