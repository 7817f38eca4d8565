// Every window and dialog of the six programs, opened at its default size with the
// font the programs set (kv::initUiFont), shows each of its texts whole: no label,
// button, check box, radio button, group box title or tab needs more room than its
// widget gives it, no text runs under a neighbour or past its parent's edge, and no
// tool bar or menu bar hides entries behind an overflow button.
#include "creator/project/uCreatorProject.h"
#include "creator/publish/FBuild.h"
#include "creator/publish/FInstaller.h"
#include "creator/workspace/FCreator.h"
#include "creator/workspace/FPreview.h"
#include "creator/workspace/FTemplate.h"
#include "designer/FTabManager.h"
#include "designer/FTextEditor.h"
#include "designer/uKVUIDesigner.h"
#include "designer/uUIManager.h"
#include "engine/uKVProject.h"
#include "engine/uSoundEffect.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/UiFont.h"
#include "platform/core/UiSeam.h"
#include "platform/media/FakeSound.h"
#include "player/uAbout.h"
#include "player/uNewProject.h"
#include "player/uProjectInstall.h"
#include "player/uScrConfig.h"
#include "platform/vcl/VclControls.h"
#include "saver/FSettingWindow.h"
#include "skins/uAction.h"
#include "solo/uSoloConfig.h"
#include "studio/FAVIProgress.h"
#include "studio/FAddEditSound.h"
#include "studio/FCreateAVI.h"
#include "studio/FCreateGIF.h"
#include "studio/FKVScrDownload.h"
#include "studio/FStudio.h"

#include "solo/SoloFixtures.h"
#include "support/Sandbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace {

// Widgets whose text is meant to be cut short, by window and object name.
const char *const kRecentReason = "a recent project's name: a long one ends with an ellipsis";
// The key pairs the window name given to TextChecker with the widget's object name, and both must
// match. An entry for "Studio" therefore doesn't excuse the same link under "Studio with a
// project". A match skips both the size test and the covered or cut test.
const std::map<std::pair<QString, QString>, const char *> kMayElide = {
    {{QStringLiteral("Studio"), QStringLiteral("RecentLink0")}, kRecentReason},
    {{QStringLiteral("Studio"), QStringLiteral("RecentLink1")}, kRecentReason},
    {{QStringLiteral("Studio"), QStringLiteral("RecentLink2")}, kRecentReason},
    {{QStringLiteral("Studio"), QStringLiteral("RecentLink3")}, kRecentReason},
    {{QStringLiteral("Studio"), QStringLiteral("RecentLink4")}, kRecentReason},
};

// 'area' and 'need' are in the widget's own pixels, so their sizes compare directly. 'flags' then
// places a rectangle of size 'need' inside 'area' to find where the text is drawn.
struct Room {
    QRect area;     // where the widget lets its text go, in its own coordinates
    QSize need;     // what the text needs
    int flags = 0;  // alignment of the text in 'area'
};

// Gives "name(Class)", such as "cut(QLabel)". The test of the check itself searches the fault
// texts for this form, so a change here must be made there too.
QString describe(const QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty())
        name = QStringLiteral("<unnamed>");
    return name + u'(' + QString::fromLatin1(w->metaObject()->className()) + u')';
}

// A widget that hides what lies under it: a control, not a page, panel or frame (pages
// stacked in one place cover each other by design).
bool isControl(const QWidget *w)
{
    // What is listed here counts as covering a text even where it looks empty: a label without
    // text or the blank part of a group box still does. Plain QWidget and QFrame containers don't.
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w)
           || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractSlider *>(w)
           || qobject_cast<const QGroupBox *>(w) || qobject_cast<const QAbstractScrollArea *>(w)
           || qobject_cast<const QTabWidget *>(w) || qobject_cast<const QTabBar *>(w)
           || qobject_cast<const QProgressBar *>(w);
}

