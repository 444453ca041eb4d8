// The main window's regions and commands: ribbon, selection band, results grid, button bar,
// status bar and the grid's context menu.

#include "MainFrm.h"

#include "CategoryItem.h"
#include "ClickableLabel.h"
#include "Pictures.h"
#include "GridHeader.h"
#include "GridModel.h"
#include "GridView.h"
#include "ProgramValues.h"
#include "RibbonBar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tallyglass {

namespace {

// The selection band is 124 pixels high and its two step tabs 115; buildSelectionBand gives the
// difference less the 4-pixel top margin, 124 - 115 - 4 = 5 pixels, to the bottom margin, so that
// the tabs fill the band exactly.
constexpr int selectionBandHeight = 124;
constexpr int pageControlHeight = 115;
// Step 2 starts 381 pixels in and step 1 is 369 wide; only their difference is used, as the
// 12-pixel spacing between the band's columns.
constexpr int step1Width = 369;
constexpr int step2Left = 381;
constexpr int selectorWidth = 255;
constexpr int buttonBarHeight = 43;
constexpr int statusBarHeight = 24;
constexpr int statusPanelWidth = 150;
// The share pictures start no further left than this, even when the ribbon's groups end sooner;
// placeRibbonPictures pushes them right past the widest visible group.
constexpr int sharePicturesLeft = 434;
constexpr int logoRightMargin = 8;
constexpr int ribbonPictureGap = 12;

// Every button made here keeps one fixed size whatever its caption, and belongs to the given
// parent, which deletes it.
QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &text, QSize size)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setFixedSize(size);
    return b;
}

} // namespace

