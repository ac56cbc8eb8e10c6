/*
 * Builds the part of a test page that its subclasses share and leaves the inside of the panel to
 * buildContent(). A show event of the root widget reaches the subclass as pageWillAppear(), and a
 * device change of the page's own kind as devicesChanged(). The subclass answers either with
 * listDevices(), which refills the popup and then lays the page out again, since the number of
 * visible answers may have changed.
 */
#include "devicecheck/DeviceTestPage.h"

#include "core/BaseView.h"
#include "core/WidgetFactory.h"
#include "devicecheck/DeviceCheckStyle.h"
#include "devicecheck/DevicePopup.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {
// The panel ends at 14 + 342 = 356; the question runs from 368 to 394, which leaves 12 pixels
// above it and 12 below.
constexpr int kQuestionTop = 368;
constexpr int kAnswerTop = 406;
constexpr int kAnswerWidth = 140;
constexpr int kAnswerHeight = 40;
} // namespace

DeviceTestPage::DeviceTestPage(int type, const Texts& texts, bool reversed, QObject* parent)
    : BaseViewController(parent), m_type(type), m_texts(texts), m_reversed(reversed),
      m_manager(this, [this](int changed) {
          // Before the view is loaded there is no popup to refill, so such a change is dropped.
          if (changed == m_type && isViewLoaded()) {
              devicesChanged();
          }
      }) {
}

DeviceTestPage::~DeviceTestPage() = default;

QWidget* DeviceTestPage::makeView() {
    auto* view = new QWidget;
    view->resize(800, 475);
    return view;
}

void DeviceTestPage::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* root = view();
    m_backGrayView = DeviceCheckStyle::grayPanel(root);
    m_kindLabel = WidgetFactory::label(m_backGrayView, m_texts.kind, 15, QStringLiteral("#333333"));
    m_kindLabel->setGeometry(24, 20, 84, 32);
    QComboBox* box = DeviceCheckStyle::popup(m_backGrayView, QStringLiteral("选择") + m_texts.kind,
                                             QStringLiteral("#FFFFFF"));
    box->setGeometry(108, 20, 300, 32);
    box->setPlaceholderText(QStringLiteral("选择设备"));
    m_popup = new DevicePopup(box, m_texts.noneText, m_reversed, this);

    m_questionLabel =
        WidgetFactory::label(root, m_texts.question, 16, QStringLiteral("#333333"), Qt::AlignCenter);
    m_negativeBtn = DeviceCheckStyle::filledButton(root, m_texts.negative, QStringLiteral("#FF5736"), 20, 15);
    m_positiveBtn = DeviceCheckStyle::filledButton(root, m_texts.positive, QStringLiteral("#4DC975"), 20, 15);
    // Called once the popup and both answer buttons exist, because subclasses connect to them
    // there.
    buildContent(m_backGrayView);
    root->installEventFilter(this);
    layoutPage();
}

QComboBox* DeviceTestPage::SelectDevicePopUpBtn() const {
    return m_popup ? m_popup->popup() : nullptr;
}

bool DeviceTestPage::eventFilter(QObject* watched, QEvent* event) {
    if (isViewLoaded() && watched == view()) {
        if (event->type() == QEvent::Resize) {
            layoutPage();
        } else if (event->type() == QEvent::Show) {
            pageWillAppear();
        }
    }
    return BaseViewController::eventFilter(watched, event);
}

void DeviceTestPage::layoutPage() {
    const int width = view()->width();
    const int left = (width - kContentWidth) / 2;
    m_backGrayView->setGeometry(left, kPanelTop, kContentWidth, kPanelHeight);
    m_questionLabel->setGeometry(left, kQuestionTop, kContentWidth, 26);
    // isHidden() reports the button's own flag, so this also works while the page itself is not on
    // screen. With a width of 800 the two answers start at 250 and 410; a lone negative answer
    // starts at 330.
    if (m_positiveBtn->isHidden()) {
        m_negativeBtn->setGeometry(width / 2 - kAnswerWidth / 2, kAnswerTop, kAnswerWidth, kAnswerHeight);
    } else {
        m_negativeBtn->setGeometry(width / 2 - kAnswerWidth - 10, kAnswerTop, kAnswerWidth, kAnswerHeight);
        m_positiveBtn->setGeometry(width / 2 + 10, kAnswerTop, kAnswerWidth, kAnswerHeight);
    }
}

void DeviceTestPage::listDevices() {
    // Loads the view if need be, so that the popup and buttons used below exist.
    view();
    RtcDeviceManager* devices = manager();
    // Without a manager the list is empty, which is treated like a kind without devices.
    m_popup->setDevices(devices ? devices->listDevices(m_type) : QList<rtc::DeviceInfo>());
    m_positiveBtn->setVisible(!m_popup->isEmpty());
    layoutPage();
}

int DeviceTestPage::negativeStatus() const {
    return m_popup && !m_popup->isEmpty() ? 0 : 3;
}

void DeviceTestPage::releaseDevices() {
    // The test has to stop while the manager is still held: the camera page, for one, reaches it
    // through heldManager() and could not end its check after the drop.
    setStopTest(true);
    m_manager.drop();
}

void DeviceTestPage::answer(int status) {
    if (clickAction) {
        clickAction(status);
    }
}
