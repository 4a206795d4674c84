#pragma once
// Writes GIF files through giflib, which Qt cannot do: one or more 8-bit indexed frames, each
// with its own palette and delay. Several frames make an endlessly looping animation. A palette
// entry with alpha 0 becomes the frame's transparent colour.

#include <QByteArray>
#include <QImage>

#include <vector>

struct TGifFrame
{
    QImage Image;     // QImage::Format_Indexed8 with at most 256 colours
    int Delay = 0;    // hundredths of a second
};

class TGifEncoder
{
public:
    // Empty on failure (no frames, a frame of another format, a giflib error).
    static QByteArray Encode(const std::vector<TGifFrame> &frames);
};
