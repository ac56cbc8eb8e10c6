/*
 * Tells the user whether a newer version exists and offers to fetch it. Loading the window builds
 * the widgets, hooks the window's closed signal and then sends the request; the reply is stored in
 * m_model, and fill turns it into one of two appearances. Until a reply comes, the title and
 * version labels are blank and both lower buttons show. Both ways out share the same closing
 * steps, during which m_closing is true so that the closed signal does not start them a second
 * time.
 */
#include "home/JK_CheckUpdateWindowController.h"

#include "core/BaseView.h"
#include "core/BaseWindow.h"
#include "core/FramelessWindow.h"
#include "core/GetManager.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/WebPages.h"
#include "core/WidgetFactory.h"
#include "core/WindowBackgroundDrag.h"
#include "platform/JsonMapper.h"
#include "platform/WidgetStyle.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

JK_CheckUpdateWindowController::JK_CheckUpdateWindowController(QObject* parent)
    : BaseWindowController(parent) {
}

// A version set on the application wins; the DOLMESK_VERSION macro, fixed at compile time, serves
// only when that is empty. The request and the text for the newest version both call this, so the
// number sent is the number shown.
QString JK_CheckUpdateWindowController::currentVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(DOLMESK_VERSION) : version;
}

QJsonObject JK_CheckUpdateWindowController::requestParameters() {
    return QJsonObject{{QStringLiteral("client"), QStringLiteral("client-mac")},
                       {QStringLiteral("currentVersion"), currentVersion()}};
}

void JK_CheckUpdateWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    // The widgets must exist before getUpdate sends the request, because fill writes to them
    // without null checks.
    setupUI();
    // The window manager's close does what the window's own close buttons do (a forced update
    // quits; otherwise the opener gets its window back).
    connect(static_cast<BaseWindow*>(window()), &BaseWindow::closed, this, [this] {
        // closeClick and updateClick close the window themselves. Without this test a closed
        // signal raised by their own close() would run closeAction again.
        if (!m_closing) {
            closeClick();
        }
    });
    getUpdate();
}

void JK_CheckUpdateWindowController::setupUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("版本更新"));
    w->setFixedSize(defaultWindowSize());
    // The green band with its close control is the window's title bar.
    FramelessWindow::install(w, defaultWindowSize(), false);
    const int width = defaultWindowSize().width();
    auto* band = WidgetFactory::colourView(w, QStringLiteral("#4DC975"));
    band->setGeometry(0, 0, width, 96);
    WindowBackgroundDrag::addTitleBar(w, band);

    // A child of the window, not of the band, and made after it, so it is stacked above the band.
    // In the 420 wide window it covers x 380 to 408.
    m_rightCloseBtn = WidgetFactory::imageButton(w, QStringLiteral("关闭白色"), QStringLiteral("关闭"));
    m_rightCloseBtn->setGeometry(width - 40, 10, 28, 28);
    connect(m_rightCloseBtn, &QPushButton::clicked, this, &JK_CheckUpdateWindowController::closeClick);

    m_updateTitleLabel = WidgetFactory::label(band, QStringLiteral("版本更新"), 20, QStringLiteral("#FFFFFF"),
                                              Qt::AlignCenter);
    m_updateTitleLabel->setGeometry(0, 20, width, 30);
    m_versionLabel = WidgetFactory::label(band, QString(), 14, QStringLiteral("#FFFFFF"), Qt::AlignCenter);
    m_versionLabel->setGeometry(0, 56, width, 24);

    m_titleLabel = WidgetFactory::label(w, QString(), 15, QStringLiteral("#333333"));
    m_titleLabel->setGeometry(30, 112, width - 60, 24);
    m_updateContentTextView = new QPlainTextEdit(w);
    m_updateContentTextView->setReadOnly(true);
    m_updateContentTextView->setFrameShape(QFrame::NoFrame);
    m_updateContentTextView->setAccessibleName(QStringLiteral("更新内容"));
    WidgetFactory::setPixelSize(m_updateContentTextView, 14);
    m_updateContentTextView->setGeometry(30, 144, width - 60, 160);

    m_closeBtn = new QPushButton(QStringLiteral("暂不更新"), w);
    m_closeBtn->setAccessibleName(m_closeBtn->text());
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setBackGroundColor(m_closeBtn, Qt::white,
                                 NSColor::colorWithHexString(QStringLiteral("#4DC975")), 1, 10);
    WidgetStyle::set(m_closeBtn, QStringLiteral("color"), QStringLiteral("#4DC975"));
    WidgetFactory::setPixelSize(m_closeBtn, 14);
    m_closeBtn->setGeometry(40, 330, 160, 40);
    connect(m_closeBtn, &QPushButton::clicked, this, &JK_CheckUpdateWindowController::closeClick);

    m_updateBtn = new QPushButton(w);
    m_updateBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(m_updateBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            QStringLiteral("立即更新"), 10, 14);
    m_updateBtn->setAccessibleName(QStringLiteral("立即更新"));
    // Ends at x 380, so the two buttons have 20 between them and 40 free on either side of the 420
    // wide window.
    m_updateBtn->setGeometry(220, 330, 160, 40);
    connect(m_updateBtn, &QPushButton::clicked, this, &JK_CheckUpdateWindowController::updateClick);
}

