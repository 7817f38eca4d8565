#pragma once
// The output size of the studio's exports: fitting a picture into a box, and the
// width and height fields with their limits and the "Proportional" tick, shared by
// the video and the animated GIF dialogs.
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

class QCheckBox;
class QLineEdit;
class QWidget;

// The picture fitted into 'box' with its proportions (the shorter side rounded to
// the nearest integer, halves to even); each side at least 1.
QSize FitVideoSize(QSize picture, QSize box);

struct TVideoSizeLimits {
    int MaxWidth = 800;
    int MaxHeight = 600;
    QString WidthMessage = QStringLiteral("Maximum width is 800 pixels.");
    QString HeightMessage = QStringLiteral("Maximum height is 600 pixels.");
};

// Runs the rules of a width field, a height field and a "Proportional" check box.
// Both applied sides stay within 1..MaxWidth x 1..MaxHeight, also a side derived
// from the other; a typed value above its limit is reported (through the message
// seam) and the field is set to the limit. The fields take digits only.
class TVideoSizeFields : public QObject {
public:
    TVideoSizeFields(QLineEdit *width, QLineEdit *height, QCheckBox *proportional, QWidget *messageParent,
                     TVideoSizeLimits limits = {});

    // The picture whose proportions "Proportional" keeps.
    QSize Picture;
    // Called with every size the rules apply.
    std::function<void(int width, int height)> OnApply;
    // The caption of the limit messages.
    QString Caption;

    // The width field changed (also: "Proportional" was ticked).
    void WidthChanged();
    // The height field changed.
    void HeightChanged();
    // Applies the two fields as they stand ("Custom").
    void ApplyFields();
    // Writes both fields without running their rules.
    void SetFields(int width, int height);
    // Whether a typed character may enter a field: digits and backspace.
    static bool KeyAllowed(QChar c);
    // The last size applied.
    QSize Applied() const { return m_applied; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int fieldValue(QLineEdit *field, int fallback) const;
    void apply(int width, int height);

    QLineEdit *m_width;
    QLineEdit *m_height;
    QCheckBox *m_proportional;
    QWidget *m_parent;
    TVideoSizeLimits m_limits;
    QSize m_applied;
};
