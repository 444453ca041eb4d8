#include "MainFrm.h"

#include "GridChangeWatcher.h"
#include "Pictures.h"
#include "GridView.h"
#include "ProgramValues.h"
#include "RecoveryJournal.h"
#include "Settings.h"
#include "SystemInfo.h"
#include "fetch.h"
#include "GridHeader.h"
#include "ChangesFrm.h"
#include "GridModel.h"
#include "HistoryService.h"
#include "RibbonBar.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace tallyglass {

namespace {

// Holds one content widget at no less than a minimum size, at its top left corner; what does
// not fit is cut off by this widget's edges.
class ClippingViewport : public QWidget
{
public:
    ClippingViewport(QWidget *content, QSize minimum, QWidget *parent)
        : QWidget(parent), m_content(content), m_minimum(minimum)
    {
        content->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_content->setGeometry(0, 0, qMax(width(), m_minimum.width()),
                               qMax(height(), m_minimum.height()));
    }

private:
    QWidget *m_content;
    QSize m_minimum;
};

// The version the executable carries, read back by GetSoftwareVersion. Kept in the binary even
// though nothing refers to it.
[[gnu::used]] const char fileVersion[] = "TALLYGLASS-FILEVERSION:" TALLYGLASS_VERSION_STRING;

const QString closeQuestion = QStringLiteral(
    "Do you want to save your data? Click \"YES\" and use the Save button to save the data, "
    "or click \"NO\" to close the software.");

} // namespace

} // namespace tallyglass

