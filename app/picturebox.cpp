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

void PictureBox::setPicture(const QImage &picture, const QByteArray &iccProfile)
{
    m_picture = picture;
    m_profile = iccProfile;
    m_scaled = QPixmap();
    update();
}

QRect PictureBox::pictureRect() const
{
    if (m_picture.isNull())
        return {};
    const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint(0, 0), fitted);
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
    if (m_scaled.isNull()) {
        const QSize devicePixels = (QSizeF(target.size()) * ratio).toSize();
        // Only the display copy is converted: a few hundred pixels a side, whatever the picture's size.
        // A screen profile no picture could be shown in counts as none.
        QByteArray screenColours = ScreenProfile(screen());
        if (KindOfProfile(screenColours) != ProfileKind::Rgb)
            screenColours.clear();
        m_scaled = QPixmap::fromImage(ConvertColours(ScaleForDisplay(m_picture, devicePixels), m_profile, UsableProfile(screenColours)));
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(target.topLeft(), m_scaled);
}