// The room and need of a widget's text; false for widgets without text to check.
bool textRoom(const QWidget *w, Room &r, QString &text)
{
    const QFontMetrics fm(w->font());
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        text = label->text();
        // A label that shows a picture has no text on screen, so it is left out like an empty one.
        if (text.isEmpty() || (label->pixmap().width() > 0))
            return false;
        // contentsRect() already leaves out the frame; the label's margin comes off each side as
        // well. With a margin of 2, a content area 60 wide leaves 56 for the text.
        const int m = label->margin();
        r.area = label->contentsRect().adjusted(m, m, -m, -m);
        // The indent is -1 until set, so only one set above zero narrows the area, on the side the
        // text is aligned to. An indent of 6 on a left-aligned label 60 wide leaves 54.
        if (label->indent() > 0) {
            if (label->alignment() & Qt::AlignLeft)
                r.area.setLeft(r.area.left() + label->indent());
            if (label->alignment() & Qt::AlignRight)
                r.area.setRight(r.area.right() - label->indent());
        }
        r.flags = int(label->alignment());
        // QLabel makes the same choice for AutoText, so text with tags is measured as it will be
        // laid out and not as raw markup.
        const bool rich = label->textFormat() == Qt::RichText
                          || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich) {
            QTextDocument doc;
            // A QTextDocument starts with a margin of 4 pixels on each side, which would add 8 to
            // both the width and the height and report labels that fit.
            doc.setDocumentMargin(0);
            doc.setDefaultFont(label->font());
            doc.setHtml(text);
            if (label->wordWrap()) {
                doc.setTextWidth(r.area.width());
                // With the width fixed, lines wrap, so text that is too long shows up as height.
                // The ideal width exceeds the area only when something can't be broken. Fractions
                // are rounded up so that a part of a pixel still counts as needed.
                r.need = QSize(int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
            } else {
                r.need = doc.size().toSize();
            }
        } else if (label->wordWrap()) {
            // Measured from the top: centred in a tall box the rounding adds a pixel.
            const int flags = (r.flags & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextWordWrap;
            // The height of 100000 keeps the box from limiting the result. Text that wraps to
            // three lines in a label two lines tall comes back three lines high and fails on
            // height; a single word wider than the area fails on width.
            r.need = fm.boundingRect(QRect(0, 0, r.area.width(), 100000), flags, text).size();
        } else {
            // Without a buddy QLabel draws '&' as a character, which takes room. With one, the '&'
            // only marks the shortcut letter and must not be counted.
            r.need = fm.size(label->buddy() ? Qt::TextShowMnemonic : 0, text);
        }
        return true;
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        text = button->text();
        if (text.isEmpty())
            return false;
        // Buttons draw '&' as a shortcut mark, so "&Add" is measured as "Add".
        r.need = fm.size(Qt::TextShowMnemonic, text);
        QStyleOptionButton opt;
        // The style works out the contents from the option's rectangle, state and font, so
        // initFrom() must run before subElementRect(). For check boxes and radio buttons the
        // result leaves out the indicator and its gap, which is why the width of the whole button
        // isn't used.
        opt.initFrom(button);
        opt.text = text;
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        QStyle *style = button->style();
        if (qobject_cast<const QCheckBox *>(w)) {
            r.area = style->subElementRect(QStyle::SE_CheckBoxContents, &opt, button);
            r.flags = Qt::AlignLeft | Qt::AlignVCenter;
        } else if (qobject_cast<const QRadioButton *>(w)) {
            r.area = style->subElementRect(QStyle::SE_RadioButtonContents, &opt, button);
            r.flags = Qt::AlignLeft | Qt::AlignVCenter;
        } else if (const auto *tool = qobject_cast<const QToolButton *>(w)) {
            // An icon-only button draws its text only when it has no icon, so one with an icon has
            // nothing to check.
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                return false;
            // The icon and a gap of 4 pixels share the row with the text. Text 50 wide beside a 16
            // pixel icon needs 50 + 16 + 4 = 70.
            if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull())
                r.need.rwidth() += tool->iconSize().width() + 4;
            // Two pixels on each side are kept for the button's border, so a tool button 40 wide
            // offers 36.
            r.area = button->rect().adjusted(2, 2, -2, -2);
            r.flags = Qt::AlignCenter;
        } else {
            r.area = style->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
            // Here the icon is added to the need and not taken from the area, because the contents
            // rectangle holds both icon and text.
            if (!button->icon().isNull())
                r.need.rwidth() += button->iconSize().width() + 4;
            r.flags = Qt::AlignCenter;
        }
        return true;
    }
    if (const auto *group = qobject_cast<const QGroupBox *>(w)) {
        text = group->title();
        if (text.isEmpty())
            return false;
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = text;
        opt.textAlignment = group->alignment();
        // The style places the title by the parts named here. A check box in front of the title
        // pushes it to the right, so it must be included for a checkable box or the title would
        // seem to have more room than it has.
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (group->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        opt.lineWidth = 1;
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
        // The label rect is the text's size placed in the frame; what lies outside the
        // box is cut.
        r.area = label.intersected(group->rect());
        // The need is the whole label rectangle, the area only the part inside the box. A title
        // 130 wide starting at 8 in a box 100 wide has an area of 92 and fails.
        r.need = label.size();
        r.flags = Qt::AlignLeft | Qt::AlignTop;
        return true;
    }
    // Tab bars end up here as well; checkTabs() measures those.
    return false;
}

