/*
 * Shows the account's profile and lets the user edit it in place. Loading the window sends two
 * requests, for the profile and for the list of countries. The edit button switches the fields
 * between reading and editing, and leaving the editing mode saves the texts and the country. The
 * picture goes its own way: it is uploaded as soon as it is chosen, and a separate request stores
 * its address. m_pictureBusy and m_afterPicture join the two ways, so a save pressed during an
 * upload waits until the picture is settled.
 */
#include "home/JK_UserInfoWIndowController.h"

#include "core/AgeFormatter.h"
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
#include "home/ChildPicturePicker.h"
#include "platform/JsonMapper.h"
#include "platform/ProgressHud.h"
#include "signin/CountryPickerHost.h"
#include "signin/StudentPictureUpload.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int kAccountPicture = 1; // "fileDirType" of the account's picture
constexpr int kCaptionX = 90;
constexpr int kFieldX = 160;
constexpr int kFieldWidth = 300;
constexpr int kRowHeight = 34;

} // namespace

JK_UserInfoWIndowController::JK_UserInfoWIndowController(QObject* parent) : BaseWindowController(parent) {
}

JK_UserInfoWIndowController::~JK_UserInfoWIndowController() = default;

bool JK_UserInfoWIndowController::isSelectCountryVC() const {
    // The picker is made in setupUI, so the answer is false before the window is loaded.
    return m_countryPicker && m_countryPicker->isShown();
}

JK_SelectCountryController* JK_UserInfoWIndowController::selectCountryVC() const {
    return m_countryPicker ? m_countryPicker->picker() : nullptr;
}

GH_TxCos_UpLoad* JK_UserInfoWIndowController::uplaoad() const {
    return m_upload ? m_upload->uplaoad() : nullptr;
}

void JK_UserInfoWIndowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    setupUI();
    connect(static_cast<BaseWindow*>(window()), &BaseWindow::closed, this,
            &JK_UserInfoWIndowController::closeClick);
    // Both requests come after setupUI, because their replies write into the fields and the picker
    // made there.
    getData();
    loadNewworkData();
}

