// The scroll views: the scroller below a table's header, wheel pulls past the top and the bottom,
// the busy flags and the scroll-position hook.
#include "widgets/JustRefreshLoadView.h"
#include "widgets/JustScrollView.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Sends one wheel notch (120 = towards the top, -120 = towards the bottom) to the view.
bool wheel(QAbstractScrollArea& view, int deltaY) {
    // A scroll area gets its wheel events through its viewport, so the event goes there and not to
    // the view itself.
    QWidget* viewport = view.viewport();
    const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, deltaY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
    // Lets a caller tell a wheel that was taken from one left for the parent, even when nothing
    // moved.
    return event.isAccepted();
}

// Has no parent until setWidget() takes ownership. At 280 it is narrower than the 300 wide views,
// so the height is what gives room to scroll.
QWidget* tallContent(int height) {
    auto* content = new QWidget;
    content->resize(280, height);
    return content;
}

// Counts the calls of the three hooks. The lambdas capture this, so the object must stay where it
// is once attach() has run.
struct Hooks {
    int refreshes = 0;
    int loads = 0;
    // One entry per call, null when no wheel caused the change. The events live on the stack of
    // wheel() and are gone afterwards, so the pointers may be counted and compared with null but
    // not dereferenced.
    QList<QWheelEvent*> scrollEvents;
    JustRefreshLoadView* seen = nullptr;
    void attach(JustRefreshLoadView& view) {
        view.setHalfRefreshBlock([this](JustRefreshLoadView* v) {
            ++refreshes;
            seen = v;
        });
        view.setHalfLoadBlock([this](JustRefreshLoadView* v) {
            ++loads;
            seen = v;
        });
        view.setScrollWheelBlock([this](JustRefreshLoadView* v, QWheelEvent* e) {
            scrollEvents << e;
            seen = v;
        });
    }
};

// A shown 300 × 200 view over a 1000 high page, with counting hooks.
struct Scroller {
    JustRefreshLoadView view;
    Hooks hooks;
    // Relies on view being declared above it, since members are initialised in declaration order.
    QScrollBar* bar = view.verticalScrollBar();
    explicit Scroller(bool withHooks = true) {
        view.resize(300, 200);
        view.setWidget(tallContent(1000));
        // Hooks go in before show(), so a scroll call caused by showing would be counted as well.
        if (withHooks) {
            hooks.attach(view);
        }
        view.show();
    }
};

} // namespace

class TestJustRefreshLoadView : public QObject {
    Q_OBJECT

private slots:
    void scrollerStartsBelowATableHeader() {
        JustScrollView view;
        view.resize(300, 200);
        auto* table = new QTableView;
        // Owned by the table, which the view owns in turn after setWidget().
        auto* model = new QStandardItemModel(40, 3, table);
        table->setModel(model);
        table->horizontalHeader()->setFixedHeight(23);
        table->resize(300, 900);
        view.setWidget(table);
        QCOMPARE(view.headerOffset(), qint64(23));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Qt puts a scroll bar inside a container widget, and it is that container which has to
        // start below the header.
        QWidget* scroller = view.verticalScrollBar()->parentWidget();
        QVERIFY(scroller->isVisible());
        // Taken from the style, so the expected rectangles hold whatever width the platform gives
        // its bars. With the 23 high header the first one is 177 high and the second 237.
        const int w = view.verticalScrollBar()->sizeHint().width();
        QCOMPARE(scroller->geometry(), QRect(300 - w, 23, w, 200 - 23));
        view.resize(320, 260);
        QCOMPARE(scroller->geometry(), QRect(320 - w, 23, w, 260 - 23));
        // A hidden header takes no room.
        table->horizontalHeader()->hide();
        QCOMPARE(view.tableHeaderOffsetFromSuperview(), qint64(0));
    }

