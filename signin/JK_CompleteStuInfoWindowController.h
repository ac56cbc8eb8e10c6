#pragma once

#include "core/AreaModel.h"
#include "core/BaseWindowController.h"
#include "core/GHUserMesssageModel.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class BaseView;
class CountryPickerHost;
class GH_TxCos_UpLoad;
class JK_HomeWindowController;
class JK_LoginViewController;
class JK_RegisterWindowController;
class JK_SelectCountryController;
class ProgressHud;
class RoundImageView;
class StudentPictureUpload;

// Completing the first child's profile after a sign-in or registration whose one child has no
// country yet: picture, name, sex, age, country (from the service's list), Chinese level and
// literacy. The picture is uploaded as the child's picture and the save waits for it; a saved
// profile opens the home window.
class JK_CompleteStuInfoWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_CompleteStuInfoWindowController(QObject* parent = nullptr);
    ~JK_CompleteStuInfoWindowController() override;

    JK_LoginViewController* LoginVC() const;
    void setLoginVC(JK_LoginViewController* loginVC);
    JK_RegisterWindowController* registerWC() const;
    void setRegisterWC(JK_RegisterWindowController* registerWC);
    // The picture file chooser; a test puts in its own before the first use.
    void setFilePicker(std::function<QString()> picker) { m_filePicker = std::move(picker); }

    QLineEdit* nameTF() const { return m_nameTF; }
    QLineEdit* ageTF() const { return m_ageTF; }
    QLineEdit* countryTF() const { return m_countryTF; }
    RoundImageView* headerImageV() const { return m_headerImageV; }
    QPushButton* gotoHomeBtn() const { return m_gotoHomeBtn; }
    const QList<QPushButton*>& buttonArray1() const { return m_buttonArray1; }
    const QList<QPushButton*>& buttonArray2() const { return m_buttonArray2; }
    const QList<QPushButton*>& buttonArray3() const { return m_buttonArray3; }
    QPushButton* buttonWithTag(int tag) const;
    QString sex() const { return m_sex; }
    QString eduLevel1() const { return m_eduLevel1; }
    QString eduLevel2() const { return m_eduLevel2; }
    const QList<AreaModel>& networkData() const { return m_networkData; }
    bool hasSelectAreaModel() const { return m_hasSelectAreaModel; }
    AreaModel selectAreaModel() const { return m_selectAreaModel; }
    bool isSelectCountryVC() const;
    JK_SelectCountryController* selectCountryVC() const;
    QPixmap selectImage() const { return m_selectImage; }
    StudentPictureUpload* pictureUpload() const { return m_upload; }
    GH_TxCos_UpLoad* uplaoad() const;
    const GHUserMesssageModel& model() const { return m_model; }
    JK_HomeWindowController* homeWC() const;

    void loadNewworkData();
    void gotoSelectAreacode();
    void selectCountryHide();
    void selectAction(QPushButton* sender);
    void selectHeaderPic();
    // An upload ended: {"type": "0", "imageUrl": …} keeps the address for the child; otherwise the
    // message is shown and the picture is dropped.
    void refreshWithDic(const QVariantMap& result);
    void gotoHomeClick();
    void closeAction();
    void backLogin();

    static constexpr int kHomeDelayMs = 1500;

protected:
    QSize defaultWindowSize() const override { return QSize(422, 680); }
    void windowDidLoad() override;

private:
    void setupUI();
    void buildChoices();
    QPushButton* choiceButton(const QString& text, int tag, const QRect& frame);
    void paintGroup(const QList<QPushButton*>& group, int chosenTag, const QString& on, const QString& off);
    void sendInsert();
    void openHome();
    void windowDidClose();

    QPointer<JK_LoginViewController> m_loginVC;
    QPointer<JK_RegisterWindowController> m_registerWC;
    std::function<QString()> m_filePicker;
    QWidget* m_content = nullptr;
    BaseView* m_topView = nullptr;
    QLineEdit* m_nameTF = nullptr;
    QLineEdit* m_ageTF = nullptr;
    QLineEdit* m_countryTF = nullptr;
    RoundImageView* m_headerImageV = nullptr;
    QLabel* m_cameraImageV = nullptr;
    QPushButton* m_gotoHomeBtn = nullptr;
    QList<QPushButton*> m_buttonArray1;
    QList<QPushButton*> m_buttonArray2;
    QList<QPushButton*> m_buttonArray3;
    QString m_sex;
    QString m_eduLevel1;
    QString m_eduLevel2;
    QList<AreaModel> m_networkData;
    AreaModel m_selectAreaModel;
    bool m_hasSelectAreaModel = false;
    CountryPickerHost* m_countryPicker = nullptr;
    QPixmap m_selectImage;
    StudentPictureUpload* m_upload = nullptr;
    QPointer<ProgressHud> m_saveHud;
    bool m_saving = false;
    bool m_backToLogin = false;
    GHUserMesssageModel m_model;
    QPointer<JK_HomeWindowController> m_homeWC;
};
