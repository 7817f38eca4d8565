#pragma once
// The About window of KVScr and the window that points to the studio when it is
// not installed. Both are white fixed-size dialogs; their pictures are drawn here.
#include "platform/core/Desktop.h"

#include <QDialog>
#include <QImage>
#include <QUrl>
#include <functional>

class QLabel;

// Web pages of the maker.
QUrl HomePageUrl();
QUrl SupportFormUrl();
QUrl StudioDownloadUrl();
QUrl GalleryPageUrl(); // the picture gallery

// Links open through the desktop's URL opener (platform/core/Desktop.h); tests
// install their own.
using kv::OpenUrl;
using kv::SetUrlOpener;
using kv::TUrlOpener;

// Pictures of the two windows.
QImage AboutBannerPicture(int width = 551, int height = 146);
QImage StillPreviewPicture(); // 154 x 116
QImage StudioSamplePicture(); // 200 x 155

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    // The product's name and version line; KVScr's are the defaults, the studio
    // gives its own.
    explicit TfmAbout(QWidget *parent = nullptr, const QString &productName = QStringLiteral("Kelvara Screensaver"),
                      const QString &version = QStringLiteral("Version: 2.80"));

    // The still picture that the preview mode draws into the control panel's window.
    QImage PreviewPicture() const { return m_preview; }

    QLabel *lblProduct = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *Label9 = nullptr;  // home page link
    QLabel *Label17 = nullptr; // technical support link
    QLabel *imgPreview = nullptr;

    void Label9Click();
    void Label17Click();
    void btnOKClick();

private:
    QImage m_preview;
};

class TfmSylStudioDownload : public QDialog {
    Q_OBJECT
public:
    explicit TfmSylStudioDownload(QWidget *parent = nullptr);
    void BitBtn1Click();
};