// Collects the faults of one window over as many check() calls as it has pages and views. The
// widgets must have been shown and laid out before each call, because the check reads their
// current geometry.
class TextChecker {
public:
    explicit TextChecker(QString window) : m_window(std::move(window)) {}

    void check(QWidget *top)
    {
        // The search goes through all levels below 'top' but doesn't include 'top' itself.
        for (QWidget *w : top->findChildren<QWidget *>()) {
            // isVisibleTo() leaves out the pages of tab and stacked widgets that aren't in front;
            // checkAllPages() brings those up one by one. Child windows have their own coordinates
            // and edges, so they are left out too.
            if (!w->isVisibleTo(top) || w->isWindow())
                continue;
            // The overflow button and tab bar tests come before textRoom(), because its false
            // result ends the work on a widget.
            checkOverflowButton(w);
            if (auto *tabs = qobject_cast<QTabBar *>(w))
                checkTabs(top, tabs);
            Room r;
            QString text;
            if (!textRoom(w, r, text))
                continue;
            const auto skip = kMayElide.find({m_window, w->objectName()});
            if (skip != kMayElide.end())
                continue;
            const QString where = m_window + u' ' + describe(w) + QStringLiteral(" \"") + text + u'"';
            // Too little room in either direction is a fault. The widget is then done with, since
            // text larger than its area would give a rectangle sticking out of it and be reported
            // a second time.
            if (r.need.width() > r.area.width() || r.need.height() > r.area.height()) {
                fail(where + QStringLiteral(" needs %1x%2, has %3x%4")
                                 .arg(r.need.width())
                                 .arg(r.need.height())
                                 .arg(r.area.width())
                                 .arg(r.area.height()));
                continue;
            }
            // Where the text is drawn, in the window's coordinates.
            const QRect ink = QStyle::alignedRect(w->layoutDirection(), Qt::Alignment(r.flags), r.need, r.area);
            // The text's rectangle is passed on, not the widget's. In a label 80 wide with
            // left-aligned text of 30, a button over the last 20 pixels hides nothing and is no
            // fault.
            checkInkVisible(top, w, ink, where);
        }
    }

    const QStringList &faults() const { return m_faults; }

private:
    void fail(const QString &what) { m_faults << what; }

    void checkOverflowButton(QWidget *w)
    {
        // Qt gives these names to the buttons it makes itself. They exist even when every entry
        // fits and are merely hidden then, so this relies on check() having passed over hidden
        // widgets. The fault names the parent, which is the bar.
        const QString name = w->objectName();
        if (name == QLatin1String("qt_toolbar_ext_button") || name == QLatin1String("qt_menubar_ext_button"))
            fail(m_window + u' ' + describe(w->parentWidget()) + QStringLiteral(" hides entries behind \u00bb"));
    }

    void checkTabs(QWidget *top, QTabBar *tabs)
    {
        // Without tabs there is no last tab, and the index below would be -1.
        if (tabs->count() == 0)
            return;
        const QString where = m_window + u' ' + describe(tabs);
        // The width tells whether the tabs fit only where they run side by side, and RoundedNorth
        // is the shape compared. Bars of other shapes get just the last tab test below.
        if (tabs->sizeHint().width() > tabs->width() && tabs->shape() == QTabBar::RoundedNorth)
            fail(where + QStringLiteral(" needs %1 pixels for its tabs, has %2")
                             .arg(tabs->sizeHint().width())
                             .arg(tabs->width()));
        // Tabs lie in index order, so the last one is the first to run past the far edge.
        const QRect last = tabs->tabRect(tabs->count() - 1);
        checkInkVisible(top, tabs, last, where + QStringLiteral(" last tab"));
    }

