#include "MainFrm.h"

#include "CategoryItem.h"
#include "AnalysisRun.h"
#include "Extractor.h"
#include "GridHeader.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "SystemInfo.h"
#include "GridModel.h"
#include "ClickableLabel.h"
#include "GridView.h"
#include "RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QKeySequence>
#include <QResizeEvent>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tallyglass {

namespace {

constexpr int selectionBandHeight = 124;
constexpr int pageControlHeight = 115;
constexpr int step1Width = 369;
constexpr int step2Left = 381;
constexpr int selectorWidth = 255;
constexpr int buttonBarHeight = 43;
constexpr int statusBarHeight = 24;
constexpr int statusPanelWidth = 150;
constexpr int sharePicturesLeft = 434;
constexpr int logoRightMargin = 8;

// The version the executable carries, read back by GetSoftwareVersion. Kept in the binary even
// though nothing refers to it.
[[gnu::used]] const char fileVersion[] = "TALLYGLASS-FILEVERSION:" TALLYGLASS_VERSION_STRING;

const QString closeQuestion = QStringLiteral(
    "Do you want to save your data? Click \"YES\" and use the Save button to save the data, "
    "or click \"NO\" to close the software.");

QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &text, QSize size)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setFixedSize(size);
    return b;
}

// Commands whose handlers come later are shown but cannot be used yet.
void notYetBound(QWidget *w)
{
    w->setEnabled(false);
}

} // namespace

} // namespace tallyglass