// Builds one row: caption, boxed line edit and a link that puts the focus into the edit. setupUI
// sets the rows 46 px apart, which leaves 12 px between rows of 34 px.
QLineEdit* JK_UserInfoWIndowController::field(const QString& caption, int top) {
    QWidget* w = window();
    WidgetFactory::label(w, caption, 14, QStringLiteral("#666666"))
        ->setGeometry(kCaptionX, top, 70, kRowHeight);
    BaseView* box = WidgetFactory::fieldBox(w, 4);
    box->setGeometry(kFieldX, top, kFieldWidth, kRowHeight);
    QLineEdit* edit = WidgetFactory::textField(box, caption);
    edit->setGeometry(10, 1, kFieldWidth - 20, kRowHeight - 2);
    QPushButton* pencil = WidgetFactory::linkButton(w, QStringLiteral("修改"), 13);
    // The number is taken before the append: the first row gets editBtn1 at index 0, and the
    // country, the fifth row, gets editBtn5 at index 4.
    pencil->setObjectName(QStringLiteral("editBtn%1").arg(m_fieldEditButtons.size() + 1));
    pencil->setAccessibleName(QStringLiteral("修改%1").arg(caption));
    pencil->setGeometry(kFieldX + kFieldWidth + 8, top, 44, kRowHeight);
    connect(pencil, &QPushButton::clicked, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
    m_fieldEditButtons.append(pencil);
    return edit;
}

void JK_UserInfoWIndowController::setupUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("账号信息"));
    w->setFixedSize(defaultWindowSize());

    m_headerImageV = new RoundImageView(w);
    m_headerImageV->setGeometry((w->width() - 100) / 2, 24, 100, 100);
    m_headerImageV->setCornerRadius(50);
    m_headerImageV->setPixmap(NSImage::imageNamed(QStringLiteral("账号默认头像")));
    m_selectHeaderBtn = WidgetFactory::imageButton(w, QStringLiteral("相机"), QStringLiteral("更换头像"));
    // The button covers the whole picture; setFieldsEditable shows it in the editing mode alone.
    m_selectHeaderBtn->setGeometry(m_headerImageV->geometry());
    connect(m_selectHeaderBtn, &QPushButton::clicked, this, &JK_UserInfoWIndowController::selectHeaderClick);

    m_nameTF = field(QStringLiteral("姓名"), 150);
    m_nickNameTF = field(QStringLiteral("昵称"), 196);
    m_signTF = field(QStringLiteral("签名"), 242);
    m_ageTF = field(QStringLiteral("年龄"), 288);
    m_ageTF->setValidator(new AgeFormatter(m_ageTF));
    m_countryTF = field(QStringLiteral("国家"), 334);
    m_addressTF = field(QStringLiteral("地址"), 380);
    // Made after the line edit in the same box, the button lies above it and takes the clicks
    // meant for the country.
    m_selectCountryBtn = new QPushButton(m_countryTF->parentWidget());
    m_selectCountryBtn->setFlat(true);
    m_selectCountryBtn->setCursor(Qt::PointingHandCursor);
    m_selectCountryBtn->setAccessibleName(QStringLiteral("选择国家"));
    m_selectCountryBtn->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_selectCountryBtn->setGeometry(0, 0, kFieldWidth, kRowHeight);
    m_selectCountryBtn->setEnabled(false);
    connect(m_selectCountryBtn, &QPushButton::clicked, this,
            &JK_UserInfoWIndowController::selectCountryClick);
    // The country is picked, not typed.
    m_fieldEditButtons.at(4)->disconnect();
    // Index 4 follows from the order of the field calls, so a row added before the country would
    // shift it. The link's own focus action had to go first, or a click would run both.
    connect(m_fieldEditButtons.at(4), &QPushButton::clicked, this,
            &JK_UserInfoWIndowController::selectCountryClick);

    m_closeBtn = new QPushButton(w);
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setBackGroundColor(m_closeBtn, Qt::white,
                                 NSColor::colorWithHexString(QStringLiteral("#D9D9D9")), 1, 5);
    m_closeBtn->setText(QStringLiteral("关闭"));
    m_closeBtn->setAccessibleName(QStringLiteral("关闭"));
    m_closeBtn->setGeometry(170, 480, 140, 38);
    connect(m_closeBtn, &QPushButton::clicked, this, &JK_UserInfoWIndowController::closeClick);
    m_editBtn = new QPushButton(w);
    m_editBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(m_editBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            QStringLiteral("编辑"), 5, 15);
    m_editBtn->setAccessibleName(QStringLiteral("编辑"));
    m_editBtn->setGeometry(330, 480, 140, 38);
    connect(m_editBtn, &QPushButton::clicked, this, &JK_UserInfoWIndowController::editBtnClick);

    m_countryPicker = new CountryPickerHost(w, QRect(QPoint(0, 0), defaultWindowSize()), this);
    // A pick sets the model and the text together: the field shows the name, while editData sends
    // the id.
    m_countryPicker->setPickAction([this](const AreaModel& country) {
        m_selectAreaModel = country;
        m_countryTF->setText(country.cname());
    });
    // This comes last because it touches the fields, links and buttons made above.
    setFieldsEditable(false);
}

void JK_UserInfoWIndowController::setFieldsEditable(bool editable) {
    for (QLineEdit* edit : {m_nameTF, m_nickNameTF, m_signTF, m_ageTF, m_addressTF}) {
        edit->setReadOnly(!editable);
        // A read-only edit could still take the focus; NoFocus keeps it out of clicks and the tab
        // order.
        edit->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
        if (!editable) {
            edit->clearFocus();
        }
    }
    // The country is read-only in both modes, as typed text would no longer match the id in
    // m_selectAreaModel.
    m_countryTF->setReadOnly(true);
    m_countryTF->setFocusPolicy(Qt::NoFocus);
    m_selectCountryBtn->setEnabled(editable);
    m_selectHeaderBtn->setVisible(editable);
    for (QPushButton* pencil : std::as_const(m_fieldEditButtons)) {
        pencil->setVisible(editable);
    }
}

// Requests --------------------------------------------------------------------------------------------

void JK_UserInfoWIndowController::getData() {
    QPointer<JK_UserInfoWIndowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/customer/info/getInfo"), QJsonObject(), 0,
        [self](const QJsonValue& data, const QString&) {
            if (self) {
                self->profileArrived(data);
            }
        },
        [](const QString&, int) {});
}

