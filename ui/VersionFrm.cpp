/*
 * Builds the new-version window in code: an orange dialog with two fixed-size white panels, the
 * heading and the body, stacked in a column above a Close button. The version labels are refilled
 * from the installed and checked version values each time the dialog is shown. Clicking the link
 * opens the download page and ends the dialog with LeaveForDownload; Close rejects it.
 */
#include "VersionFrm.h"

#include "ClickableLabel.h"
#include "ProgramValues.h"
#include "VersionCheck.h"
#include "fetch.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallyglass {

namespace {

const QColor makerOrange(255, 153, 6);
const QColor headingBlue(0, 128, 192);

// Auto-fill gives the panel its own opaque white background with black text; without it the
// dialog's orange Window colour would show through.
QWidget *whitePanel(QWidget *parent, QSize size)
{
    auto *w = new QWidget(parent);
    w->setFixedSize(size);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    w->setPalette(p);
    return w;
}

} // namespace

TVersionForm::TVersionForm(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("VersionForm"));
    setWindowTitle(QStringLiteral("Software Version Check"));
    setFixedSize(397, 245);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, makerOrange);
    setPalette(p);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    // The panels' width of 377 is the 397-pixel dialog less the column's 10-pixel left and right
    // margins.
    QWidget *heading = whitePanel(this, QSize(377, 41));
    auto *headingText = new QLabel(QStringLiteral("Tallyglass New Version Alert"), heading);
    QFont hf(QStringLiteral("Arial"));
    hf.setPixelSize(16);
    hf.setBold(true);
    hf.setItalic(true);
    headingText->setFont(hf);
    QPalette hp = headingText->palette();
    hp.setColor(QPalette::WindowText, headingBlue);
    headingText->setPalette(hp);
    auto *headingBox = new QVBoxLayout(heading);
    headingBox->setContentsMargins(8, 0, 8, 0);
    headingBox->addWidget(headingText);
    column->addWidget(heading, 0, Qt::AlignHCenter);

    QWidget *body = whitePanel(this, QSize(377, 145));
    auto *bodyBox = new QVBoxLayout(body);
    bodyBox->setContentsMargins(8, 6, 8, 6);
    bodyBox->setSpacing(4);
    auto *text = new QLabel(QStringLiteral("There is a new version update available for download. "
                                           "Click the link below to learn how to download and "
                                           "install the latest version."),
                            body);
    text->setWordWrap(true);
    InstalledLabel = new QLabel(body);
    InstalledLabel->setObjectName(QStringLiteral("InstalledLabel"));
    AvailableLabel = new QLabel(body);
    AvailableLabel->setObjectName(QStringLiteral("AvailableLabel"));
    VersionsLabel = new ClickableLabel(
        QStringLiteral("Click Here to Close Software and go to the  Download Page"), body);
    VersionsLabel->setObjectName(QStringLiteral("VersionsLabel"));
    VersionsLabel->setCursor(Qt::PointingHandCursor);
    QFont lf = VersionsLabel->font();
    lf.setBold(true);
    lf.setUnderline(true);
    VersionsLabel->setFont(lf);
    QPalette lp = VersionsLabel->palette();
    lp.setColor(QPalette::WindowText, Qt::blue);
    VersionsLabel->setPalette(lp);
    // Plain text for every label, so the version strings are shown as they are and never read as
    // rich text.
    for (QLabel *l : {text, InstalledLabel, AvailableLabel, static_cast<QLabel *>(VersionsLabel)}) {
        l->setTextFormat(Qt::PlainText);
        bodyBox->addWidget(l);
    }
    bodyBox->addStretch(1);
    column->addWidget(body, 0, Qt::AlignHCenter);

    CancelBtn = new QPushButton(QStringLiteral("&Close"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    column->addWidget(CancelBtn, 0, Qt::AlignHCenter);

    connect(VersionsLabel, &ClickableLabel::clicked, this, &TVersionForm::VersionsLabelClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TVersionForm::CancelBtnClick);
}

void TVersionForm::showEvent(QShowEvent *event)
{
    // FormShow runs before the base class shows the window, so the labels already hold the current
    // versions when the dialog first paints.
    FormShow();
    QDialog::showEvent(event);
}

void TVersionForm::FormShow()
{
    InstalledLabel->setText(QStringLiteral("Installed Version: ") + SOFTVERSION);
    AvailableLabel->setText(QStringLiteral("Available Version: ") + SOFTCHECKEDVERSION);
}

void TVersionForm::VersionsLabelClick()
{
    // The installed version goes along as the ver query value.
    ShowWebpage(DownloadURL + QStringLiteral("?s=tglass&ver=") + SOFTVERSION);
    // The main window closes after this window, the normal way: its close question and the
    // settings file are not skipped.
    done(LeaveForDownload);
}

void TVersionForm::CancelBtnClick()
{
    // Rejecting gives QDialog::Rejected (0), which differs from LeaveForDownload (2), so the
    // caller can tell Close, Esc and the close box apart from the download choice.
    reject();
}

} // namespace tallyglass
