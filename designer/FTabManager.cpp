#include "designer/FTabManager.h"

#include "platform/core/UiSeam.h"
#include "platform/vcl/VclControls.h"
#include "skins/uAction.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

enum class Glyph { Add, Edit, Remove, Ok };

// The buttons' small pictures, drawn here: a plus, a pencil, a cross and a tick.
QIcon glyph(Glyph kind)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case Glyph::Add:
        p.setPen(QPen(QColor(0, 128, 0), 3));
        p.drawLine(8, 3, 8, 13);
        p.drawLine(3, 8, 13, 8);
        break;
    case Glyph::Edit:
        p.setPen(QPen(QColor(0, 0, 128), 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(4, 12, 12, 4);
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(2, 14, 4, 12);
        break;
    case Glyph::Remove:
        p.setPen(QPen(QColor(192, 0, 0), 3));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
    case Glyph::Ok:
        p.setPen(QPen(QColor(0, 128, 0), 3));
        p.drawLine(3, 8, 7, 12);
        p.drawLine(7, 12, 13, 4);
        break;
    }
    return QIcon(pm);
}

QPushButton *toolButton(const QString &caption, Glyph kind, QWidget *parent)
{
    auto *b = new QPushButton(glyph(kind), caption, parent);
    b->setFixedSize(70, 22);
    b->setAutoDefault(false);
    return b;
}

} // namespace

void RemoveActionsOfControls(TActionList &actions, const QList<TControl *> &controls)
{
    for (const TControl *c : controls)
        if (c && !c->getName().isEmpty())
            actions.DeleteAction(c->getName());
}

TfmTabManager::TfmTabManager(TPageControl *pageControl, TControl *owner, TActionList *actions, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_pageControl(pageControl), m_owner(owner), m_actions(actions)
{
    setObjectName(QStringLiteral("fmTabManager"));
    setWindowTitle(QStringLiteral("fmTabManager"));
    setFixedSize(248, 196);
    TabList = new QListWidget(this);
    TabList->setObjectName(QStringLiteral("TabList"));
    // Captions padded to the width of "Remove", so the three read as one column.
    AddTab = toolButton(QStringLiteral("Add   "), Glyph::Add, this);
    AddTab->setObjectName(QStringLiteral("AddTab"));
    EditTab = toolButton(QStringLiteral("Edit  "), Glyph::Edit, this);
    EditTab->setObjectName(QStringLiteral("EditTab"));
    RemoveTab = toolButton(QStringLiteral("Remove"), Glyph::Remove, this);
    RemoveTab->setObjectName(QStringLiteral("RemoveTab"));
    OKButton = toolButton(QStringLiteral("OK"), Glyph::Ok, this);
    OKButton->setObjectName(QStringLiteral("SpeedButton3"));
    connect(AddTab, &QPushButton::clicked, this, &TfmTabManager::AddTabClick);
    connect(EditTab, &QPushButton::clicked, this, &TfmTabManager::EditTabClick);
    connect(RemoveTab, &QPushButton::clicked, this, &TfmTabManager::RemoveTabClick);
    connect(OKButton, &QPushButton::clicked, this, &TfmTabManager::SpeedButton3Click);

    auto *panel = new QWidget(this);
    panel->setFixedWidth(84);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(7, 0, 7, 0);
    column->addWidget(AddTab);
    column->addWidget(EditTab);
    column->addWidget(RemoveTab);
    column->addStretch(1);
    column->addWidget(OKButton);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 0, 4);
    layout->setSpacing(0);
    layout->addWidget(TabList, 1);
    layout->addWidget(panel);

    RefreshList();
    TabList->setCurrentRow(TabList->count() > 0 ? 0 : -1);
}

void TfmTabManager::showEvent(QShowEvent *event)
{
    RefreshList();
    TabList->setCurrentRow(TabList->count() > 0 ? 0 : -1);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    QDialog::showEvent(event);
}

void TfmTabManager::RefreshList()
{
    const int selected = TabList->currentRow();
    TabList->clear();
    if (m_pageControl)
        for (const TTabSheet *page : m_pageControl->pages())
            TabList->addItem(page->getCaption().isEmpty() ? QStringLiteral("<No Caption>") : page->getCaption());
    TabList->setCurrentRow(selected < TabList->count() ? selected : -1);
}

void TfmTabManager::AddTabClick()
{
    if (!m_pageControl)
        return;
    auto *page = new TTabSheet;
    page->setOwner(m_owner);
    const std::optional<QString> caption =
        kv::ui().inputBox(this, QStringLiteral("New Tab"), QStringLiteral("Caption"), QString());
    page->setCaption(caption.value_or(QString()));
    page->setPageControl(m_pageControl);
    RefreshList();
    TabList->setCurrentRow(TabList->count() - 1);
}

void TfmTabManager::EditTabClick()
{
    const int at = TabList->currentRow();
    if (!m_pageControl || at < 0 || at >= m_pageControl->pageCount())
        return;
    TTabSheet *page = m_pageControl->page(at);
    if (const std::optional<QString> caption = kv::ui().inputBox(this, QStringLiteral("Edit Tab"),
                                                                 QStringLiteral("Caption"), page->getCaption()))
        page->setCaption(*caption);
    RefreshList();
    TabList->setFocus();
}

void TfmTabManager::RemoveTabClick()
{
    const int at = TabList->currentRow();
    if (m_pageControl && m_pageControl->pageCount() > 1 && at >= 0 && at < m_pageControl->pageCount()) {
        TTabSheet *page = m_pageControl->page(at);
        TabList->setCurrentRow(at - 1);
        if (m_actions) {
            QList<TControl *> gone = page->findChildren<TControl *>();
            gone.prepend(page);
            RemoveActionsOfControls(*m_actions, gone);
        }
        m_pageControl->removePage(page);
        delete page;
        RefreshList();
    }
    TabList->setFocus();
}

void TfmTabManager::SpeedButton3Click()
{
    accept();
}

void ShowTabManager(TPageControl *pageControl, TControl *owner, TActionList *actions)
{
    TfmTabManager dialog(pageControl, owner, actions);
    dialog.exec();
}