// The reply may arrive after the controller has been destroyed; the QPointer is null by then and
// the reply is dropped. The failure handler does nothing, so after a failed request the window
// stays as setupUI left it and can still be closed.
void JK_CheckUpdateWindowController::getUpdate() {
    QPointer<JK_CheckUpdateWindowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/common/appConf"), requestParameters(), 0,
        [self](const QJsonValue& data, const QString&) {
            if (self) {
                self->m_model = JsonMapper::modelWithDictionary<JKUpdateModel>(data);
                self->fill(self->m_model);
            }
        },
        [](const QString&, int) {});
}

void JK_CheckUpdateWindowController::fill(const JKUpdateModel& model) {
    // Only the exact text "1" counts as an available update; any other value, an empty one
    // included, takes the path below and reports this version as the newest.
    if (model.update() == QLatin1String("1")) {
        m_titleLabel->show();
        m_titleLabel->setText(QStringLiteral("发现有新版本%1,建议升级使用!").arg(model.NewVersion()));
        m_versionLabel->setText(QStringLiteral("V%1").arg(model.NewVersion()));
        m_updateContentTextView->setPlainText(model.updateLog());
        return;
    }
    m_titleLabel->hide();
    m_versionLabel->setText(QStringLiteral("版本号V%1").arg(currentVersion()));
    WidgetFactory::setPixelSize(m_versionLabel, 18);
    // The version text grows from 14 to 18 pixels, and the label moves from y 56 to 46 within the
    // band.
    m_versionLabel->move(m_versionLabel->x(), m_versionLabel->y() - 10);
    m_updateTitleLabel->setText(QStringLiteral("更新"));
    m_updateContentTextView->setPlainText(QStringLiteral("当前版本为最新版本!"));
    // With nothing to fetch or put off, both lower buttons go and the close control in the band
    // remains.
    m_updateBtn->hide();
    m_closeBtn->hide();
}

void JK_CheckUpdateWindowController::updateClick() {
    WebPages::openSecure(WebPages::storePage());
    // Raised before closeAction and not just before close(), because the callback may close the
    // window itself.
    m_closing = true;
    if (closeAction) {
        closeAction();
    }
    close();
    m_closing = false;
    if (m_homeWC) {
        m_homeWC->showWindow();
    }
    // exit only tells the event loop to end with code 0 and then returns, so this method still
    // finishes normally before the program leaves the loop.
    QCoreApplication::exit(0);
}

void JK_CheckUpdateWindowController::closeClick() {
    m_closing = true;
    if (closeAction) {
        closeAction();
    }
    close();
    // Lowered again so that, if the window is shown once more, a close by the window manager is
    // handled as before.
    m_closing = false;
    // Null when no home window was set or when it has since been destroyed; closing then brings
    // nothing back.
    if (m_homeWC) {
        m_homeWC->showWindow();
    }
}

// Stores a QPointer and takes no ownership. Passing null switches off the return to the home
// window.
void JK_CheckUpdateWindowController::setHomeWC(BaseWindowController* home) {
    m_homeWC = home;
}
