// The picture button: its looks and their fallbacks, the latched state, the repeat
// event and the accelerator.
#include "saver/uMyButton.h"

#include <QBuffer>
#include <QEnterEvent>
#include <QImage>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

// Puts one button on a dark green container, sends it mouse and hover events and reads pixels from
// a rendering of the container. The colour at the middle tells which look was drawn, and the
// key-coloured pixel at (2, 2) whether it was drawn see-through. Further tests follow the latched
// state, the accelerator and the automatic size through the button's setters. The repeat test runs
// on simulated time: a driver calls the timer's tick itself, which makes the moments of the events
// exact.
const QRgb kBackground = qRgb(0, 64, 0);
const QRgb kKey = qRgb(255, 0, 255);
const QPoint kAt(10, 10); // the button's place on its container

// A 20 x 16 bitmap of one colour with the key colour at its lower-left pixel and at (2, 2).
TPicture *bitmapPicture(QObject *owner, QRgb color)
{
    QImage image(20, 16, QImage::Format_RGB32);
    image.fill(color);
    // The lower-left pixel names the bitmap's transparent colour, which makes the pixel at (2, 2)
    // see-through as well when a look is drawn transparent.
    image.setPixel(0, 15, kKey);
    image.setPixel(2, 2, kKey);
    auto *picture = new TPicture(owner);
    picture->setImage(image);
    return picture;
}

struct Stage {
    QWidget container;
    // The container owns the button as its child widget and deletes it.
    TMyButton *button;
    Stage()
    {
        container.resize(100, 60);
        QPalette pal;
        pal.setColor(QPalette::Window, QColor(kBackground));
        container.setPalette(pal);
        // Without the fill the container would not paint its palette colour, and see-through
        // pixels could not be recognised.
        container.setAutoFillBackground(true);
        button = new TMyButton(&container);
        button->setBounds(kAt.x(), kAt.y(), 30, 20);
    }
    // The button's pixel at (x, y) as its container shows it.
    QRgb pixel(int x, int y)
    {
        // Rendering into an image needs no shown window. Button coordinates are shifted by the
        // button's place, so (2, 2) reads (12, 12) of the container; the alpha byte is set to
        // match values made by qRgb.
        QImage img(container.size(), QImage::Format_RGB32);
        container.render(&img);
        return img.pixel(kAt.x() + x, kAt.y() + y) | 0xFF000000u;
    }
    // Hover events are sent directly, so the real pointer's position plays no part.
    void enter() { QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1)); QCoreApplication::sendEvent(button, &e); }
    void leave() { QEvent e(QEvent::Leave); QCoreApplication::sendEvent(button, &e); }
    // The point (3, 3) lies inside the button at both sizes used, 30 x 20 and 20 x 16.
    void press(Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(button, b, Qt::NoModifier, QPoint(3, 3)); }
    void release(Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(button, b, Qt::NoModifier, QPoint(3, 3)); }
};

} // namespace

