// The animator of multi-frame pictures: frame timing counted in ticks of 50 ms (the clock is
// the test's), and the thread that ticks and tells the main thread.

#include "framework/TStream.h"
#include "graphics/TGIFImage.h"
#include "graphics/TGPAnimatorThread.h"
#include "graphics/TGPImage.h"
#include "graphics/TGPImageAnimator.h"
#include "graphics/TGPImageData.h"
#include "graphics/TGPImageList.h"
#include "graphics/TGifEncoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Makes a GIF of 2 x 2 frames, one per colour. The palette of a frame holds just its own colour,
// so filling with index 0 paints the whole frame. The delays are in hundredths of a second and are
// read by the same index as the colours, so there must be at least as many of them.
QByteArray SolidFrames(const std::vector<QRgb> &colors, const std::vector<int> &delays)
{
    std::vector<TGifFrame> frames;
    for (size_t i = 0; i < colors.size(); ++i) {
        QImage frame(2, 2, QImage::Format_Indexed8);
        frame.setColorTable({colors[i]});
        frame.fill(0);
        frames.push_back(TGifFrame{frame, delays[i]});
    }
    return TGifEncoder::Encode(frames);
}

// One frame per delay, told apart by their red: frame 0 has 0, frame 1 has 60, frame 2 has 120.
// The caller owns the image. The tests hand its raw pointer to an animator, so they declare the
// image first and it is destroyed last.
std::unique_ptr<TGPImage> Gif(const std::vector<int> &delays)
{
    std::vector<QRgb> colors;
    for (size_t i = 0; i < delays.size(); ++i)
        colors.push_back(qRgb(int(i) * 60, 0, 0));
    return std::unique_ptr<TGPImage>(TGPImage::FromBytes(SolidFrames(colors, delays), false, true));
}

TEST(GPImageAnimator, StepsFramesByTheirDelaysTreatingZeroAsATenth)
{
    auto image = Gif({10, 0, 30});
    TGPImageList list(false);
    TGPImageAnimator animator(image.get(), &list);
    ASSERT_TRUE(animator.Animated());
    EXPECT_EQ(animator.FrameCount(), 3);
    // The animator's own delays already hold 10 where the file has 0, so stepping needs no special
    // case for a zero.
    EXPECT_EQ(animator.Delays(), (std::vector<int32_t>{10, 10, 30}));

    // A tick is 50 ms = 5 hundredths: 10 lasts two ticks, 30 six.
    std::vector<int> frames;
    // The frame is noted after the tick, so the first entry is the state 50 ms in. Frame 0 has
    // then used 5 of its 10 and stays; the second tick reaches 10 and moves to frame 1. A round
    // takes 2 + 2 + 6 = 10 ticks, so twelve ticks also cover the step from the last frame back to
    // the first.
    for (int tick = 0; tick < 12; ++tick) {
        animator.Tick();
        frames.push_back(animator.Frame());
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 2, 2, 2, 2, 0, 0, 1}));
}

TEST(GPImageAnimator, AFrameChangeIsMarkedUntilItIsApplied)
{
    auto image = Gif({10, 10});
    TGPImageList list(false);
    TGPImageAnimator animator(image.get(), &list);
    animator.SelectFrame(0);
    EXPECT_FALSE(animator.FrameDirty()) << "the same frame is no change";
    animator.SelectFrame(1);
    EXPECT_TRUE(animator.FrameDirty());
    // The change is announced twice: on the animator for its own frame, and on the list, which can
    // be asked whether any change waits.
    EXPECT_TRUE(list.ChangesPending());
    EXPECT_EQ(image->ActiveFrame(), 0) << "the image moves only when the frame is applied";
    animator.ApplyFrame();
    EXPECT_EQ(image->ActiveFrame(), 1);
    EXPECT_FALSE(animator.FrameDirty());
    // Frame 1 is current at this point, so reading 0 afterwards proves that 7 was turned into the
    // first frame and not simply ignored.
    animator.SelectFrame(7);
    EXPECT_EQ(animator.Frame(), 0) << "out of range selects the first frame";
    animator.SelectFrame(-1);
    EXPECT_EQ(animator.Frame(), 0);
}

TEST(GPImageAnimator, AStillPictureGetsNoAnimatorAndNoThread)
{
    auto still = Gif({10});
    TGPImageAnimator animator(still.get());
    EXPECT_FALSE(animator.Animated());
    EXPECT_EQ(animator.FrameCount(), 1);
    animator.Tick();
    EXPECT_EQ(animator.Frame(), 0);
    // With nothing to animate the call gives null and creates no thread, so a caller has to check
    // the result before using it.
    EXPECT_EQ(StartImageAnimation(still.get(), TFrameChangedHandler{[](void *, TGPImageAnimator *) {}, nullptr}), nullptr);
    EXPECT_EQ(AnimatorThread(), nullptr);
}

// Runs the event loop until the condition holds or two seconds pass.
template <class Condition>
bool WaitFor(Condition condition)
{
    // The condition is tested before the first wait and once more after the loop, so one that
    // becomes true just at the deadline still counts. It runs many times and must have no side
    // effects. Events queued for the main thread are delivered inside processEvents, so sleeping
    // alone would not let a frame change arrive.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return condition();
}

