#pragma once

// The drop-down lists that the catalogue fills (list, main category, sub-category), seen only
// through their entry list. The fillers never select an entry and never read a selection: what
// is selected belongs to whoever shows the selector.

#include <QString>
#include <QStringList>

namespace tallyglass {

class CategorySelector
{
public:
    virtual ~CategorySelector() = default;

    // Removes every entry; afterwards nothing is selected.
    virtual void clear() = 0;
    // Appends an entry at the end. Must not select it: a combo box that picks its first entry
    // on its own has to be put back to "no selection" (and must not report that as a change).
    virtual void add(const QString &text) = 0;
    virtual int count() const = 0;
    // Entry `i`, 0-based; an empty text outside 0..count()-1.
    virtual QString item(int i) const = 0;
    // Replaces entry `i` in place; ignored outside 0..count()-1.
    virtual void setItem(int i, const QString &text) = 0;
};

// A selector over a plain list of texts: the command-line front and the tests use it.
class StringListSelector final : public CategorySelector
{
public:
    void clear() override;
    void add(const QString &text) override;
    int count() const override;
    QString item(int i) const override;
    void setItem(int i, const QString &text) override;

    const QStringList &items() const { return m_items; }

private:
    QStringList m_items;
};

} // namespace tallyglass
