#pragma once
// An item view that takes files dropped from the file manager: the local files of a
// drop are handed, in their order, to the view's handler, which runs guarded (an
// error is reported, never thrown into the event loop).
#include "platform/core/Guard.h"

#include <QAbstractItemView>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <utility>

namespace kv {

template <class View>
class TFileDropView : public View {
public:
    using DropHandler = std::function<void(const QStringList &)>;

    // 'handlerName' names the handler in error reports.
    TFileDropView(QWidget *parent, const char *handlerName, DropHandler onDrop)
        : View(parent), m_handlerName(handlerName), m_onDrop(std::move(onDrop))
    {
        this->setAcceptDrops(true);
        this->viewport()->setAcceptDrops(true);
        this->setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        if (e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *e) override
    {
        if (e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent *e) override
    {
        QStringList paths;
        for (const QUrl &url : e->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        e->acceptProposedAction();
        kv::guarded(m_handlerName, [&] { m_onDrop(paths); });
    }

private:
    const char *m_handlerName;
    DropHandler m_onDrop;
};

} // namespace kv
