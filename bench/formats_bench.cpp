// Loading a 12-megapixel HEIC, AVIF, WebP and JPEG XL picture (LoadPicture, as the window and
// zentrova-cli load it) against each format's own command-line decoder on the same file, in the
// same run: heif-convert and avifdec to Y4M, dwebp to PPM, djxl to PPM, as whole program runs.
// Wall time: libjxl and the AV1 and HEVC decoders use several threads, the tools are processes.
// Run with: tools/bench formats

#include "benchreporter.h"
#include "compositing/pictureloader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

// A photograph's worth of detail: smooth colour with fine texture, so no encoder has it easy.
QImage photo(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = int((noise >> 16) & 15) - 8;
            row[x] = qRgb(qBound(0, (x * 255) / width + grain, 255), qBound(0, (y * 255) / height + grain, 255),
                          qBound(0, ((x + y) * 255) / (width + height) + grain, 255));
        }
    }
    return picture;
}

// Runs a program quietly; its exit status, or -1.
int run(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int waited = 0;
        if (::waitpid(pid, &waited, 0) == pid && WIFEXITED(waited))
            status = WEXITSTATUS(waited);
    }
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

struct Format {
    std::string name;
    std::string file;
    std::vector<std::string> encode;
    std::vector<std::string> decode;
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    const QDir folder(root.path());
    const std::string source = QFile::encodeName(folder.filePath(QStringLiteral("photo.png"))).toStdString();
    photo(4000, 3000).save(QString::fromStdString(source));
    const auto at = [&](const char *name) { return QFile::encodeName(folder.filePath(QString::fromLatin1(name))).toStdString(); };

    const std::vector<Format> formats = {
        {"HEIC", at("photo.heic"), {"heif-enc", "-q", "85", source, "-o", at("photo.heic")}, {"heif-convert", at("photo.heic"), at("heic.y4m")}},
        {"AVIF", at("photo.avif"), {"avifenc", "-s", "9", "-j", "all", source, at("photo.avif")}, {"avifdec", at("photo.avif"), at("avif.y4m")}},
        {"WebP", at("photo.webp"), {"cwebp", "-q", "85", source, "-o", at("photo.webp")}, {"dwebp", at("photo.webp"), "-ppm", "-o", at("webp.ppm")}},
        {"JPEG XL", at("photo.jxl"), {"cjxl", source, at("photo.jxl"), "-q", "85"}, {"djxl", at("photo.jxl"), at("jxl.ppm")}},
    };
    for (const Format &format : formats) {
        if (run(format.encode) != 0) {
            std::fprintf(stderr, "%s could not be made (is %s installed?)\n", format.name.c_str(), format.encode[0].c_str());
            return 1;
        }
        benchmark::RegisterBenchmark(("Load/" + format.name).c_str(), [file = QString::fromStdString(format.file)](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(LoadPicture(file));
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
        benchmark::RegisterBenchmark(("Tool/" + format.name).c_str(), [command = format.decode](benchmark::State &state) {
            for (auto _ : state) {
                if (run(command) != 0)
                    state.SkipWithError("the decoder failed");
            }
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
    }

    BestTimeReporter reporter(BestTimeReporter::Clock::Wall);
    if (!runBenchmarks(argc, argv, reporter))
        return 1;
    std::printf("\n12 MP (4000 x 3000), best of each:\n");
    for (const Format &format : formats) {
        const double ours = reporter.secondsOf("Load/" + format.name);
        const double tool = reporter.secondsOf("Tool/" + format.name);
        if (ours > 0 && tool > 0)
            std::printf("%-8s load %7.1f ms, %-12s %7.1f ms: %.2fx its decoder's time\n", format.name.c_str(), ours * 1000,
                        format.decode[0].c_str(), tool * 1000, ours / tool);
    }
    return 0;
}
