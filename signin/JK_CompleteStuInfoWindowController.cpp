/*
 * Runs the form that adds a child to an account, from input to the home window. Loading the window
 * builds the controls and requests the countries; presses then store the choices in members, while
 * a chosen picture uploads in the background. Saving checks the form, waits for a running upload,
 * sends the child and opens the home window after a short delay. m_saving spans that whole path
 * and keeps a second press from starting another save. Replies can arrive after the controller is
 * gone, so their callbacks hold it through a QPointer.
 */
#include "signin/JK_CompleteStuInfoWindowController.h"

#include "core/BaseView.h"
#include "core/BaseWindow.h"
#include "core/EMRToast.h"
#include "core/GH_Tools.h"
#include "core/GetManager.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "core/Singleton.h"
#include "core/WidgetFactory.h"
#include "home/JK_HomeWindowController.h"
#include "platform/ImageLoader.h"
#include "platform/JsonMapper.h"
#include "platform/PicturesFolder.h"
#include "platform/ProgressHud.h"
#include "platform/WidgetStyle.h"
#include "signin/CountryPickerHost.h"
#include "signin/JK_LoginViewController.h"
#include "signin/JK_RegisterWindowController.h"
#include "signin/StudentPictureUpload.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

constexpr int kX = 51;
constexpr int kWidth = 320;
constexpr int kChildPicture = 2; // "fileDirType" of a child's picture

// These are picture names and must match the resources character for character, spaces included.
// The first pair paints the sex row, the second both level groups.
const QString kSexOn = QStringLiteral("矩形 18 副本 7 拷贝 4");
const QString kSexOff = QStringLiteral("椭圆 2 副本 3 拷贝 4");
const QString kLevelOn = QStringLiteral("形状 13");
const QString kLevelOff = QStringLiteral("圆角矩形 17");

} // namespace

JK_CompleteStuInfoWindowController::JK_CompleteStuInfoWindowController(QObject* parent)
    : BaseWindowController(parent) {
}

JK_CompleteStuInfoWindowController::~JK_CompleteStuInfoWindowController() = default;

// The picker host is created in setupUI(), so before the window is loaded there is none and the
// answer is false.
bool JK_CompleteStuInfoWindowController::isSelectCountryVC() const {
    return m_countryPicker && m_countryPicker->isShown();
}

JK_SelectCountryController* JK_CompleteStuInfoWindowController::selectCountryVC() const {
    return m_countryPicker ? m_countryPicker->picker() : nullptr;
}

// Null until a first picture has been chosen, because selectHeaderPic() creates the upload on
// demand.
GH_TxCos_UpLoad* JK_CompleteStuInfoWindowController::uplaoad() const {
    return m_upload ? m_upload->uplaoad() : nullptr;
}

void JK_CompleteStuInfoWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    setupUI();
    // Matches the button with tag 0, which buildChoices() has painted as chosen. That painting
    // blocks signals, so selectAction() did not run and the value has to be set here.
    m_sex = QStringLiteral("1");
    // Comes after setupUI() because the reply handler uses m_countryPicker without a null check.
    loadNewworkData();
    connect(static_cast<BaseWindow*>(window()), &BaseWindow::closed, this,
            &JK_CompleteStuInfoWindowController::windowDidClose);
}

