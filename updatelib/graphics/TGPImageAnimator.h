#pragma once
// Steps the frames of one animated picture. Time is counted in hundredths of a second, like
// the picture's frame delays; each Tick stands for 50 ms and adds 5.

#include "framework/TObject.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TGPImage;
class TGPImageAnimator;
class TGPImageList;

// Told on the main thread after the animator's frame changed.
typedef void (*TFrameChangedProc)(void *data, TGPImageAnimator *animator);
struct TFrameChangedHandler
{
    TFrameChangedProc Code = nullptr;
    void *Data = nullptr;
};

class TGPImageAnimator : public TObject
{
public:
    // The image is not owned. A still image gets frame count 1 and never moves.
    explicit TGPImageAnimator(TGPImage *image, TGPImageList *list = nullptr);
    ~TGPImageAnimator() override;

    static constexpr int kTickHundredths = 5;

    void Tick();
    // Values out of range select frame 0.
    void SelectFrame(int value);
    // Makes the selected frame the image's active one, once per change.
    void ApplyFrame();

    TGPImage *Image() const { return m_image; }
    int Frame() const { return m_frame; }
    int FrameCount() const { return m_frameCount; }
    bool Animated() const { return m_animated; }
    int32_t Timer() const { return m_timer; }
    const std::vector<int32_t> &Delays() const { return m_delays; }
    bool FrameDirty() const { return m_frameDirty; }
    void SetList(TGPImageList *list) { m_list = list; }

    TFrameChangedHandler OnFrameChanged;

private:
    TGPImage *m_image;
    TGPImageList *m_list;
    std::atomic<int> m_frame{0};
    int m_frameCount = 1;
    bool m_animated = false;
    int32_t m_timer = 0;
    std::vector<int32_t> m_delays;
    std::atomic<bool> m_frameDirty{false};
};

// The image has more than one frame along the time dimension.
bool IsAnimatedImage(TGPImage *image);
