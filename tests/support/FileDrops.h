#pragma once
// Dropping local files on a widget as the window system would: a drag entering with
// the files' URLs, then the drop, both at the same point.
#include <QCoreApplication>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QPoint>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace kvtest {

// Returns whether 'target' accepted the entering drag (the drop is sent either way).
inline bool dropFiles(QWidget *target, const QStringList &paths, QPoint at = QPoint(10, 10))
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    const bool accepted = enter.isAccepted();
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    return accepted;
}

} // namespace kvtest
