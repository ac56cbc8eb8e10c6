/*
 * Declares a window controller that keeps the form's choices as strings and flags beside pointers
 * to the widgets that show them. The widget pointers start null and are handed out by plain
 * getters, so a caller gets null for a widget that has not been made yet. The two choice groups
 * are members by value and live exactly as long as the controller. BaseWindowController has to
 * stay the first base, because moc expects the QObject side of a multiple inheritance to come
 * first.
 */
#pragma once

#include "core/BaseWindowController.h"
#include "home/BirthdayNavigation.h"
#include "home/ChildChoiceGroup.h"
#include "home/ChildLevelChoices.h"
#include "widgets/AgeCalendarViewDelegate.h"

#include <QPointer>

class QLineEdit;
class QPushButton;
class AgeCalendarView;
class BirthdayCalendarArea;
class ChildPicturePicker;
class GH_TxCos_UpLoad;
class RoundImageView;

// The form that adds a child to the account: name, sex, birthday (picked in the birthday
// calendar), Chinese level, literacy, an optional picture and an optional invitation code. A picked
// picture goes up at once; a save waits for it. A successful save closes the form and runs
// saveCallBack; closing keeps every entry for the next opening.
class JK_AddStudentWindowController : public BaseWindowController,
                                      public BirthdayNavigation,
                                      public AgeCalendarViewDelegate {
    Q_OBJECT
public:
    explicit JK_AddStudentWindowController(QObject* parent = nullptr);
    ~JK_AddStudentWindowController() override;

    // Empty until set, and calling an empty std::function throws, so it has to be tested before
    // each call. Setting it again replaces the earlier callback.
    std::function<void()> saveCallBack;
    void setSaveCallBack(std::function<void()> callback) { saveCallBack = std::move(callback); }
    QWidget* maskView() const { return m_maskView; }
    void setMaskView(QWidget* maskView) { m_maskView = maskView; }
    // The picker takes no argument and returns one string, so whatever the outcome of a pick, it
    // has to be expressed in that string.
    void setFilePicker(std::function<QString()> picker);

    void AgeCalendarViewTouchedOneDay(const QString& date) override;

    QString sex() const { return m_sex; }
    QString eduLevel1() const { return m_eduLevel1; }
    QString eduLevel2() const { return m_eduLevel2; }
    QString headerPicUrl() const;
    bool isShowCalendar() const { return m_isShowCalendar; }
    bool isSaving() const { return m_saving; }
    ChildPicturePicker* picture() const { return m_picture; }
    GH_TxCos_UpLoad* uplaoad() const;

    QLineEdit* nameTF() const { return m_nameTF; }
    QLineEdit* inviteCodeTF() const { return m_inviteCodeTF; }
    QLineEdit* birthdayLabel() const { return m_birthdayLabel; }
    QPushButton* selectBirthdayBtn() const { return m_selectBirthdayBtn; }
    BirthdayCalendarArea* calendarBackView() const { return m_calendarBackView; }
    AgeCalendarView* CalendarView() const { return m_calendarView; }
    RoundImageView* headerImageV() const { return m_headerImageV; }
    QPushButton* headerPicButton() const { return m_headerPicBtn; }
    // These three getters return references to lists held inside the controller's own members;
    // copy the list if it must outlive the controller.
    const QList<QPushButton*>& buttonArray1() const { return m_sexChoices.buttons(); }
    const QList<QPushButton*>& buttonArray2() const { return m_levels.buttonArray2(); }
    const QList<QPushButton*>& buttonArray3() const { return m_levels.buttonArray3(); }
    QPushButton* buttonWithTag(int tag) const;
    QPushButton* saveBtn() const { return m_saveBtn; }
    QPushButton* cancelBtn() const { return m_cancelBtn; }

    void closeClick();
    void clickShowCalendar();
    void selectAction(QPushButton* sender);
    void selectHeaderPic();
    void saveClick();

protected:
    QSize defaultWindowSize() const override { return QSize(480, 600); }
    void windowDidLoad() override;

private:
    void setupUI();
    QLineEdit* row(const QString& caption, int top, const QString& placeholder);
    void buildCalendar();
    void sendInsert();

    // Not owned. The pointer turns null when the mask widget is destroyed, so maskView() can
    // return null even after setMaskView was given a widget.
    QPointer<QWidget> m_maskView;
    std::function<QString()> m_filePicker;
    // Starts at "1", so sex() has a value before any button is clicked, while the two level
    // strings start empty.
    QString m_sex = QStringLiteral("1");
    QString m_eduLevel1;
    QString m_eduLevel2;
    bool m_isShowCalendar = false;
    bool m_saving = false;
    ChildChoiceGroup m_sexChoices;
    ChildLevelChoices m_levels;
    ChildPicturePicker* m_picture = nullptr;

    QLineEdit* m_nameTF = nullptr;
    QLineEdit* m_inviteCodeTF = nullptr;
    QLineEdit* m_birthdayLabel = nullptr;
    QPushButton* m_selectBirthdayBtn = nullptr;
    BirthdayCalendarArea* m_calendarBackView = nullptr;
    AgeCalendarView* m_calendarView = nullptr;
    RoundImageView* m_headerImageV = nullptr;
    QPushButton* m_headerPicBtn = nullptr;
    QPushButton* m_saveBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
};
