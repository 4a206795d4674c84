#ifndef PICTUREBRUSH_H
#define PICTUREBRUSH_H

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

// A brush that tiles a picture. Styles that shade from a brush's colour read a bare picture
// brush as black (and draw black text on it), so the brush also carries the picture's own
// middle colour.
inline QBrush PictureBrush(const QString &path)
{
    const QPixmap picture(path);
    const QImage image = picture.toImage();
    const QColor middle = image.isNull() ? QColor(Qt::lightGray)
                                         : image.pixelColor(image.width() / 2, image.height() / 2);
    return QBrush(middle, picture);
}

#endif // PICTUREBRUSH_H
