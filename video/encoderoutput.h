#pragma once
// Reads the encoder's console output as it arrives: its progress lines ("frame=  40 fps=..."),
// which it ends with a carriage return so that each overwrites the last, and everything else it
// says, kept so that a failure can quote its last words.

#include <QString>

class EncoderOutput
{
public:
    // Adds output exactly as it came; pieces may end anywhere, also mid-line.
    void add(const QString &text);

    // The latest progress line, simplified ("frame=   40 fps=0.0 ..."), empty before the first.
    QString progressLine() const { return m_progress; }
    // The frame counter of the latest progress line, 0 before the first.
    int framesDone() const;

    // The last lines the encoder wrote, without its progress lines; a line not yet ended counts.
    QString tail(int lines) const;

private:
    QString m_output;   // what the encoder wrote, progress lines excepted
    QString m_pending;  // the start of a line not yet ended
    QString m_progress;
};
