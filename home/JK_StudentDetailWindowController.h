#pragma once

#include "core/BaseWindowController.h"
#include "home/BirthdayNavigation.h"
#include "home/ChildLevelChoices.h"
#include "home/GHMyChildernMessageModel.h"
#include "widgets/AgeCalendarViewDelegate.h"

#include <QList>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class AgeCalendarView;
class BirthdayCalendarArea;
class ChildPicturePicker;
class GH_TxCos_UpLoad;
class RoundImageView;

// One child's details: picture, student number, name, age, birthday, sex and the two levels. The
// save button ("编辑" / "保存") switches into editing, where the name, sex, birthday (birthday
// calendar), levels and picture can change, and back, sending the edit. An empty birthday stays
// empty (the parent has to pick one to save); levels the parent did not touch go back as they came.
// A save stays with its child: showing another child cancels a save that still waits for its
// picture (with a notice), and a save already sent completes for the child it was made for.
class JK_StudentDetailWindowController : public BaseWindowController,
                                         public BirthdayNavigation,
                                         public AgeCalendarViewDelegate {
    Q_OBJECT
public:
    explicit JK_StudentDetailWindowController(QObject* parent = nullptr);
    ~JK_StudentDetailWindowController() override;

    // Stores the child and fills the fields after the current turn of the event loop.
    void setModel(const GHMyChildernMessageModel& model);
    const GHMyChildernMessageModel& model() const { return m_model; }
    QWidget* maskView() const { return m_maskView; }
    void setMaskView(QWidget* maskView) { m_maskView = maskView; }
    // Run after a successful save, before the window closes.
    std::function<void()> closeBlock;
    void setCloseBlock(std::function<void()> block) { closeBlock = std::move(block); }
    void setFilePicker(std::function<QString()> picker);

    void AgeCalendarViewTouchedOneDay(const QString& date) override;

    bool isEditing() const { return m_isEditing; }
    bool isShowCalendar() const { return m_isShowCalendar; }
    QString eduLevel1() const { return m_eduLevel1; }
    QString eduLevel2() const { return m_eduLevel2; }
    QString sex() const { return m_sex; }
    QString headerPicUrl() const;
    ChildPicturePicker* picture() const { return m_picture; }
    GH_TxCos_UpLoad* uplaoad() const;

    RoundImageView* headerImageV() const { return m_headerImageV; }
    QLabel* studentIdLabel() const { return m_studentIdLabel; }
    QLineEdit* nameTF() const { return m_nameTF; }
    QLineEdit* ageTF() const { return m_ageTF; }
    QLineEdit* sexTF() const { return m_sexTF; }
    QLineEdit* birthdayLabel() const { return m_birthdayLabel; }
    QPushButton* selectBirthdayBtn() const { return m_selectBirthdayBtn; }
    QLabel* sanjiaoImageV() const { return m_sanjiaoImageV; }
    BirthdayCalendarArea* calendarBackView() const { return m_calendarBackView; }
    AgeCalendarView* CalendarView() const { return m_calendarView; }
    QPushButton* saveBtn() const { return m_saveBtn; }
    QPushButton* clearBtn() const { return m_clearBtn; }
    const QList<QPushButton*>& buttonArray2() const { return m_levels.buttonArray2(); }
    const QList<QPushButton*>& buttonArray3() const { return m_levels.buttonArray3(); }
    // The editing controls: picture, name and sex edit buttons, the eight level controls, and the
    // click areas of the sex and the name.
    const QList<QPushButton*>& editBtnArray() const { return m_editBtnArray; }
    QPushButton* editButton(const QString& objectName) const;

    void closeClick();
    void saveClick();
    void selectHeaderPic();
    void selectAction(QPushButton* sender);
    void selectGender();
    void nameTFBeginEditing();
    void clickShowCalendar();
    void controlTextDidChange(QLineEdit* field);

    static constexpr int kNameLength = 5;

protected:
    QSize defaultWindowSize() const override { return QSize(660, 560); }
    void windowDidLoad() override;

private:
    void setupUI();
    QLineEdit* row(const QString& caption, int top);
    QPushButton* editControl(const QString& name, const QString& text, const QRect& frame);
    void buildCalendar();
    void refill();
    void setEditControlsShown(bool shown);
    void setCalendarShown(bool shown);
    // The level areas of the editing mode are checked like the levels they choose.
    void syncLevelAreas();
    void sendUpdate();
    void saved(const GHMyChildernMessageModel& child, quint64 generation, const QString& name,
               const QString& sex, const QString& headPic);

    GHMyChildernMessageModel m_model;
    QPointer<QWidget> m_maskView;
    std::function<QString()> m_filePicker;
    bool m_isEditing = false;
    bool m_isShowCalendar = false;
    bool m_levelsChanged = false;
    bool m_saving = false;
    bool m_waitingForPicture = false;
    // A save belongs to the child shown when it started: a refill for a child starts a new
    // generation, and a save of an earlier one never acts on the window's fields or child again.
    quint64 m_saveGeneration = 0;
    QString m_eduLevel1;
    QString m_eduLevel2;
    QString m_sex;
    ChildLevelChoices m_levels;
    ChildPicturePicker* m_picture = nullptr;

    RoundImageView* m_headerImageV = nullptr;
    QLabel* m_studentIdLabel = nullptr;
    QLineEdit* m_nameTF = nullptr;
    QLineEdit* m_ageTF = nullptr;
    QLineEdit* m_sexTF = nullptr;
    QLineEdit* m_birthdayLabel = nullptr;
    QPushButton* m_selectBirthdayBtn = nullptr;
    QLabel* m_sanjiaoImageV = nullptr;
    BirthdayCalendarArea* m_calendarBackView = nullptr;
    AgeCalendarView* m_calendarView = nullptr;
    QPushButton* m_saveBtn = nullptr;
    QPushButton* m_clearBtn = nullptr;
    QList<QPushButton*> m_editBtnArray;
};
