#include "MainFrm.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QStyle>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallyglass"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4")
                                            .arg(TALLYGLASS_VERSION_MAJOR)
                                            .arg(TALLYGLASS_VERSION_MINOR)
                                            .arg(TALLYGLASS_VERSION_PATCH)
                                            .arg(TALLYGLASS_VERSION_TWEAK));

    // Tahoma 8 pt where installed, else the system's sans-serif at 8 pt.
    QFont font = QFontDatabase::hasFamily(QStringLiteral("Tahoma"))
                     ? QFont(QStringLiteral("Tahoma"))
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    QApplication::setFont(font);

    tallyglass::TMainForm MainForm;
    tallyglass::setCurrentHost(&MainForm.host());
    MainForm.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, MainForm.size(),
                                             MainForm.screen()->availableGeometry()));
    MainForm.show();
    const int rc = QApplication::exec();
    tallyglass::setCurrentHost(nullptr);
    return rc;
}