TEST(MyButton, EachStateShowsItsLookOrTheFallback)
{
    enum class Pictures { None, UpOnly, All };
    enum class State { Up, Over, PressedInside, PressedOutside, Latched, Disabled };
    // Expected at the middle of the button; Frame is the style's push-button bevel,
    // Sunken the one-pixel sunken edge with the container showing inside.
    const QRgb kFrame = 1;
    // Like kFrame this is a marker, not a colour: its alpha byte is 0, while qRgb always gives
    // 255, so neither can be mistaken for a picture's colour.
    const QRgb kSunken = 2;
    const QRgb red = qRgb(200, 0, 0), blue = qRgb(0, 0, 200), yellow = qRgb(220, 220, 0), gray = qRgb(90, 90, 90);
    struct Case {
        Pictures pictures;
        State state;
        QRgb middle;
        // Checked only in rows that expect a picture's colour; frame and sunken rows skip it.
        bool keyShowsContainer; // the key-coloured pixel at (2, 2)
    };
    // A disabled button does not borrow the up picture: with UpOnly it shows the bevel. Dragging
    // out while pressed goes back to the up look, and a latched button uses the down look without
    // any hovering.
    const Case cases[] = {
        {Pictures::None, State::Up, kFrame, false},
        {Pictures::None, State::Over, kFrame, false},
        {Pictures::None, State::PressedInside, kSunken, true},
        {Pictures::None, State::PressedOutside, kFrame, false},
        {Pictures::None, State::Latched, kSunken, true},
        {Pictures::None, State::Disabled, kFrame, false},
        // ButtonUp in place of a missing look keeps its own (opaque) setting.
        {Pictures::UpOnly, State::Up, red, true},
        {Pictures::UpOnly, State::Over, red, false},
        {Pictures::UpOnly, State::PressedInside, red, false},
        {Pictures::UpOnly, State::PressedOutside, red, true},
        {Pictures::UpOnly, State::Latched, red, false},
        {Pictures::UpOnly, State::Disabled, kFrame, false},
        {Pictures::All, State::Up, red, true},
        {Pictures::All, State::Over, yellow, true},
        {Pictures::All, State::PressedInside, blue, true},
        {Pictures::All, State::PressedOutside, red, true},
        {Pictures::All, State::Latched, blue, true},
        {Pictures::All, State::Disabled, gray, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pictures " << int(c.pictures) << ", state " << int(c.state));
        Stage s;
        TMyButton &b = *s.button;
        if (c.pictures != Pictures::None)
            b.setButtonUp(bitmapPicture(&b, red));
        if (c.pictures == Pictures::All) {
            b.setButtonDown(bitmapPicture(&b, blue));
            b.setButtonOver(bitmapPicture(&b, yellow));
            b.setButtonDisable(bitmapPicture(&b, gray));
        }
        switch (c.state) {
        case State::Up:
            break;
        case State::Over:
            s.enter();
            break;
        case State::PressedInside:
            s.enter();
            s.press();
            break;
        case State::PressedOutside:
            s.enter();
            s.press();
            s.leave();
            break;
        case State::Latched:
            // The order matters, because setDown(true) is ignored while AllowDown is off.
            b.setAllowDown(true);
            b.setDown(true);
            break;
        case State::Disabled:
            b.setEnabled(false);
            break;
        }
        const QSize size = b.size();
        EXPECT_EQ(size, c.pictures == Pictures::None ? QSize(30, 20) : QSize(20, 16)); // AutoSize
        // For a 20 x 16 picture this is (10, 8), clear of both key-coloured pixels.
        const QRgb middle = s.pixel(size.width() / 2, size.height() / 2);
        if (c.middle == kFrame) {
            // The bevel's colour depends on the widget style, so the test only asks that something
            // covers the container.
            EXPECT_NE(middle, kBackground);
        } else if (c.middle == kSunken) {
            EXPECT_EQ(middle, kBackground);
            // A shadow at the top left and a highlight at the bottom right make the edge look
            // sunken.
            EXPECT_EQ(s.pixel(0, 0), Vcl::toQColor(Vcl::TColor::clBtnShadow).rgb());
            EXPECT_EQ(s.pixel(size.width() - 1, size.height() - 1), Vcl::toQColor(Vcl::TColor::clBtnHighlight).rgb());
        } else {
            EXPECT_EQ(middle, c.middle);
        }
        if (c.middle != kFrame && c.middle != kSunken) {
            EXPECT_EQ(s.pixel(2, 2), c.keyShowsContainer ? kBackground : kKey);
        }
    }
}

TEST(MyButton, UpPictureDrawnAsTheUpLookKeepsTransparencyForTheFallback)
{
    Stage s;
    TMyButton &b = *s.button;
    b.setButtonUp(bitmapPicture(&b, qRgb(200, 0, 0)));
    EXPECT_EQ(s.pixel(2, 2), kBackground); // drawn as the up look: see-through
    // The rendering just checked matters here: drawing the up look made the shared picture
    // transparent, and it stays so. In the table's UpOnly row for Over nothing was drawn before,
    // so the same pixel is opaque there.
    s.enter();
    EXPECT_EQ(s.pixel(2, 2), kBackground); // the same picture for "over" keeps it
    // Transparent off: the own look is drawn opaque.
    b.setTransparent(false);
    s.leave();
    EXPECT_EQ(s.pixel(2, 2), kKey);
    // A JPEG picture knows no transparency.
    b.setTransparent(true);
    QImage image(20, 16, QImage::Format_RGB32);
    // The whole image has the key colour, so any transparency by colour would let the container
    // through.
    image.fill(kKey);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 100);
    }
    // The data is a length byte, the class name of that many characters (10 for TJPEGImage), the
    // image size as four little-endian bytes, then the image itself.
    QByteArray data = QByteArray(1, char(10)) + "TJPEGImage";
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(jpeg.size()), size.data());
    data += size + jpeg;
    b.getButtonUp()->setData(data);
    EXPECT_EQ(b.getButtonUp()->graphicClass(), QStringLiteral("TJPEGImage"));
    // JPEG may alter the colour slightly, so the test only rules out the container's.
    EXPECT_NE(s.pixel(2, 2), kBackground);
}

