/*
 * A new object has a count of 0, so its first holder must call Reference too; once Release brings
 * the count to 0 the object is gone and the pointer must not be used.
 */
#include "graphics/TSharedImage.h"

TSharedImage::~TSharedImage() = default;

void TSharedImage::Release()
{
    if (--m_refCount <= 0)
        delete this;
}
