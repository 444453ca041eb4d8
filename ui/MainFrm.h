#pragma once

// The main window: ribbon, selection band, results grid, button bar and status bar, top to
// bottom. Handlers keep the program's established names (SetDataGrid, FormResize, …).

#include "AnalysisRun.h"
#include "ChangesFrm.h"
#include "ComboSelector.h"
#include "FilterFrm.h"
#include "ProductTable.h"
#include "SelectionChain.h"
#include "Settings.h"
#include "StringGrid.h"
#include "WindowHost.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QShortcut;
class QTabWidget;
class QToolButton;

namespace tallyglass {

class ClickableLabel;
class FindBar;
class GridChangeWatcher;
class GridModel;
class HistoryService;
class RunRecording;
class FetchSession;
class GridView;
class RecoveryJournal;
class RibbonBar;
class TAboutForm;
class TCatForm;
class TVersionForm;

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int clientWidth = 784;
    static constexpr int clientHeight = 562;
    static constexpr int dataMargin = 8;

    // `executablePath` is where the program's files are looked for (the settings file beside
    // it, the version it carries); tests pass a path in a folder of their own. `makerHost` is
    // the maker's web host, the build's setting unless a test names a loopback one; empty
    // turns the version check and the maker's links off.
    explicit TMainForm(const QString &executablePath = QString(), QWidget *parent = nullptr,
                       const QString &makerHost = QStringLiteral(TALLYGLASS_MAKER_HOST));
    ~TMainForm() override;

    WindowHost &host() { return m_host; }
    StringGrid &dataGrid() { return m_dataGrid; }
    StringGrid &tempGrid() { return m_tempGrid; }
    ProductTable &productTable() { return m_table; }
    GridView *gridView() const { return DataGrid; }

    // The window's life: set-up at creation, each activation, and the close question.
    void FormCreate();
    void FormActivate();
    void CloseBtnClick();

    // The program's other windows, created at start-up after this one. Not owned.
    void setAboutForm(TAboutForm *form);
    void setVersionForm(TVersionForm *form);
    void setCatForm(TCatForm *form);

    // The maker's services: the version check run on every activation (nothing while no maker
    // host is named), the about box and the links to the maker's pages.
    void CheckVersion();
    void AboutBtnClick();
    void HelpVideos1Click();
    void MembersLogin1Click();
    void FacebookBtnClick();
    void FacebookImageClick();
    void TwitterImageClick();
    void AdvOfficeImage1Click();

    // The category browser.
    void ViewCategoriesBtnClick();

    // Resets the results grid: "FULL" empties and reshapes it, any other text ("COLS") only
    // sets headers and widths.
    void SetDataGrid(const QString &stype);
    void SetDataGrid(GridReset reset);
    // The grid control's width in pixels, also before the window was first shown.
    int gridWidth() const;

    // Grid handlers.
    bool DataGridCanSort(int ACol);
    int DataGridRawCompare(int ACol, int Row1, int Row2) const;
    void DataGridDrawCell();
    void DataGridDblClickCell() {} // a double click in the grid does nothing
    void DataGridFixedDropDownClick(int ACol, int ARow);
    void DataGridHeaderClick(int ACol);
    // Before and after the grid changes width with the window.
    void FormCanResize(int oldGridWidth);
    void FormResize(int newGridWidth);

    // The analysis run: Start, Abort, and where the run's pages go (the grid, the category
    // name beside the link, the run history).
    void GoBtnClick();
    void AbortBtnClick();
    RunPages runPages(const QString &userAgent);
    bool isRunning() const { return m_running; }
    // What the last run did (status Refused before the first).
    const RunOutcome &lastRun() const { return m_lastRun; }

    // Storefront, list and category selection.
    void AmazonSiteCBChange();
    // The selection chain's tree reader for the storefronts without built-in categories: reads
    // the page with a wait cursor and a status text, the selectors locked meanwhile; a page
    // that cannot be read or has no tree is told in a warning and gives no value.
    std::optional<std::vector<TreeEntry>> readSelectorTree(const QString &link);
    void AmazonSourceCBChange();
    void CategoriesCBChange();
    void ClearCatsBtnClick();
    // The storefront, list, categories and Step 2 page kept in the settings file: written on
    // closing (the error text, empty when written), chosen again at the next start.
    QString rememberChoices();
    void restoreChoices();