    // Plain content has no header to leave out, so the offset is 0 and the bar runs from the top
    // edge to the bottom.
    void withoutATableTheScrollerSpansTheHeight() {
        JustScrollView view;
        view.resize(300, 200);
        view.setWidget(tallContent(900));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.headerOffset(), qint64(0));
        const int w = view.verticalScrollBar()->sizeHint().width();
        QCOMPARE(view.verticalScrollBar()->parentWidget()->geometry(), QRect(300 - w, 0, w, 200));
    }

    // The baseline: with no hooks set, the wheel must scroll as in an ordinary scroll area.
    void wheelScrollsWithoutHooks() {
        Scroller scroller(false);
        JustRefreshLoadView& view = scroller.view;
        QScrollBar* bar = scroller.bar;
        QCOMPARE(bar->value(), 0);
        wheel(view, -120);
        QVERIFY(bar->value() > 0);
        const int down = bar->value();
        wheel(view, 120);
        QVERIFY(bar->value() < down);
    }

    void pullPastTheTopRunsTheRefreshHookOnce() {
        Scroller scroller;
        JustRefreshLoadView& view = scroller.view;
        Hooks& hooks = scroller.hooks;
        wheel(view, 120);
        // Still at the top, but the first pull has set the half-refreshing flag, and that blocks a
        // second call until the flag is cleared.
        wheel(view, 120);
        QCOMPARE(hooks.refreshes, 1);
        QCOMPARE(hooks.seen, &view);
        QVERIFY(view.isHalfRefreshing());
        QVERIFY(!view.isHalfLoading());
        // Ending the refresh is up to the user of the view; only then does the next pull count
        // again.
        view.setIsHalfRefreshing(false);
        wheel(view, 120);
        QCOMPARE(hooks.refreshes, 2);
        // Away from the top an upward pull is plain scrolling.
        view.setIsHalfRefreshing(false);
        view.verticalScrollBar()->setValue(300);
        wheel(view, 120);
        QCOMPARE(hooks.refreshes, 2);
        QVERIFY(view.verticalScrollBar()->value() < 300);
        QCOMPARE(hooks.loads, 0);
    }

    void pullPastTheBottomRunsTheLoadHookOnce() {
        Scroller scroller;
        JustRefreshLoadView& view = scroller.view;
        Hooks& hooks = scroller.hooks;
        QScrollBar* bar = view.verticalScrollBar();
        // One notch does not cover the 800 or so that can be scrolled, so this only moves the
        // page.
        wheel(view, -120); // not at the bottom yet
        QCOMPARE(hooks.loads, 0);
        bar->setValue(bar->maximum());
        wheel(view, -120);
        wheel(view, -120);
        QCOMPARE(hooks.loads, 1);
        QVERIFY(view.isHalfLoading());
        // Same rule as for refreshing: the flag stays set until it is cleared from outside.
        view.setIsHalfLoading(false);
        wheel(view, -120);
        QCOMPARE(hooks.loads, 2);
        QCOMPARE(hooks.refreshes, 0);
    }

    void busyViewDropsTheWheel_data() {
        QTest::addColumn<bool>("refreshing");
        QTest::newRow("refreshing") << true;
        QTest::newRow("loading") << false;
    }

    // These are the full busy flags, not the half ones the pulls set. Either of them alone stops
    // both directions: no scrolling, no pull hook and no scroll hook.
    void busyViewDropsTheWheel() {
        QFETCH(bool, refreshing);
        Scroller scroller;
        JustRefreshLoadView& view = scroller.view;
        Hooks& hooks = scroller.hooks;
        if (refreshing) {
            view.setIsRefreshing(true);
        } else {
            view.setIsLoading(true);
        }
        QScrollBar* bar = view.verticalScrollBar();
        QVERIFY(wheel(view, 120)); // taken and dropped
        QVERIFY(wheel(view, -120));
        QCOMPARE(bar->value(), 0);
        bar->setValue(bar->maximum());
        // Read after the jump to the bottom, because setValue() runs the scroll hook itself; only
        // calls made by the two wheels below would raise it.
        const int scrollHooks = hooks.scrollEvents.size();
        // Without the busy flag this one would run the load hook and the next one would scroll up.
        wheel(view, -120);
        wheel(view, 120);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(!view.isHalfRefreshing());
        QVERIFY(!view.isHalfLoading());
        QCOMPARE(hooks.refreshes + hooks.loads, 0);
        QCOMPARE(hooks.scrollEvents.size(), scrollHooks);

        // Both are cleared, whichever the data row had set, and the wheel works again.
        view.setIsRefreshing(false);
        view.setIsLoading(false);
        wheel(view, 120);
        QVERIFY(bar->value() < bar->maximum());
    }

    void positionChangesRunTheScrollHook() {
        Scroller scroller;
        JustRefreshLoadView& view = scroller.view;
        Hooks& hooks = scroller.hooks;
        QVERIFY(hooks.scrollEvents.isEmpty()); // showing does not move it

        // The first change after the view is made runs the hook, without an event.
        view.verticalScrollBar()->setValue(40);
        QCOMPARE(hooks.scrollEvents.size(), 1);
        QCOMPARE(hooks.scrollEvents.first(), nullptr);
        QCOMPARE(hooks.seen, &view);
        // Setting the value it already has is no change, so the hook stays quiet.
        view.verticalScrollBar()->setValue(40);
        QCOMPARE(hooks.scrollEvents.size(), 1);
        // Sideways or resizing without moving vertically runs nothing.
        view.widget()->resize(900, 1000);
        // Possible only because the page was just widened to 900, well beyond the view.
        view.horizontalScrollBar()->setValue(50);
        view.resize(310, 200);
        QCOMPARE(hooks.scrollEvents.size(), 1);
        wheel(view, -120);
        // One notch adds one entry, so a wheel that moves the page is not reported twice.
        QCOMPARE(hooks.scrollEvents.size(), 2);
        QVERIFY(view.verticalScrollBar()->value() > 40);
    }
};

QTEST_MAIN(TestJustRefreshLoadView)
#include "tst_justrefreshloadview.moc"