void JK_CompleteStuInfoWindowController::setupUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("完善学生信息"));
    w->setFixedSize(defaultWindowSize());
    m_content = w;
    const QSize size = defaultWindowSize();
    // The background is made first so that it lies beneath the controls created after it; sibling
    // widgets stack in creation order.
    WidgetFactory::colourView(m_content, QStringLiteral("#FFFFFF"))
        ->setGeometry(0, 0, size.width(), size.height());
    m_topView = WidgetFactory::colourView(m_content, QStringLiteral("#4DC975"));
    m_topView->setGeometry(0, 0, size.width(), 60);
    WidgetFactory::label(m_topView, QStringLiteral("完善学生信息"), 18, QStringLiteral("#FFFFFF"),
                         Qt::AlignCenter)
        ->setGeometry(0, 0, size.width(), 60);

    m_headerImageV = new RoundImageView(m_content);
    m_headerImageV->setGeometry((size.width() - 50) / 2, 76, 50, 50);
    m_headerImageV->setCornerRadius(25);
    m_headerImageV->setPixmap(NSImage::imageNamed(QStringLiteral("Student_Default")));
    m_cameraImageV = new QLabel(m_content);
    m_cameraImageV->setPixmap(NSImage::imageNamed(QStringLiteral("相机")));
    m_cameraImageV->setGeometry(m_headerImageV->x() + 36, 76 + 34, 18, 18);
    auto* pictureButton = new QPushButton(m_content);
    pictureButton->setFlat(true);
    pictureButton->setCursor(Qt::PointingHandCursor);
    pictureButton->setAccessibleName(QStringLiteral("选择孩子头像"));
    pictureButton->setToolTip(pictureButton->accessibleName());
    WidgetStyle::set(pictureButton, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(pictureButton, QStringLiteral("background"), QStringLiteral("transparent"));
    // Lies over both pictures as it is created after them. It spans x - 4 to x + 58 and 72 to 130,
    // which also takes in the camera badge that ends at x + 54 and 128.
    pictureButton->setGeometry(m_headerImageV->x() - 4, 72, 62, 58);
    connect(pictureButton, &QPushButton::clicked, this, &JK_CompleteStuInfoWindowController::selectHeaderPic);

    auto field = [this](int top, const QString& placeholder) {
        BaseView* box = WidgetFactory::fieldBox(m_content);
        box->setGeometry(kX, top, kWidth, 40);
        QLineEdit* edit = WidgetFactory::textField(box, placeholder);
        edit->setGeometry(12, 1, kWidth - 24, 38);
        return edit;
    };
    m_nameTF = field(140, QStringLiteral("请输入孩子姓名"));
    m_ageTF = field(228, QStringLiteral("请输入孩子年龄"));
    m_countryTF = field(286, QStringLiteral("请选择国家"));
    // The country can come only from the picker: the field shows the name but takes neither typing
    // nor focus.
    m_countryTF->setReadOnly(true);
    m_countryTF->setFocusPolicy(Qt::NoFocus);
    auto* countryButton = new QPushButton(m_countryTF->parentWidget());
    countryButton->setFlat(true);
    countryButton->setCursor(Qt::PointingHandCursor);
    countryButton->setAccessibleName(QStringLiteral("选择国家"));
    WidgetStyle::set(countryButton, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(countryButton, QStringLiteral("background"), QStringLiteral("transparent"));
    // Covers the whole box, so a press on the field's text opens the picker too.
    countryButton->setGeometry(0, 0, kWidth, 40);
    auto* arrow = new QLabel(m_countryTF->parentWidget());
    arrow->setPixmap(NSImage::imageNamed(QStringLiteral("下拉")));
    arrow->setGeometry(kWidth - 24, 17, 10, 6);
    connect(countryButton, &QPushButton::clicked, this,
            &JK_CompleteStuInfoWindowController::gotoSelectAreacode);

    buildChoices();

    m_gotoHomeBtn = new QPushButton(m_content);
    m_gotoHomeBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(m_gotoHomeBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            QStringLiteral("进入首页"), 15, 14);
    m_gotoHomeBtn->setAccessibleName(QStringLiteral("进入首页"));
    m_gotoHomeBtn->setGeometry(kX, 532, kWidth, 36);
    connect(m_gotoHomeBtn, &QPushButton::clicked, this, &JK_CompleteStuInfoWindowController::gotoHomeClick);
    QPushButton* back = WidgetFactory::linkButton(m_content, QStringLiteral("返回登录"), 13);
    back->setGeometry(kX, 580, kWidth, 22);
    connect(back, &QPushButton::clicked, this, &JK_CompleteStuInfoWindowController::backLogin);

    m_countryPicker =
        new CountryPickerHost(m_content, WidgetFactory::fromBottomLeft(size.height(), 51, 5, 320, 349), this);
    // The flag tells a real choice from the default model, and gotoHomeClick() tests it. The field
    // only displays the name; sendInsert() takes the id from the stored model.
    m_countryPicker->setPickAction([this](const AreaModel& country) {
        m_selectAreaModel = country;
        m_hasSelectAreaModel = true;
        m_countryTF->setText(country.cname());
    });
}

// The tag decides how a button behaves: 0 and 1 are the sexes, 2 to 5 the Chinese levels, 6 to 9
// the literacy levels. Both the icon here and the branches of selectAction() depend on these
// ranges, so a new choice must keep to them.
QPushButton* JK_CompleteStuInfoWindowController::choiceButton(const QString& text, int tag,
                                                              const QRect& frame) {
    QPushButton* button = WidgetFactory::linkButton(m_content, text, 13, QStringLiteral("#333333"));
    WidgetStyle::set(button, QStringLiteral("text-align"), QStringLiteral("left"));
    button->setProperty("tag", tag);
    button->setCheckable(true); // the chosen control of a row is checked
    button->setIcon(QIcon(NSImage::imageNamed(tag < 2 ? kSexOff : kLevelOff)));
    button->setIconSize(QSize(16, 16));
    button->setGeometry(frame);
    // Any press toggles the check (hand, keyboard or an assistive tool): it chooses.
    connect(button, &QPushButton::toggled, this, [this, button] { selectAction(button); });
    return button;
}

void JK_CompleteStuInfoWindowController::buildChoices() {
    WidgetFactory::label(m_content, QStringLiteral("性别"), 14)->setGeometry(kX, 190, 60, 24);
    m_buttonArray1 = {choiceButton(QStringLiteral("男"), 0, QRect(kX + 70, 190, 80, 24)),
                      choiceButton(QStringLiteral("女"), 1, QRect(kX + 170, 190, 80, 24))};
    // Only the sex row starts with a choice. The two level groups stay unchosen and their ids
    // empty, which is how gotoHomeClick() notices a missing answer.
    paintGroup(m_buttonArray1, 0, kSexOn, kSexOff);

    const QStringList chinese{QStringLiteral("零基础"), QStringLiteral("能听懂简单中文"),
                              QStringLiteral("能简单交流"), QStringLiteral("能流利交流")};
    const QStringList words{QStringLiteral("不认识汉字"), QStringLiteral("认识100字以内"),
                            QStringLiteral("认识100-500字"), QStringLiteral("认识500字以上")};
    WidgetFactory::label(m_content, QStringLiteral("中文水平"), 14)->setGeometry(kX, 340, kWidth, 20);
    WidgetFactory::label(m_content, QStringLiteral("识字量"), 14)->setGeometry(kX, 430, kWidth, 20);
    for (int i = 0; i < 4; ++i) {
        // Two columns, two rows: i = 3 gives column 1 and row 1, so x is 51 + 160 = 211 and y is
        // 28, moved to 394 for the Chinese level and to 484 for literacy.
        const QRect cell(kX + (i % 2) * 160, (i / 2) * 28, 160, 24);
        m_buttonArray2.append(choiceButton(chinese.at(i), 2 + i, cell.translated(0, 366)));
        m_buttonArray3.append(choiceButton(words.at(i), 6 + i, cell.translated(0, 456)));
    }
}

// Makes a row behave like radio buttons by setting each button from the chosen tag. Pressing the
// chosen button again unchecks it for a moment, then this repaint checks it, so a choice can be
// changed but not withdrawn.
void JK_CompleteStuInfoWindowController::paintGroup(const QList<QPushButton*>& group, int chosenTag,
                                                    const QString& on, const QString& off) {
    for (QPushButton* button : group) {
        const bool chosen = button->property("tag").toInt() == chosenTag;
        // Without the blocker, unchecking the previous button would emit toggled, run
        // selectAction() for it and choose it again.
        const QSignalBlocker quiet(button); // painting is no press
        button->setChecked(chosen);
        button->setIcon(QIcon(NSImage::imageNamed(chosen ? on : off)));
        button->setAccessibleDescription(chosen ? QStringLiteral("已选中") : QStringLiteral("未选中"));
    }
}

// Gives null for a tag outside 0 to 9, and for each tag until buildChoices() has filled the
// groups.
QPushButton* JK_CompleteStuInfoWindowController::buttonWithTag(int tag) const {
    for (const auto* group : {&m_buttonArray1, &m_buttonArray2, &m_buttonArray3}) {
        for (QPushButton* button : *group) {
            if (button->property("tag").toInt() == tag) {
                return button;
            }
        }
    }
    return nullptr;
}

void JK_CompleteStuInfoWindowController::selectAction(QPushButton* sender) {
    const int tag = sender->property("tag").toInt();
    if (tag < 2) {
        paintGroup(m_buttonArray1, tag, kSexOn, kSexOff);
        // The service gets "1" for 男 and "2" for 女, one more than the tag, unlike the levels
        // below.
        m_sex = tag == 0 ? QStringLiteral("1") : QStringLiteral("2");
    } else if (tag <= 5) {
        // Level ids are those of the child forms: the tag minus one (Chinese 1 to 4, literacy 5 to
        // 8), so a child made here shows its levels where they were chosen in its details.
        paintGroup(m_buttonArray2, tag, kLevelOn, kLevelOff);
        m_eduLevel1 = QString::number(tag - 1);
    } else {
        paintGroup(m_buttonArray3, tag, kLevelOn, kLevelOff);
        // Tags 6 to 9 become "5" to "8": 认识100字以内 has tag 7 and is stored as "6".
        m_eduLevel2 = QString::number(tag - 1);
    }
}

void JK_CompleteStuInfoWindowController::loadNewworkData() {
    QPointer<JK_CompleteStuInfoWindowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/country/list"), QJsonObject(), 0,
        [self](const QJsonValue& data, const QString&) {
            if (self) {
                self->m_networkData = JsonMapper::modelArrayWithArray<AreaModel>(data);
                // A picker that is already open keeps the list it was created with; the new one is
                // used from the next opening.
                self->m_countryPicker->setNetworkData(self->m_networkData);
            }
        },
        [self](const QString& msg, int) {
            if (self) {
                EMRToast::Show(msg, self->window());
            }
        });
}

