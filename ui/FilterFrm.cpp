#include "FilterFrm.h"

#include "FilterSetFile.h"
#include "GridModel.h"
#include "ProgramValues.h"
#include "ProjectFiles.h"
#include "header.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tallyglass {

namespace {

bool typesNumber(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.';
}

} // namespace

// The condition list as a Qt model: cells show their text as it is (no markup is read here), and
// a cell is editable when the form says so.
class FilterGridModel : public GridModel
{
public:
    FilterGridModel(StringGrid &grid, TFilterForm *form) : GridModel(grid, form), m_form(form) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
            return grid().cell(index.column(), gridRow(index.row()));
        return GridModel::data(index, role);
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        grid().setCell(index.column(), gridRow(index.row()), value.toString());
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = GridModel::flags(index);
        if (index.isValid() && m_form->FilterGridCanEditCell(index.column(), gridRow(index.row())))
            f |= Qt::ItemIsEditable;
        return f;
    }

private:
    TFilterForm *m_form;
};

// Columns 0 and 1 edit through a drop-down list that takes only its entries, column 2 as free
// text. Cells with a drop-down list show its button also when they are not being edited.
class FilterGridDelegate : public QStyledItemDelegate
{
public:
    FilterGridDelegate(TFilterForm *form, QObject *parent) : QStyledItemDelegate(parent), m_form(form) {}

    QWidget *openEditor() const { return m_openEditor; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        const int col = index.column();
        const int row = index.row() + 1;
        if (col == filtercol::Value) {
            auto *edit = new QLineEdit(parent);
            edit->setFrame(false);
            edit->installEventFilter(m_form);
            m_form->setValueEditor(edit);
            m_openEditor = edit;
            return edit;
        }
        auto *combo = new QComboBox(parent);
        combo->setEditable(false);
        const QStringList entries = m_form->FilterGridGetEditorProp(col, row);
        combo->addItems(entries);
        combo->setMaxVisibleItems(qMax(1, int(entries.size())));
        if (col == filtercol::Column)
            m_form->setEditingColumnNameRow(row);
        // A choice is taken at once, so that the next cell's list follows it.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            auto *self = const_cast<FilterGridDelegate *>(this);
            Q_EMIT self->commitData(combo);
            Q_EMIT self->closeEditor(combo);
        });
        m_openEditor = combo;
        return combo;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (index.column() == filtercol::Column)
            m_form->setEditingColumnNameRow(-1);
        if (editor == m_openEditor)
            m_openEditor = nullptr; // closed; its deletion may come later
        editor->removeEventFilter(m_form);
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentIndex(combo->findText(text));
        else if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setText(text);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            if (combo->currentIndex() < 0)
                return; // nothing chosen: the cell keeps its text
            const QString chosen = combo->currentText();
            const bool changed = chosen != index.data(Qt::EditRole).toString();
            model->setData(index, chosen, Qt::EditRole);
            // A column chosen again empties its compare type all the same.
            if (changed || index.column() == filtercol::Column)
                m_form->FilterGridComboChange(index.column(), index.row() + 1, chosen);
        } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            // Pasted text passes no key check; it is checked here and refused whole.
            const bool accepted = index.column() != filtercol::Value
                                  || m_form->valueIsAcceptable(index.row() + 1, edit->text());
            model->setData(index, accepted ? edit->text() : QString(), Qt::EditRole);
        }
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (!m_form->FilterGridHasComboBox(index.column(), index.row() + 1)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        QStyleOptionComboBox box;
        box.rect = option.rect.adjusted(1, 1, -1, -1);
        box.state = QStyle::State_Enabled;
        box.palette = option.palette;
        box.fontMetrics = option.fontMetrics;
        box.direction = option.direction;
        box.frame = true;
        box.editable = false;
        box.currentText = index.data(Qt::DisplayRole).toString();
        style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, option.widget);
        style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, option.widget);
    }

private:
    TFilterForm *m_form;
    mutable QPointer<QWidget> m_openEditor;
};

