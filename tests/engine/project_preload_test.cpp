// A project read ahead on a thread of its own: what is taken from it is what a
// load at that moment gives, a failed read fails the same way, and a result is
// never taken twice or after it expired.
#include "engine/uKVProject.h"
#include "engine/uProjectPreload.h"
#include "engine/uWaveUtil.h"
#include "support/Sandbox.h"

#include <QFile>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

class ProjectPreload : public ::testing::Test {
protected:
    // A saved project of 64 x 48 with one water area and a title.
    QString saved(const QString &name, const QString &title)
    {
        TProject p;
        p.Picture = QImage(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                p.Picture.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) & 0xFF));
        p.Mask = QImage(64, 48, QImage::Format_RGB32);
        p.Mask.fill(0xFF000000u);
        for (int y = 30; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                p.Mask.setPixel(x, y, 0xFF000000u | AreaToMaskColor(1));
        p.WaveParams[0].Amplitude = 3;
        p.WaveParams[0].Ripple = 360;
        p.WaveParams[0].Speed = 40;
        p.Title = title;
        const QString path = box.path(name);
        p.SaveToFile(path);
        return path;
    }

    kvtest::Sandbox box;
};

TEST_F(ProjectPreload, TakesWhatALoadGivesAndKeepsWhatALoadKeeps)
{
    const QString path = saved("a.kvp", "Lake A");
    TProject loaded;
    ASSERT_TRUE(loaded.TryLoadFromFile(path).ok());

    TProjectPreload preload(path, [](const TProject &p) { return p.Picture.scaled(16, 12); });
    TProject taken;
    taken.Speed = 50; // the settings window's speed, which a load leaves as it is
    taken.AddToPlaylist = true;
    ASSERT_TRUE(preload.Holds(path));
    EXPECT_FALSE(preload.Holds(path + "x"));
    const TLoadOutcome outcome = preload.TakeInto(taken);
    EXPECT_TRUE(outcome.ok()) << outcome.message.toStdString();
    EXPECT_FALSE(preload.Holds(path));

    EXPECT_TRUE(taken.Loaded);
    EXPECT_TRUE(taken.HasFile);
    EXPECT_EQ(taken.FileName, path);
    EXPECT_EQ(taken.Title, "Lake A");
    EXPECT_EQ(taken.Picture, loaded.Picture);
    EXPECT_EQ(taken.Mask, loaded.Mask);
    EXPECT_EQ(taken.Thumbnail, loaded.Thumbnail);
    EXPECT_EQ(taken.LoadedSpeeds, loaded.LoadedSpeeds);
    EXPECT_EQ(taken.WaveParams[0].Amplitude, 3);
    EXPECT_EQ(taken.Speed, 50);
    EXPECT_TRUE(taken.AddToPlaylist);
    EXPECT_EQ(preload.Derived(), loaded.Picture.scaled(16, 12));
    // The picture is still the one read: a save writes its bytes back unchanged.
    EXPECT_TRUE(taken.PictureUnchangedSinceLoad());
}

TEST_F(ProjectPreload, AFailedReadFailsAsALoadDoes)
{
    const QString damaged = box.writeFile("bad.kvp", "KV060697 and then nothing of a project");
    const struct {
        const char *name;
        QString path;
        TLoadResult result;
    } cases[] = {
        {"missing", box.path("gone.kvp"), TLoadResult::Missing},
        {"damaged", damaged, TLoadResult::Damaged},
        {"a folder", box.root(), TLoadResult::Missing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TProject direct;
        const TLoadOutcome expected = direct.TryLoadFromFile(c.path);
        ASSERT_EQ(expected.result, c.result);

        TProject taken;
        ASSERT_TRUE(taken.TryLoadFromFile(saved("held.kvp", "Held")).ok());
        TProjectPreload preload(c.path, [](const TProject &) -> QImage { throw std::runtime_error("not called"); });
        const TLoadOutcome outcome = preload.TakeInto(taken);
        EXPECT_EQ(outcome.result, expected.result);
        EXPECT_EQ(outcome.message, expected.message);
        EXPECT_FALSE(taken.Loaded);
        EXPECT_TRUE(taken.Picture.isNull());
        EXPECT_TRUE(taken.FileName.isEmpty());
        EXPECT_TRUE(preload.Derived().isNull());
    }
}

TEST_F(ProjectPreload, OnlyTheFirstTakeUsesTheRead)
{
    const QString path = saved("a.kvp", "Before");
    TProjectPreload preload(path);
    TProject first;
    ASSERT_TRUE(preload.TakeInto(first).ok());
    // The file changes afterwards: a second take reads it afresh.
    saved("a.kvp", "After");
    TProject second;
    ASSERT_TRUE(preload.TakeInto(second).ok());
    EXPECT_EQ(first.Title, "Before");
    EXPECT_EQ(second.Title, "After");

    // An expired read is no longer offered, and a preload never taken simply ends.
    TProjectPreload expired(path);
    expired.Expire();
    EXPECT_FALSE(expired.Holds(path));
    TProjectPreload untouched(box.path("gone.kvp"));
}

// The read may start the shared pool's threads ahead of a derive that uses them.
// A pool already busy must not be held up by that: here all but one of its
// threads stay taken until the read's result is taken, and the derive needs the
// free one for a task of its own.
TEST_F(ProjectPreload, StartingTheSharedPoolsThreadsAheadGivesTheSameAndNeverHoldsThePoolUp)
{
    const QString path = saved("a.kvp", "Lake A");
    TProject loaded;
    ASSERT_TRUE(loaded.TryLoadFromFile(path).ok());
    const auto scaledOnPool = [](const TProject &p) {
        QImage scaled;
        QSemaphore done;
        QThreadPool::globalInstance()->start([&] {
            scaled = p.Picture.scaled(16, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            done.release();
        });
        done.acquire();
        return scaled;
    };

    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(3);
    QSemaphore busy, release;
    for (int i = 0; i < 2; ++i)
        pool->start([&] {
            busy.release();
            release.acquire();
        });
    busy.acquire(2);
    {
        TProjectPreload preload(path, scaledOnPool, true);
        TProject taken;
        EXPECT_TRUE(preload.TakeInto(taken).ok());
        EXPECT_EQ(taken.Picture, loaded.Picture);
        EXPECT_EQ(preload.Derived(), scaledOnPool(loaded));
    }
    release.release(2);
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
}

} // namespace
