/*
 * Builds a fixed-size window, shown when the screensaver is not installed, from absolutely placed
 * labels and two buttons. The constructor lays everything out through the small label helpers,
 * which hand each new widget to its Qt parent, so nothing here deletes one. The download button
 * builds an address from the home page and opens it through the desktop layer, then closes the
 * window. The studio enters by ShowScreensaverDownload, which blocks until the window is gone.
 */
#include "studio/FKVScrDownload.h"

#include "platform/core/Desktop.h"
#include "platform/core/Guard.h"
#include "player/uAbout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

// The colour goes into the label's own palette, so it overrides the one inherited from the window.
// Long text wraps, but the label does not grow: the rectangle must have room for all the lines.
QLabel *textLabel(const QString &text, QWidget *parent, const QRect &at, bool bold = false,
                  const QColor &color = Qt::black)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->setWordWrap(true);
    l->setGeometry(at);
    return l;
}

// The label takes its size from the image, so nothing is scaled or cut; the caller picks the image
// size to fit the layout.
QLabel *pictureLabel(const QImage &img, QWidget *parent, QPoint at)
{
    auto *l = new QLabel(parent);
    l->setPixmap(QPixmap::fromImage(img));
    l->setGeometry(QRect(at, img.size()));
    return l;
}

QImage bulletPicture()
{
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 110, 200));
    p.drawEllipse(QRectF(0.5, 0.5, 7, 7));
    return img;
}

} // namespace

// Only the path and query are replaced, so scheme and host follow whatever HomePageUrl gives.
QUrl ScreensaverDownloadUrl()
{
    QUrl url = HomePageUrl();
    url.setPath(QStringLiteral("/mroi/click.cgi"));
    url.setQuery(QStringLiteral("tx=10"));
    return url;
}

TfmKVScrDownload::TfmKVScrDownload(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfmKVScrDownload"));
    setWindowTitle(QStringLiteral("Kelvara Screensaver"));
    const QSize size(499, 374);
    setFixedSize(size);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    setFont(f);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(size.width() / 2, size.height() / 2));

    // The two pictures: a banner across the top and a living picture on the left.
    auto *banner = pictureLabel(AboutBannerPicture(499, 90), this, QPoint(0, 0));
    // This text is a child of the banner, so its rectangle counts from the banner's corner and it
    // is painted over the picture.
    textLabel(QStringLiteral("You have no Kelvara Screensaver installed on your computer !"), banner,
              QRect(12, 60, 480, 20), true, Qt::red);
    textLabel(QStringLiteral("Kelvara Screensaver shows animated nature pictures including the ones that you "
                             "create yourself. It's very good complement for Sylvarn Studio."),
              this, QRect(12, 96, 475, 44), true, Qt::blue);
    pictureLabel(StudioSamplePicture(), this, QPoint(12, 148));

    textLabel(QStringLiteral("Some features of Kelvara Screensaver :"), this, QRect(222, 148, 265, 16), true,
              Qt::darkGray);
    const QStringList points = {
        QStringLiteral("Add your creation to Kelvara Screensaver and enjoy the show !"),
        QStringLiteral("Customizable background music (supports most popular music files including mp3,wma)"),
        QStringLiteral("Download huge collections of animated nature pictures from our Free Gallery"),
    };
    const QImage bullet = bulletPicture();
    // Each point takes a 40 pixel label and a 4 pixel gap: the three start at 170, 214 and 258,
    // and the last ends at 298, above the closing line at 314. A fourth point would run into that
    // line.
    int y = 170;
    for (const QString &point : points) {
        pictureLabel(bullet, this, QPoint(222, y + 4));
        textLabel(point, this, QRect(236, y, 251, 40));
        y += 44;
    }
    textLabel(QStringLiteral("Try the exprience now !"), this, QRect(12, 314, 250, 16), true);

    btnDownload = new QPushButton(QStringLiteral("Click here to download"), this);
    btnDownload->setObjectName(QStringLiteral("btnDownload"));
    btnDownload->setGeometry(222, 336, 170, 28);
    connect(btnDownload, &QPushButton::clicked, this,
            [this] { kv::guarded("Click here to download", [this] { btnDownloadClick(); }); });
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(402, 336, 85, 28);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmKVScrDownload::btnDownloadClick()
{
    // If opening the address throws, the guard around the click catches it before close() is
    // reached, and the window stays.
    kv::OpenUrl(ScreensaverDownloadUrl());
    close();
}

void ShowScreensaverDownload(QWidget *parent)
{
    TfmKVScrDownload dlg(parent);
    dlg.exec();
}
