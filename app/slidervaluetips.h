#pragma once
// Shows a slider's value as a tool tip ("Zoom: 125 %"), on hover, when the keyboard reaches the
// slider and while it moves, in the numbers zentrova-cli takes, so a setting can be read off and
// made again.

#include <QObject>
#include <QString>

class QSlider;

// The tip text: the caption, the value and the unit when there is one.
QString sliderValueText(const QString &caption, int value, const QString &unit);

class SliderValueTip : public QObject
{
    Q_OBJECT
public:
    // Lives as long as the slider; unit may be empty.
    SliderValueTip(QSlider *slider, const QString &caption, const QString &unit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update(int value);
    void showAtHandle(int value);

    QSlider *m_slider;
    QString m_caption;
    QString m_unit;
};