// Creates the File, Other and Controls groups and the clickable pictures that lie over the ribbon.
// The Save and Open menu actions get only object names here; buildFileCommands finds them by those
// names, so it must run after this. The picture labels are children of m_content, so m_content has
// to exist before this is called.
void TMainForm::buildRibbon()
{
    MainRibbon = new RibbonBar(this);

    RibbonGroup *file = MainRibbon->addGroup(QStringLiteral("FileGroup"), QStringLiteral("File"));
    CloseBtn = file->addLargeButton(QStringLiteral("CloseBtn"), QStringLiteral("&Close"),
                                    programIcon(QStringLiteral("close")));
    connect(CloseBtn, &QToolButton::clicked, this, &TMainForm::CloseBtnClick);

    auto *saveMenu = new QMenu(this);
    saveMenu->setObjectName(QStringLiteral("SaveMenu"));
    // These object names are what buildFileCommands looks up with findChild; a renamed action
    // fails its assert there and its handler is never connected.
    saveMenu->addAction(QStringLiteral("Save to project file"))->setObjectName(QStringLiteral("SavetoProjectfile1"));
    saveMenu->addSeparator();
    saveMenu->addAction(QStringLiteral("Save to CSV file"))->setObjectName(QStringLiteral("SavetoCSV1"));
    saveMenu->addAction(QStringLiteral("Save to Text file"))->setObjectName(QStringLiteral("SavetoTXT1"));
    SaveBtn = file->addLargeButton(QStringLiteral("SaveBtn"), QStringLiteral("&Save"),
                                   programIcon(QStringLiteral("save")), saveMenu);

    auto *openMenu = new QMenu(this);
    openMenu->setObjectName(QStringLiteral("OpenMenu"));
    openMenu->addAction(QStringLiteral("Load project file"))->setObjectName(QStringLiteral("LoadProjectFileMI"));
    openMenu->addAction(QStringLiteral("Append project file"))->setObjectName(QStringLiteral("AppendProjectFileMI"));
    OpenBtn = file->addLargeButton(QStringLiteral("OpenBtn"), QStringLiteral("&Open"),
                                   programIcon(QStringLiteral("open")), openMenu);

    RibbonGroup *other = MainRibbon->addGroup(QStringLiteral("OtherGroup"), QStringLiteral("Other"));
    AboutBtn = other->addLargeButton(QStringLiteral("AboutBtn"), QStringLiteral("A&bout"),
                                     programIcon(QStringLiteral("about")));
    auto *helpMenu = new QMenu(this);
    helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    helpMenu->addAction(QStringLiteral("Help Videos"))->setObjectName(QStringLiteral("HelpVideos1"));
    helpMenu->addAction(QStringLiteral("Members Login"))->setObjectName(QStringLiteral("MembersLogin1"));
    HelpBtn = other->addLargeButton(QStringLiteral("HelpBtn"), QStringLiteral("&Help"),
                                    programIcon(QStringLiteral("help")), helpMenu);
    FacebookBtn = other->addLargeButton(QStringLiteral("FacebookBtn"), QStringLiteral("&Facebook"),
                                        programIcon(QStringLiteral("share")));

    RibbonGroup *controls =
        MainRibbon->addGroup(QStringLiteral("ControlsGroup"), QStringLiteral("Controls"));
    GoBtn = controls->addLargeButton(QStringLiteral("GoBtn"), QStringLiteral("S&tart"),
                                     programIcon(QStringLiteral("start")));
    AbortBtn = controls->addLargeButton(QStringLiteral("AbortBtn"), QStringLiteral("&Abort"),
                                        programIcon(QStringLiteral("abort")));
    AbortBtn->setEnabled(false); // only while a run is going on
    // F5 and Esc are shortcuts of their own: a button's shortcut would take the place of the
    // Alt+letter its caption underlines. Esc belongs to Abort only while a run is going on, so
    // that it closes the find bar and the other windows the rest of the time.
    auto *startKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The guard keeps F5 from starting a run while Start is disabled; with GoBtn as the context
    // object, the connection ends when the button is destroyed.
    connect(startKey, &QShortcut::activated, GoBtn, [this] {
        if (GoBtn->isEnabled())
            GoBtn->click();
    });
    GoBtn->setToolTip(QStringLiteral("Start (F5)"));
    // Kept as a member so that Esc can be handed to Abort only while a run is going on; disabled
    // at first, it leaves Esc to the find bar and the other windows.
    m_abortKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_abortKey->setEnabled(false);
    connect(m_abortKey, &QShortcut::activated, AbortBtn, [this] {
        if (AbortBtn->isEnabled())
            AbortBtn->click();
    });
    AbortBtn->setToolTip(QStringLiteral("Abort (Esc)"));
    SaveBtn->setToolTip(QStringLiteral("Save (Ctrl+S)"));
    OpenBtn->setToolTip(QStringLiteral("Open (Ctrl+O)"));

    // The pictures over the ribbon: the share pictures below each other, the logo at the right.
    auto picture = [this](const char *name, const char *file, QSize size) {
        // The labels are not part of the ribbon's layout: they sit on m_content and
        // placeRibbonPictures moves them by hand whenever the ribbon or the window changes size.
        auto *label = new ClickableLabel(m_content);
        label->setObjectName(QString::fromLatin1(name));
        label->setFixedSize(size);
        // The icon is drawn at the label's fixed size, so each picture fills its label exactly.
        label->setPixmap(programIcon(QString::fromLatin1(file)).pixmap(size));
        return label;
    };
    FacebookImage = picture("FacebookImage", "share-facebook", QSize(100, 39));
    TwitterImage = picture("TwitterImage", "share-twitter", QSize(100, 41));
    TopLogo = picture("TopLogo", "logo", QSize(199, 88));
    // The groups grow and shrink with the commands they show; the pictures follow them.
    for (RibbonGroup *g : MainRibbon->findChildren<RibbonGroup *>(Qt::FindDirectChildrenOnly))
        g->installEventFilter(this);
    // Called once here because no resize or move event has reached the groups yet to place the
    // pictures.
    placeRibbonPictures();

    connect(GoBtn, &QToolButton::clicked, this, &TMainForm::GoBtnClick);
    connect(AbortBtn, &QToolButton::clicked, this, &TMainForm::AbortBtnClick);
    connect(AboutBtn, &QToolButton::clicked, this, &TMainForm::AboutBtnClick);
    // The help actions are taken by position, so the order of addAction above matters: Help Videos
    // first, Members Login second.
    connect(helpMenu->actions().at(0), &QAction::triggered, this, &TMainForm::HelpVideos1Click);
    connect(helpMenu->actions().at(1), &QAction::triggered, this, &TMainForm::MembersLogin1Click);
    connect(FacebookBtn, &QToolButton::clicked, this, &TMainForm::FacebookBtnClick);
    connect(FacebookImage, &ClickableLabel::clicked, this, &TMainForm::FacebookImageClick);
    connect(TwitterImage, &ClickableLabel::clicked, this, &TMainForm::TwitterImageClick);
    connect(TopLogo, &ClickableLabel::clicked, this, &TMainForm::AdvOfficeImage1Click);
}

