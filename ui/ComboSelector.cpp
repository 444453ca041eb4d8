#include "ComboSelector.h"

#include "CategoryItem.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace tallyglass {

QString ComboSelector::displayText(const QString &item)
{
    QString caption = CategoryItemCaption(item);
    // Captions are shown as the small HTML they are: a few captions carry "&amp;".
    caption.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return caption;
}

void ComboSelector::clear()
{
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    m_combo->setCurrentIndex(-1);
}

void ComboSelector::add(const QString &text)
{
    const QSignalBlocker block(m_combo);
    const int selected = m_combo->currentIndex();
    m_combo->addItem(displayText(text), text);
    m_combo->setCurrentIndex(selected); // a combo box picks its first entry by itself
}

int ComboSelector::count() const
{
    return m_combo->count();
}

QString ComboSelector::item(int i) const
{
    return (i >= 0 && i < m_combo->count()) ? m_combo->itemData(i).toString() : QString();
}

void ComboSelector::setItem(int i, const QString &text)
{
    if (i < 0 || i >= m_combo->count())
        return;
    const QSignalBlocker block(m_combo);
    m_combo->setItemData(i, text);
    m_combo->setItemText(i, displayText(text));
}

QString ComboSelector::selectedItem() const
{
    return item(m_combo->currentIndex());
}

} // namespace tallyglass
