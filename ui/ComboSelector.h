#pragma once

// A drop-down list seen as a catalogue selector: each entry keeps the whole category item text
// ("<Z>" link "</Z>" caption) and shows only its caption. Filling never selects an entry and
// never reports a change, so a refill does not set off the next handler of the chain.

#include "CategorySelector.h"

class QComboBox;

namespace tallyglass {

class ComboSelector final : public CategorySelector
{
public:
    explicit ComboSelector(QComboBox *combo) : m_combo(combo) {}

    void clear() override;
    void add(const QString &text) override;
    int count() const override;
    QString item(int i) const override;
    void setItem(int i, const QString &text) override;

    // The whole item text of the selected entry; empty with nothing selected.
    QString selectedItem() const;
    // What a selector shows for an item: its caption, with character references resolved.
    static QString displayText(const QString &item);

private:
    QComboBox *m_combo;
};

} // namespace tallyglass