// Resources live in a static library; the executable must ask for them explicitly.
static void initUiResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace tallyglass {

TMainForm::TMainForm(const QString &executablePath, QWidget *parent, const QString &makerHost)
    : QMainWindow(parent)
    , m_executablePath(executablePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                                : executablePath)
    , m_makerHost(makerHost)
{
    setObjectName(QStringLiteral("MainForm"));
    initUiResources();
    setWindowIcon(programIcon(QStringLiteral("tallyglass")));

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("MainContent"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    buildRibbon();
    column->addWidget(MainRibbon);
    column->addWidget(buildSelectionBand());
    column->addWidget(buildDataPanel(), 1);
    column->addWidget(buildButtonBar());
    buildStatusBar();
    buildGridMenu();
    buildFilters();
    buildFileCommands();
    buildRowCommands();
    buildHistoryCommands();
    setCentralWidget(new ClippingViewport(
        m_content, QSize(clientWidth, clientHeight - statusBar()->height()), this));
    m_content->installEventFilter(this);
    // The item count and the emptied status texts follow every change of the grid, as they
    // would follow every paint of it.
    m_gridWatcher = std::make_unique<GridChangeWatcher>(m_dataGrid, [this] { DataGridDrawCell(); });

    m_host.setStatusWidgets(StatusPanel1, ProgressBar1);
    m_host.setRunningHandler([this](bool running) { setRunning(running); });

    resize(clientWidth, clientHeight);
    setMinimumSize(clientWidth, clientHeight);

    FormCreate();
}

void TMainForm::FormCreate()
{
    abort = 0;
    const Settings::Location where = Settings::locate(m_executablePath);
    CurDir = where.programFolder;
    SoftIniFile = where.file;
    WorkingDir = where.workingDir;
    m_settings = Settings(where.file, where.workingDir);
    SOFTVERSION = GetSoftwareVersion(m_executablePath, QStringLiteral("%d.%d.%d.%d"));
    setWindowTitle(QStringLiteral("Tallyglass - v") + SOFTVERSION);
    setMakerAddresses(m_makerHost);
    showMakerCommands();
    AmazonReviewsURL = QStringLiteral("/product-reviews/");
    AmazonItemURL = QStringLiteral("/dp/");
    nothingText = QStringLiteral("NA");
    const double dayFraction = QTime::currentTime().msecsSinceStartOfDay() / 86400000.0;
    tuid = makeTuid(dayFraction, QLocale::system().decimalPoint().front());
    SetDataGrid(GridReset::Full);
    m_settings.load();
    WorkingDir = m_settings.workingDir;
    SubLevelsEdit->setValue(m_settings.subCategoryLevels);
    ConnectionsEdit->setValue(m_settings.connections);
    DataGrid->gridHeader()->setSortIndicatorShown(true);
    Step2PageControl->setCurrentIndex(0);
    RunProgramOnStartup(m_executablePath, programTitle(m_executablePath), false, true);
    RecordHistoryMI->setChecked(m_settings.recordHistory);
    restoreChoices();
}

void TMainForm::FormActivate()
{
    QCoreApplication::processEvents();
    CheckVersion(); // swallows its own errors: the window stays as it is
}

void TMainForm::CloseBtnClick()
{
    close();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Rows that a filter hides are data too: a table whose rows are all hidden still asks.
    // Only an explicit No closes: Esc or the question's close box stays, as Yes does.
    const bool holdsRows = !m_dataGrid.cell(1, 1).isEmpty() || m_dataGrid.hiddenRowCount() > 0;
    if (!m_closingForSignal && !m_dataGrid.cell(1, 0).isEmpty() && holdsRows
        && m_host.askQuestion(closeQuestion) != Host::Answer::No) {
        event->ignore(); // stay open so that the table can be saved
        return;
    }
    m_settings.workingDir = WorkingDir;
    QString error = m_settings.save(Settings::Key::WorkingDir);
    // Written once it changed, so that a file without it keeps looking as it did.
    if (error.isEmpty() && SubLevelsEdit->value() != m_settings.subCategoryLevels) {
        m_settings.subCategoryLevels = SubLevelsEdit->value();
        error = m_settings.save(Settings::Key::SubCategoryLevels);
    }
    if (error.isEmpty() && ConnectionsEdit->value() != m_settings.connections) {
        m_settings.connections = ConnectionsEdit->value();
        error = m_settings.save(Settings::Key::Connections);
    }
    if (error.isEmpty())
        error = rememberChoices();
    // A settings file that cannot be written must not keep the user from closing; nobody is
    // there to answer a message while the system ends the program.
    if (!error.isEmpty()) {
        if (m_closingForSignal)
            std::fprintf(stderr, "%s\n", qPrintable(error));
        else
            m_host.showWarning(error);
    }
    // A normal close ends the session with nothing to recover; on a signal the rows that no
    // file has stay for the next start.
    if (m_journal) {
        if (m_closingForSignal)
            m_journal->flush();
        else
            m_journal->discard();
    }
    abort = 1; // a run still going on stops at its next test
    event->accept();
}

TMainForm::~TMainForm()
{
    // The history window goes before the service it asks.
    delete m_changesForm;
    // The view and model go before the grids they observe.
    delete DataGrid;
    DataGrid = nullptr;
    delete m_model;
    m_model = nullptr;
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_trackResizes)
        QTimer::singleShot(0, this, [this] { m_trackResizes = true; });
    if (!m_activatedOnce) {
        // Later activations come from the quick filter menus closing, which ask for it
        // themselves (MainFrmFilters.cpp).
        m_activatedOnce = true;
        QTimer::singleShot(0, this, &TMainForm::FormActivate);
    }
}

int TMainForm::gridWidth() const
{
    // Before the first showing nothing is laid out yet: the grid will fill the client width
    // less its margins.
    return isVisible() ? DataGrid->width() : width() - 2 * dataMargin;
}

void TMainForm::SetDataGrid(const QString &stype)
{
    SetDataGrid(stype == u"FULL" ? GridReset::Full : GridReset::Columns);
}

void TMainForm::SetDataGrid(GridReset reset)
{
    m_table.SetDataGrid(reset, gridWidth());
    if (reset == GridReset::Full)
        DataGrid->gridHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    for (QLabel *panel : {StatusPanel0, StatusPanel1})
        panel->clear();
    DataGridDrawCell(); // the next paint shows the count again
}

} // namespace tallyglass
