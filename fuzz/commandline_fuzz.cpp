// zentrova-cli's command line: input is the arguments, separated by zero bytes.

#include "cli/commandline.h"
#include "fuzzcheck.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList arguments;
    if (!bytes.isEmpty()) {
        for (const QByteArray &argument : bytes.split('\0'))
            arguments.append(QString::fromUtf8(argument));
    }
    try {
        const CliRequest request = parseCommandLine(arguments);
        const SliderPositions &sliders = request.sliders;
        FUZZ_CHECK(sliders.transparency >= 0 && sliders.transparency <= 250);
        FUZZ_CHECK(sliders.zoom >= 1 && sliders.zoom <= 1000);
        FUZZ_CHECK(sliders.x >= 0 && sliders.x <= 99);
        FUZZ_CHECK(sliders.y >= 0 && sliders.y <= 99);
        if (request.command == CliCommand::Compose || request.command == CliCommand::Video)
            FUZZ_CHECK(!request.output.isEmpty());
    } catch (const UsageError &) {
        // A wrong command line is reported with a message, which is all that is asked of it.
    }
    return 0;
}
