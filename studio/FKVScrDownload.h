#pragma once
// The window the studio shows when the screensaver is not installed: what the
// screensaver does and a link to its download page.
#include <QDialog>
#include <QUrl>

class QPushButton;

// The screensaver's download page on the maker's web host.
QUrl ScreensaverDownloadUrl();

class TfmKVScrDownload : public QDialog {
    Q_OBJECT
public:
    explicit TfmKVScrDownload(QWidget *parent = nullptr);

    QPushButton *btnDownload = nullptr;
    QPushButton *btnClose = nullptr;

    // "Click here to download": opens the download page and closes the window.
    void btnDownloadClick();
};

// Shows the window modally and frees it.
void ShowScreensaverDownload(QWidget *parent);