// Resources live in a static library; the executable must ask for them explicitly.
static void initUiResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace tallyglass {

TMainForm::TMainForm(const QString &executablePath, QWidget *parent)
    : QMainWindow(parent)
    , m_executablePath(executablePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                                : executablePath)
{
    setObjectName(QStringLiteral("MainForm"));
    initUiResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/tallyglass.svg")));

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    buildRibbon();
    column->addWidget(MainRibbon);
    column->addWidget(buildSelectionBand());
    column->addWidget(buildDataPanel(), 1);
    column->addWidget(buildButtonBar());
    buildStatusBar();
    buildGridMenu();

    m_host.setStatusWidgets(StatusPanel1, ProgressBar1);
    m_host.setRunningHandler([this](bool running) { setRunning(running); });

    resize(clientWidth, clientHeight);
    setMinimumSize(clientWidth, clientHeight);

    FormCreate();
}

void TMainForm::FormCreate()
{
    abort = 0;
    const QFileInfo exe(m_executablePath);
    CurDir = QDir::toNativeSeparators(exe.absolutePath());
    if (!CurDir.endsWith(QDir::separator()))
        CurDir += QDir::separator();
    const QString name = exe.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    SoftIniFile = CurDir + (dot > 0 ? name.first(dot) : name) + QStringLiteral(".ini");
    SOFTVERSION = GetSoftwareVersion(m_executablePath, QStringLiteral("%d.%d.%d.%d"));
    setWindowTitle(QStringLiteral("Tallyglass - v") + SOFTVERSION);
    WorkingDir = CurDir;
    setMakerAddresses(QStringLiteral(TALLYGLASS_MAKER_HOST));
    // The share pictures lead to the maker's pages: without a maker host there is nothing to
    // open, so they are not offered. The logo stays, and opens the maker's page when there is one.
    FacebookImage->setVisible(!FacebookShareURL.isEmpty());
    TwitterImage->setVisible(!TwitterShareURL.isEmpty());
    for (ClickableLabel *l : {FacebookImage, TwitterImage, TopLogo})
        l->setCursor(HelpURL.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    AmazonReviewsURL = QStringLiteral("/product-reviews/");
    AmazonItemURL = QStringLiteral("/dp/");
    nothingText = QStringLiteral("NA");
    const double dayFraction = QTime::currentTime().msecsSinceStartOfDay() / 86400000.0;
    tuid = makeTuid(dayFraction, QLocale::system().decimalPoint().front());
    SetDataGrid(QStringLiteral("FULL"));
    const IniFile ini(SoftIniFile);
    if (ini.exists())
        WorkingDir = ini.readString(QStringLiteral("SETTINGS"), QStringLiteral("WorkingDir"), CurDir);
    DataGrid->gridHeader()->setSortIndicatorShown(true);
    Step2PageControl->setCurrentIndex(0);
    RunProgramOnStartup(m_executablePath, programTitle(m_executablePath), false, true);
}

void TMainForm::FormActivate()
{
    // Errors here never reach the user: the window stays as it is.
    try {
        QCoreApplication::processEvents();
        if (m_versionCheck)
            m_versionCheck();
    } catch (...) {
    }
}

void TMainForm::CloseBtnClick()
{
    close();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!m_dataGrid.cell(1, 0).isEmpty() && !m_dataGrid.cell(1, 1).isEmpty()
        && m_host.askYesNo(closeQuestion)) {
        event->ignore(); // stay open so that the table can be saved
        return;
    }
    const QString error =
        IniFile(SoftIniFile).writeString(QStringLiteral("SETTINGS"), QStringLiteral("WorkingDir"),
                                         WorkingDir);
    // A settings file that cannot be written must not keep the user from closing.
    if (!error.isEmpty())
        m_host.showWarning(error);
    abort = 1; // a run still going on stops at its next test
    event->accept();
}

TMainForm::~TMainForm()
{
    // The view and model go before the grids they observe.
    delete DataGrid;
    DataGrid = nullptr;
    delete m_model;
    m_model = nullptr;
}

void TMainForm::buildRibbon()
{
    MainRibbon = new RibbonBar(this);

    RibbonGroup *file = MainRibbon->addGroup(QStringLiteral("FileGroup"), QStringLiteral("File"));
    CloseBtn = file->addLargeButton(QStringLiteral("CloseBtn"), QStringLiteral("&Close"),
                                    QIcon(QStringLiteral(":/icons/close.svg")));
    connect(CloseBtn, &QToolButton::clicked, this, &TMainForm::CloseBtnClick);

    auto *saveMenu = new QMenu(this);
    saveMenu->setObjectName(QStringLiteral("SaveMenu"));
    saveMenu->addAction(QStringLiteral("Save to project file"))->setObjectName(QStringLiteral("SavetoProjectfile1"));
    saveMenu->addSeparator();
    saveMenu->addAction(QStringLiteral("Save to CSV file"))->setObjectName(QStringLiteral("SavetoCSV1"));
    saveMenu->addAction(QStringLiteral("Save to Text file"))->setObjectName(QStringLiteral("SavetoTXT1"));
    SaveBtn = file->addLargeButton(QStringLiteral("SaveBtn"), QStringLiteral("&Save"),
                                   QIcon(QStringLiteral(":/icons/save.svg")), saveMenu);

    auto *openMenu = new QMenu(this);
    openMenu->setObjectName(QStringLiteral("OpenMenu"));
    openMenu->addAction(QStringLiteral("Load project file"))->setObjectName(QStringLiteral("LoadProjectFileMI"));
    openMenu->addAction(QStringLiteral("Append project file"))->setObjectName(QStringLiteral("AppendProjectFileMI"));
    OpenBtn = file->addLargeButton(QStringLiteral("OpenBtn"), QStringLiteral("&Open"),
                                   QIcon(QStringLiteral(":/icons/open.svg")), openMenu);

    RibbonGroup *other = MainRibbon->addGroup(QStringLiteral("OtherGroup"), QStringLiteral("Other"));
    AboutBtn = other->addLargeButton(QStringLiteral("AboutBtn"), QStringLiteral("A&bout"),
                                     QIcon(QStringLiteral(":/icons/about.svg")));
    auto *helpMenu = new QMenu(this);
    helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    helpMenu->addAction(QStringLiteral("Help Videos"))->setObjectName(QStringLiteral("HelpVideos1"));
    helpMenu->addAction(QStringLiteral("Members Login"))->setObjectName(QStringLiteral("MembersLogin1"));
    HelpBtn = other->addLargeButton(QStringLiteral("HelpBtn"), QStringLiteral("&Help"),
                                    QIcon(QStringLiteral(":/icons/help.svg")), helpMenu);
    FacebookBtn = other->addLargeButton(QStringLiteral("FacebookBtn"), QStringLiteral("&Facebook"),
                                        QIcon(QStringLiteral(":/icons/share.svg")));

    RibbonGroup *controls =
        MainRibbon->addGroup(QStringLiteral("ControlsGroup"), QStringLiteral("Controls"));
    GoBtn = controls->addLargeButton(QStringLiteral("GoBtn"), QStringLiteral("S&tart"),
                                     QIcon(QStringLiteral(":/icons/start.svg")));
    AbortBtn = controls->addLargeButton(QStringLiteral("AbortBtn"), QStringLiteral("&Abort"),
                                        QIcon(QStringLiteral(":/icons/abort.svg")));
    AbortBtn->setEnabled(false); // only while a run is going on
    GoBtn->setShortcut(QKeySequence(Qt::Key_F5));
    GoBtn->setToolTip(QStringLiteral("Start (F5)"));
    AbortBtn->setShortcut(QKeySequence(Qt::Key_Escape));
    AbortBtn->setToolTip(QStringLiteral("Abort (Esc)"));
    SaveBtn->setToolTip(QStringLiteral("Save (Ctrl+S)"));
    OpenBtn->setToolTip(QStringLiteral("Open (Ctrl+O)"));

    // The pictures over the ribbon: the share pictures below each other, the logo at the right.
    auto picture = [this](const char *name, const char *file, QSize size) {
        auto *label = new ClickableLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setFixedSize(size);
        label->setPixmap(QIcon(QString::fromLatin1(file)).pixmap(size));
        return label;
    };
    FacebookImage = picture("FacebookImage", ":/icons/share-facebook.svg", QSize(100, 39));
    TwitterImage = picture("TwitterImage", ":/icons/share-twitter.svg", QSize(100, 41));
    TopLogo = picture("TopLogo", ":/icons/logo.svg", QSize(199, 88));
    placeRibbonPictures();

    connect(GoBtn, &QToolButton::clicked, this, &TMainForm::GoBtnClick);
    connect(AbortBtn, &QToolButton::clicked, this, &TMainForm::AbortBtnClick);

    for (QWidget *w : {static_cast<QWidget *>(SaveBtn), static_cast<QWidget *>(OpenBtn),
                       static_cast<QWidget *>(AboutBtn), static_cast<QWidget *>(HelpBtn),
                       static_cast<QWidget *>(FacebookBtn)})
        notYetBound(w);
}

QWidget *TMainForm::buildSelectionBand()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(selectionBandHeight);
    auto *row = new QHBoxLayout(Panel2);
    row->setContentsMargins(0, 4, 4, selectionBandHeight - pageControlHeight - 4);
    row->setSpacing(step2Left - step1Width);

    // Step 1: storefront and list.
    Step1PageControl = new QTabWidget(Panel2);
    Step1PageControl->setObjectName(QStringLiteral("Step1PageControl"));
    Step1PageControl->setFixedSize(step1Width, pageControlHeight);
    auto *step1 = new QWidget;
    auto *form1 = new QFormLayout(step1);
    form1->setContentsMargins(8, 6, 8, 6);
    AmazonSiteCB = new QComboBox(step1);
    AmazonSiteCB->setObjectName(QStringLiteral("AmazonSiteCB"));
    AmazonSiteCB->setFixedWidth(selectorWidth);
    AmazonSiteCB->addItems(StorefrontDomains());
    AmazonSiteCB->setCurrentIndex(-1);
    AmazonSourceCB = new QComboBox(step1);
    AmazonSourceCB->setObjectName(QStringLiteral("AmazonSourceCB"));
    AmazonSourceCB->setFixedWidth(selectorWidth);
    auto *siteLabel = new QLabel(QStringLiteral("Amazon &Site:"), step1);
    siteLabel->setBuddy(AmazonSiteCB);
    auto *sourceLabel = new QLabel(QStringLiteral("&Data Source:"), step1);
    sourceLabel->setBuddy(AmazonSourceCB);
    form1->addRow(siteLabel, AmazonSiteCB);
    form1->addRow(sourceLabel, AmazonSourceCB);
    Step1PageControl->addTab(step1, QStringLiteral("Step 1 - Select Source"));
    row->addWidget(Step1PageControl);

    // Step 2: a category from the catalogue, or a link.
    Step2PageControl = new QTabWidget(Panel2);
    Step2PageControl->setObjectName(QStringLiteral("Step2PageControl"));
    Step2PageControl->setFixedHeight(pageControlHeight);
    auto *quick = new QWidget;
    auto *form2 = new QFormLayout(quick);
    form2->setContentsMargins(8, 4, 8, 4);
    form2->setVerticalSpacing(3);
    form2->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    AllCatsCB = new QCheckBox(QStringLiteral("Search a&ll main categories"), quick);
    AllCatsCB->setObjectName(QStringLiteral("AllCatsCB"));
    CategoriesCB = new QComboBox(quick);
    CategoriesCB->setObjectName(QStringLiteral("CategoriesCB"));
    SubCategoriesCB = new QComboBox(quick);
    SubCategoriesCB->setObjectName(QStringLiteral("SubCategoriesCB"));
    auto *catLabel = new QLabel(QStringLiteral("Select &Category:"), quick);
    catLabel->setBuddy(CategoriesCB);
    auto *subLabel = new QLabel(QStringLiteral("Su&b-Category:"), quick);
    subLabel->setBuddy(SubCategoriesCB);
    form2->addRow(AllCatsCB);
    form2->addRow(catLabel, CategoriesCB);
    form2->addRow(subLabel, SubCategoriesCB);
    Step2PageControl->addTab(quick, QStringLiteral("Step 2 - Quick Select"));

    auto *manual = new QWidget;
    auto *manualRow = new QHBoxLayout(manual);
    manualRow->setContentsMargins(8, 6, 8, 6);
    auto *form3 = new QFormLayout;
    form3->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    CatLinkEdit = new QLineEdit(manual);
    CatLinkEdit->setObjectName(QStringLiteral("CatLinkEdit"));
    CatNameLabel = new QLabel(QStringLiteral("none"), manual);
    CatNameLabel->setObjectName(QStringLiteral("CatNameLabel"));
    auto *linkLabel = new QLabel(QStringLiteral("Category &link:"), manual);
    linkLabel->setBuddy(CatLinkEdit);
    form3->addRow(linkLabel, CatLinkEdit);
    form3->addRow(new QLabel(QStringLiteral("Category name:"), manual), CatNameLabel);
    manualRow->addLayout(form3, 1);
    auto *manualButtons = new QVBoxLayout;
    ViewCategoriesBtn = makeButton(manual, QStringLiteral("ViewCategoriesBtn"),
                                   QStringLiteral("Categories"), QSize(80, 25));
    ClearCatsBtn = makeButton(manual, QStringLiteral("ClearCatsBtn"), QStringLiteral("Clear"),
                              QSize(80, 25));
    manualButtons->addWidget(ViewCategoriesBtn);
    manualButtons->addWidget(ClearCatsBtn);
    manualButtons->addStretch(1);
    manualRow->addLayout(manualButtons);
    Step2PageControl->addTab(manual, QStringLiteral("Step 2 - Manual Select"));
    Step2PageControl->setCurrentIndex(0);
    row->addWidget(Step2PageControl, 1);

    for (QComboBox *combo : {AmazonSiteCB, AmazonSourceCB, CategoriesCB, SubCategoriesCB}) {
        combo->setEditable(false);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    m_sourceSelector = std::make_unique<ComboSelector>(AmazonSourceCB);
    m_categorySelector = std::make_unique<ComboSelector>(CategoriesCB);
    m_subCategorySelector = std::make_unique<ComboSelector>(SubCategoriesCB);
    m_selectionChain = std::make_unique<SelectionChain>(*m_sourceSelector, *m_categorySelector,
                                                        *m_subCategorySelector);
    connect(AmazonSiteCB, &QComboBox::currentIndexChanged, this, &TMainForm::AmazonSiteCBChange);
    connect(AmazonSourceCB, &QComboBox::currentIndexChanged, this,
            &TMainForm::AmazonSourceCBChange);
    connect(CategoriesCB, &QComboBox::currentIndexChanged, this, &TMainForm::CategoriesCBChange);
    connect(ClearCatsBtn, &QPushButton::clicked, this, &TMainForm::ClearCatsBtnClick);

    notYetBound(ViewCategoriesBtn);
    return Panel2;
}

QWidget *TMainForm::buildDataPanel()
{
    DataPanel = new QWidget(this);
    DataPanel->setObjectName(QStringLiteral("DataPanel"));
    auto *box = new QVBoxLayout(DataPanel);
    box->setContentsMargins(dataMargin, dataMargin, dataMargin, dataMargin);

    m_dataGrid.setFixedRows(1);
    m_model = new GridModel(m_dataGrid, this);
    DataGrid = new GridView(DataPanel);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setGridModel(m_model);
    box->addWidget(DataGrid);

    connect(DataGrid->gridHeader(), &QHeaderView::sectionClicked, this,
            &TMainForm::DataGridHeaderClick);
    connect(DataGrid->gridHeader(), &GridHeader::dropDownClicked, this,
            &TMainForm::DataGridFixedDropDownClick);
    connect(DataGrid, &GridView::linkClicked, this,
            [this](const QString &address) { m_host.openUrl(address); });
    connect(DataGrid, &GridView::widthChanged, this, [this](int oldWidth, int newWidth) {
        // The layout passes of the first showing are no resize of the window.
        if (!m_trackResizes)
            return;
        FormCanResize(oldWidth);
        FormResize(newWidth);
    });
    connect(DataGrid, &QWidget::customContextMenuRequested, this, &TMainForm::showGridMenu);

    // The item count follows every change of the rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TMainForm::DataGridDrawCell);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TMainForm::DataGridDrawCell);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TMainForm::DataGridDrawCell);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TMainForm::DataGridDrawCell);
    return DataPanel;
}

QWidget *TMainForm::buildButtonBar()
{
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(buttonBarHeight);
    auto *row = new QHBoxLayout(Panel3);
    row->setContentsMargins(dataMargin, 0, dataMargin, 0);
    row->setSpacing(6);
    row->addStretch(1);
    const QSize size(80, 33);
    DataFindBtn = makeButton(Panel3, QStringLiteral("DataFindBtn"), QStringLiteral("Find"), size);
    DataClearBtn = makeButton(Panel3, QStringLiteral("DataClearBtn"), QStringLiteral("Clear"), size);
    DataFiltersBtn = makeButton(Panel3, QStringLiteral("DataFiltersBtn"), QStringLiteral("Filters"), size);
    DataClearFiltersBtn =
        makeButton(Panel3, QStringLiteral("DataClearFiltersBtn"), QStringLiteral("Clear"), size);
    DataClearFiltersBtn->setToolTip(QStringLiteral("Clear all filters"));
    DataClearBtn->setToolTip(QStringLiteral("Clear all data"));
    for (QPushButton *b : {DataFindBtn, DataClearBtn, DataFiltersBtn, DataClearFiltersBtn}) {
        row->addWidget(b);
        notYetBound(b);
    }
    return Panel3;
}

void TMainForm::buildStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("MainStatusBar"));
    bar->setFixedHeight(statusBarHeight);
    bar->setSizeGripEnabled(true);
    StatusPanel0 = new QLabel(bar);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(statusPanelWidth);
    StatusPanel1 = new QLabel(bar);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setFixedWidth(statusPanelWidth);
    StatusPanel2 = new QWidget(bar);
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    auto *p2 = new QHBoxLayout(StatusPanel2);
    p2->setContentsMargins(0, 2, 0, 2);
    ProgressBar1 = new QProgressBar(StatusPanel2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    p2->addWidget(ProgressBar1);
    bar->addWidget(StatusPanel0);
    bar->addWidget(StatusPanel1);
    bar->addWidget(StatusPanel2, 1);
    setStatusBar(bar);
}

