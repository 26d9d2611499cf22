#pragma once
// A picture of one colour all over, in the 24-bit layout the program's bitmaps use: what
// most tests open, paste, print or compare.

#include <QColor>
#include <QImage>

inline QImage SolidPicture(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_BGR888);
    image.fill(colour);
    return image;
}