    // The text's rectangle lies inside its widget, every ancestor up to the window, and
    // under no sibling widget stacked above one of them.
    void checkInkVisible(QWidget *top, QWidget *w, const QRect &ink, const QString &where)
    {
        // Everything below is compared in the coordinates of 'top', because each step up the
        // parents would otherwise need another conversion.
        QRect inTop(w->mapTo(top, ink.topLeft()), ink.size());
        // 'w' must be a descendant of 'top'; that also guarantees a parent at each step. The climb
        // ends at 'top', so when a single page is checked, nothing outside that page is looked at.
        for (QWidget *a = w; a && a != top; a = a->parentWidget()) {
            QWidget *parent = a->parentWidget();
            const QRect parentRect(parent->mapTo(top, QPoint(0, 0)), parent->size());
            if (!parentRect.contains(inTop)) {
                fail(where + QStringLiteral(" runs past the edge of ") + describe(parent));
                return;
            }
            // Siblings above 'a' (later in the stacking order) that cover the text.
            bool above = false;
            // children() keeps sibling widgets in stacking order, lowest first, so the ones met
            // after 'a' are drawn over it.
            for (QObject *o : parent->children()) {
                if (o == a) {
                    above = true;
                    continue;
                }
                auto *s = qobject_cast<QWidget *>(o);
                // The list also holds layouts and actions, for which the cast gives null. Hidden
                // widgets and separate windows cover nothing here.
                if (!above || !s || s->isWindow() || !s->isVisibleTo(top) || !isControl(s))
                    continue;
                const QRect sRect(s->mapTo(top, QPoint(0, 0)), s->size());
                // Touching isn't covering: text at x 4 and 80 wide ends at pixel 83, so a
                // neighbour that starts at 84 passes.
                if (sRect.intersects(inTop)) {
                    fail(where + QStringLiteral(" runs under ") + describe(s));
                    return;
                }
            }
        }
    }

    QString m_window;
    QStringList m_faults;
};

// With KV_WINDOW_SHOTS naming a folder, each view of each window is saved there as a
// PNG picture, to look at.
void saveShot(QWidget &top, const char *window, int view)
{
    const QString dir = qEnvironmentVariable("KV_WINDOW_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // "KVScr About" at view 0 becomes KVScr_About-0.png.
    QString name = QString::fromLatin1(window).replace(u' ', u'_');
    top.window()->grab().save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(name).arg(view)));
}

// Opens every page a window shows through tab widgets and stacked widgets, and checks
// each.
void checkAllPages(TextChecker &checker, QWidget *top, const std::function<void(QWidget &)> &shot)
{
    // The pages in front at the start are checked here with the whole window, so the loops below
    // leave out the page that was current.
    checker.check(top);
    shot(*top);
    for (QTabWidget *tabs : top->findChildren<QTabWidget *>()) {
        if (!tabs->isVisibleTo(top))
            continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == was)
                continue;
            tabs->setCurrentIndex(i);
            // The new page gets its layout while events are handled; measured earlier, its widgets
            // could still have their old sizes.
            QCoreApplication::processEvents();
            // Only the new page is checked, or faults elsewhere in the window would be listed
            // again for every page.
            checker.check(tabs->currentWidget());
            shot(*top);
        }
        // The first page goes back in front, so the widgets still to come in these loops are as
        // visible as they were at the start.
        tabs->setCurrentIndex(was);
    }
    for (QStackedWidget *stack : top->findChildren<QStackedWidget *>()) {
        // A QTabWidget keeps its pages in a stacked widget of its own. The loop above has been
        // through those, and switching that stack directly would bypass the tab bar.
        if (qobject_cast<QTabWidget *>(stack->parentWidget()) || !stack->isVisibleTo(top))
            continue;
        const int was = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            if (i == was)
                continue;
            stack->setCurrentIndex(i);
            QCoreApplication::processEvents();
            checker.check(stack->currentWidget());
            shot(*top);
        }
        stack->setCurrentIndex(was);
    }
}

