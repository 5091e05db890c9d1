#include "app/slidervaluetips.h"

#include <QFocusEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolTip>

QString sliderValueText(const QString &caption, int value, const QString &unit)
{
    QString text = caption + QStringLiteral(": ") + QString::number(value);
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return text;
}

SliderValueTip::SliderValueTip(QSlider *slider, const QString &caption, const QString &unit)
    : QObject(slider)
    , m_slider(slider)
    , m_caption(caption)
    , m_unit(unit)
{
    connect(slider, &QSlider::valueChanged, this, &SliderValueTip::update);
    connect(slider, &QSlider::sliderPressed, this, [this] { update(m_slider->value()); });
    slider->installEventFilter(this);
    update(slider->value());
}

bool SliderValueTip::eventFilter(QObject *watched, QEvent *event)
{
    // Reached from the keyboard, by Tab or by its label's Alt key, the slider says where it stands,
    // as the mouse's hover tip does.
    if (watched == m_slider && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Shown once the focus has moved: a tip hides itself on every focus event that follows.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            QTimer::singleShot(0, this, [this] {
                if (m_slider->hasFocus())
                    showAtHandle(m_slider->value());
            });
    }
    return QObject::eventFilter(watched, event);
}

void SliderValueTip::update(int value)
{
    m_slider->setToolTip(sliderValueText(m_caption, value, m_unit));
    // While the handle is dragged (or moved by keys with the focus on it) the tip follows it.
    if (m_slider->isSliderDown() || m_slider->hasFocus())
        showAtHandle(value);
}

void SliderValueTip::showAtHandle(int value)
{
    if (!m_slider->isVisible())
        return;
    QStyleOptionSlider option;
    option.initFrom(m_slider);
    option.orientation = m_slider->orientation();
    option.minimum = m_slider->minimum();
    option.maximum = m_slider->maximum();
    option.sliderPosition = value;
    option.sliderValue = value;
    const QRect handle = m_slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_slider);
    QToolTip::showText(m_slider->mapToGlobal(handle.bottomLeft()), sliderValueText(m_caption, value, m_unit), m_slider);
}
