// The effect preview's driver under a fake clock, and the two conversions between
// a stored effect selection and the names a settings page lists.
#include "platform/core/Clock.h"
#include "platform/effects/TransitionDemo.h"
#include "platform/effects/Transitions.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace {

TEST(EffectSelection, StoredTextToNamesAndBack)
{
    struct Row {
        const char *stored;
        QStringList names;
        const char *saved;
    };
    const Row rows[] = {
        // Two effects share a name: it is listed once and saves both numbers once.
        {"21,36", {"Expand from bottom"}, "21,36"},
        {"36", {"Expand from bottom"}, "21,36"},
        {"28,37,28", {"Expand in from top"}, "28,37"},
        // What is no number from 1 to 169 is skipped; the rest still loads.
        {"1,x,3", {"Fade", "Dissolve"}, "1,3"},
        {" 7 ,0,170,-2,2", {"Slide in from left", "Pixelate"}, "7,2"},
        {"", {}, ""},
        {"abc,,", {}, ""},
    };
    for (const Row &r : rows) {
        const QStringList names = kv::effectNamesFromText(QString::fromLatin1(r.stored));
        EXPECT_EQ(names, r.names) << r.stored;
        EXPECT_EQ(kv::effectTextFromNames(names).toStdString(), r.saved) << r.stored;
    }
    // Names match exactly when saving; an unknown name adds nothing.
    EXPECT_EQ(kv::effectTextFromNames({"fade", "Nothing", "Dissolve", "Fade"}).toStdString(), "3,1");
}

TEST(EffectSelection, EveryNameOnceSavesEveryNumberOnce)
{
    QStringList all;
    for (int n = 1; n <= kv::kTransitionCount; ++n)
        all << QString::number(n);
    const QStringList names = kv::effectNamesFromText(all.join(u','));
    EXPECT_EQ(names.size(), kv::kTransitionCount - 2);
    const QStringList saved = kv::effectTextFromNames(names).split(u',');
    EXPECT_EQ(saved.size(), kv::kTransitionCount);
    std::set<int> numbers;
    for (const QString &s : saved)
        numbers.insert(s.toInt());
    EXPECT_EQ(numbers.size(), size_t(kv::kTransitionCount));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), kv::kTransitionCount);
}

QImage plain(QRgb colour, int w = 40, int h = 30)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

class EffectDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setClock(&clock);
        demo.StagePauseMs = 0;
        demo.OnShow = [this](const QImage &frame) {
            shown.push_back(frame);
            progress.push_back(demo.LastProgress());
            clock.advance(stageMs);
            if (onStage)
                onStage(int(shown.size()));
        };
        demo.OnEnd = [this] { ++ends; };
    }
    void TearDown() override { kv::setClock(nullptr); }

    void run(int effect, int durationMs)
    {
        demo.Start(QSize(40, 30), oldPicture, newPicture, effect, durationMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !demo.Busy(); }, 10000));
    }

    kv::FakeClock clock;
    kv::TTransitionDemo demo;
    QImage oldPicture = plain(qRgb(200, 0, 0), 30, 20); // smaller than the image: black around it
    QImage newPicture = plain(qRgb(0, 0, 200));
    std::vector<QImage> shown;
    std::vector<int> progress;
    std::function<void(int)> onStage;
    int64_t stageMs = 50;
    int ends = 0;
};

TEST_F(EffectDemo, TheFirstStageMeasuresHowManyFollowAndTheNewPictureEndsTheRun)
{
    // 50 ms per stage (its pause included, nothing added): 2000 ms make 40 more stages.
    run(3, 2000);
    EXPECT_EQ(demo.Steps(), 40);
    EXPECT_EQ(demo.StagesShown(), 41);
    ASSERT_EQ(shown.size(), 42u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress[1], 2); // Round(100 / 40) = 2.5, to even
    EXPECT_EQ(progress[40], 100);
    EXPECT_EQ(shown.front().pixel(0, 0), qRgb(200, 0, 0));
    EXPECT_EQ(shown.front().pixel(35, 25), qRgb(0, 0, 0));
    EXPECT_EQ(shown.back(), newPicture);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(demo.Busy());

    // Eight stages: the progress of each, halves to even.
    shown.clear();
    progress.clear();
    stageMs = 250;
    run(1, 2000);
    EXPECT_EQ(std::vector<int>(progress.begin() + 1, progress.end() - 1),
              (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
}

TEST_F(EffectDemo, ShortOrZeroTimesAndAClockThatStandsStill)
{
    run(5, 0);
    EXPECT_EQ(demo.Steps(), 0);
    EXPECT_EQ(shown.size(), 2u); // the first stage, then the new picture
    EXPECT_EQ(shown.back(), newPicture);

    // No time measured for the first stage counts as 1 ms.
    shown.clear();
    stageMs = 0;
    run(5, 4);
    EXPECT_EQ(demo.Steps(), 4);
    EXPECT_EQ(demo.StagesShown(), 5);
    EXPECT_EQ(ends, 2);
}

TEST_F(EffectDemo, AStopEndsTheRunAfterTheStageShownFromTheSecondStageOn)
{
    // Asked for during the first stage: honoured after the second.
    onStage = [this](int n) {
        if (n == 1)
            demo.RequestStop();
    };
    run(3, 2000);
    EXPECT_EQ(demo.StagesShown(), 2);
    EXPECT_EQ(shown.back(), newPicture);

    onStage = [this](int n) {
        if (n == 5)
            demo.RequestStop();
    };
    shown.clear();
    run(3, 2000);
    EXPECT_EQ(demo.StagesShown(), 5);
    EXPECT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown.back(), newPicture);
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(demo.StopRequested());
}

TEST_F(EffectDemo, AFailingStageEndsTheRunWithTheNewPicture)
{
    onStage = [](int n) {
        if (n == 3)
            throw std::runtime_error("drawing failed");
    };
    run(3, 2000);
    EXPECT_EQ(demo.StagesShown(), 3);
    EXPECT_EQ(shown.back(), newPicture);
    EXPECT_EQ(ends, 1);
}

TEST_F(EffectDemo, CancelEndsAtOnceAndShowsNothingMore)
{
    demo.StagePauseMs = 5;
    onStage = [this](int n) {
        if (n == 4)
            demo.Cancel();
    };
    demo.Start(QSize(40, 30), oldPicture, newPicture, 3, 2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !demo.Busy(); }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(shown.size(), 4u);
    EXPECT_EQ(ends, 0);

    // A new run replaces one still going.
    onStage = nullptr;
    demo.StagePauseMs = 1000;
    demo.Start(QSize(40, 30), oldPicture, newPicture, 3, 2000);
    demo.StagePauseMs = 0;
    run(3, 100);
    EXPECT_EQ(demo.Steps(), 2);
    EXPECT_EQ(ends, 1);
}

} // namespace
