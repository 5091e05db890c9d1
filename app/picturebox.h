#pragma once
// A picture box: draws its picture scaled to fill the box as far as the picture's proportions
// allow, anchored at the top-left corner, in the screen's colours. The display-sized copy is made
// once per picture and size, not on every paint.

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    // iccProfile names the picture's colours (empty: sRGB); the display copy is converted from
    // them to the screen's.
    void setPicture(const QImage &picture, const QByteArray &iccProfile = {});
    void clear() { setPicture({}); }
    const QImage &picture() const { return m_picture; }
    const QByteArray &pictureProfile() const { return m_profile; }
    // What the box draws, as last painted (null before the first paint).
    QImage displayedPicture() const { return m_scaled.toImage(); }

    // The rectangle the picture occupies inside the box (empty when there is none).
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_picture;
    QByteArray m_profile;
    QPixmap m_scaled; // what paintEvent draws; rebuilt when the picture or the size changes
};