// Handing over the list also switches the host to network mode, even while the reply is pending
// and the list is empty. A press with the picker open closes it, as toggle() works both ways.
void JK_CompleteStuInfoWindowController::gotoSelectAreacode() {
    m_countryPicker->setNetworkData(m_networkData);
    m_countryPicker->toggle();
}

void JK_CompleteStuInfoWindowController::selectCountryHide() {
    m_countryPicker->hide();
}

void JK_CompleteStuInfoWindowController::selectHeaderPic() {
    // A set m_filePicker takes the place of the system dialog. Either one reports a cancelled
    // choice as an empty path.
    const QString path =
        m_filePicker
            ? m_filePicker()
            : QFileDialog::getOpenFileName(window(), QStringLiteral("选择孩子头像"), PicturesFolder::path(),
                                           QStringLiteral("图片 (*.jpg *.png *.jpeg)"));
    if (path.isEmpty()) {
        return;
    }
    const QPixmap picture = ImageLoader::imageFromFile(path);
    // A file that cannot be read as a picture ends here, before m_selectImage, the shown picture
    // or a previous upload is touched.
    if (picture.isNull()) {
        return;
    }
    m_selectImage = picture;
    // The upload object is made once and reused for later pictures, so its finished signal stays
    // connected once and refreshWithDic() runs once per result.
    if (!m_upload) {
        m_upload = new StudentPictureUpload(kChildPicture, this);
        connect(m_upload, &StudentPictureUpload::finished, this,
                &JK_CompleteStuInfoWindowController::refreshWithDic);
    }
    // The picture is shown before its upload has ended; refreshWithDic() puts the default one back
    // if the upload fails.
    m_headerImageV->setPixmap(picture);
    m_upload->start(picture.toImage(), m_content);
}

