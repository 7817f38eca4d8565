#pragma once
// The tab manager: adds, renames and removes the pages of a page control placed on a
// design window.
#include <QDialog>
#include <QList>
#include <QPointer>

class QListWidget;
class QPushButton;
class TActionList;
class TControl;
class TPageControl;

class TfmTabManager : public QDialog {
    Q_OBJECT
public:
    // New pages are owned by 'owner' (the design window). The actions of the controls
    // on a removed page leave 'actions' when it is given.
    TfmTabManager(TPageControl *pageControl, TControl *owner, TActionList *actions = nullptr,
                  QWidget *parent = nullptr);

    QListWidget *TabList;
    QPushButton *AddTab;
    QPushButton *EditTab;
    QPushButton *RemoveTab;
    QPushButton *OKButton;

    void RefreshList();
    void AddTabClick();
    void EditTabClick();
    void RemoveTabClick();
    void SpeedButton3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<TPageControl> m_pageControl;
    QPointer<TControl> m_owner;
    TActionList *m_actions;
};

// Shows the tab manager for the page control modally and frees it when it closes.
void ShowTabManager(TPageControl *pageControl, TControl *owner, TActionList *actions = nullptr);

// Removes from 'actions' the action of every named control in 'controls'.
void RemoveActionsOfControls(TActionList &actions, const QList<TControl *> &controls);
