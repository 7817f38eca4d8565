#pragma once
// The short history of the water-area mask: up to five whole copies of it. The
// oldest state is dropped from the sixth on, so the author can step back at most
// four times; a new state forgets the states that Redo could have brought back.
#include <QImage>
#include <array>

class TUndoRedo {
public:
    static constexpr int kSlots = 5;

    // Stores a copy of 'bitmap' as the new current state; returns the new Position.
    int Push(const QImage &bitmap);
    // Steps back (or forward) one state and writes it into 'bitmap'. The pixels are
    // copied into the bitmap's own buffer when its size and format match, so every
    // holder of that image object sees the restored state.
    void Undo(QImage &bitmap);
    void Redo(QImage &bitmap);
    bool CanUndo() const { return m_position > 1; }
    bool CanRedo() const { return m_position < m_count; }
    void Clear();

    int Count() const { return m_count; }
    int Position() const { return m_position; }
    // The stored state of slot 1..Count (for tests and diagnostics).
    const QImage &Snapshot(int slot) const { return m_snapshots.at(static_cast<size_t>(slot - 1)); }

private:
    void restore(int slot, QImage &bitmap) const;

    std::array<QImage, kSlots> m_snapshots;
    int m_count = 0;
    int m_position = 0;
};