// Handles the end of an upload. Type "0" means success and needs no action; any other type, or a
// result without one, counts as failure, shows the message and removes the picture from the form.
void JK_CompleteStuInfoWindowController::refreshWithDic(const QVariantMap& result) {
    if (result.value(QStringLiteral("type")).toString() == QLatin1String("0")) {
        return; // the address waits in the upload for the save
    }
    GH_Tools::AutomaticAndBlackHudRemoveHudWithText(result.value(QStringLiteral("message")).toString());
    m_selectImage = QPixmap();
    m_headerImageV->setPixmap(NSImage::imageNamed(QStringLiteral("Student_Default")));
    // While a save is waiting, the failed state must remain, because proceed in gotoHomeClick()
    // reads it to stop. Resetting here would hide the failure and let the child be sent without
    // the picture.
    if (!m_saving) {
        m_upload->reset(); // no picture now; a save waiting for this one stops by itself
    }
}

// Checks the fields, then sends the child at once or after the upload. The values are read in
// sendInsert(), so after a wait they are those the form holds at that time, not those at the
// press.
void JK_CompleteStuInfoWindowController::gotoHomeClick() {
    auto check = [this](bool missing, const QString& text) {
        if (missing) {
            EMRToast::Show(text, window());
        }
        return missing;
    };
    // The chain stops at the first missing field, so one press shows one message, in the order of
    // the form. m_saving stands last and shows no text: a repeated press on a complete form is
    // ignored.
    if (check(m_nameTF->text().isEmpty(), QStringLiteral("请输入姓名")) ||
        check(m_ageTF->text().isEmpty(), QStringLiteral("请输入年龄")) ||
        check(!m_hasSelectAreaModel, QStringLiteral("请选择国家")) ||
        check(m_eduLevel1.isEmpty(), QStringLiteral("请选择中文水平")) ||
        check(m_eduLevel2.isEmpty(), QStringLiteral("请选择识字量")) || m_saving) {
        return;
    }
    // Set before the wait begins, otherwise a second press during the upload would queue a second
    // insert.
    m_saving = true;
    if (m_upload && m_upload->state() == StudentPictureUpload::State::Uploading) {
        m_saveHud = ProgressHud::showHUDAddedTo(m_content, QStringLiteral("上传中"));
    }
    QPointer<JK_CompleteStuInfoWindowController> self(this);
    // May run long after the press, so it checks first that the controller still exists.
    auto proceed = [self] {
        if (!self) {
            return;
        }
        if (self->m_saveHud) {
            self->m_saveHud->hideAndRemove();
        }
        if (self->m_upload && self->m_upload->state() == StudentPictureUpload::State::Failed) {
            self->m_saving = false; // the failure was shown; the next press saves without a picture
            self->m_upload->reset();
            return;
        }
        self->sendInsert();
    };
    // If no picture was ever chosen there is no upload object and nothing to wait for.
    if (m_upload) {
        m_upload->whenSettled(proceed);
    } else {
        proceed();
    }
}

