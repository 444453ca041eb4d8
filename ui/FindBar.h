#pragma once

// The find bar under the results grid: a search box, "Find next" and "Find previous", the
// "Highlight" and "Match case" check boxes and a close button. It searches the cells' shown
// texts (tags removed) of the rows present, row by row from the current cell, wrapping around
// at either end; "Highlight" marks every occurrence. Hidden at start.

#include "RowCommands.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tallyglass {

class GridView;

class FindBar : public QWidget
{
    Q_OBJECT
public:
    explicit FindBar(GridView *view, QWidget *parent = nullptr);

    QLineEdit *searchBox() const { return m_edit; }
    // Shows the bar with the focus in its search box, or hides it.
    void setShown(bool shown);

    // Goes to the next (previous) occurrence from the current cell; false when there is none,
    // which the search box shows.
    bool findNext();
    bool findPrevious();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool find(bool forward);
    void updateHighlight();
    void showFound(bool found);

    GridView *m_view;
    QLineEdit *m_edit;
    QPushButton *m_next;
    QPushButton *m_previous;
    QCheckBox *m_highlight;
    QCheckBox *m_matchCase;
    QToolButton *m_close;
    QPalette m_editPalette;
};

} // namespace tallyglass
