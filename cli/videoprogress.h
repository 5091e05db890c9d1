#pragma once
// What a video run tells the person at the terminal: the frames being written, then the encoder's
// own progress line, each overwriting the last. Off the terminal it shows nothing. It keeps what the
// encoder printed, so that a failure can quote the encoder's last words.

#include "video/consolelog.h"
#include "video/encoderoutput.h"

#include <QString>

#include <cstdio>

class VideoProgress : public ConsoleLog
{
public:
    // shown: whether to write progress to terminal at all.
    VideoProgress(bool shown, std::FILE *terminal);
    ~VideoProgress() override;

    void frameStarted(int number, int count);
    // Ends the progress line, so that what follows starts on a fresh line.
    void finish();

    // The last lines the encoder wrote, without its progress lines.
    QString encoderOutputTail(int lines) const;

    // The runner's own lines around a run say nothing to a person; they are left out.
    void appendLine(const QString &line) override;
    void appendText(const QString &text) override;

private:
    void show(const QString &text);

    bool m_shown;
    std::FILE *m_terminal;
    bool m_lineOpen = false;
    EncoderOutput m_encoder;
};