// Expects a form already checked by gotoHomeClick() and m_saving set. Success leaves m_saving to
// openHome(), failure clears it here.
void JK_CompleteStuInfoWindowController::sendInsert() {
    const QString headPic = m_upload ? m_upload->url() : QString();
    const QJsonObject parameters{
        {QStringLiteral("countryId"), m_selectAreaModel.id()},
        {QStringLiteral("educationLevelIds"), QStringLiteral("%1,%2").arg(m_eduLevel1, m_eduLevel2)},
        {QStringLiteral("sex"), m_sex},
        {QStringLiteral("age"), m_ageTF->text()},
        {QStringLiteral("headPic"), headPic},
        {QStringLiteral("name"), m_nameTF->text()},
        {QStringLiteral("registerSource"), 4}};
    // Copied before the request, so the store later receives exactly what was sent even if the
    // form changes before the reply.
    const QString name = m_nameTF->text();
    const QString sex = m_sex;
    QPointer<JK_CompleteStuInfoWindowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/student/insert"), parameters, 0,
        [self, name, sex, headPic](const QJsonValue&, const QString&) {
            if (!self) {
                return;
            }
            // The home window shows the child as just completed.
            Singleton* store = Singleton::defaultSingleton();
            store->setStudentName(name);
            store->setStudentSex(sex);
            store->setStudentHeaderImage(headPic.isEmpty() ? QStringLiteral("") : headPic);
            EMRToast::Show(QStringLiteral("设置成功"), self->window());
            // m_saving stays true during this delay, so pressing the button while the success
            // message is shown cannot insert the child twice.
            QTimer::singleShot(kHomeDelayMs, self, [self] {
                if (self) {
                    self->openHome();
                }
            });
        },
        [self](const QString& msg, int) {
            if (self) {
                // The entries stay in the form, so after a refusal or network error the user can
                // press again without filling it in anew.
                self->m_saving = false;
                EMRToast::Show(msg, self->window());
            }
        });
}

