/*
 * Builds the form its subclasses share and runs the request for an SMS code. windowDidLoad fixes
 * the window size, then buildCommon places the rows using the title and picker height the subclass
 * supplies. A picked country is stored in m_selectAreaModel, which the code request reads for its
 * dialling code. getCodeClick sends that request, and a successful reply starts the countdown.
 * When the window reports that it closed, windowDidClose stops the countdown, hides the picker and
 * shows the sign-in window again.
 */
#include "signin/JK_SmsCodeWindowController.h"

#include "core/BaseView.h"
#include "core/BaseWindow.h"
#include "core/EMRToast.h"
#include "core/GetManager.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"
#include "signin/CountryPickerHost.h"
#include "signin/JK_LoginViewController.h"
#include "signin/SmsCodeCountdown.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

JK_SmsCodeWindowController::JK_SmsCodeWindowController(QObject* parent) : BaseWindowController(parent) {
}

JK_SmsCodeWindowController::~JK_SmsCodeWindowController() = default;

QSize JK_SmsCodeWindowController::defaultWindowSize() const {
    return QSize(kWidth, 460);
}

// The default of 86 is filled in on first use, so this getter changes state and cannot be const.
// Once the flag is set, the stored country is returned untouched.
AreaModel JK_SmsCodeWindowController::selectAreaModel() {
    if (!m_hasSelectAreaModel) {
        m_selectAreaModel.setPhone_code(QStringLiteral("86"));
        m_hasSelectAreaModel = true;
    }
    return m_selectAreaModel;
}

QString JK_SmsCodeWindowController::dialCodeWithPlus() {
    return QStringLiteral("+%1").arg(selectAreaModel().phone_code());
}

QString JK_SmsCodeWindowController::dialCodeDigits() {
    return selectAreaModel().phone_code();
}

bool JK_SmsCodeWindowController::isSelectCountryVC() const {
    return m_countryPicker && m_countryPicker->isShown();
}

JK_SelectCountryController* JK_SmsCodeWindowController::selectCountryVC() const {
    return m_countryPicker ? m_countryPicker->picker() : nullptr;
}

qint64 JK_SmsCodeWindowController::time() const {
    return m_countdown ? m_countdown->time() : 0;
}

// Works upwards from the bottom edge: 5 below the picker, the picker, 5 above it, then the row
// itself. With a picker 200 high in a 460-high window the row starts at 460 - 200 - 5 - 5 - 40 =
// 210 and ends at 250, and the picker starts at 255.
int JK_SmsCodeWindowController::phoneRowTop() const {
    return defaultWindowSize().height() - pickerHeight() - 5 - 5 - kRowHeight;
}

void JK_SmsCodeWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    QWidget* w = window();
    w->setWindowTitle(windowTitle());
    w->setFixedSize(defaultWindowSize());
    m_content = w;
    // Has to run after m_content is set, since the form's top-level parts are parented to it. It
    // also calls pure virtual methods, so it could not run from the constructor.
    buildCommon();
    // The cast requires window() to be a BaseWindow. The slot is virtual, so a subclass override
    // runs here and must call the base version to keep the countdown stop and the return to
    // sign-in.
    connect(static_cast<BaseWindow*>(w), &BaseWindow::closed, this,
            &JK_SmsCodeWindowController::windowDidClose);
}