void JK_UserInfoWIndowController::profileArrived(const QJsonValue& data) {
    m_model = JsonMapper::modelWithDictionary<GHUserMesssageModel>(data);
    Singleton::defaultSingleton()->setUserHeaderImage(m_model.headPic());
    m_headerImageV->setImageUrl(m_model.headPic(), NSImage::imageNamed(QStringLiteral("账号默认头像")));
    m_nameTF->setText(m_model.name());
    m_signTF->setText(m_model.signature());
    m_nickNameTF->setText(m_model.nickName());
    m_ageTF->setText(m_model.age());
    m_countryTF->setText(m_model.cname());
    m_addressTF->setText(m_model.address());
    // The stored country becomes the selection, so a save without a new pick sends the same
    // countryId back.
    AreaModel country;
    country.setCname(m_model.cname());
    country.setId(m_model.countryId());
    m_selectAreaModel = country;
}

void JK_UserInfoWIndowController::loadNewworkData() {
    QPointer<JK_UserInfoWIndowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/country/list"), QJsonObject(), 0,
        [self](const QJsonValue& data, const QString&) {
            if (self) {
                // The list goes to the picker now and again on each click in selectCountryClick,
                // so a picker opened before the reply gets it too.
                self->m_networkData = JsonMapper::modelArrayWithArray<AreaModel>(data);
                self->m_countryPicker->setNetworkData(self->m_networkData);
            }
        },
        [](const QString&, int) {});
}

// Editing ---------------------------------------------------------------------------------------------

void JK_UserInfoWIndowController::editBtnClick() {
    // The flag is flipped first: below, true means that editing has just begun and false that this
    // press was a save.
    m_isEdit = !m_isEdit;
    m_editBtn->setText(m_isEdit ? QStringLiteral("保存") : QStringLiteral("编辑"));
    m_editBtn->setAccessibleName(m_editBtn->text());
    setFieldsEditable(m_isEdit);
    if (m_isEdit) {
        m_nameTF->setFocus(Qt::OtherFocusReason);
        return;
    }
    // With the mode off, selectCountryClick no longer toggles the picker, so an open one has to be
    // hidden here.
    selectCountryHide();
    // A picture on its way is stored first, so that the session takes it with this save.
    if (!m_pictureBusy) {
        editData();
        return;
    }
    if (!m_waitHud) {
        m_waitHud = ProgressHud::showHUDAddedTo(window(), QStringLiteral("上传中"));
    }
    QPointer<JK_UserInfoWIndowController> self(this);
    // editData reads the fields when it runs, so the values sent are those found after the wait,
    // not those at the press.
    m_afterPicture.append([self] {
        if (self) {
            self->editData();
        }
    });
}

// Sends the five text fields, an emptied one as empty text. The picture is not among them, since
// refreshWithDic has stored its address by itself.
void JK_UserInfoWIndowController::editData() {
    QJsonObject parameters{{QStringLiteral("name"), m_nameTF->text()},
                           {QStringLiteral("nickName"), m_nickNameTF->text()},
                           {QStringLiteral("signature"), m_signTF->text()},
                           {QStringLiteral("age"), m_ageTF->text()},
                           {QStringLiteral("address"), m_addressTF->text()}};
    // Without a known country the stored one is left as it is.
    if (!m_selectAreaModel.id().isEmpty()) {
        parameters.insert(QStringLiteral("countryId"), m_selectAreaModel.id());
    }
    QPointer<JK_UserInfoWIndowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/customer/info/edit"), parameters, 0,
        [self](const QJsonValue&, const QString&) {
            if (!self) {
                return;
            }
            // m_picUrl is filled once a new picture has been stored; the session takes it here,
            // after the save has succeeded.
            if (!self->m_picUrl.isEmpty()) {
                Singleton::defaultSingleton()->setUserHeaderImage(self->m_picUrl);
            }
            // The form closes: the toast goes to the window it was over, which stays.
            QWidget* form = self->isWindowLoaded() ? self->window() : nullptr;
            QPointer<QWidget> opener =
                form && form->parentWidget() ? form->parentWidget()->window() : nullptr;
            // The opener is looked up before this call, because closeAction may let go of the
            // form. The QPointer turns null if the opener goes as well.
            self->closeClick();
            EMRToast::Show(QStringLiteral("修改成功"), opener);
        },
        [](const QString&, int) {});
}