// One row of the window table. 'open' and 'views' may be left empty: the window is then shown with
// show() and checked once as it stands.
struct WindowCase {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
    // Shows the window as its program does (show() unless given).
    std::function<void(QWidget &)> open;
    // Steps through the window's own views, calling 'check' on each.
    std::function<void(QWidget &, const std::function<void()> &check)> views;
};

// The programs' global hooks point into this fixture while a test runs, so whatever SetUp()
// installs has to be undone in TearDown() before the members are destroyed.
class AllWindowsText : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setUi(&ui);
        SetCreatorDir(box.path(QStringLiteral("Program/Creator")));
        QDir().mkpath(CreatorDir());
        // The picture and the mask have the same size, and Loaded is set by hand because no file
        // is read. The project has to be filled before the generator gets it and prepares.
        project.Picture = QImage(320, 240, QImage::Format_RGB32);
        project.Picture.fill(QColor(40, 90, 140));
        project.Mask = QImage(320, 240, QImage::Format_RGB32);
        project.Mask.fill(Qt::black);
        project.Title = QStringLiteral("Lake");
        project.Loaded = true;
        gen.SetProject(&project);
        gen.Prepare();
        // The configuration window makes its sound effects through this hook, so it gets the fake
        // sounds. The function holds 'this', which is why TearDown() must replace it.
        TfmCOnfig::MakeEffects = [this] { return std::make_unique<TSoundEffect>(sounds); };
    }
    void TearDown() override
    {
        gen.SetProject(nullptr);
        TfmCOnfig::MakeEffects = [] { return std::make_unique<TSoundEffect>(); };
        SetCreatorDir(QString());
        kv::setUi(nullptr);
    }

    // Members are destroyed from the last to the first, so the generator goes before the project
    // it was given.
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    kv::FakeSoundFactory sounds;
    TProject project;
    TWaveGenerator gen;
    QWidget owner;
};

