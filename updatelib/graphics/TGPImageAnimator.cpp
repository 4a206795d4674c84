/*
 * Counts time for one picture and moves its frame index, in two steps. Tick and SelectFrame only
 * record the new index, mark it dirty and flag the list; ApplyFrame later makes it the image's
 * active frame. The image itself is therefore changed in ApplyFrame alone.
 */
#include "graphics/TGPImageAnimator.h"

#include "graphics/TGPImage.h"
#include "graphics/TGPImageList.h"

bool IsAnimatedImage(TGPImage *image)
{
    return image && image->FrameCount(TGPFrameDimension::Time) > 1;
}

TGPImageAnimator::TGPImageAnimator(TGPImage *image, TGPImageList *list) : m_image(image), m_list(list)
{
    m_animated = IsAnimatedImage(image);
    if (m_animated) {
        m_frameCount = image->FrameCount(TGPFrameDimension::Time);
        m_delays.assign(size_t(m_frameCount), 0);
        if (image->HasFrameDelays()) {
            const std::vector<int32_t> delays = image->FrameDelays();
            if (int(delays.size()) >= m_frameCount) {
                // A delay of 0 would spin; such files mean a tenth of a second.
                for (int i = 0; i < m_frameCount; ++i)
                    m_delays[size_t(i)] = delays[size_t(i)] == 0 ? 10 : delays[size_t(i)];
            }
        }
    } else {
        m_frameCount = 1;
    }
    // Keeps one entry per frame for a still image too, so Delays() is never empty.
    if (m_delays.empty())
        m_delays.assign(size_t(m_frameCount), 0);
}

TGPImageAnimator::~TGPImageAnimator() = default;

void TGPImageAnimator::Tick()
{
    if (!m_image || !m_animated)
        return;
    m_timer += kTickHundredths;
    // A delay of 10 passes on the second tick. A delay of 7 does too, since the timer goes 5, 10;
    // the surplus is dropped, not carried over.
    if (m_timer >= m_delays[size_t(m_frame)]) {
        m_timer = 0;
        SelectFrame(m_frame < m_frameCount - 1 ? m_frame + 1 : 0);
    }
}

void TGPImageAnimator::SelectFrame(int value)
{
    if (value < 0 || value > m_frameCount - 1)
        value = 0;
    // Selecting the current frame again marks nothing dirty and causes no notification.
    if (value == m_frame)
        return;
    m_frame = value;
    if (m_animated) {
        m_frameDirty = true;
        if (m_list)
            m_list->SetChangesPending(true);
    }
}

void TGPImageAnimator::ApplyFrame()
{
    if (!m_frameDirty || !m_animated)
        return;
    // A frame the image refuses is skipped: the animation goes on with the next one.
    m_image->SelectActiveFrame(TGPFrameDimension::Time, m_frame);
    m_frameDirty = false;
}
