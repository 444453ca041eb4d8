#pragma once

// The filter editor "Data Filters": a modal window over the condition list. It is created once
// and kept for the life of the program; its grid FilterGrid is where the condition list lives,
// also while the window is hidden, so the quick filter menus of the main window change it too.
// Creating it is cheap: a small grid, a few buttons and a menu, nothing read or fetched.

#include "FilterEngine.h"
#include "Host.h"
#include "StringGrid.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QAction;

namespace tallyglass {

class FilterGridDelegate;
class FilterGridModel;

class TFilterForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int clientWidth = 354;
    static constexpr int clientHeight = 362;

    // `dataGrid` is the results grid the list applies to; warnings, questions and file dialogs go
    // through `host`. The window centres itself over `mainWindow` each time it is shown.
    TFilterForm(StringGrid &dataGrid, Host &host, QWidget *mainWindow = nullptr);
    ~TFilterForm() override;

    FilterEngine &engine() { return m_engine; }
    StringGrid &filterGrid() { return m_filterGrid; }
    QTableView *gridView() const { return FilterGrid; }
    QMenu *removePopup() const { return RemovePopup; }

    // Window events and commands.
    void FormCreate();
    void FormShow();
    void FormClose();
    void AddBtnClick();
    void RemoveBtnClick();
    void RemoveSelectedFilter1Click();
    void RemoveALLFilters1Click();
    void OkBtnClick();
    void CancelBtnClick();
    void FilterSaveBtnClick();
    void FilterOpenBtnClick();

    // What the grid asks; `ACol`, `ARow` are cells of the condition list (row 0 the header).
    bool FilterGridCanEditCell(int ACol, int ARow) const;
    bool FilterGridHasComboBox(int ACol, int ARow) const;
    // The entries of a cell's drop-down list; preparing the compare types sets isNumber.
    QStringList FilterGridGetEditorProp(int ACol, int ARow);
    void FilterGridComboChange(int ACol, int ARow, const QString &entry);
    // Key checks of the value column: the typed character, then the check on release.
    void FilterGridKeyPress(QChar key);
    void FilterGridKeyUp();
    // The check of a value as it is committed, which pasted text meets too: false, with the
    // keys' warning shown once the editor has closed, for a value they would have refused.
    bool valueIsAcceptable(int ARow, const QString &value);
    // The key checks' warnings, which the commit check knows about while they are shown.
    void keyWarning(const QString &message);

    // The list operations, applied to the results grid through the engine.
    void SetFilters() { m_engine.SetFilters(); }
    void SetFilterGrid() { m_engine.SetFilterGrid(); }
    void InsertNewFilter() { m_engine.InsertNewFilter(); }

    // True while the compare types last prepared (or the current row's column) are numeric.
    bool isNumber = false;
    // The character of the most recent key press in the grid.
    QChar PressedKey;

    // Called by the delegate while a column-name cell is edited (-1 when none is).
    void setEditingColumnNameRow(int row) { m_editingColumnNameRow = row; }
    // The value cell editor that is open, if any, so a refused key can empty it too.
    void setValueEditor(QLineEdit *editor);

Q_SIGNALS:
    // On closing: the main window's filter-clear button is to be enabled (true) or disabled.
    void filterClearButtonState(bool enabled);

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commitOpenEditor();
    void emptyValueCell(int row);
    int currentListRow() const;

    StringGrid m_filterGrid{filtercol::Count, 2};
    FilterEngine m_engine;
    bool m_keyWarningShown = false;
    Host &m_host;
    QPointer<QWidget> m_mainWindow;

    QPushButton *FilterSaveBtn = nullptr;
    QPushButton *FilterOpenBtn = nullptr;
    QTableView *FilterGrid = nullptr;
    FilterGridModel *m_model = nullptr;
    FilterGridDelegate *m_delegate = nullptr;
    QPushButton *AddBtn = nullptr;
    QPushButton *RemoveBtn = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QMenu *RemovePopup = nullptr;
    QAction *RemoveSelectedFilter1 = nullptr;
    QAction *RemoveALLFilters1 = nullptr;

    int m_editingColumnNameRow = -1;
    QPointer<QLineEdit> m_valueEditor;
    bool m_keyTyped = false;
};

} // namespace tallyglass
