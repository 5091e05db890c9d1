#pragma once
// A picture box: draws its picture scaled to fill the box as far as the picture's proportions
// allow, anchored at the top-left corner. The display-sized copy is made once per picture and size,
// not on every paint.

#include <QImage>
#include <QPixmap>
#include <QWidget>

class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    void clear() { setPicture({}); }
    const QImage &picture() const { return m_picture; }

    // The rectangle the picture occupies inside the box (empty when there is none).
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_picture;
    QPixmap m_scaled; // what paintEvent draws; rebuilt when the picture or the size changes
};
