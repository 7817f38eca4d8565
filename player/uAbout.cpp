/*
 * Builds two fixed-size dialogs whose pictures are painted in memory rather than loaded. One scene
 * painter scales itself to the rectangle it is given, so it serves the banner, the preview and the
 * sample picture alike. The label helpers leave placing to the constructors, which set positions
 * by hand in pixels, so a changed size or text has to be checked against its neighbours. A clicked
 * link goes from an event filter to a click method of the dialog, which hands a fixed page address
 * to OpenUrl.
 */
#include "player/uAbout.h"

#include "platform/core/Guard.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A small living-picture scene: sky, sun, hills and water with light ripples.
void paintScene(QPainter &p, const QRect &r)
{
    // Everything below is measured from this line, 55% of the way down: a height of 146 gives 146
    // * 55 / 100 = 80 in integer arithmetic.
    const int horizon = r.top() + r.height() * 55 / 100;
    QLinearGradient sky(r.topLeft(), QPoint(r.left(), horizon));
    sky.setColorAt(0, QColor(28, 64, 140));
    sky.setColorAt(1, QColor(250, 176, 110));
    p.fillRect(QRect(r.left(), r.top(), r.width(), horizon - r.top()), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 226, 140));
    // The centre sits one radius above the horizon, so the disc just touches it. At height 146 the
    // radius is 20 and the centre is at y = 60; very low rectangles still get a radius of 4.
    const int sun = qMax(4, r.height() / 7);
    p.drawEllipse(QPoint(r.left() + r.width() * 2 / 3, horizon - sun), sun, sun);
    QPainterPath hills;
    // Drawn after the sun, so the ridge hides the lower part of the disc. The outline runs left to
    // right in two curves and closes along the horizon.
    hills.moveTo(r.left(), horizon);
    hills.cubicTo(r.left() + r.width() * 0.25, horizon - r.height() * 0.22, r.left() + r.width() * 0.45,
                  horizon - r.height() * 0.05, r.left() + r.width() * 0.6, horizon - r.height() * 0.12);
    hills.cubicTo(r.left() + r.width() * 0.75, horizon - r.height() * 0.2, r.left() + r.width() * 0.9,
                  horizon - r.height() * 0.08, r.right() + 1, horizon - r.height() * 0.1);
    // QRect::right() is left + width - 1, so the + 1 takes the shape to the true right edge.
    hills.lineTo(r.right() + 1, horizon);
    hills.closeSubpath();
    p.setBrush(QColor(40, 70, 50));
    p.drawPath(hills);
    QLinearGradient water(QPoint(r.left(), horizon), r.bottomLeft());
    water.setColorAt(0, QColor(70, 90, 140));
    water.setColorAt(1, QColor(10, 30, 70));
    // The sky stops just above the horizon row and the water starts on it. With height 146 that is
    // 80 rows of sky and 145 - 80 + 1 = 66 of water, which together cover the rectangle without a
    // gap.
    p.fillRect(QRect(r.left(), horizon, r.width(), r.bottom() - horizon + 1), water);
    p.setPen(QPen(QColor(255, 210, 150, 150), qMax(1, r.height() / 60)));
    for (int i = 0; i < 9; ++i) {
        // Nine ripples at tenths of the water's depth: for height 146 they run from y = 86 to y =
        // 138, so none lies on the horizon or the bottom row.
        const int y = horizon + (r.bottom() - horizon) * (i + 1) / 10;
        // Ripples widen towards the viewer: at width 551 the half length grows from 45 for the
        // first to 45 + 110 = 155 for the last.
        const int half = r.width() / 12 + i * r.width() / 40;
        // The sine shifts each ripple by up to a thirtieth of the width around the sun's column.
        // It depends on i alone, so the same size gives the same picture each time.
        const int cx = r.left() + r.width() * 2 / 3 + int(std::sin(i * 1.7) * r.width() / 30);
        p.drawLine(cx - half, y, cx + half, y);
    }
}