TFilterForm::TFilterForm(StringGrid &dataGrid, Host &host, QWidget *mainWindow)
    : QDialog(mainWindow), m_engine(dataGrid, m_filterGrid), m_host(host), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("FilterForm"));
    setWindowTitle(QStringLiteral("Data Filters"));
    setModal(true);
    resize(clientWidth, clientHeight);
    setMinimumSize(clientWidth, clientHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);

    auto *top = new QHBoxLayout;
    FilterSaveBtn = new QPushButton(QStringLiteral("Save"), this);
    FilterSaveBtn->setObjectName(QStringLiteral("FilterSaveBtn"));
    FilterSaveBtn->setToolTip(QStringLiteral("Save filter set to file"));
    FilterOpenBtn = new QPushButton(QStringLiteral("Open"), this);
    FilterOpenBtn->setObjectName(QStringLiteral("FilterOpenBtn"));
    top->addWidget(FilterSaveBtn);
    top->addWidget(FilterOpenBtn);
    top->addStretch(1);
    column->addLayout(top);

    m_filterGrid.setFixedRows(1);
    m_model = new FilterGridModel(m_filterGrid, this);
    m_delegate = new FilterGridDelegate(this, this);
    FilterGrid = new QTableView(this);
    FilterGrid->setObjectName(QStringLiteral("FilterGrid"));
    FilterGrid->setModel(m_model);
    FilterGrid->setItemDelegate(m_delegate);
    FilterGrid->verticalHeader()->hide();
    FilterGrid->verticalHeader()->setDefaultSectionSize(StringGrid::defaultRowHeight);
    FilterGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FilterGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    FilterGrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                                | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
    FilterGrid->horizontalHeader()->setStretchLastSection(true);
    FilterGrid->horizontalHeader()->setSectionsClickable(false);
    FilterGrid->installEventFilter(this);
    column->addWidget(FilterGrid, 1);

    // The first two columns keep the list's widths; the third takes the rest, and what it gets
    // on screen is the width a filter-set file records.
    auto applyWidths = [this] {
        for (int c = 0; c < m_filterGrid.colCount() - 1; ++c)
            FilterGrid->horizontalHeader()->resizeSection(c, m_filterGrid.colWidth(c));
    };
    connect(m_model, &QAbstractItemModel::modelReset, this, applyWidths);
    connect(m_model, &GridModel::gridColumnWidthChanged, this, applyWidths);
    connect(FilterGrid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int size) { m_filterGrid.setColWidth(col, size); });
    // A column name decides whether the compare type shows its drop-down button.
    connect(m_model, &QAbstractItemModel::dataChanged, FilterGrid->viewport(),
            qOverload<>(&QWidget::update));

    auto *bottom = new QHBoxLayout;
    AddBtn = new QPushButton(QStringLiteral("Add"), this);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    RemoveBtn = new QPushButton(QStringLiteral("Remove"), this);
    RemoveBtn->setObjectName(QStringLiteral("RemoveBtn"));
    OkBtn = new QPushButton(QStringLiteral("Ok"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton *b : {FilterSaveBtn, FilterOpenBtn, AddBtn, RemoveBtn, OkBtn, CancelBtn})
        b->setAutoDefault(false); // Return belongs to the grid's editors
    bottom->addWidget(AddBtn);
    bottom->addWidget(RemoveBtn);
    bottom->addStretch(1);
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);
    column->addLayout(bottom);

    RemovePopup = new QMenu(this);
    RemovePopup->setObjectName(QStringLiteral("RemovePopup"));
    RemoveSelectedFilter1 = RemovePopup->addAction(QStringLiteral("Remove Selected Filter"));
    RemoveSelectedFilter1->setObjectName(QStringLiteral("RemoveSelectedFilter1"));
    RemovePopup->addSeparator();
    RemoveALLFilters1 = RemovePopup->addAction(QStringLiteral("Remove ALL Filters"));
    RemoveALLFilters1->setObjectName(QStringLiteral("RemoveALLFilters1"));

    connect(AddBtn, &QPushButton::clicked, this, &TFilterForm::AddBtnClick);
    connect(RemoveBtn, &QPushButton::clicked, this, &TFilterForm::RemoveBtnClick);
    connect(OkBtn, &QPushButton::clicked, this, &TFilterForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TFilterForm::CancelBtnClick);
    connect(FilterSaveBtn, &QPushButton::clicked, this, &TFilterForm::FilterSaveBtnClick);
    connect(FilterOpenBtn, &QPushButton::clicked, this, &TFilterForm::FilterOpenBtnClick);
    connect(RemoveSelectedFilter1, &QAction::triggered, this, &TFilterForm::RemoveSelectedFilter1Click);
    connect(RemoveALLFilters1, &QAction::triggered, this, &TFilterForm::RemoveALLFilters1Click);

    FormCreate();
}

TFilterForm::~TFilterForm()
{
    // The view and its editors go first, then the model, while the list they observe exists.
    delete FilterGrid;
    FilterGrid = nullptr;
    delete m_model;
    m_model = nullptr;
}