TEST_F(AllWindowsText, TheProgramsFontIsThePackagedTahoma)
{
    ASSERT_TRUE(kv::initUiFont()) << "fonts-wine's Tahoma is missing from " << kv::uiFontDir().toStdString();
    // QFontInfo reports the font actually matched, while QFont would just repeat what was asked
    // for, even if another font stood in for it.
    const QFontInfo info(QApplication::font());
    EXPECT_EQ(info.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(info.pixelSize(), 11);
}

// The check itself: a window with one fault of each kind is caught on each.
TEST_F(AllWindowsText, TheCheckFindsCutCoveredAndHiddenTexts)
{
    // The widths depend on the font, so it is set before any widget is made.
    ASSERT_TRUE(kv::initUiFont());
    QWidget w;
    w.resize(240, 120);
    auto *cut = new QLabel(QStringLiteral("A text far too long for its label"), &w);
    cut->setObjectName(QStringLiteral("cut"));
    cut->setGeometry(4, 4, 60, 16);
    auto *covered = new QLabel(QStringLiteral("Covered"), &w);
    covered->setObjectName(QStringLiteral("covered"));
    covered->setGeometry(4, 24, 80, 16);
    auto *above = new QPushButton(QStringLiteral("Why?"), &w);
    // The button covers x 20 to 79 and y 22 to 43, over a label whose text starts at x 4 in rows
    // 24 to 39. It is made after the label and so lies above it.
    above->setGeometry(20, 22, 60, 22);
    auto *outside = new QCheckBox(QStringLiteral("Past the edge"), &w);
    outside->setObjectName(QStringLiteral("outside"));
    // The box runs from 200 to 320 in a window 240 wide. It is large enough for its text, so the
    // fault comes from the edge test and not from the size test.
    outside->setGeometry(200, 50, 120, 20);
    auto *bar = new QToolBar(&w);
    // Four text buttons can't fit in 70 pixels, so Qt shows the overflow button once the window is
    // up.
    bar->setGeometry(0, 80, 70, 30);
    for (const char *text : {"Playlist", "Add", "Remove", "Wallpaper"})
        bar->addAction(QString::fromLatin1(text));
    auto *fits = new QLabel(QStringLiteral("Fits"), &w);
    fits->setObjectName(QStringLiteral("fits"));
    // This label is clear of the others and of the edges, to show that the check doesn't report a
    // text that fits.
    fits->setGeometry(120, 4, 80, 16);
    w.show();
    QCoreApplication::processEvents();

    TextChecker checker{QStringLiteral("Faults")};
    checker.check(&w);
    const QString found = checker.faults().join(u'\n');
    EXPECT_TRUE(found.contains(QStringLiteral("cut(QLabel)"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("covered(QLabel) \"Covered\" runs under"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("outside(QCheckBox)"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("hides entries"))) << found.toStdString();
    EXPECT_FALSE(found.contains(QStringLiteral("fits"))) << found.toStdString();
}

TEST_F(AllWindowsText, EveryTextFitsItsWidgetAtTheDefaultSize)
{
    ASSERT_TRUE(kv::initUiFont());
    // The copy is written once, before the table, and the "Configuration" row refers to this
    // string, so it must live as long as the table.
    const QString soloCopy = [this] {
        std::vector<kvtest::SoloSound> none;
        QStringList written;
        const QString p = kvtest::writeSoloProject(box, QStringLiteral("p"), none, written, kvtest::ProjectShape{});
        return kvtest::writeSoloCopy(box, box.path(QStringLiteral("Lake.scr")), QStringList{p} + written);
    }();
    // The skin window the tab manager edits.
    std::unique_ptr<TfmKVFormParent> skin;
    // The skin and this list are declared outside the row that uses them, because the tab manager
    // is handed plain pointers to both and they must outlive it.
    TActionList skinActions;
    // Each name serves as the trace, the picture's file name and the key into kMayElide, so
    // renaming "Studio" would end the exemption of its links. The rows run in order in one sandbox
    // and some write the same pics/lake.kvp, so each writes what it needs itself.
    const std::vector<WindowCase> windows = {
        // KVScr
        // With two pictures in the list, one with a long description.
        {"Screensaver Settings",
         [this] {
             QByteArray catalog = "[CATALOG]\r\n";
             for (const char *name : {"lake", "falls"}) {
                 TProject p;
                 p.Picture = project.Picture;
                 p.Mask = project.Mask;
                 p.Loaded = true;
                 p.Title = QString::fromLatin1(name).toUpper();
                 p.Description = QStringLiteral("Morning light over still water, with the reeds moving in a "
                                                "light wind and a heron at the far shore.");
                 const QString file = box.path(QStringLiteral("pics/%1.kvp").arg(QString::fromLatin1(name)));
                 QDir().mkpath(QFileInfo(file).absolutePath());
                 p.SaveToFile(file);
                 catalog += file.toUtf8() + "=1\r\n";
             }
             // The catalogue has one "path=1" line for each project and must be on disk before the
             // window is constructed.
             box.writeFile(QStringLiteral("Windows/Kelvara.ini"), catalog);
             return std::make_unique<TfmScrConfig>();
         },
         [](QWidget &w) {
             w.show();
             // Keeps the event loop running for half a second after the window is shown, where the
             // other rows get a single pass.
             QTest::qWait(500);
         },
         {}},
        {"KVScr About", [] { return std::make_unique<TfmAbout>(); }, {}, {}},
        {"Studio download", [] { return std::make_unique<TfmSylStudioDownload>(); }, {}, {}},
        {"New Project", [] { return std::make_unique<TfmNewProject>(); }, {}, {}},
        {"Package installer",
         [this] {
             const QString file = box.path(QStringLiteral("pics/lake.kvp"));
             QDir().mkpath(QFileInfo(file).absolutePath());
             project.SaveToFile(file);
             // The package is the project's file name on the first line, followed by the bytes of
             // the project file.
             const QString package =
                 box.writeFile(QStringLiteral("lake.kvi"), "lake.kvp\n" + kvtest::Sandbox::readFile(file));
             return std::make_unique<TfmProjectInstall>(package);
         },
         {},
         {}},
        // SylvarnStudio
        {"Studio",
         [] { return std::make_unique<TfmStudio>(); },
         [](QWidget &w) { static_cast<TfmStudio &>(w).ShowMaximized(); },
         {}},
        // With a project open: the Effects panel and its pages.
        {"Studio with a project",
         [this] {
             const QString file = box.path(QStringLiteral("pics/lake.kvp"));
             QDir().mkpath(QFileInfo(file).absolutePath());
             project.SaveToFile(file);
             return std::make_unique<TfmStudio>(QStringList{file});
         },
         [](QWidget &w) { static_cast<TfmStudio &>(w).ShowMaximized(); },
         {}},
        {"Sound", [this] { return std::make_unique<TfmAddEditSound>(nullptr, &sounds); }, {}, {}},
        {"Screensaver download", [] { return std::make_unique<TfmKVScrDownload>(); }, {}, {}},
        {"Build Video", [this] { return std::make_unique<TfmCreateAVI>(gen); }, {}, {}},
        {"Create GIF", [this] { return std::make_unique<TfmCreateGIF>(gen); }, {}, {}},
        {"Export progress", [this] { return std::make_unique<TfmAVIProgress>(&owner); }, {}, {}},
        // KVCSaver
        {"Settings", [] { return std::make_unique<TfmSettingWindow>(); }, {}, {}},
        // SoloScr
        {"Configuration", [&soloCopy] { return std::make_unique<TfmCOnfig>(soloCopy); }, {}, {}},
        // KVCreatorPro
        {"Creator",
         [] { return std::make_unique<TfmKVCreator>(); },
         {},
         [](QWidget &w, const std::function<void()> &check) {
             // The cast holds because this row's own 'make' built the window.
             auto &creator = static_cast<TfmKVCreator &>(w);
             for (int step = 1; step <= 6; ++step) {
                 creator.ShowPage(creator.StepPage(step));
                 QCoreApplication::processEvents();
                 check();
             }
         }},
        {"Creator About", [] { return std::make_unique<TfmAbout>(); }, {}, {}},
        {"Template", [] { return std::make_unique<TfmTemplate>(); }, {}, {}},
        {"Installer", [] { return std::make_unique<TfmBuildInstaller>(); }, {}, {}},
        {"Build progress", [] { return std::make_unique<TfmBuildProgress>(); }, {}, {}},
        {"Build done", [] { return std::make_unique<TfmBuildDone>(); }, {}, {}},
        {"Display preview", [] { return std::make_unique<TfmDPPreview>(); }, {}, {}},
        // GuiForge
        {"Designer", [] { return std::make_unique<TfmKVUIDesigner>(QStringList{}); }, {}, {}},
        {"Windows list", [] { return std::make_unique<TfmUIManager>(); }, {}, {}},
        {"Text editor", [] { return std::make_unique<TfmTextEditor>(); }, {}, {}},
        {"Tab manager",
         [&skin, &skinActions] {
             skin = std::make_unique<TfmKVFormParent>();
             skin->setName(QStringLiteral("MainWindow"));
             auto *pages = new TPageControl(skin.get());
             pages->setOwner(skin.get());
             pages->setName(QStringLiteral("PageControl1"));
             for (const char *caption : {"General", "Display Properties"}) {
                 auto *page = new TTabSheet;
                 page->setOwner(skin.get());
                 page->setCaption(QString::fromLatin1(caption));
                 page->setPageControl(pages);
             }
             return std::make_unique<TfmTabManager>(pages, skin.get(), &skinActions);
         },
         {},
         {}},
    };
    for (const WindowCase &c : windows) {
        // The checks inside the loop don't stop the test, so one run reports every window with
        // faults, and the trace tells which is which.
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> w = c.make();
        if (c.open)
            c.open(*w);
        else
            w->show();
        QCoreApplication::processEvents();
        TextChecker checker{QString::fromLatin1(c.name)};
        int view = 0;
        const auto checkView = [&] {
            // 'view' is captured by reference and keeps counting over all views of a window, so
            // the pictures of later steps don't overwrite earlier ones.
            checkAllPages(checker, w.get(), [&](QWidget &top) { saveShot(top, c.name, view++); });
        };
        if (c.views)
            c.views(*w, checkView);
        else
            checkView();
        EXPECT_TRUE(checker.faults().isEmpty()) << checker.faults().join(u'\n').toStdString();
        // The window is destroyed before the next one is made, and the events it leaves behind are
        // handled, so no two windows of the table are open together.
        w.reset();
        QCoreApplication::processEvents();
    }
}

} // namespace
