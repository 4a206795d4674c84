#include "graphics/TGPImageData.h"

#include "graphics/TGPAnimatorThread.h"
#include "graphics/TGPImage.h"

TGPImageData::~TGPImageData()
{
    SetImage(nullptr);
}

void TGPImageData::SetImage(TGPImage *image)
{
    if (image == m_image)
        return;
    if (m_image) {
        // The animator thread must not step an image that is gone.
        StopImageAnimation(m_image, nullptr);
        m_animator = nullptr;
        delete m_image;
    }
    m_image = image;
}
