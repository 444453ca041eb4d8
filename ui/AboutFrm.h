#pragma once

// The about box: a borderless window with the product picture, the version and the credits of
// the program, the libraries it is built on and its icons.

#include <QDialog>

class QLabel;
class QPushButton;

namespace tallyglass {

class ClickableLabel;

class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    void FormShow();
    void Image1Click();
    void ResourcesBtnClick();
    void CloseBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ClickableLabel *Image1 = nullptr;
    QLabel *VersionLabel = nullptr;
    QPushButton *ResourcesBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
};

} // namespace tallyglass