void JK_UserInfoWIndowController::closeClick() {
    // Closing the window leads back here through its closed signal, and closeAction may do so too.
    // The flag stops the inner call, so closeAction runs once for each close.
    if (m_closing) {
        return;
    }
    m_closing = true;
    selectCountryHide();
    if (closeAction) {
        closeAction();
    }
    if (isWindowLoaded()) {
        window()->close();
    }
    // Cleared so that a window shown again can be closed again.
    m_closing = false;
}

void JK_UserInfoWIndowController::selectCountryClick() {
    // Outside editing the country button is disabled and its link hidden, so this check matters
    // for direct calls.
    if (!m_isEdit) {
        return;
    }
    m_countryPicker->setNetworkData(m_networkData);
    m_countryPicker->toggle();
}

void JK_UserInfoWIndowController::selectCountryHide() {
    // closeClick may come before the window is set up, when there is no picker yet.
    if (m_countryPicker) {
        m_countryPicker->hide();
    }
}

// Picture -----------------------------------------------------------------------------------------------

void JK_UserInfoWIndowController::selectHeaderClick() {
    const QPixmap picture = ChildPicturePicker::chooseFile(window(), m_filePicker);
    // Without a usable picture nothing changes: the shown picture and an upload on its way stay as
    // they are.
    if (picture.isNull()) {
        return;
    }
    m_selectImage = picture;
    // The uploader is made for the first picture and used again for later ones, so finished is
    // connected once.
    if (!m_upload) {
        m_upload = new StudentPictureUpload(kAccountPicture, this);
        connect(m_upload, &StudentPictureUpload::finished, this,
                &JK_UserInfoWIndowController::refreshWithDic);
    }
    m_headerImageV->setPixmap(picture);
    // Set before the start, so that an upload that ends within start still clears the flag and
    // does not leave it on.
    m_pictureBusy = true;
    m_upload->start(picture.toImage(), window());
}

void JK_UserInfoWIndowController::refreshWithDic(const QVariantMap& result) {
    // The text "0" alone counts as success; a missing type reads as empty text and so as a
    // failure. The picture is settled in that case too, or a waiting save would never run.
    if (result.value(QStringLiteral("type")).toString() != QLatin1String("0")) {
        GH_Tools::AutomaticAndBlackHudRemoveHudWithText(result.value(QStringLiteral("message")).toString());
        pictureSettled();
        return;
    }
    const QString url = result.value(QStringLiteral("imageUrl")).toString();
    QPointer<JK_UserInfoWIndowController> self(this);
    // The address is sent alone, so texts still being edited are not stored along with it.
    GetManager::httpManagerWithUrl(
        QStringLiteral("/customer/info/edit"), QJsonObject{{QStringLiteral("headPic"), url}}, 0,
        [self, url](const QJsonValue&, const QString&) {
            // This comes before the check of self, so the outcome is shown even when the form is
            // gone.
            GH_Tools::AutomaticAndBlackHudRemoveHudWithText(QStringLiteral("修改成功"));
            if (self) {
                self->m_picUrl = url;
                self->pictureSettled();
            }
        },
        [self](const QString& msg, int) {
            GH_Tools::AutomaticAndBlackHudRemoveHudWithText(msg);
            if (self) {
                // A failed store lets a waiting save go out as well, with m_picUrl unchanged.
                self->pictureSettled();
            }
        });
}

// Ends the wait for a picture after success or failure and runs the saves held back. If picture A
// is stored while B is uploading, the flag stays on and B's own outcome leads here again.
void JK_UserInfoWIndowController::pictureSettled() {
    // A newer picture still on its way keeps the save waiting.
    if (m_upload && m_upload->state() == StudentPictureUpload::State::Uploading) {
        return;
    }
    m_pictureBusy = false;
    if (m_waitHud) {
        m_waitHud->hideAndRemove();
    }
    // The list is taken out before the loop, so each waiting save runs once and an action that
    // appends a new one does not disturb the loop.
    const auto waiting = std::exchange(m_afterPicture, {});
    for (const auto& action : waiting) {
        action();
    }
}