// Replaces a home controller left from an earlier save with a new one and hides this window.
// Closing the window instead would run windowDidClose(), which brings the login window back.
void JK_CompleteStuInfoWindowController::openHome() {
    m_saving = false;
    auto* home = new JK_HomeWindowController(this);
    // Passed on before the window is shown, so the home controller knows the login controller from
    // the start.
    home->setLoginVC(m_loginVC);
    if (m_homeWC) {
        m_homeWC->deleteLater();
    }
    m_homeWC = home;
    home->showWindow();
    orderOut();
}

void JK_CompleteStuInfoWindowController::closeAction() {
    if (isWindowLoaded()) {
        window()->close();
    }
}

void JK_CompleteStuInfoWindowController::backLogin() {
    // Has to be set before closing, because windowDidClose() reads it to tell this route from an
    // ordinary close.
    m_backToLogin = true;
    closeAction();
}

// Decides which window follows. An ordinary close brings back the registration window, if there is
// one, and then the login window; after backLogin() only the login window is shown.
void JK_CompleteStuInfoWindowController::windowDidClose() {
    selectCountryHide();
    if (!m_backToLogin && m_registerWC) {
        m_registerWC->showWindow();
    }
    // Cleared so that the next close, if the window is opened again, counts as an ordinary one.
    m_backToLogin = false;
    if (m_loginVC) {
        m_loginVC->showLoginWindow();
    }
}

JK_LoginViewController* JK_CompleteStuInfoWindowController::LoginVC() const {
    return m_loginVC;
}

JK_RegisterWindowController* JK_CompleteStuInfoWindowController::registerWC() const {
    return m_registerWC;
}

JK_HomeWindowController* JK_CompleteStuInfoWindowController::homeWC() const {
    return m_homeWC;
}

// Set this before a save completes, since openHome() hands it on to the home window. It may stay
// null: windowDidClose() then shows no login window.
void JK_CompleteStuInfoWindowController::setLoginVC(JK_LoginViewController* loginVC) {
    m_loginVC = loginVC;
}

// Optional as well; without it an ordinary close leads to the login window alone.
void JK_CompleteStuInfoWindowController::setRegisterWC(JK_RegisterWindowController* registerWC) {
    m_registerWC = registerWC;
}