// QLabel draws its text in the palette's WindowText colour. Word wrap matters because callers give
// the label a fixed width and longer texts have to break inside it.
QLabel *boldLabel(const QString &text, QWidget *parent, const QColor &color = Qt::black)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->setWordWrap(true);
    return l;
}

QLabel *linkLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(pal);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// A QLabel that runs an action when clicked.
class ClickFilter : public QObject {
public:
    // The parent owns the filter; onClick passes the watched label, so both are deleted together.
    ClickFilter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            kv::guarded("link", m_action);
            // Returning true consumes the release, so the label does not handle it as well; other
            // events pass through untouched.
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

void onClick(QLabel *label, std::function<void()> action)
{
    // installEventFilter does not take ownership, so the label is also made the filter's parent.
    label->installEventFilter(new ClickFilter(label, std::move(action)));
}

void whiteFixedDialog(QDialog *d, int w, int h)
{
    d->setFixedSize(w, h);
    d->setAutoFillBackground(true);
    QPalette pal = d->palette();
    pal.setColor(QPalette::Window, Qt::white);
    d->setPalette(pal);
    QFont f(QStringLiteral("Tahoma"));
    // Lets Qt choose another sans serif face where Tahoma is not installed.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    d->setFont(f);
    // Centres by the requested size: a 550 x 382 dialog on a 1920 x 1080 screen at the origin goes
    // to (959 - 275, 539 - 191) = (684, 348). Without a primary screen the position is left alone.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        d->move(s->geometry().center() - QPoint(w / 2, h / 2));
}

// The label takes the picture's exact size, so callers only need to move it.
QLabel *pictureLabel(const QImage &img, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(QPixmap::fromImage(img));
    l->setFixedSize(img.size());
    return l;
}

} // namespace

QUrl HomePageUrl()
{
    return QUrl(QStringLiteral("https://www.kelvara.example/"));
}

QUrl SupportFormUrl()
{
    return QUrl(QStringLiteral("https://www.kelvara.example/support/"));
}

QUrl StudioDownloadUrl()
{
    return QUrl(QStringLiteral("https://www.kelvara.example/studio/download/"));
}

QUrl GalleryPageUrl()
{
    return QUrl(QStringLiteral("https://www.kelvara.example/gallery/"));
}

QImage AboutBannerPicture(int width, int height)
{
    // A new QImage has undefined pixels. No fill is needed, because the scene's sky and water
    // cover the whole rectangle between them.
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    paintScene(p, img.rect());
    return img;
}

