// The mask history: five states, redo states forgotten on a new push, exact
// restores into the live mask's own buffer.
#include "studio/uUndoRedo.h"

#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// A given seed gives the same picture on each call, so a test can build an expected state again
// instead of keeping a copy. The top byte is fixed at 0xFF, which lets whole buffers be compared
// byte for byte.
QImage noise(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<quint32 *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = 0xFF000000u | (rng.generate() & 0xFFFFFFu);
    }
    return img;
}

// Both sides are brought to RGB32 first, so a snapshot stored in another format still compares by
// its colours.
bool samePixels(const QImage &a, const QImage &b)
{
    return a.size() == b.size() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(UndoRedo, SixPushesLeaveFourUndosAndTheOldestStatesAreGone)
{
    TUndoRedo h;
    std::vector<QImage> states;
    for (int i = 0; i < 6; ++i) {
        states.push_back(noise(7, 5, quint32(i + 1)));
        // Push returns how many states are held: 1, 2, 3, 4, 5 and then 5 again, as the sixth push
        // drops the oldest.
        EXPECT_EQ(h.Push(states.back()), std::min(i + 1, 5));
    }
    EXPECT_EQ(h.Count(), 5);
    QImage mask = states.back().copy();
    int undos = 0;
    while (h.CanUndo()) {
        h.Undo(mask);
        ++undos;
        // states[1] to states[5] are left. The first Undo must give states[4] and the fourth
        // states[1].
        EXPECT_TRUE(samePixels(mask, states[static_cast<size_t>(5 - undos)])) << undos;
    }
    EXPECT_EQ(undos, 4);
    // The first state is gone: one more Undo changes nothing.
    const QImage before = mask.copy();
    h.Undo(mask);
    EXPECT_TRUE(samePixels(mask, before));
    EXPECT_TRUE(samePixels(mask, states[1]));

    // All the way forward again.
    int redos = 0;
    while (h.CanRedo()) {
        h.Redo(mask);
        ++redos;
    }
    EXPECT_EQ(redos, 4);
    EXPECT_TRUE(samePixels(mask, states[5]));
}

TEST(UndoRedo, PushAfterUndoForgetsTheRedoStates)
{
    TUndoRedo h;
    QImage mask = noise(6, 4, 1);
    h.Push(mask);
    h.Push(noise(6, 4, 2));
    h.Push(noise(6, 4, 3));
    // The mask still holds state 1 while the history stands at state 3. Undo goes by the history's
    // position and not by what the mask contains, so two steps lead back to state 1.
    h.Undo(mask);
    h.Undo(mask);
    EXPECT_TRUE(h.CanRedo());
    EXPECT_EQ(h.Push(noise(6, 4, 4)), 2);
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.Count(), 2);
    // Snapshots are numbered from 1; number 3 lay in the dropped redo part and now gives a null
    // image.
    EXPECT_TRUE(h.Snapshot(3).isNull()); // freed
    h.Undo(mask);
    EXPECT_TRUE(samePixels(mask, noise(6, 4, 1)));
    EXPECT_FALSE(h.CanUndo());
}

TEST(UndoRedo, RestoresExactlyIntoTheLiveBufferAndSnapshotsStayApart)
{
    TUndoRedo h;
    QImage mask = noise(33, 17, 9);
    const QImage original = mask.copy();
    h.Push(mask);
    // Taken after the push on purpose: had the history kept an implicitly shared QImage, the
    // QPainter below would detach the mask and its address would change.
    const uchar *buffer = mask.constBits();

    // Painting the live mask after the push must not reach the stored state.
    {
        QPainter p(&mask);
        p.fillRect(0, 0, 20, 10, Qt::red);
    }
    EXPECT_TRUE(samePixels(h.Snapshot(1), original));
    h.Push(mask);
    const QImage painted = mask.copy();

    h.Undo(mask);
    EXPECT_EQ(mask.constBits(), buffer) << "Undo must write into the mask's own pixels";
    // At 4 bytes a pixel the rows have no padding, so comparing the raw buffers is exact.
    EXPECT_EQ(0, std::memcmp(mask.constBits(), original.constBits(), size_t(original.sizeInBytes())));
    h.Redo(mask);
    EXPECT_TRUE(samePixels(mask, painted));
    EXPECT_EQ(mask.constBits(), buffer);
}

TEST(UndoRedo, EmptyAndClearedHistoryDoNothing)
{
    TUndoRedo h;
    QImage mask = noise(3, 3, 5);
    const QImage before = mask.copy();
    EXPECT_FALSE(h.CanUndo());
    EXPECT_FALSE(h.CanRedo());
    h.Undo(mask);
    h.Redo(mask);
    EXPECT_TRUE(samePixels(mask, before));

    h.Push(mask);
    EXPECT_FALSE(h.CanUndo()); // one state: nothing to go back to
    h.Push(noise(3, 3, 6));
    EXPECT_TRUE(h.CanUndo());
    h.Clear();
    EXPECT_EQ(h.Count(), 0);
    EXPECT_EQ(h.Position(), 0);
    EXPECT_FALSE(h.CanUndo());
    EXPECT_EQ(h.Push(mask), 1);
}
