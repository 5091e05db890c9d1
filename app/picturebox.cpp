#include "app/picturebox.h"

#include "compositing/colourconversion.h"
#include "compositing/colourprofile.h"
#include "compositing/displayscaler.h"
#include "windowkit/screenprofile.h"

#include <QPainter>

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

namespace {

QSize fittedSize(QSize picture, QSize box) { return picture.scaled(box, Qt::KeepAspectRatio); }

QSize devicePixels(QSize fitted, qreal ratio) { return (QSizeF(fitted) * ratio).toSize(); }

} // namespace

void PictureBox::setPicture(const QImage &picture, const QByteArray &iccProfile)
{
    setPicture(picture, iccProfile, QImage());
}

void PictureBox::setPicture(const QImage &picture, const QByteArray &iccProfile, const QImage &displayCopy)
{
    m_picture = picture;
    m_profile = iccProfile;
    m_displayCopy = displayCopy;
    m_scaled = QPixmap();
    m_frame = QPixmap();
    update();
}

void PictureBox::showFrame(const QImage &frame)
{
    m_frame = QPixmap::fromImage(frame);
    m_frame.setDevicePixelRatio(devicePixelRatioF());
    // A frame is painted now, on its time, rather than when the window next gets round to it; it
    // costs no more than drawing a ready pixmap.
    if (m_frame.isNull())
        update();
    else
        repaint();
}

QSize PictureBox::displaySize() const
{
    return m_picture.isNull() ? QSize() : devicePixels(pictureRect().size(), devicePixelRatioF());
}

QByteArray PictureBox::displayColours() const
{
    // A screen profile no picture could be shown in counts as none.
    QByteArray screenColours = ScreenProfile(screen());
    if (KindOfProfile(screenColours) != ProfileKind::Rgb)
        screenColours.clear();
    return UsableProfile(screenColours);
}

QImage PictureBox::DisplayCopy(const QImage &picture, QSize boxSize, qreal ratio)
{
    const QSize fitted = fittedSize(picture.size(), boxSize);
    if (picture.isNull() || fitted.isEmpty())
        return {};
    return ScaleForDisplay(picture, devicePixels(fitted, ratio));
}

QRect PictureBox::pictureRect() const
{
    if (m_picture.isNull())
        return {};
    return QRect(QPoint(0, 0), fittedSize(m_picture.size(), size()));
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    m_scaled = QPixmap();
    QWidget::resizeEvent(event);
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    if (!m_frame.isNull()) {
        // A frame made before the box changed its size is stretched to the new one.
        QPainter painter(this);
        painter.drawPixmap(target, m_frame);
        return;
    }
    if (m_scaled.isNull()) {
        const QSize wanted = devicePixels(target.size(), ratio);
        const QImage scaled = m_displayCopy.size() == wanted ? m_displayCopy : ScaleForDisplay(m_picture, wanted);
        m_displayCopy = QImage();
        // Only the display copy is converted: a few hundred pixels a side, whatever the picture's
        // size.
        m_scaled = QPixmap::fromImage(ConvertColours(scaled, m_profile, displayColours()));
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(target.topLeft(), m_scaled);
}