TEST(GPAnimatorThread, AnimatesPicturesOnTheMainThreadAndGoesWithTheLastOne)
{
    // QCoreApplication keeps references to argc and argv, so these locals must live as long as the
    // application object and are declared before it.
    int argc = 1;
    char name[] = "tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const QByteArray gif = SolidFrames({qRgb(255, 0, 0), qRgb(0, 0, 255)}, {10, 10});
    TGIFImage picture;
    struct Stream : TStream
    {
        QByteArray bytes;
        int pos = 0;
        int32_t Read(void *b, int32_t n) override
        {
            // A read is cut to the bytes that are left and gives 0 at the end.
            n = std::min(n, bytes.size() - pos);
            std::copy(bytes.constData() + pos, bytes.constData() + pos + n, static_cast<char *>(b));
            pos += n;
            return n;
        }
        int32_t Write(const void *, int32_t) override { return 0; }
        // Seek reports the position without moving it, so this stream serves one reading from
        // front to back.
        int64_t Seek(int64_t, TSeekOrigin) override { return pos; }
    } stream;
    stream.bytes = gif;
    picture.LoadFromStream(stream);

    std::vector<int> seenFrames;
    bool offMainThread = false;
    picture.OnFrameChanged = [&](TGPGraphic *sender) {
        // The flag is or-ed, so a single call on another thread is remembered even if later calls
        // come on the right one.
        offMainThread |= QThread::currentThread() != app.thread();
        seenFrames.push_back(sender->Image()->ActiveFrame());
    };
    picture.SetAnimate(true);
    ASSERT_NE(AnimatorThread(), nullptr);
    ASSERT_NE(picture.Animator(), nullptr);
    // A delay of 10 is 100 ms, so three changes take about 0.3 s, well inside the two seconds of
    // WaitFor. At least two are needed for the comparison of neighbours below.
    ASSERT_TRUE(WaitFor([&] { return seenFrames.size() >= 3; })) << "frames changed: " << seenFrames.size();
    EXPECT_FALSE(offMainThread);
    EXPECT_NE(seenFrames[0], seenFrames[1]) << "each change shows the other frame";

    // A second picture sharing the data; freeing it must not stop the first one's animation.
    {
        TGIFImage sharer;
        sharer.Assign(&picture);
    }
    EXPECT_NE(AnimatorThread(), nullptr);

    // Cleared so that the list shows just what stopping reports. No events are processed after
    // SetAnimate(false), so the one entry expected below was added during that call.
    seenFrames.clear();
    picture.SetAnimate(false);
    EXPECT_EQ(AnimatorThread(), nullptr) << "the thread went with its last animator";
    EXPECT_EQ(picture.Image()->ActiveFrame(), 0);
    EXPECT_EQ(seenFrames, std::vector<int>{0}) << "stopping shows the first frame once";
}

TEST(GPAnimatorThread, APictureFreedWhileAnimatingTakesItsAnimationAlong)
{
    int argc = 1;
    char name[] = "tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    {
        auto image = Gif({10, 10});
        TGPImage *raw = image.get();
        int calls = 0;
        // The data pointer carries the counter because the lambda captures nothing. The handler
        // itself applies the frame; until it does, the image keeps its old active frame.
        TGPImageAnimator *animator = StartImageAnimation(raw, TFrameChangedHandler{[](void *data, TGPImageAnimator *a) {
                                                                 ++*static_cast<int *>(data);
                                                                 a->ApplyFrame();
                                                             }, &calls});
        ASSERT_NE(animator, nullptr);
        ASSERT_TRUE(WaitFor([&] { return calls >= 1; }));
        // Starting again with the same handler replaces the earlier animation.
        StartImageAnimation(raw, TFrameChangedHandler{animator->OnFrameChanged.Code, &calls});
        TGPAnimatorThread *thread = AnimatorThread();
        ASSERT_NE(thread, nullptr);
        // The animator thread works with the same list, so reading it is bracketed by BeginRead
        // and EndRead. The count is copied out and checked after the bracket is closed.
        thread->List().BeginRead();
        const int count = thread->List().Count();
        thread->List().EndRead();
        EXPECT_EQ(count, 1);

        auto *data = new TGPImageData;
        // The reference is taken first so that the Release below drops the last one.
        // image.release() hands the image over, otherwise the unique_ptr would free it a second
        // time.
        data->Reference();
        data->SetImage(image.release());
        data->Release(); // frees the image, which must stop its animation first
    }
    EXPECT_EQ(AnimatorThread(), nullptr);
    // A frame change queued before the image was freed would be delivered here, and must do no
    // harm although its animator is gone.
    QCoreApplication::processEvents();
}

TEST(GPAnimatorThread, AThreadLeftWithoutAnimatorsEndsByItself)
{
    TGPAnimatorThread::SetIdleTimeoutForTests(30);
    auto image = Gif({10, 10});
    ASSERT_NE(StartImageAnimation(image.get(), TFrameChangedHandler{[](void *, TGPImageAnimator *) {}, nullptr}), nullptr);
    TGPAnimatorThread *thread = AnimatorThread();
    ASSERT_NE(thread, nullptr);
    thread->Clear(); // the list empties without StopImageAnimation, which would free the thread
    QElapsedTimer timer;
    timer.start();
    // No application object exists here and no events are processed, so the thread has to end
    // without help from the main thread.
    while (AnimatorThread() && timer.elapsed() < 2000)
        QThread::msleep(5);
    EXPECT_EQ(AnimatorThread(), nullptr) << "the idle thread ended and cleared the global";
    // A new animation makes a new thread, and stopping it frees that one.
    ASSERT_NE(StartImageAnimation(image.get(), TFrameChangedHandler{[](void *, TGPImageAnimator *) {}, nullptr}), nullptr);
    EXPECT_NE(AnimatorThread(), nullptr);
    StopImageAnimation(image.get(), nullptr);
    EXPECT_EQ(AnimatorThread(), nullptr);
    // The timeout is static and would otherwise carry over into the tests that run later.
    TGPAnimatorThread::SetIdleTimeoutForTests(0);
}

} // namespace
