#pragma once

#include "core/AreaModel.h"
#include "core/BaseWindowController.h"
#include "core/GHUserMesssageModel.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QVariantMap>
#include <functional>

class QLineEdit;
class QPushButton;
class CountryPickerHost;
class GH_TxCos_UpLoad;
class JK_SelectCountryController;
class ProgressHud;
class RoundImageView;
class StudentPictureUpload;

// The account's own profile: picture, name, nickname, signature, age, country and address. The
// profile and the country list are fetched at the first load. The edit button ("编辑" / "保存")
// makes the fields editable and, pressed again, saves them and closes the window. A picked picture
// is uploaded and stored on the service at once; a save waits until that is done, so that the
// session takes the new picture with it.
class JK_UserInfoWIndowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_UserInfoWIndowController(QObject* parent = nullptr);
    ~JK_UserInfoWIndowController() override;

    // Run when the window closes and after a successful save.
    std::function<void()> closeAction;
    void setCloseAction(std::function<void()> action) { closeAction = std::move(action); }
    void setFilePicker(std::function<QString()> picker) { m_filePicker = std::move(picker); }

    const GHUserMesssageModel& model() const { return m_model; }
    const QList<AreaModel>& networkData() const { return m_networkData; }
    AreaModel selectAreaModel() const { return m_selectAreaModel; }
    bool isEdit() const { return m_isEdit; }
    bool isSelectCountryVC() const;
    JK_SelectCountryController* selectCountryVC() const;
    QString picUrl() const { return m_picUrl; }
    QPixmap selectImage() const { return m_selectImage; }
    GH_TxCos_UpLoad* uplaoad() const;

    RoundImageView* headerImageV() const { return m_headerImageV; }
    QLineEdit* nameTF() const { return m_nameTF; }
    QLineEdit* nickNameTF() const { return m_nickNameTF; }
    QLineEdit* signTF() const { return m_signTF; }
    QLineEdit* ageTF() const { return m_ageTF; }
    QLineEdit* countryTF() const { return m_countryTF; }
    QLineEdit* addressTF() const { return m_addressTF; }
    QPushButton* editBtn() const { return m_editBtn; }
    QPushButton* closeBtn() const { return m_closeBtn; }
    QPushButton* selectHeaderBtn() const { return m_selectHeaderBtn; }
    QPushButton* selectCountryBtn() const { return m_selectCountryBtn; }
    // editBtn1 … editBtn6, one beside each field.
    const QList<QPushButton*>& fieldEditButtons() const { return m_fieldEditButtons; }

    void getData();
    void loadNewworkData();
    void editBtnClick();
    void editData();
    void closeClick();
    void selectCountryClick();
    void selectCountryHide();
    void selectHeaderClick();
    // An upload ended: {"type": "0", "imageUrl": …} stores the picture on the service at once;
    // {"type": "1", "message": …} shows the message.
    void refreshWithDic(const QVariantMap& result);

protected:
    QSize defaultWindowSize() const override { return QSize(640, 580); }
    void windowDidLoad() override;

private:
    void setupUI();
    QLineEdit* field(const QString& caption, int top);
    void setFieldsEditable(bool editable);
    void pictureSettled();
    void profileArrived(const QJsonValue& data);

    std::function<QString()> m_filePicker;
    GHUserMesssageModel m_model;
    QList<AreaModel> m_networkData;
    AreaModel m_selectAreaModel;
    bool m_isEdit = false;
    bool m_closing = false;
    QString m_picUrl;
    QPixmap m_selectImage;
    StudentPictureUpload* m_upload = nullptr;
    bool m_pictureBusy = false;
    QList<std::function<void()>> m_afterPicture;
    QPointer<ProgressHud> m_waitHud;
    CountryPickerHost* m_countryPicker = nullptr;

    RoundImageView* m_headerImageV = nullptr;
    QLineEdit* m_nameTF = nullptr;
    QLineEdit* m_nickNameTF = nullptr;
    QLineEdit* m_signTF = nullptr;
    QLineEdit* m_ageTF = nullptr;
    QLineEdit* m_countryTF = nullptr;
    QLineEdit* m_addressTF = nullptr;
    QPushButton* m_editBtn = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QPushButton* m_selectHeaderBtn = nullptr;
    QPushButton* m_selectCountryBtn = nullptr;
    QList<QPushButton*> m_fieldEditButtons;
};
