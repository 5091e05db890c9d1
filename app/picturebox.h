#pragma once
// A picture box: draws its picture scaled to fill the box as far as the picture's proportions
// allow, anchored at the top-left corner. The display-sized copy is made once per picture and size,
// not on every paint.

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    // iccProfile names the picture's colours (empty: sRGB); what the box shows is converted from
    // them to the screen's.
    void setPicture(const QImage &picture, const QByteArray &iccProfile = {});
    // With its display copy made beforehand by DisplayCopy for this box's size, off the main
    // thread; one made for another size is made again when the box is painted.
    void setPicture(const QImage &picture, const QByteArray &iccProfile, const QImage &displayCopy);
    void clear() { setPicture({}); }

    // What a box of boxSize logical pixels, at ratio device pixels to one, shows of picture.
    // Needs no widget, so it may be made on any thread.
    static QImage DisplayCopy(const QImage &picture, QSize boxSize, qreal ratio);
    const QImage &picture() const { return m_picture; }
    const QByteArray &pictureProfile() const { return m_profile; }
    // What the box draws: the frame shown, or the picture's display copy as last painted (null
    // before the first paint).
    QImage displayedPicture() const { return m_frame.isNull() ? m_scaled.toImage() : m_frame.toImage(); }

    // The size, in device pixels, of the display copy of the picture (empty without one), and the
    // colours it is shown in (empty: sRGB).
    QSize displaySize() const;
    QByteArray displayColours() const;
    // Shows frame, made at displaySize() in displayColours(), in place of the picture's display
    // copy, painted at once, until the picture changes or a null frame ends it. The picture itself
    // stays.
    void showFrame(const QImage &frame);

    // The rectangle the picture occupies inside the box (empty when there is none).
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_picture;
    QByteArray m_profile;
    QPixmap m_scaled; // what paintEvent draws; rebuilt when the picture or the size changes
    QImage m_displayCopy; // handed over with the picture, until paintEvent has taken it
    QPixmap m_frame;      // shown instead of m_scaled while set
};