TEST(MyButton, DownFollowsAllowDownAndTheLeftButton)
{
    using Step = std::function<void(Stage &)>;
    const Step allow = [](Stage &s) { s.button->setAllowDown(true); };
    const Step disallow = [](Stage &s) { s.button->setAllowDown(false); };
    const Step down = [](Stage &s) { s.button->setDown(true); };
    const Step up = [](Stage &s) { s.button->setDown(false); };
    const Step leftClick = [](Stage &s) { s.press(); s.release(); };
    const Step rightClick = [](Stage &s) { s.press(Qt::RightButton); s.release(Qt::RightButton); };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        bool down;
    };
    // Switching AllowDown off clears Down rather than hiding it, which the fourth row proves by
    // switching it on again.
    const Case cases[] = {
        {"Down without AllowDown is ignored", {down}, false},
        {"Down with AllowDown", {allow, down}, true},
        {"AllowDown switched off releases Down", {allow, down, disallow}, false},
        {"and switched on again leaves it released", {allow, down, disallow, allow}, false},
        {"Down set false", {allow, down, up}, false},
        {"a left click latches", {allow, leftClick}, true},
        {"a second left click releases", {allow, leftClick, leftClick}, false},
        {"a click without AllowDown does not latch", {leftClick}, false},
        {"a right click toggles nothing", {allow, rightClick}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new stage per row keeps a latched state from leaking into the next one.
        Stage s;
        for (const Step &step : c.steps)
            step(s);
        EXPECT_EQ(s.button->getDown(), c.down);
    }
}

namespace {

// Drives the button's repeat timer on a clock of the test's own: the timer fires
// 'interval' milliseconds after it was (re)started, as long as it stays active.
struct TimerDriver {
    TMyButton &button;
    int now = 0;
    // Meaningful only while wasActive is true.
    int nextFire = -1;
    bool wasActive = false;
    // Notices a start only as a change from inactive to active. An action that stops and restarts
    // the timer in one step would keep the old firing time.
    void sync()
    {
        QTimer *t = button.RepeatTimer();
        const bool active = t && t->isActive();
        if (active && !wasActive)
            nextFire = now + t->interval();
        wasActive = active;
    }
    // Runs the ticks due up to and including ms, each with the clock at its own time, and only
    // then the action. A tick due at the very moment of a release therefore still comes first.
    void at(int ms, const std::function<void()> &action = {})
    {
        while (wasActive && nextFire <= ms) {
            now = nextFire;
            button.RepeatTimerTick();
            QTimer *t = button.RepeatTimer();
            wasActive = t && t->isActive();
            // The interval is read again after the tick, because the first tick shortens it from
            // 500 to 50 milliseconds.
            nextFire = now + t->interval();
        }
        now = ms;
        if (action)
            action();
        // Must follow the action, so that a timer started by it counts from ms.
        sync();
    }
};

} // namespace

