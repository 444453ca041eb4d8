/*
 * Implements StringListSelector over a single QStringList.
 */
#include "CategorySelector.h"

namespace tallyglass {

void StringListSelector::clear()
{
    m_items.clear();
}

void StringListSelector::add(const QString &text)
{
    m_items.append(text);
}

int StringListSelector::count() const
{
    return int(m_items.size());
}

QString StringListSelector::item(int i) const
{
    // QStringList::value gives an empty QString for an index outside the list, so no separate
    // bounds check is needed.
    return m_items.value(i);
}

void StringListSelector::setItem(int i, const QString &text)
{
    if (i >= 0 && i < m_items.size())
        m_items[i] = text;
}

} // namespace tallyglass
