#pragma once

// Answers the next real message box that the window shows, as a user would: waits until a
// QMessageBox is the active modal window, keeps its text and buttons, then acts on it (a key, a
// click, its close box) from inside the box's own event loop. For tests that must see what the
// real box does to focus and events, where the host's modal answerer would skip the box.

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace testing_support {

class RealMessageBox : public QObject
{
public:
    using Action = std::function<void(QMessageBox &)>;

    explicit RealMessageBox(Action act) : m_act(std::move(act))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            m_poll.stop();
            ++shown;
            text = box->text();
            for (QAbstractButton *b : box->buttons()) {
                if (b->isVisible())
                    visibleButtons << b->text().remove(u'&');
            }
            m_act(*box);
        });
        m_poll.start();
    }

    // The usual answers.
    static void pressEscape(QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); }
    static void pressEnter(QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); }
    static void closeWindow(QMessageBox &box) { box.close(); } // the title bar's close box
    static Action click(QMessageBox::StandardButton which)
    {
        return [which](QMessageBox &box) {
            QTest::mouseClick(box.button(which), Qt::LeftButton);
        };
    }

    int shown = 0;
    QString text;
    QStringList visibleButtons;

private:
    Action m_act;
    QTimer m_poll;
};

} // namespace testing_support

Q_DECLARE_METATYPE(testing_support::RealMessageBox::Action)
