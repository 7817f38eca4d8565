/*
 * Builds a white, scrollable form with three text edits and copies their texts to and from the
 * Setting of the project that Project points at. The constructor only creates widgets and reads no
 * project data. The first show fills the edits through LoadFromProject, and SaveToProject writes
 * them back. Nothing here reacts to typing, so a changed text reaches the project only when
 * SaveToProject is called.
 */
#include "creator/workspace/FGeneral.h"

#include "creator/project/uCreatorProject.h"
#include "platform/core/Guard.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *placeholderLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(pal);
    return label;
}

} // namespace

TfmGeneral::TfmGeneral(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfmGeneral"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    // The box is created without a parent because setWidget hands it to the scroll area, which
    // owns it from then on.
    auto *box = new QWidget;
    box->setAutoFillBackground(true);
    box->setPalette(pal);
    scroll->setWidget(box);

    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(16, 10, 16, 10);
    auto *header = new QLabel(QStringLiteral("General Setting"), box);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    grid->addWidget(header, 0, 0, 1, 3);

    // Fills one grid row: caption in column 0, blue placeholder in column 1, edit in column 2. The
    // last two pointers are taken by reference, so the widgets created here end up in the members
    // the caller names.
    const auto row = [&](int at, const QString &label, const QString &placeholder, QLineEdit *&edit,
                         QLabel *&ref, const char *name) {
        grid->addWidget(new QLabel(label, box), at, 0);
        ref = placeholderLabel(placeholder, box);
        grid->addWidget(ref, at, 1);
        edit = new QLineEdit(box);
        edit->setObjectName(QLatin1String(name));
        grid->addWidget(edit, at, 2);
    };
    row(1, QStringLiteral("Screensaver Name"), QStringLiteral("<ScreensaverName>"), txtProductName, lblProductNameRef,
        "txtProductName");
    row(2, QStringLiteral("Company Name"), QStringLiteral("<CompanyName>"), txtPublisher, lblPublisherRef,
        "txtPublisher");
    row(3, QStringLiteral("Website"), QStringLiteral("<Website>"), txtWebsite, lblWebsiteRef, "txtWebsite");
    lblNote = new QLabel(QStringLiteral("The blue text between '<>' sign is the reference name that can be used in "
                                        "GUI designer.\r\nTo use it, type the reference name including '<>' sign on "
                                        "any text input in GUI designer."),
                         box);
    lblNote->setWordWrap(true);
    grid->addWidget(lblNote, 4, 0, 1, 3);
    // Spare width goes to the edits. Row 5 holds nothing and takes the spare height, which keeps
    // rows 0 to 4 together at the top.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
}

// Loads on the first show only, since a reload at a later show would overwrite text typed but not
// yet saved. The flag is set before the load, so a failed load is not repeated.
void TfmGeneral::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        move(0, 0);
        kv::guarded("TfmGeneral.FormShow", [this] { LoadFromProject(); });
    }
}

void TfmGeneral::LoadFromProject()
{
    if (!Project)
        return;
    txtProductName->setText(Project->Setting.ProductName);
    txtPublisher->setText(Project->Setting.Publisher);
    txtWebsite->setText(Project->Setting.Website);
}

// Copies the texts without any check, so an emptied edit clears its setting. LoadFromProject has
// to have run first, because the edits start empty and would replace the stored values.
void TfmGeneral::SaveToProject()
{
    if (!Project)
        return;
    Project->Setting.ProductName = txtProductName->text();
    Project->Setting.Publisher = txtPublisher->text();
    Project->Setting.Website = txtWebsite->text();
}
