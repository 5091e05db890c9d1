// Stands in for libFuzzer in the normal build: feeds every file of the folders (or the files)
// named on the command line to the target once, so the committed seeds stay a regression test.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

void runOne(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A fresh copy of exactly the file's size, so an over-read shows under the sanitizers.
    const std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seed folder or file>...\n", argv[0]);
        return 2;
    }
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto &entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    runOne(entry.path());
                    ++inputs;
                }
            }
        } else {
            runOne(path);
            ++inputs;
        }
    }
    // A target without seeds would pass without having run.
    if (inputs == 0) {
        std::fprintf(stderr, "no seeds found\n");
        return 1;
    }
    std::printf("%d inputs ran\n", inputs);
    return 0;
}
