/*
 * Offers one tile per child and switches the session to the chosen one. setUpUI builds the tiles
 * from m_dataSource; a click on a tile comes back through selectStudent, which updates the flags
 * in m_dataSource and refills the tiles from it. sureClick sends m_selectStuModel to the server,
 * and the session changes only when the request succeeds. The children have to be set before the
 * window loads, since setDataSource rebuilds no tiles.
 */
#include "home/JK_SelectStuWindowController.h"

#include "core/GetManager.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/Singleton.h"
#include "core/WidgetFactory.h"
#include "home/JK_SelectStuView.h"
#include "signin/JK_LoginViewController.h"
#include "signin/LoginSession.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

JK_SelectStuWindowController::JK_SelectStuWindowController(QObject* parent) : BaseWindowController(parent) {
}

void JK_SelectStuWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("选择孩子"));
    w->setFixedSize(defaultWindowSize());
    QLabel* title = WidgetFactory::label(w, QStringLiteral("请选择要上课的孩子"), 20,
                                         QStringLiteral("#333333"), Qt::AlignCenter);
    title->setGeometry(0, 28, w->width(), 32);
    m_studentBackView = new QWidget(w);
    m_studentBackView->setObjectName(QStringLiteral("studentBackView"));
    m_studentBackView->setGeometry((w->width() - kTilesWidth) / 2, 80, kTilesWidth, kTileHeight);
    m_sureBtn = new QPushButton(w);
    m_sureBtn->setCursor(Qt::PointingHandCursor);
    m_sureBtn->setGeometry((w->width() - 200) / 2, 330, 200, 40);
    connect(m_sureBtn, &QPushButton::clicked, this, &JK_SelectStuWindowController::sureClick);
    // Comes last because it writes to m_sureBtn and m_studentBackView, which are created just
    // above.
    setUpUI();
}

void JK_SelectStuWindowController::setUpUI() {
    NSButton::setTitleColor(m_sureBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            QStringLiteral("确定"), 15, 15);
    m_sureBtn->setAccessibleName(QStringLiteral("确定"));
    // The old tiles are destroyed at once, so setUpUI must not be called from within a tile's
    // selectStuAction: that tile's click would still be running.
    qDeleteAll(m_allStuViews);
    m_allStuViews.clear();
    const int n = int(m_dataSource.size());
    if (n == 0) {
        QLabel* none = WidgetFactory::label(m_studentBackView, QStringLiteral("该账号下暂无孩子信息"), 16,
                                            QStringLiteral("#999999"), Qt::AlignCenter);
        none->setGeometry(0, 0, kTilesWidth, kTileHeight);
        return;
    }
    // The early return above keeps n from being 0. Three children get 280 each; a remainder of the
    // integer division stays empty at the right.
    const int tileWidth = kTilesWidth / n;
    QPointer<JK_SelectStuWindowController> self(this);
    for (int i = 0; i < n; ++i) {
        GHLoginStudentListsModel& child = m_dataSource[i];
        child.setIndex(i);
        auto* tile = new JK_SelectStuView(m_studentBackView);
        // Marked before setModel so that the tile is drawn as chosen, and copied to
        // m_selectStuModel so that the sure button has a child to send even if no tile was
        // clicked.
        if (i == 0) {
            child.setIsSelect(true);
            m_selectStuModel = child;
        }
        tile->setModel(child);
        tile->setGeometry(tileWidth * i, 0, tileWidth, kTileHeight);
        tile->show();
        tile->selectStuAction = [self](const GHLoginStudentListsModel& chosen) {
            if (self) {
                self->selectStudent(chosen);
            }
        };
        m_allStuViews.append(tile);
    }
}

void JK_SelectStuWindowController::selectStudent(const GHLoginStudentListsModel& child) {
    for (GHLoginStudentListsModel& c : m_dataSource) {
        // Children are matched by studentID, not by position, and the flag is rewritten for each
        // one, so the previous choice is cleared in the same pass.
        c.setIsSelect(c.studentID() == child.studentID());
        if (c.isSelect()) {
            m_selectStuModel = c;
        }
    }
    m_selectStuModel.setIsSelect(true);
    // child can refer to the model held by one of these tiles, which setModel overwrites, so it
    // must not be read from here on. Both sizes are checked because setDataSource can change the
    // list while the old tiles remain.
    for (int i = 0; i < m_allStuViews.size() && i < m_dataSource.size(); ++i) {
        m_allStuViews[i]->setModel(m_dataSource.at(i));
    }
}

void JK_SelectStuWindowController::sureClick() {
    if (m_dataSource.isEmpty()) {
        // No child to switch to: the parent goes on to the home window, where children are added.
        if (clickAction) {
            clickAction(0);
        }
        orderOut();
        return;
    }
    // One request at a time: further presses are ignored until either reply handler clears the
    // flag.
    if (m_requestPending) {
        return;
    }
    m_requestPending = true;
    const QJsonObject parameters{{QStringLiteral("customerId"), m_model.customerId()},
                                 {QStringLiteral("studentId"), m_selectStuModel.studentID()}};
    QPointer<JK_SelectStuWindowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/customer/login/choiceStudent"), parameters, 0,
        [self](const QJsonValue& data, const QString&) {
            if (!self) {
                return;
            }
            self->m_requestPending = false;
            // The session, token and sign-in flag are written before clickAction, so its receiver
            // already finds the new state. The student token is replaced only when the reply
            // carries one.
            LoginSession::store(self->m_model, &self->m_selectStuModel);
            if (const std::optional<QString> token = LoginSession::studentToken(data)) {
                Singleton::defaultSingleton()->setStudentToken(*token);
            }
            Singleton::defaultSingleton()->setIsLogin(true);
            if (self->clickAction) {
                self->clickAction(0);
            }
            self->orderOut();
        },
        [self](const QString&, int) {
            if (self) {
                // After a failure the window stays open and the session is untouched; clearing the
                // flag lets the parent press the button again.
                self->m_requestPending = false;
            }
        });
}

JK_LoginViewController* JK_SelectStuWindowController::loginVC() const {
    return m_loginVC;
}

void JK_SelectStuWindowController::setLoginVC(JK_LoginViewController* loginVC) {
    m_loginVC = loginVC;
}
