#pragma once
// What pictures share after an assignment: the image (owned), its animator while it is
// animated, and the picture's size.

#include "graphics/TSharedImage.h"

#include <cstdint>

class TGPImage;
class TGPImageAnimator;

class TGPImageData : public TSharedImage
{
public:
    TGPImageData() = default;

    TGPImage *Image() const { return m_image; }
    // Takes the image over; an earlier one is freed.
    void SetImage(TGPImage *image);
    TGPImageAnimator *Animator() const { return m_animator; }
    void SetAnimator(TGPImageAnimator *animator) { m_animator = animator; }

    int32_t Width = 0;
    int32_t Height = 0;

protected:
    // Stops any animation of the image before the image goes.
    ~TGPImageData() override;

private:
    TGPImage *m_image = nullptr;
    TGPImageAnimator *m_animator = nullptr;
};
