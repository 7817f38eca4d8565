// The About and studio-download windows: texts, pictures and links.
#include "player/uAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The search goes through nested children too, so a label inside a panel is found. Labels without
// text, such as those holding just a picture, are left out.
QStringList labelTexts(const QWidget &w)
{
    QStringList out;
    for (const QLabel *l : w.findChildren<QLabel *>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}

// Returns the first button whose text matches exactly, or null. Tests assert the result is not
// null before clicking, because a changed caption would otherwise crash the run instead of failing
// it.
QPushButton *button(const QWidget &w, const QString &text)
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The opener captures this object's address, so the object must stay in place while links are
// clicked. Tests declare it before the window, which makes it outlive the window. Returning true
// reports each link as opened, and no browser starts.
struct OpenedUrls {
    OpenedUrls()
    {
        SetUrlOpener([this](const QUrl &u) {
            urls << u;
            return true;
        });
    }
    // Without this reset the opener would keep a pointer to a destroyed object and the next opened
    // link would write through it.
    ~OpenedUrls() { SetUrlOpener(nullptr); }
    QList<QUrl> urls;
};

} // namespace

TEST(AboutWindow, TextsLinksAndPreviewPicture)
{
    OpenedUrls opened;
    TfmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.size(), QSize(550, 382));
    const QStringList texts = labelTexts(about);
    for (const char *t : {"Kelvara Screensaver", "Version: 2.80", "Homepage", "Technical Support",
                          "Technical support form"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(t))) << t;
    EXPECT_EQ(about.PreviewPicture().size(), QSize(154, 116));
    EXPECT_FALSE(about.imgPreview->isVisible());

    QTest::mouseClick(about.Label9, Qt::LeftButton);
    QTest::mouseClick(about.Label17, Qt::LeftButton);
    // Links are recorded in click order, so index 0 belongs to Label9 and index 1 to Label17. The
    // size is asserted first because indexing a shorter list is invalid.
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[0], HomePageUrl());
    EXPECT_EQ(opened.urls[1], SupportFormUrl());

    about.show();
    ASSERT_NE(button(about, "OK"), nullptr);
    button(about, "OK")->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

TEST(AboutWindow, PreviewPictureIsAPictureNotAFlatFill)
{
    const QImage img = StillPreviewPicture();
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4)
            colours.insert(img.pixel(x, y));
    // A flat fill would leave one colour in the set, however many pixels are sampled.
    EXPECT_GT(colours.size(), 20);
}

TEST(StudioDownloadWindow, TextsAndDownloadButton)
{
    OpenedUrls opened;
    TfmSylStudioDownload w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kelvara Screensaver"));
    EXPECT_EQ(w.size(), QSize(499, 372));
    const QStringList texts = labelTexts(w);
    for (const char *t : {"You have no Sylvarn Studio installed on your computer !",
                          "Some features of Sylvarn Studio :", "Add snow and rain effects to any pictures.",
                          "Try the exprience now !"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(t))) << t;
    // The filter matches part of a text, so the label may hold more than this phrase, but exactly
    // one label must contain it.
    EXPECT_EQ(texts.filter("Export your creation into executable(.exe)").size(), 1);
    w.show();
    ASSERT_NE(button(w, "Close"), nullptr);
    ASSERT_NE(button(w, "Click here to download"), nullptr);
    // One click has to do both: open the download link and close the window.
    button(w, "Click here to download")->click();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], StudioDownloadUrl());
    EXPECT_FALSE(w.isVisible());
}