    // Filters: the quick filter menus on the number columns' headers, the filter editor and the
    // filter-clear button (MainFrmFilters.cpp).
    TFilterForm *filterForm() const { return FilterForm.get(); }
    // The quick filter menu with that index in the engine's menu table (RankPM first).
    QMenu *quickFilterMenu(int index) const;
    void GridPMCheckClick(QMenu *Sender, int Index, bool Checked);
    void DoFilter(const QString &PMName, const QString &insertType, const QString &theValue);
    void ClearAllFilters();
    void ClearFilterBtnClick();
    void DataFiltersBtn1Click();

    // Project files and text exports (MainFrmFiles.cpp). SaveValues takes the file type text
    // "tgp", "csv" or "txt"; any other is a programming error, stopped in debug builds.
    void SavetoProjectfile1Click();
    void SavetoCSV1Click();
    void SavetoTXT1Click();
    void SaveValues(const QString &filetype);
    void LoadProjectFileMIClick();
    void AppendProjectFileMIClick();

    // Row commands on the grid's selection, the find bar and the data "Clear"
    // (MainFrmRows.cpp). Ctrl+C in the grid runs CopySelectedData.
    void Copyselecteditems1Click();
    void CopySelectedData();
    void Copyselectedproductlinks1Click();
    void Copyselectedreviewlinks1Click();
    void SearchGoogleforselectedproduct1Click();
    void Googlekeywordtool1Click();
    void MenuItem1Click();
    void FindBtnClick();
    void ClearBtnClick();
    FindBar *findBar() const { return DataFindBar; }

    // The recovery journal of the results grid: offers back the rows of a session that did not
    // end normally (through the host's question), then follows the grid in the file at `path`.
    // Call once, after the window is shown.
    void openRecoveryJournal(const QString &path);
    // For the commands that save the grid to a file, and that load one into it.
    void journalSaved();
    void journalRewrite();
    // Closes as on a termination signal: no question; the settings file is written and rows
    // no file has stay in the journal for the next start.
    void closeForSignal();

    // Grid context menu.
    void Resetcolumnwidths1Click();
    void ColAutoResizeMIClick();
    bool columnAutoResizing() const;