void TFilterForm::FormCreate()
{
    SetFilterGrid();
}

void TFilterForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFilterForm::FormShow()
{
    if (!m_mainWindow)
        return;
    const QRect main = m_mainWindow->frameGeometry();
    const QRect own = frameGeometry();
    move(main.x() + main.width() / 2 - own.width() / 2,
         main.y() + main.height() / 2 - own.height() / 2);
}

void TFilterForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TFilterForm::FormClose()
{
    if (conditionRowCount(m_filterGrid) >= 1 && !m_filterGrid.cell(filtercol::Value, 1).isEmpty())
        Q_EMIT filterClearButtonState(m_engine.dataGrid().filterActive());
}

void TFilterForm::commitOpenEditor()
{
    QWidget *editor = m_delegate->openEditor();
    if (!editor)
        return;
    Q_EMIT m_delegate->commitData(editor);
    Q_EMIT m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

int TFilterForm::currentListRow() const
{
    const QModelIndex current = FilterGrid->currentIndex();
    return current.isValid() ? current.row() + 1 : -1;
}

void TFilterForm::AddBtnClick()
{
    commitOpenEditor();
    InsertNewFilter();
}

void TFilterForm::RemoveBtnClick()
{
    RemovePopup->popup(RemoveBtn->mapToGlobal(QPoint(0, RemoveBtn->height())));
}

void TFilterForm::RemoveSelectedFilter1Click()
{
    commitOpenEditor();
    if (conditionRowCount(m_filterGrid) == 1) {
        SetFilterGrid();
    } else {
        // The current cell counts as selected; Ctrl+click adds cells of other rows.
        QSet<int> rows;
        for (const QModelIndex &index : FilterGrid->selectionModel()->selectedIndexes())
            rows.insert(index.row() + 1);
        if (const int current = currentListRow(); current > 0)
            rows.insert(current);
        FilterGrid->selectionModel()->clear();
        DeleteGridRows(m_filterGrid, [&rows](int row) { return rows.contains(row); });
    }
    SetFilters();
}

void TFilterForm::RemoveALLFilters1Click()
{
    commitOpenEditor();
    if (!m_host.askYesNo(QStringLiteral("Clear all filters?")))
        return;
    SetFilterGrid();
    SetFilters();
}

void TFilterForm::OkBtnClick()
{
    commitOpenEditor();
    if (isBlankFilterList(m_filterGrid))
        m_engine.ClearAllFilters();
    else
        SetFilters();
    accept();
}

void TFilterForm::CancelBtnClick()
{
    // What was typed stays in the list; it is applied with the next Ok or quick filter click.
    commitOpenEditor();
    reject();
}

void TFilterForm::FilterSaveBtnClick()
{
    commitOpenEditor();
    if (isBlankFilterList(m_filterGrid)) {
        m_host.showWarning(
            QStringLiteral("There are no filters to save, you must enter filters before saving."));
        return;
    }
    const QString chosen = m_host.chooseSaveFile(QStringLiteral("Save filter set"), WorkingDir,
                                                 filterSetDialogFilter(), filterSetProposedName());
    if (chosen.isEmpty())
        return;
    const QString target = ForceExtension(chosen, filterSetFileType());
    const RecordResult result = SaveFilterSet(m_filterGrid, target);
    if (!result.ok()) {
        m_host.showWarning(result.error);
        return;
    }
    WorkingDir = workingFolderOf(target);
}

void TFilterForm::FilterOpenBtnClick()
{
    commitOpenEditor();
    const QString path = m_host.chooseOpenFile(QStringLiteral("Open filter set"), WorkingDir,
                                               filterSetDialogFilter());
    if (path.isEmpty())
        return;
    // The rows read replace the list; they are applied with the next Ok or quick filter click.
    const RecordResult result = LoadFilterSet(path, m_filterGrid);
    if (!result.ok()) {
        m_host.showWarning(result.error);
        return;
    }
    WorkingDir = workingFolderOf(path);
}

bool TFilterForm::FilterGridCanEditCell(int ACol, int ARow) const
{
    if (ARow < 1)
        return false;
    if (ACol == filtercol::Value)
        return !m_filterGrid.cell(filtercol::CompareType, ARow).isEmpty();
    return true;
}

bool TFilterForm::FilterGridHasComboBox(int ACol, int ARow) const
{
    if (ARow < 1)
        return false;
    if (ACol == filtercol::Column)
        return true;
    if (ACol == filtercol::CompareType)
        return !m_filterGrid.cell(filtercol::Column, ARow).isEmpty() || m_editingColumnNameRow == ARow;
    return false;
}

QStringList TFilterForm::FilterGridGetEditorProp(int ACol, int ARow)
{
    if (ACol == filtercol::Column)
        return filterColumnNames();
    if (ACol != filtercol::CompareType)
        return {};
    isNumber = false;
    const QString name = m_filterGrid.cell(filtercol::Column, ARow);
    if (name.isEmpty())
        return {};
    if (isTextFilterColumn(name))
        return textCompareTypes();
    isNumber = true;
    return numberCompareTypes();
}

void TFilterForm::FilterGridComboChange(int ACol, int ARow, const QString & /*entry*/)
{
    if (ACol == filtercol::Column)
        m_filterGrid.setCell(filtercol::CompareType, ARow, QString());
}

void TFilterForm::FilterGridKeyPress(QChar key)
{
    PressedKey = key;
}

void TFilterForm::keyWarning(const QString &message)
{
    // While the box is up the cell editor loses the focus and commits what it holds; that
    // commit is refused without a second warning.
    m_keyWarningShown = true;
    m_host.showWarning(message);
    m_keyWarningShown = false;
}

bool TFilterForm::valueIsAcceptable(int ARow, const QString &value)
{
    if (value.isEmpty())
        return true;
    QString warning;
    const QString name = m_filterGrid.cell(filtercol::Column, ARow);
    double number = 0;
    if (std::any_of(value.begin(), value.end(),
                    [](QChar c) { return filterValueRefusedCharacters().contains(c); }))
        warning = QStringLiteral("Invalid Character");
    else if (!name.isEmpty() && !isTextFilterColumn(name)
             && !readFilterNumber(value, m_engine.decimalSeparator(), number))
        warning = QStringLiteral("Invalid number, please enter numbers only");
    if (warning.isEmpty())
        return true;
    if (m_keyWarningShown)
        return false; // the key check is telling it already
    // Told after the commit is over: a message box in the middle of it would run the event
    // loop under an editor that is being closed.
    QTimer::singleShot(0, this, [this, warning] { m_host.showWarning(warning); });
    return false;
}

void TFilterForm::setValueEditor(QLineEdit *editor)
{
    m_valueEditor = editor;
}

void TFilterForm::emptyValueCell(int row)
{
    m_filterGrid.setCell(filtercol::Value, row, QString());
    if (m_valueEditor)
        m_valueEditor->clear();
}

void TFilterForm::FilterGridKeyUp()
{
    const QModelIndex current = FilterGrid->currentIndex();
    if (!current.isValid() || current.column() != filtercol::Value)
        return;
    const int row = current.row() + 1;
    if (m_filterGrid.cell(filtercol::CompareType, row).isEmpty()) {
        keyWarning(QStringLiteral("You must select a compare type before adding a value"));
        return;
    }
    if (filterValueRefusedCharacters().contains(PressedKey)) {
        keyWarning(QStringLiteral("Invalid Character"));
        emptyValueCell(row);
        return;
    }
    // The row being typed in decides, not whichever compare-type list was prepared last.
    const QString name = m_filterGrid.cell(filtercol::Column, row);
    isNumber = !name.isEmpty() && !isTextFilterColumn(name);
    if (isNumber && !typesNumber(PressedKey)) {
        keyWarning(QStringLiteral("Invalid number, please enter numbers only"));
        emptyValueCell(row);
    }
}

bool TFilterForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the grid and on value editors only. An editor being destroyed is no
    // longer a QLineEdit by then and drops out here.
    const bool ours = watched == FilterGrid || qobject_cast<QLineEdit *>(watched);
    if (ours && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Keys that type no character (arrows, Tab, Shift) and control characters such as
        // Backspace and Delete are not tested.
        m_keyTyped = !text.isEmpty() && text[0] >= u' ' && text[0] != QChar(0x7F);
        if (m_keyTyped)
            FilterGridKeyPress(text[0]);
    } else if (ours && event->type() == QEvent::KeyRelease && m_keyTyped) {
        m_keyTyped = false;
        // The check may show a warning. Shown from here, the box would take the focus while the
        // key release is still being delivered to the editor, which the focus change destroys:
        // the check runs once the event is done, with the key it is about.
        QTimer::singleShot(0, this, [this, key = PressedKey] {
            PressedKey = key;
            FilterGridKeyUp();
        });
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tallyglass