// Shows or hides the commands that lead to the maker's pages, keyed on whether HelpURL is set; the
// logo is never hidden, it only changes its cursor.
void TMainForm::showMakerCommands()
{
    // The maker's commands exist only while there is a maker host to lead to; the logo stays as
    // the product's mark and opens the maker's page when there is one.
    const bool maker = !HelpURL.isEmpty();
    HelpBtn->setVisible(maker);
    FacebookBtn->setVisible(maker);
    for (ClickableLabel *l : {FacebookImage, TwitterImage, TopLogo})
        l->setCursor(maker ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Both the visibility of the share pictures and the room the File and Other groups leave for
    // them depend on the maker state.
    placeRibbonPictures(); // the share pictures, where there is room for them
}

// Lays out the band above the grid in one row: the step 1 tabs at a fixed width, the step 2 tabs
// taking the spare width, and the panel with the level and request counts. It then wraps the
// source, category and sub-category combos in selectors and chains them, so that a change in one
// combo refills the next.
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
    // The storefronts are added before any signal is connected, so filling the list and the later
    // reset to -1 call no change handler.
    AmazonSiteCB->addItems(StorefrontDomains());
    // No storefront is chosen at the start; ViewCategoriesBtnClick warns and stops while the index
    // is still below zero.
    AmazonSiteCB->setCurrentIndex(-1);
    AmazonSourceCB = new QComboBox(step1);
    AmazonSourceCB->setObjectName(QStringLiteral("AmazonSourceCB"));
    AmazonSourceCB->setFixedWidth(selectorWidth);
    auto *siteLabel = new QLabel(QStringLiteral("Amazon S&ite:"), step1);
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
    AllCatsCB = new QCheckBox(QStringLiteral("Search all &main categories"), quick);
    AllCatsCB->setObjectName(QStringLiteral("AllCatsCB"));
    CategoriesCB = new QComboBox(quick);
    CategoriesCB->setObjectName(QStringLiteral("CategoriesCB"));
    SubCategoriesCB = new QComboBox(quick);
    SubCategoriesCB->setObjectName(QStringLiteral("SubCategoriesCB"));
    auto *catLabel = new QLabel(QStringLiteral("Select Cate&gory:"), quick);
    catLabel->setBuddy(CategoriesCB);
    auto *subLabel = new QLabel(QStringLiteral("S&ub-Category:"), quick);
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
    // A link typed here takes precedence in ViewCategoriesBtnClick over the source chosen in step
    // 1; setCatForm hands this edit and the name label to the category window.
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
    // Stretch factor 1 makes the step 2 tabs take all the band's width left over by step 1 and the
    // counts panel.
    row->addWidget(Step2PageControl, 1);

    // How far below the chosen categories a run goes into the sub-categories the pages name:
    // for both ways of choosing the category, so beside the pages rather than on one of them.
    // (The ribbon beside Start has no room left at the window's first width.)
    auto *levels = new QWidget(Panel2);
    levels->setObjectName(QStringLiteral("SubLevelsPanel"));
    auto *levelsBox = new QVBoxLayout(levels);
    // The 24-pixel top margin moves the counts down, below the height of the tabs' tab bars.
    levelsBox->setContentsMargins(0, 24, 0, 0);
    levelsBox->setSpacing(4);
    auto *levelsLabel = new QLabel(QStringLiteral("Sub-category le&vels:"), levels);
    SubLevelsEdit = new QSpinBox(levels);
    SubLevelsEdit->setObjectName(QStringLiteral("SubLevelsEdit"));
    // 0 runs only the chosen categories and no sub-categories.
    SubLevelsEdit->setRange(0, maxSubCategoryLevels);
    SubLevelsEdit->setToolTip(QStringLiteral("Also run the sub-categories found on the category "
                                             "pages, this many levels down (0-%1)")
                                  .arg(maxSubCategoryLevels));
    levelsLabel->setBuddy(SubLevelsEdit);
    levelsBox->addWidget(levelsLabel);
    levelsBox->addWidget(SubLevelsEdit);
    // How many requests a run keeps in flight (the Connections setting); the rows are the same
    // whatever the number.
    auto *connectionsLabel = new QLabel(QStringLiteral("&Requests at once:"), levels);
    ConnectionsEdit = new QSpinBox(levels);
    ConnectionsEdit->setObjectName(QStringLiteral("ConnectionsEdit"));
    ConnectionsEdit->setRange(minConnections, maxConnections);
    ConnectionsEdit->setToolTip(QStringLiteral("How many pages a run reads side by side (%1-%2); "
                                               "the rows and their order stay the same")
                                    .arg(minConnections)
                                    .arg(maxConnections));
    connectionsLabel->setBuddy(ConnectionsEdit);
    levelsBox->addWidget(connectionsLabel);
    levelsBox->addWidget(ConnectionsEdit);
    levelsBox->addStretch(1);
    row->addWidget(levels);

    // Not editable and with no inserts, the four combos only ever show items put in by code, so
    // their index is either -1 or a valid row.
    for (QComboBox *combo : {AmazonSiteCB, AmazonSourceCB, CategoriesCB, SubCategoriesCB}) {
        combo->setEditable(false);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    // The three selectors are created before the chain that is built from them.
    m_sourceSelector = std::make_unique<ComboSelector>(AmazonSourceCB);
    m_categorySelector = std::make_unique<ComboSelector>(CategoriesCB);
    m_subCategorySelector = std::make_unique<ComboSelector>(SubCategoriesCB);
    m_selectionChain = std::make_unique<SelectionChain>(*m_sourceSelector, *m_categorySelector,
                                                        *m_subCategorySelector);
    // The reader ignores its integer argument and reads the tree of the given link only.
    m_selectionChain->setTreeReader(
        [this](int, const QString &link) { return readSelectorTree(link); });
    connect(AmazonSiteCB, &QComboBox::currentIndexChanged, this, &TMainForm::AmazonSiteCBChange);
    connect(AmazonSourceCB, &QComboBox::currentIndexChanged, this,
            &TMainForm::AmazonSourceCBChange);
    connect(CategoriesCB, &QComboBox::currentIndexChanged, this, &TMainForm::CategoriesCBChange);
    connect(ClearCatsBtn, &QPushButton::clicked, this, &TMainForm::ClearCatsBtnClick);
    connect(ViewCategoriesBtn, &QPushButton::clicked, this, &TMainForm::ViewCategoriesBtnClick);
    return Panel2;
}

// Puts the results grid in a margin-padded panel and connects its header, clicks, links, width
// changes and context menu to the window's handlers.
QWidget *TMainForm::buildDataPanel()
{
    DataPanel = new QWidget(this);
    DataPanel->setObjectName(QStringLiteral("DataPanel"));
    auto *box = new QVBoxLayout(DataPanel);
    box->setContentsMargins(dataMargin, dataMargin, dataMargin, dataMargin);

    // Row 0 of m_dataGrid is the fixed header row; the data rows start at 1.
    m_dataGrid.setFixedRows(1);
    // The model is parented to the window, not to the view, so it lives as long as the window.
    m_model = new GridModel(m_dataGrid, this);
    DataGrid = new GridView(DataPanel);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setGridModel(m_model);
    box->addWidget(DataGrid);

    connect(DataGrid->gridHeader(), &QHeaderView::sectionClicked, this,
            &TMainForm::DataGridHeaderClick);
    connect(DataGrid->gridHeader(), &GridHeader::dropDownClicked, this,
            &TMainForm::DataGridFixedDropDownClick);
    connect(DataGrid, &QAbstractItemView::doubleClicked, this, &TMainForm::DataGridDblClickCell);
    connect(DataGrid, &GridView::linkClicked, this,
            [this](const QString &address) { m_host.openUrl(address); });
    connect(DataGrid, &GridView::widthChanged, this, [this](int oldWidth, int newWidth) {
        // The layout passes of the first showing are no resize of the window.
        if (!m_trackResizes)
            return;
        // The order matters: the column ratios are read at the old width before they are applied
        // at the new one; the other way round would store the new widths as ratios of the old
        // width.
        FormCanResize(oldWidth);
        FormResize(newWidth);
    });
    connect(DataGrid, &QWidget::customContextMenuRequested, this, &TMainForm::showGridMenu);
    return DataPanel;
}

// A right-aligned row of four fixed-size buttons below the grid; the leading stretch pushes them
// to the right edge.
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
    // Shares the caption "Clear" with DataClearBtn; only the tooltips below tell the filter-clear
    // button from the one that clears all data.
    DataClearFiltersBtn =
        makeButton(Panel3, QStringLiteral("DataClearFiltersBtn"), QStringLiteral("Clear"), size);
    DataClearFiltersBtn->setToolTip(QStringLiteral("Clear all filters"));
    DataClearBtn->setToolTip(QStringLiteral("Clear all data"));
    for (QPushButton *b : {DataFindBtn, DataClearBtn, DataFiltersBtn, DataClearFiltersBtn})
        row->addWidget(b);
    return Panel3;
}

