// The storefront, list and category selectors on the main window: the change chain, no entry
// selected after a refill, captions shown without the link, and "Clear" on the manual page.

#include "ComboSelector.h"
#include "MainFrm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tallyglass;

class SelectionChainTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_site = combo("AmazonSiteCB");
        m_source = combo("AmazonSourceCB");
        m_categories = combo("CategoriesCB");
        m_subs = combo("SubCategoriesCB");
    }
    void cleanup() { m_form.reset(); }

    void startsWithNothingSelected()
    {
        // The two storefronts of the built-in catalogue first, then today's others.
        QCOMPARE(m_site->count(), 21);
        QCOMPARE(m_site->itemText(0), QStringLiteral("amazon.com"));
        QCOMPARE(m_site->itemText(1), QStringLiteral("amazon.co.uk"));
        QCOMPARE(m_site->itemText(2), QStringLiteral("amazon.de"));
        QCOMPARE(m_site->currentIndex(), -1);
        for (QComboBox *c : {m_source, m_categories, m_subs})
            QCOMPARE(c->count(), 0);
        QCOMPARE(label("CatNameLabel")->text(), QStringLiteral("none"));
        QVERIFY(!m_site->isEditable());
    }

    void chainRefillsTheNextSelectorAndEmptiesTheRest()
    {
        m_site->setCurrentIndex(0);
        QCOMPARE(m_source->count(), 6);
        QCOMPARE(m_source->currentIndex(), -1);
        QCOMPARE(m_categories->count(), 0);

        m_source->setCurrentIndex(1); // Top Rated
        QCOMPARE(m_categories->count(), 33);
        QCOMPARE(m_categories->currentIndex(), -1);
        const int appliances = m_categories->findText(QStringLiteral("Appliances"));
        QVERIFY(appliances >= 0);
        // The entry keeps the whole item but shows only its caption.
        QCOMPARE(m_categories->itemData(appliances).toString(),
                 QStringLiteral("<Z>http://www.amazon.com/gp/top-rated/appliances/ref=zg_bs_nav_0</Z>Appliances"));

        m_categories->setCurrentIndex(0);
        QVERIFY(m_subs->count() > 0);
        QCOMPARE(m_subs->currentIndex(), -1);
        m_subs->setCurrentIndex(0);

        // Another list: main categories refilled on the new path, sub-categories emptied.
        m_source->setCurrentIndex(2);
        QCOMPARE(m_categories->currentIndex(), -1);
        QVERIFY(m_categories->itemData(0).toString().contains(QStringLiteral("/gp/new-releases/")));
        QCOMPARE(m_subs->count(), 0);

        // Another storefront: the three selectors below empty, lists refilled, none selected.
        m_categories->setCurrentIndex(3);
        m_site->setCurrentIndex(1);
        QCOMPARE(m_source->count(), 5);
        QCOMPARE(m_source->currentIndex(), -1);
        QCOMPARE(m_categories->count(), 0);
        QCOMPARE(m_subs->count(), 0);
        QCOMPARE(m_source->itemText(1), QStringLiteral("Hot New Releases"));
    }

    void clearEmptiesBothManualFields()
    {
        auto *edit = m_form->findChild<QLineEdit *>(QStringLiteral("CatLinkEdit"));
        edit->setText(QStringLiteral("http://www.amazon.com/gp/new-releases/books"));
        auto *clear = m_form->findChild<QPushButton *>(QStringLiteral("ClearCatsBtn"));
        QVERIFY(clear->isEnabled());
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(label("CatNameLabel")->text(), QString());
    }

private:
    QComboBox *combo(const char *name)
    {
        return m_form->findChild<QComboBox *>(QString::fromLatin1(name));
    }
    QLabel *label(const char *name) { return m_form->findChild<QLabel *>(QString::fromLatin1(name)); }

    std::unique_ptr<TMainForm> m_form;
    QComboBox *m_site = nullptr;
    QComboBox *m_source = nullptr;
    QComboBox *m_categories = nullptr;
    QComboBox *m_subs = nullptr;
};

QTEST_MAIN(SelectionChainTest)
#include "SelectionChainTest.moc"
