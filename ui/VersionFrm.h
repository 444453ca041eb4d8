#pragma once

// The new-version window: shown by the version check when the maker's service announces a
// higher version than the one installed.

#include <QDialog>

class QLabel;
class QPushButton;

namespace tallyglass {

class ClickableLabel;

class TVersionForm : public QDialog
{
    Q_OBJECT
public:
    // The result when the user chose to leave for the download page: the main window then
    // closes the normal way.
    static constexpr int LeaveForDownload = 2;

    explicit TVersionForm(QWidget *parent = nullptr);

    void FormShow();
    void VersionsLabelClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *InstalledLabel = nullptr;
    QLabel *AvailableLabel = nullptr;
    ClickableLabel *VersionsLabel = nullptr;
    QPushButton *CancelBtn = nullptr;
};

} // namespace tallyglass