void TMainForm::buildGridMenu()
{
    GridPopup = new QMenu(this);
    GridPopup->setObjectName(QStringLiteral("GridPopup"));
    auto add = [this](const char *name, const QString &caption) {
        QAction *a = GridPopup->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // Row commands arrive with their own handlers; until then they are visibly unavailable.
    add("Copyselecteditems1", QStringLiteral("Copy selected items"))->setEnabled(false);
    add("Copyselectedproductlinks1", QStringLiteral("Copy selected product links"))->setEnabled(false);
    add("Copyselectedreviewlinks1", QStringLiteral("Copy selected review links"))->setEnabled(false);
    GridPopup->addSeparator();
    add("SearchGoogleforselectedproduct1", QStringLiteral("Search Google"))->setEnabled(false);
    add("Googlekeywordtool1", QStringLiteral("Google keyword tool"))->setEnabled(false);
    GridPopup->addSeparator();
    add("MenuItem1", QStringLiteral("Delete selected row(s)"))->setEnabled(false);
    GridPopup->addSeparator();
    connect(add("Resetcolumnwidths1", QStringLiteral("Reset column widths")), &QAction::triggered,
            this, &TMainForm::Resetcolumnwidths1Click);
    ColAutoResizeMI = add("ColAutoResizeMI", QStringLiteral("Column auto-resizing"));
    ColAutoResizeMI->setCheckable(true);
    ColAutoResizeMI->setChecked(true);
    // The action flips its own tick; ColAutoResizeMIClick is the handler for callers without one.
}

void TMainForm::showGridMenu(const QPoint &pos)
{
    GridPopup->popup(DataGrid->viewport()->mapToGlobal(pos));
}

void TMainForm::placeRibbonPictures()
{
    const int top = MainRibbon->y();
    FacebookImage->move(sharePicturesLeft, top + 6);
    TwitterImage->move(sharePicturesLeft, top + 6 + FacebookImage->height() + 4);
    TopLogo->move(width() - TopLogo->width() - logoRightMargin, top + (MainRibbon->height() - TopLogo->height()) / 2);
    for (QWidget *w : {static_cast<QWidget *>(FacebookImage), static_cast<QWidget *>(TwitterImage),
                       static_cast<QWidget *>(TopLogo)})
        w->raise();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placeRibbonPictures();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_trackResizes)
        QTimer::singleShot(0, this, [this] { m_trackResizes = true; });
    if (!m_activatedOnce) {
        // Later activations come from the quick filter menus closing, which call it themselves.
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
    m_table.SetDataGrid(stype, gridWidth());
    if (stype == u"FULL")
        DataGrid->gridHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    for (QLabel *panel : {StatusPanel0, StatusPanel1})
        panel->clear();
    DataGridDrawCell(); // the next paint shows the count again
}

void TMainForm::GoBtnClick()
{
    if (m_running)
        return; // Start is disabled during a run; a queued click must not start a second one
    RunChoices choices;
    choices.siteIndex = AmazonSiteCB->currentIndex();
    choices.sourceIndex = AmazonSourceCB->currentIndex();
    choices.step2Page = Step2PageControl->currentIndex();
    for (int i = 0; i < m_categorySelector->count(); ++i)
        choices.categoryItems << m_categorySelector->item(i);
    choices.categoryIndex = CategoriesCB->currentIndex();
    choices.subCategoryItem = m_subCategorySelector->selectedItem();
    choices.allCategories = AllCatsCB->isChecked();
    choices.linkText = CatLinkEdit->text();
    try {
        runAnalysis(choices, m_host, [this](const QString &curl, const QString &category) {
            ExtractAmazonItems(curl, category);
        });
    } catch (const std::exception &e) {
        // The rows read before the error stay; the window is back to idle already.
        m_host.showWarning(QString::fromLocal8Bit(e.what()));
    }
}

void TMainForm::AbortBtnClick()
{
    abort = 1;
}

void TMainForm::ExtractAmazonItems(const QString &curl, const QString &category)
{
    const ListPage page =
        tallyglass::ExtractAmazonItems(m_dataGrid, curl, category, AmazonSiteCB->currentText(),
                                       QString(QLocale::system().decimalPoint()));
    if (category.isEmpty())
        CatNameLabel->setText(page.category);
}

void TMainForm::setRunning(bool running)
{
    m_running = running;
    Step1PageControl->setEnabled(!running);
    Step2PageControl->setEnabled(!running);
    AbortBtn->setEnabled(running);
    GoBtn->setEnabled(!running);
    ProgressBar1->setVisible(running);
}

void TMainForm::AmazonSiteCBChange()
{
    m_selectionChain->siteChanged(AmazonSiteCB->currentIndex());
}

void TMainForm::AmazonSourceCBChange()
{
    m_selectionChain->sourceChanged(AmazonSiteCB->currentIndex(), AmazonSourceCB->currentIndex());
}

void TMainForm::CategoriesCBChange()
{
    m_selectionChain->categoryChanged(AmazonSiteCB->currentIndex(), CategoriesCB->currentIndex());
}

void TMainForm::ClearCatsBtnClick()
{
    // Both fields end up empty; the label does not go back to "none".
    CatLinkEdit->clear();
    CatNameLabel->clear();
}

bool TMainForm::DataGridCanSort(int ACol)
{
    return ProductTable::canSort(ACol);
}

int TMainForm::DataGridRawCompare(int ACol, int Row1, int Row2) const
{
    return ProductTable::rawCompare(m_dataGrid, ACol, Row1, Row2);
}

void TMainForm::DataGridHeaderClick(int ACol)
{
    GridHeader *header = DataGrid->gridHeader();
    if (!DataGridCanSort(ACol) || !m_table.sortByHeaderClick(ACol)) {
        // Give the indicator back to the column that is really sorted.
        header->setSortIndicator(m_table.sortColumn(), m_table.sortDescending()
                                                           ? Qt::DescendingOrder
                                                           : Qt::AscendingOrder);
        return;
    }
    header->setSortHighlight(m_dataGrid.sortHighlight());
    header->setSortIndicator(ACol, m_table.sortDescending() ? Qt::DescendingOrder
                                                            : Qt::AscendingOrder);
}

void TMainForm::DataGridFixedDropDownClick(int /*ACol*/, int /*ARow*/)
{
    // The quick filter menus open here once the filter engine is in place.
}

void TMainForm::DataGridDrawCell()
{
    const ProductTable::ItemCount count = ProductTable::itemCount(m_dataGrid);
    StatusPanel0->setText(count.text);
    if (count.clearOtherPanels)
        StatusPanel1->clear();
}

void TMainForm::FormCanResize(int oldGridWidth)
{
    if (columnAutoResizing())
        m_table.captureColumnRatios(oldGridWidth);
}

void TMainForm::FormResize(int newGridWidth)
{
    if (columnAutoResizing())
        m_table.applyColumnRatios(newGridWidth);
}

void TMainForm::Resetcolumnwidths1Click()
{
    SetDataGrid(QStringLiteral("COLS"));
}

void TMainForm::ColAutoResizeMIClick()
{
    ColAutoResizeMI->setChecked(!ColAutoResizeMI->isChecked());
}

bool TMainForm::columnAutoResizing() const
{
    return ColAutoResizeMI->isChecked();
}

} // namespace tallyglass