    // Run history: the "Changes" window (ribbon and grid menu) and the recording switch.
    void ChangesBtnClick();
    void Changes1Click();
    void RecordHistoryMIClick();
    bool historyRecording() const;
    // Where the history is kept; the default place unless a test names another file. Takes
    // effect for the next run or "Changes".
    void setHistoryDatabase(const QString &path);
    TChangesForm *changesForm() const { return m_changesForm; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRunning(bool running);
    void buildRibbon();
    void placeRibbonPictures();
    QWidget *buildSelectionBand();
    QWidget *buildDataPanel();
    QWidget *buildButtonBar();
    void buildStatusBar();
    void buildGridMenu();
    void buildFilters();
    // Brings the quick filter check marks and the header's sort highlight in line after the
    // condition list was applied or cleared.
    void filtersApplied();
    void showGridMenu(const QPoint &pos);
    void buildFileCommands();
    // After a load or an append: no column counts as sorted and the header shows no arrow.
    void forgetSortOrder();
    void buildRowCommands();
    void buildHistoryCommands();
    HistoryService &historyService();
    void openChanges(const QString &category, const QString &productId);
    void historyFailed(const QString &message);
    void showPendingHistoryWarning();
    void historyRunEnded();
    void showMakerCommands();

    StringGrid m_dataGrid;
    StringGrid m_tempGrid; // scratch space for appending project files; never shown
    ProductTable m_table{m_dataGrid};
    WindowHost m_host{this};

    // Ribbon.
    RibbonBar *MainRibbon = nullptr;
    QToolButton *CloseBtn = nullptr;
    QToolButton *SaveBtn = nullptr;
    QToolButton *OpenBtn = nullptr;
    QToolButton *AboutBtn = nullptr;
    QToolButton *HelpBtn = nullptr;
    QToolButton *FacebookBtn = nullptr;
    QToolButton *GoBtn = nullptr;
    QToolButton *AbortBtn = nullptr;
    QSpinBox *SubLevelsEdit = nullptr; // "Sub-category levels:", 0 to 3, beside Start
    QSpinBox *ConnectionsEdit = nullptr; // "Requests at once:", 1 to 8, below the levels
    QShortcut *m_abortKey = nullptr; // Esc, while a run is going on
    ClickableLabel *FacebookImage = nullptr;
    ClickableLabel *TwitterImage = nullptr;
    ClickableLabel *TopLogo = nullptr;

    // Selection band.
    QWidget *Panel2 = nullptr;
    QTabWidget *Step1PageControl = nullptr;
    QTabWidget *Step2PageControl = nullptr;
    QComboBox *AmazonSiteCB = nullptr;
    QComboBox *AmazonSourceCB = nullptr;
    QCheckBox *AllCatsCB = nullptr;
    QComboBox *CategoriesCB = nullptr;
    QComboBox *SubCategoriesCB = nullptr;
    QLineEdit *CatLinkEdit = nullptr;
    QLabel *CatNameLabel = nullptr;
    QPushButton *ViewCategoriesBtn = nullptr;
    QPushButton *ClearCatsBtn = nullptr;
    std::unique_ptr<ComboSelector> m_sourceSelector;
    std::unique_ptr<ComboSelector> m_categorySelector;
    std::unique_ptr<ComboSelector> m_subCategorySelector;
    std::unique_ptr<SelectionChain> m_selectionChain;

    // Results and below.
    QWidget *DataPanel = nullptr;
    GridModel *m_model = nullptr;
    GridView *DataGrid = nullptr;
    QWidget *Panel3 = nullptr;
    QPushButton *DataFindBtn = nullptr;
    QPushButton *DataClearBtn = nullptr;
    QPushButton *DataFiltersBtn = nullptr;
    QPushButton *DataClearFiltersBtn = nullptr;
    QLabel *StatusPanel0 = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QWidget *StatusPanel2 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    std::unique_ptr<GridChangeWatcher> m_gridWatcher;
    std::unique_ptr<RecoveryJournal> m_journal;
    bool m_closingForSignal = false;

    FindBar *DataFindBar = nullptr;
    QMenu *GridPopup = nullptr;
    QAction *ColAutoResizeMI = nullptr;

    // The filter editor holds the condition list; it goes before the grids it refers to.
    std::unique_ptr<TFilterForm> FilterForm;
    std::array<QMenu *, quickFilterMenuCount> m_quickFilterMenus{};

    QPointer<TAboutForm> AboutForm;
    QPointer<TVersionForm> VersionForm;
    QPointer<TCatForm> CatForm;

    // Everything between the ribbon and the status bar lies on this surface, which never gets
    // smaller than the window's minimum: where a window system shrinks the window anyway, the
    // regions are cut off at the edge instead of sliding over each other.
    QWidget *m_content = nullptr;

    // Run history.
    QToolButton *ChangesBtn = nullptr;
    QMenu *HistoryMenu = nullptr;
    QAction *RecordHistoryMI = nullptr;
    QAction *Changes1 = nullptr;
    QString m_historyPath;
    std::unique_ptr<HistoryService> m_history;
    QPointer<TChangesForm> m_changesForm;
    RunRecording *m_recording = nullptr; // the run going on, while there is one
    FetchSession *m_session = nullptr;   // that run's cookies
    QString m_pendingHistoryWarning;     // told once the run is over

    QString m_executablePath;
    QString m_makerHost;
    bool m_trackResizes = false;
    bool m_activatedOnce = false;
    bool m_running = false;
    RunOutcome m_lastRun;
    Settings m_settings; // WorkingDir lives in the program-wide value while the window is open
};

} // namespace tallyglass
