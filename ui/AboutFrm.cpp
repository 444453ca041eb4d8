/*
 * Builds the about box: a frameless dialog of fixed size whose orange background shows as a frame
 * around a white panel holding the picture, title, version, two credit blocks and the Resources
 * and Close buttons. Links in the credits, the picture and the Resources button all go through
 * ShowWebpage. The picture, version text, the button's visibility and the dialog's position are
 * set in FormShow, which showEvent runs at every showing.
 */
#include "AboutFrm.h"

#include "ClickableLabel.h"
#include "Pictures.h"
#include "ProgramValues.h"
#include "fetch.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallyglass {

namespace {

// Shows as an 8-pixel frame: the white panel sits at (8, 8) with size 444×569 in the 461×585
// dialog, leaving 9 pixels on the right and 8 at the bottom.
const QColor makerOrange(255, 153, 6);

// Who made what this program is built from. Libraries are named with the licence under which
// this program uses them.
const char creditsText[] =
    "<p style=\"margin:0\"><b>Tallyglass</b> reads the public Top 100 lists of the US and UK "
    "storefronts and puts every product in one table to sort, filter and export.</p>"
    "<p style=\"margin:4px 0 0 0\">Built with "
    "<a href=\"https://www.qt.io/\">Qt 6</a> (Core, Gui, Widgets, Network, WebEngine; "
    "LGPL&nbsp;3.0), whose web engine embeds "
    "<a href=\"https://www.chromium.org/\">Chromium</a> (BSD-style licences), "
    "<a href=\"https://www.qt.io/\">Qt Charts</a> (GPL&nbsp;3.0), "
    "<a href=\"https://curl.se/libcurl/\">libcurl</a> (curl licence, MIT-style) and "
    "<a href=\"https://sqlite.org/\">SQLite</a> (public domain).</p>"
    "<p style=\"margin:4px 0 0 0\">Tallyglass is free software: you may pass it on and change it "
    "under the <a href=\"https://www.gnu.org/licenses/gpl-3.0.html\">GNU General Public "
    "License</a>, version&nbsp;3 or later (GPL-3.0-or-later). It comes with no warranty.</p>";

const char iconCreditsText[] =
    "<p style=\"margin:0\">The program's icons, logo and pictures were drawn for Tallyglass and "
    "ship with it. The window icons of the system style come from "
    "<a href=\"https://www.qt.io/\">Qt</a>.</p>";

// A rich-text, word-wrapped label whose links can be followed by mouse or keyboard but whose text
// cannot be selected.
QLabel *textBlock(const char *html, QWidget *parent)
{
    auto *l = new QLabel(QString::fromUtf8(html), parent);
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    // Links go through the program's own opener, which takes web addresses only.
    l->setOpenExternalLinks(false);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(l, &QLabel::linkActivated, l, [](const QString &link) { ShowWebpage(link); });
    return l;
}

} // namespace

// Without a frame the dialog has no title bar, so the Close button is its own way to close.
TAboutForm::TAboutForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Tallyglass"));
    // The panel's geometry below is worked out from these two numbers; change them together.
    setFixedSize(461, 585);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, makerOrange);
    setPalette(p);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("AboutPanel"));
    panel->setGeometry(8, 8, 444, 569);
    panel->setAutoFillBackground(true);
    QPalette pp = panel->palette();
    pp.setColor(QPalette::Window, Qt::white);
    pp.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(pp);

    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(22, 8, 22, 10);
    column->setSpacing(4);

    // The same 400×354 as the pixmap FormShow asks for, so the picture is not scaled in the label.
    Image1 = new ClickableLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(400, 354);
    
    column->addWidget(Image1, 0, Qt::AlignHCenter);

    auto *title = new QLabel(QStringLiteral("Tallyglass"), panel);
    title->setObjectName(QStringLiteral("TitleLabel"));
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setBold(true);
    title->setFont(tf);
    VersionLabel = new QLabel(panel);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    column->addWidget(title);
    column->addWidget(VersionLabel);
    column->addWidget(textBlock(creditsText, panel));
    column->addWidget(textBlock(iconCreditsText, panel));
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    ResourcesBtn = new QPushButton(QStringLiteral("&Resources"), panel);
    ResourcesBtn->setObjectName(QStringLiteral("ResourcesBtn"));
    ResourcesBtn->setToolTip(QStringLiteral("Earn 50% commissions ... click here now!"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"), panel);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setToolTip(QStringLiteral("Click here to close"));
    // Enter closes the box.
    CloseBtn->setDefault(true);
    buttons->addWidget(ResourcesBtn);
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    column->addLayout(buttons);

    connect(Image1, &ClickableLabel::clicked, this, &TAboutForm::Image1Click);
    connect(ResourcesBtn, &QPushButton::clicked, this, &TAboutForm::ResourcesBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TAboutForm::CloseBtnClick);
}

// FormShow runs before the base class shows the dialog, so the version text and the position are
// set before it appears.
void TAboutForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

// The isNull test loads the picture only once, while the version, the Resources state and the
// position are set again at every showing.
void TAboutForm::FormShow()
{
    // The picture is the box's largest part; it is read at the first showing, not at start-up.
    if (Image1->pixmap().isNull())
        Image1->setPixmap(programIcon(QStringLiteral("about-product")).pixmap(QSize(400, 354)));
    VersionLabel->setText(QStringLiteral("Version: ") + SOFTVERSION);
    // The resources page lies on the maker's host: without one there is nothing to offer.
    const bool maker = !ResourcesURL.isEmpty();
    ResourcesBtn->setVisible(maker);
    Image1->setCursor(maker ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Centres the box on its parent; for a parent at (100, 50) of 1000×800: x = 100 + 500 − 230 =
    // 370, y = 50 + 400 − 292 = 158.
    if (QWidget *main = parentWidget()) {
        const QRect m = main->geometry();
        move(m.left() + m.width() / 2 - width() / 2, m.top() + m.height() / 2 - height() / 2);
    }
}

// The same test as the Resources button's visibility, so a click on the picture does nothing when
// there is no address.
void TAboutForm::Image1Click()
{
    if (!ResourcesURL.isEmpty())
        ShowWebpage(ResourcesURL);
}

// No test here: the button is hidden whenever ResourcesURL is empty.
void TAboutForm::ResourcesBtnClick()
{
    ShowWebpage(ResourcesURL);
}

void TAboutForm::CloseBtnClick()
{
    accept();
}

} // namespace tallyglass
