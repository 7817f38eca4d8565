#pragma once
// What the suite's full-screen show windows share: KVScr's player (TfmScrSvr) and
// the built screensaver's show (TKVfmScrSvr). Both are black frameless windows
// that track the mouse, paced by a precise single-shot frame timer, covering one
// screen; a frame goes to the screen whole or, between frames of one picture,
// only where the ripple changed it.
//
// The mouse and key events reach the windows' Form* handlers through guarded
// calls; a window may pass input over for a while (inputPaused) and names the key
// code its FormKeyDown takes for F1.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QTimer>
#include <QVector>
#include <QWidget>

class TWaveGenerator;

class TShowWindow : public QWidget {
    Q_OBJECT
public:
    // The screen the show covers.
    virtual QSize ScreenSize() const;

    virtual void FormKeyDown(int key) = 0;
    virtual void FormKeyPress(QChar key) = 0;
    virtual void FormMouseMove(int x, int y) = 0;
    virtual void FormMouseDown() = 0;

signals:
    void closed();

protected:
    // 'guardName' names the window in the reports of failing input handlers.
    TShowWindow(QWidget *parent, const QString &objectName, const QString &title, const char *guardName);

    // Puts the window over the whole screen (ScreenSize), full screen and active.
    void showOverScreen();

    // Called when the frame timer is due.
    virtual void onFrameTimer() = 0;
    // Whether input is passed over now.
    virtual bool inputPaused() const { return false; }
    // The key code FormKeyDown is given for F1.
    virtual int helpKeyCode() const = 0;

    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // The whole screen, black, with 'bitmap' drawn at 'target' (smoothly scaled
    // there when 'scaled'); only black for a null bitmap.
    QImage composeOnScreen(const QImage &bitmap, const QRect &target, bool scaled) const;
    // The rectangles of the generator's output (clipped to 'all') its water areas
    // rewrite, one an area, empty ones included.
    static QVector<QRect> rippleRects(const TWaveGenerator &generator, const QRect &all);
    // Where the changed part 'changed' of a bitmap 'bitmapHeight' rows high, shown
    // at 'target', lies on the screen, clipped to 'target'. Scaled, the whole rows
    // it touches and one more each side: smooth scaling blends neighbouring rows,
    // and the scaler steps along a row from where the painted part begins, so a
    // part that begins elsewhere than the full frame's rows may differ in the last
    // bit.
    static QRect screenBand(const QRect &changed, const QRect &target, int bitmapHeight, bool scaled);

    QTimer m_frameTimer;

private:
    QByteArray m_keyPressName;
    QByteArray m_mouseMoveName;
    QByteArray m_mouseDownName;
};