void JK_SmsCodeWindowController::buildCommon() {
    const QSize size = defaultWindowSize();
    // Created first so that it lies beneath its later siblings.
    m_backView = WidgetFactory::colourView(m_content, QStringLiteral("#FFFFFF"));
    m_backView->setGeometry(0, 0, size.width(), size.height());
    m_topView = WidgetFactory::colourView(m_content, QStringLiteral("#4DC975"));
    m_topView->setGeometry(0, 0, size.width(), 60);
    QLabel* title =
        WidgetFactory::label(m_topView, windowTitle(), 18, QStringLiteral("#FFFFFF"), Qt::AlignCenter);
    title->setGeometry(0, 0, size.width(), 60);

    const int top = phoneRowTop();
    BaseView* areaBox = WidgetFactory::fieldBox(m_content);
    areaBox->setGeometry(kFieldX, top, 90, kRowHeight);
    m_areaCodeLabel =
        WidgetFactory::label(areaBox, QStringLiteral("+86"), 14, QStringLiteral("#333333"), Qt::AlignCenter);
    m_areaCodeLabel->setGeometry(4, 0, 62, kRowHeight);
    auto* arrow = new QLabel(areaBox);
    arrow->setPixmap(NSImage::imageNamed(QStringLiteral("下拉")));
    arrow->setGeometry(70, 17, 10, 6);
    // Created last in the box and as large as it, so a click on the code or the arrow also opens
    // the picker.
    auto* areaButton = new QPushButton(areaBox);
    areaButton->setFlat(true);
    areaButton->setCursor(Qt::PointingHandCursor);
    areaButton->setAccessibleName(QStringLiteral("选择国家和地区区号"));
    areaButton->setToolTip(areaButton->accessibleName());
    WidgetStyle::set(areaButton, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(areaButton, QStringLiteral("background"), QStringLiteral("transparent"));
    areaButton->setGeometry(0, 0, 90, kRowHeight);
    connect(areaButton, &QPushButton::clicked, this, &JK_SmsCodeWindowController::gotoSelectAreacode);

    BaseView* phoneBox = WidgetFactory::fieldBox(m_content);
    phoneBox->setGeometry(kFieldX + 100, top, kFieldWidth - 100, kRowHeight);
    m_phoneTF = WidgetFactory::textField(phoneBox, QStringLiteral("请输入手机号"));
    m_phoneTF->setGeometry(12, 1, phoneBox->width() - 24, kRowHeight - 2);
    connect(m_phoneTF, &QLineEdit::textChanged, this, [this] { controlTextDidChange(m_phoneTF); });

    // The code row starts 58 below the top of the 40-high phone row, which leaves a gap of 18.
    const int codeTop = top + 58;
    BaseView* codeBox = WidgetFactory::fieldBox(m_content);
    codeBox->setGeometry(kFieldX, codeTop, 200, kRowHeight);
    m_codeTF = WidgetFactory::textField(codeBox, QStringLiteral("请输入验证码"));
    m_codeTF->setGeometry(12, 1, 176, kRowHeight - 2);
    m_getCodeBtn = new QPushButton(SmsCodeCountdown::idleTitle(), m_content);
    m_getCodeBtn->setAccessibleName(SmsCodeCountdown::idleTitle());
    m_getCodeBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setBackGroundColor(m_getCodeBtn, Qt::white,
                                 NSColor::colorWithHexString(QStringLiteral("#4DC975")), 1, 4);
    WidgetStyle::set(m_getCodeBtn, QStringLiteral("color"), QStringLiteral("#4DC975"));
    WidgetFactory::setPixelSize(m_getCodeBtn, 14);
    // Starts at 261 and is 110 wide, so it ends at 371, level with the right edge of the phone
    // box.
    m_getCodeBtn->setGeometry(kFieldX + 210, codeTop, kFieldWidth - 210, kRowHeight);
    connect(m_getCodeBtn, &QPushButton::clicked, this, &JK_SmsCodeWindowController::getCodeClick);
    m_countdown = new SmsCodeCountdown(m_getCodeBtn, this);

    m_countryPicker = new CountryPickerHost(
        m_content, WidgetFactory::fromBottomLeft(size.height(), 51, 5, 320, pickerHeight()), this);
    m_countryPicker->setPickAction([this](const AreaModel& country) {
        m_selectAreaModel = country;
        // Without this flag the next call of selectAreaModel would overwrite the picked dialling
        // code with 86.
        m_hasSelectAreaModel = true;
        m_areaCodeLabel->setText(QStringLiteral("+%1").arg(country.phone_code()));
    });
}

// Returns the text field and hands its surrounding box back through box, which must not be null.
// Needs m_content, so a subclass can call it only after windowDidLoad of this class has run.
QLineEdit* JK_SmsCodeWindowController::fieldRow(int top, const QString& placeholder, BaseView** box) {
    *box = WidgetFactory::fieldBox(m_content);
    (*box)->setGeometry(kFieldX, top, kFieldWidth, kRowHeight);
    QLineEdit* field = WidgetFactory::textField(*box, placeholder);
    field->setGeometry(12, 1, kFieldWidth - 24, kRowHeight - 2);
    return field;
}

// setText emits textChanged and so enters this method again; the second pass finds exactly 20
// characters and stops. A pasted text of 23 loses its last 3. Other fields are left alone.
void JK_SmsCodeWindowController::controlTextDidChange(QLineEdit* field) {
    if (field == m_phoneTF && field->text().size() > 20) {
        field->setText(field->text().left(20));
    }
}

void JK_SmsCodeWindowController::gotoSelectAreacode() {
    m_countryPicker->toggle();
}

void JK_SmsCodeWindowController::selectCountryHide() {
    m_countryPicker->hide();
}

void JK_SmsCodeWindowController::toast(const QString& text) {
    EMRToast::Show(text, window());
}

void JK_SmsCodeWindowController::getCodeClick() {
    if (m_phoneTF->text().isEmpty()) {
        toast(QStringLiteral("请输入手机号"));
        return;
    }
    if (m_codeRequestPending) {
        return; // one code request at a time
    }
    // Set before sending and cleared by both the success and the failure callback; if either left
    // it set, the button would stay without effect.
    m_codeRequestPending = true;
    const QJsonObject parameters{{QStringLiteral("phone"), m_phoneTF->text()},
                                 {QStringLiteral("phoneCode"), dialCodeWithPlus()}};
    // The reply may arrive after this controller is destroyed; the guarded pointer is then null
    // and the callbacks do nothing.
    QPointer<JK_SmsCodeWindowController> self(this);
    GetManager::httpManagerWithUrl(
        codeRequestPath(), parameters, 0,
        [self](const QJsonValue&, const QString&) {
            if (self) {
                self->m_codeRequestPending = false;
                // Closing the window has already stopped the countdown, so a late reply must not
                // start it again behind a hidden window.
                if (self->window()->isVisible()) {
                    self->m_countdown->start();
                }
            }
        },
        [self](const QString& msg, int) {
            if (self) {
                self->m_codeRequestPending = false;
                self->toast(msg);
            }
        });
}

void JK_SmsCodeWindowController::timeji() {
    m_countdown->timeji();
}

// Does no cleanup itself: that hangs on the window's closed signal.
void JK_SmsCodeWindowController::closeAction() {
    if (isWindowLoaded()) {
        window()->close();
    }
}

void JK_SmsCodeWindowController::windowDidClose() {
    m_countdown->stop();
    selectCountryHide();
    // A guarded pointer that does not own the sign-in controller, so it is null once that
    // controller is destroyed.
    if (m_loginVC) {
        m_loginVC->showLoginWindow();
    }
}

JK_LoginViewController* JK_SmsCodeWindowController::loginVC() const {
    return m_loginVC;
}

void JK_SmsCodeWindowController::setLoginVC(JK_LoginViewController* loginVC) {
    m_loginVC = loginVC;
}