// Three panels: 0 holds the item count that DataGridDrawCell writes, 1 the run's status, and 2
// only the progress bar, which takes every pixel the other two leave.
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
    // The run's status is 150 pixels wide, and wider for a longer text ("Waiting for … page 2
    // (4 s)…", "Stopped by a robot check") at the cost of the progress bar, so that it is read
    // whole.
    StatusPanel1->setMinimumWidth(statusPanelWidth);
    StatusPanel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    StatusPanel2 = new QWidget(bar);
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    auto *p2 = new QHBoxLayout(StatusPanel2);
    p2->setContentsMargins(0, 2, 0, 2);
    ProgressBar1 = new QProgressBar(StatusPanel2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    // The progress bar stays hidden until something shows it, so panel 2 is empty between runs.
    ProgressBar1->hide();
    p2->addWidget(ProgressBar1);
    bar->addWidget(StatusPanel0);
    bar->addWidget(StatusPanel1);
    // Stretch factor 1 gives panel 2 the spare width; panel 1 grows only when its text needs it.
    bar->addWidget(StatusPanel2, 1);
    setStatusBar(bar);
}

// Creates the grid's context menu with named actions; only the column-width commands are bound
// here. buildHistoryCommands appends its own Changes item to this menu, so this must run first.
void TMainForm::buildGridMenu()
{
    GridPopup = new QMenu(this);
    GridPopup->setObjectName(QStringLiteral("GridPopup"));
    auto add = [this](const char *name, const QString &caption) {
        QAction *a = GridPopup->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // The row commands are bound in MainFrmRows.cpp.
    add("Copyselecteditems1", QStringLiteral("Copy selected items"));
    add("Copyselectedproductlinks1", QStringLiteral("Copy selected product links"));
    add("Copyselectedreviewlinks1", QStringLiteral("Copy selected review links"));
    GridPopup->addSeparator();
    add("SearchGoogleforselectedproduct1", QStringLiteral("Search Google"));
    add("Googlekeywordtool1", QStringLiteral("Google keyword tool"));
    GridPopup->addSeparator();
    add("MenuItem1", QStringLiteral("Delete selected row(s)"));
    GridPopup->addSeparator();
    connect(add("Resetcolumnwidths1", QStringLiteral("Reset column widths")), &QAction::triggered,
            this, &TMainForm::Resetcolumnwidths1Click);
    ColAutoResizeMI = add("ColAutoResizeMI", QStringLiteral("Column auto-resizing"));
    ColAutoResizeMI->setCheckable(true);
    // Ticked at the start, so columnAutoResizing is true and the grid's widths follow the window's
    // width from the first resize on.
    ColAutoResizeMI->setChecked(true);
    // The action flips its own tick; ColAutoResizeMIClick is the handler for callers without one.
}

void TMainForm::showGridMenu(const QPoint &pos)
{
    // A scroll area reports its context menu position in viewport coordinates, so the point is
    // mapped from the viewport, not from the grid itself.
    GridPopup->popup(DataGrid->viewport()->mapToGlobal(pos));
}

// Places the logo at the right of m_content, 8 pixels in and centred on the ribbon's height, then
// the two share pictures after the ribbon's last visible group. For example, at a width of 1000
// the logo starts at 1000 - 199 - 8 = 793; with the pictures at 434 they need 434 + 100 + 12 = 546
// ≤ 793, so they are shown when there is a maker host.
void TMainForm::placeRibbonPictures()
{
    const int top = MainRibbon->y();
    const int logoLeft = m_content->width() - TopLogo->width() - logoRightMargin;
    TopLogo->move(logoLeft, top + (MainRibbon->height() - TopLogo->height()) / 2);
    // The share pictures stand after the last group of the ribbon, which the maker's commands
    // widen. Where they would cover the logo they are left out until the window is wide enough.
    int left = sharePicturesLeft;
    // Hidden groups are skipped; each visible group can only push the pictures right, to 12 pixels
    // past its right edge.
    for (const RibbonGroup *g : MainRibbon->findChildren<RibbonGroup *>(Qt::FindDirectChildrenOnly)) {
        if (g->isVisibleTo(MainRibbon))
            left = qMax(left, MainRibbon->x() + g->x() + g->width() + ribbonPictureGap);
    }
    const bool room = left + FacebookImage->width() + ribbonPictureGap <= logoLeft;
    const bool maker = !HelpURL.isEmpty();
    FacebookImage->move(left, top + 6);
    // The Twitter picture goes 4 pixels below the Facebook one: top + 6 + 39 + 4 = top + 49.
    TwitterImage->move(left, top + 6 + FacebookImage->height() + 4);
    FacebookImage->setVisible(maker && room);
    TwitterImage->setVisible(maker && room);
    // Raised on each placement so that they stay drawn above their sibling widgets.
    for (QWidget *w : {static_cast<QWidget *>(FacebookImage), static_cast<QWidget *>(TwitterImage),
                       static_cast<QWidget *>(TopLogo)})
        w->raise();
}

// Re-places the ribbon pictures when m_content is resized or any direct child widget of the ribbon
// is resized or moved. The event is always passed on to the base class and its result returned, so
// nothing is filtered out here.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    const bool ribbonGroup = watched->parent() == MainRibbon && watched->isWidgetType();
    if ((watched == m_content && event->type() == QEvent::Resize)
        || (ribbonGroup && (event->type() == QEvent::Resize || event->type() == QEvent::Move)))
        placeRibbonPictures();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tallyglass
