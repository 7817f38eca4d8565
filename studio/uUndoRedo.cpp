/*
 * Keeps mask snapshots in a fixed array whose slots count from 1 and lie at index slot - 1.
 * m_position is the current state and m_count the newest, with 0 <= m_position <= m_count <=
 * kSlots between calls. Undo and Redo move only m_position; Push makes its state both current and
 * newest.
 */
#include "studio/uUndoRedo.h"

#include <cstring>
#include <utility>

int TUndoRedo::Push(const QImage &bitmap)
{
    // Frees the states Redo could reach: at position 3 of 5, slots 4 and 5 are emptied.
    for (int slot = m_position + 1; slot <= m_count; ++slot)
        m_snapshots[static_cast<size_t>(slot - 1)] = QImage();
    ++m_position;
    m_count = m_position;
    // With all five slots in use the position has become 6; it returns to 5, and slots 2 to 5 move
    // down to 1 to 4, dropping the oldest.
    if (m_position > kSlots) {
        m_position = kSlots;
        m_count = kSlots;
        for (int i = 0; i + 1 < kSlots; ++i)
            m_snapshots[static_cast<size_t>(i)] = std::move(m_snapshots[static_cast<size_t>(i + 1)]);
    }
    // A deep copy: the live mask is painted in place afterwards, and a shared
    // image would only detach on the painter's first write.
    m_snapshots[static_cast<size_t>(m_position - 1)] = bitmap.copy();
    return m_position;
}

void TUndoRedo::Undo(QImage &bitmap)
{
    if (m_position <= 1)
        return;
    --m_position;
    restore(m_position, bitmap);
}

void TUndoRedo::Redo(QImage &bitmap)
{
    if (m_position >= m_count)
        return;
    ++m_position;
    restore(m_position, bitmap);
}

void TUndoRedo::Clear()
{
    for (QImage &s : m_snapshots)
        s = QImage();
    m_count = 0;
    m_position = 0;
}

void TUndoRedo::restore(int slot, QImage &bitmap) const
{
    const QImage &snap = m_snapshots[static_cast<size_t>(slot - 1)];
    if (bitmap.size() != snap.size() || bitmap.format() != snap.format() || bitmap.isNull()) {
        bitmap = snap.copy();
        return;
    }
    // Bytes the pixels of one row use, rounded up: 10 pixels of 1 bit take 2 bytes.
    const size_t bytes = (static_cast<size_t>(snap.width()) * static_cast<size_t>(snap.depth()) + 7) / 8;
    for (int y = 0; y < snap.height(); ++y)
        std::memcpy(bitmap.scanLine(y), snap.constScanLine(y), bytes);
}