TEST(MyButton, HeldLeftButtonRepeatsAfterHalfASecondEveryFiftyMilliseconds)
{
    Stage s;
    TMyButton &b = *s.button;
    TimerDriver clock{b};
    std::vector<std::pair<int, QObject *>> fired;
    b.setEventHandler(QStringLiteral("OnMousePressed"), [&](QObject *sender) { fired.emplace_back(clock.now, sender); });
    b.setAllowDown(true);

    // A right press starts nothing.
    clock.at(0, [&] { s.press(Qt::RightButton); });
    clock.at(0, [&] { s.release(Qt::RightButton); });
    // The timer is only created by a left press.
    EXPECT_EQ(b.RepeatTimer(), nullptr);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(b.getDown());

    // The press fires at once at 1000, then after the half second at 1500 and every 50 from there:
    // 1550 and 1600.
    clock.at(1000, [&] { s.enter(); s.press(); });
    clock.at(1620, [&] { s.leave(); }); // out: the repeats stop
    clock.at(1900, [&] { s.enter(); }); // back in, still held: they resume
    // The tick due at 2000 runs before this release and is the last one recorded. The one before
    // it, at 1950, comes 50 milliseconds after the return, not 500.
    clock.at(2000, [&] { s.release(); });
    // A second without action would reveal ticks that go on after the release.
    clock.at(3000);
    ASSERT_NE(b.RepeatTimer(), nullptr);
    const std::vector<int> times = {1000, 1500, 1550, 1600, 1950, 2000};
    ASSERT_EQ(fired.size(), times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(fired[i].first, times[i]) << i;
        // The press itself passes the button as sender, the repeats pass the timer.
        EXPECT_EQ(fired[i].second, i == 0 ? static_cast<QObject *>(&b) : b.RepeatTimer()) << i;
    }
    EXPECT_FALSE(b.RepeatTimer()->isActive());
    // However many repeats it fired, the whole hold counts as one click and latches once.
    EXPECT_TRUE(b.getDown());
    // The next press starts again with the half-second wait.
    fired.clear();
    clock.at(4000, [&] { s.press(); });
    // One millisecond short of 4000 + 500 there is only the press. The shortened interval of the
    // previous hold must not carry over.
    clock.at(4499);
    EXPECT_EQ(fired.size(), 1u);
    clock.at(4500);
    EXPECT_EQ(fired.size(), 2u);
}

TEST(MyButton, AcceleratorClicksAShownEnabledButton)
{
    QWidget window;
    auto *b = new TMyButton(&window);
    int clicks = 0;
    b->setEventHandler(QStringLiteral("OnClick"), [&](QObject *) { ++clicks; });
    // A doubled ampersand stands for a plain one; the single one marks the c, hence Alt+C.
    b->setCaption(QStringLiteral("Save && &close"));
    ASSERT_NE(b->accelerator(), nullptr);
    EXPECT_EQ(b->accelerator()->key(), QKeySequence(QStringLiteral("Alt+C")));
    EXPECT_FALSE(b->DialogChar(u'c')); // the window is not showing
    window.show();
    EXPECT_TRUE(b->DialogChar(u'c'));
    EXPECT_TRUE(b->DialogChar(u'C'));
    EXPECT_FALSE(b->DialogChar(u's'));
    b->setEnabled(false);
    EXPECT_FALSE(b->DialogChar(u'c'));
    b->setEnabled(true);
    b->setVisibleValue(false);
    EXPECT_FALSE(b->DialogChar(u'c'));
    // Just the two accepted calls clicked; the refused ones left the count alone.
    EXPECT_EQ(clicks, 2);
    b->setCaption(QStringLiteral("No && accelerator"));
    // With no marked letter in the new caption the earlier shortcut is gone too.
    EXPECT_EQ(b->accelerator(), nullptr);
}

TEST(MyButton, AutoSizeTakesTheUpPictureSizeWheneverTheBoundsChange)
{
    Stage s;
    TMyButton &b = *s.button;
    b.setButtonUp(bitmapPicture(&b, qRgb(1, 2, 3)));
    EXPECT_EQ(b.size(), QSize(20, 16));
    b.setBounds(5, 6, 200, 100);
    // The position is taken over, while the requested 200 x 100 gives way to the picture's size.
    EXPECT_EQ(b.geometry(), QRect(5, 6, 20, 16));
    b.setAutoSize(false);
    b.setWidth(70);
    // The height stays at 16 from before: switching AutoSize off does not bring back the bounds
    // asked for earlier.
    EXPECT_EQ(b.size(), QSize(70, 16));
    b.setAutoSize(true);
    // Switching AutoSize on resizes at once, without waiting for the next change of bounds.
    EXPECT_EQ(b.size(), QSize(20, 16));
    // An empty up picture leaves the size alone.
    b.setButtonUp(nullptr);
    b.setBounds(0, 0, 44, 33);
    EXPECT_EQ(b.size(), QSize(44, 33));
}