QImage StillPreviewPicture()
{
    QImage img(154, 116, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    paintScene(p, img.rect());
    return img;
}

QImage StudioSamplePicture()
{
    QImage img(200, 155, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    paintScene(p, img.rect());
    return img;
}

// m_preview is painted in the initialiser list, before the body makes imgPreview from it;
// PreviewPicture() then returns the same image.
TfmAbout::TfmAbout(QWidget *parent, const QString &productName, const QString &version)
    : QDialog(parent), m_preview(StillPreviewPicture())
{
    setObjectName(QStringLiteral("TfmAbout"));
    setWindowTitle(QStringLiteral("About"));
    whiteFixedDialog(this, 550, 382);

    auto *banner = pictureLabel(AboutBannerPicture(), this);
    banner->move(0, 0);

    lblProduct = boldLabel(productName, this);
    lblProduct->setGeometry(24, 160, 300, 18);
    lblVersion = new QLabel(version, this);
    lblVersion->setGeometry(24, 180, 300, 16);

    auto *home = boldLabel(QStringLiteral("Homepage"), this);
    home->setGeometry(24, 214, 200, 16);
    // The address doubles as the link's text, so what is shown and what is opened come from one
    // function.
    Label9 = linkLabel(HomePageUrl().toString(), this);
    Label9->setGeometry(24, 232, 300, 16);
    onClick(Label9, [this] { Label9Click(); });

    auto *support = boldLabel(QStringLiteral("Technical Support"), this);
    support->setGeometry(24, 262, 200, 16);
    Label17 = linkLabel(QStringLiteral("Technical support form"), this);
    Label17->setGeometry(24, 280, 300, 16);
    onClick(Label17, [this] { Label17Click(); });

    imgPreview = pictureLabel(m_preview, this);
    imgPreview->move(372, 168);
    // An explicitly hidden child stays hidden when its dialog is shown, so the picture does not
    // appear until something shows it.
    imgPreview->hide();

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(450, 340, 80, 26);
    // Enter presses this button.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

void TfmAbout::Label9Click()
{
    OpenUrl(HomePageUrl());
}

void TfmAbout::Label17Click()
{
    OpenUrl(SupportFormUrl());
}

void TfmAbout::btnOKClick()
{
    accept();
}

TfmSylStudioDownload::TfmSylStudioDownload(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfmSylStudioDownload"));
    setWindowTitle(QStringLiteral("Kelvara Screensaver"));
    whiteFixedDialog(this, 499, 372);

    auto *banner = pictureLabel(AboutBannerPicture(499, 90), this);
    banner->move(0, 0);
    // The banner is the parent, so the warning is drawn over the picture and its position counts
    // from the banner's corner.
    auto *none = boldLabel(QStringLiteral("You have no Sylvarn Studio installed on your computer !"), banner,
                           Qt::red);
    none->setGeometry(12, 60, 480, 20);

    auto *intro = boldLabel(QStringLiteral("Sylvarn Studio allows you to apply various effects such as water, "
                                           "weather, or sound effects on any image to emulate various natural "
                                           "phenomena."),
                            this, Qt::blue);
    intro->setGeometry(12, 96, 475, 44);

    auto *sample = pictureLabel(StudioSamplePicture(), this);
    sample->move(12, 148);

    auto *features = boldLabel(QStringLiteral("Some features of Sylvarn Studio :"), this, Qt::darkGray);
    features->setGeometry(222, 148, 265, 16);
    const QStringList items = {
        QStringLiteral("Add animated water effects to any pictures. You can apply up to 4 water effects in a "
                       "single picture."),
        QStringLiteral("Add snow and rain effects to any pictures."),
        QStringLiteral("Download huge collections of animated nature pictures from our Free Gallery"),
        QStringLiteral("Export your creation into executable(.exe), screensaver(.scr), GIF (.gif), or AVI(.avi) "
                       "formats."),
    };
    QImage bulletImg(8, 8, QImage::Format_ARGB32);
    // Clears the undefined pixels, so the corners around the dot let the white dialog show
    // through.
    bulletImg.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is turned into pixmaps below.
        QPainter p(&bulletImg);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 110, 200));
        p.drawEllipse(QRectF(0.5, 0.5, 7, 7));
    }
    // Four items at steps of 34 start at y = 168, 202, 236 and 270. The last ends at 302, just
    // above the line at 312; a fifth would run into it.
    int y = 168;
    for (const QString &item : items) {
        auto *bullet = pictureLabel(bulletImg, this);
        bullet->move(222, y + 4);
        auto *text = new QLabel(item, this);
        text->setWordWrap(true);
        text->setGeometry(236, y, 251, 32);
        y += 34;
    }
    auto *tryIt = boldLabel(QStringLiteral("Try the exprience now !"), this);
    tryIt->setGeometry(12, 312, 250, 16);

    auto *download = new QPushButton(QStringLiteral("Click here to download"), this);
    download->setObjectName(QStringLiteral("BitBtn1"));
    download->setGeometry(222, 334, 170, 28);
    connect(download, &QPushButton::clicked, this, [this] { kv::guarded("download", [this] { BitBtn1Click(); }); });
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setGeometry(402, 334, 85, 28);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmSylStudioDownload::BitBtn1Click()
{
    OpenUrl(StudioDownloadUrl());
    // Closing a visible QDialog this way rejects it, while the Close button accepts it.
    close();
}
