/*
 * Shows one child's details and lets the parent edit and save them. setModel keeps the child and
 * schedules refill, which copies it into the fields. saveClick first opens editing; the next press
 * checks the fields, waits for the picture and calls sendUpdate, whose successful reply goes to
 * saved. m_saveGeneration rises with each refill, so a callback can tell whether the form has been
 * refilled since its save began. Until the save reads them, edits live in the text fields, m_sex,
 * m_eduLevel1 and m_eduLevel2.
 */
#include "home/JK_StudentDetailWindowController.h"

#include "core/BaseView.h"
#include "core/EMRToast.h"
#include "core/GetManager.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "core/Singleton.h"
#include "core/WidgetFactory.h"
#include "home/BirthdayCalendarArea.h"
#include "home/ChildChoiceGroup.h"
#include "home/ChildPicturePicker.h"
#include "platform/JsonMapper.h"
#include "platform/WidgetStyle.h"
#include "widgets/AgeCalendarView.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// The columns fit together: a caption is 70 wide, so it ends at 110 where the field box starts.
// The box ends at 320, which leaves 10 before the edit links placed at 330.
constexpr int kCaptionX = 40;
constexpr int kFieldX = 110;
constexpr int kFieldWidth = 210;
constexpr int kRowHeight = 34;

// A transparent button over a view: it takes the clicks meant for that view.
void styleClickArea(QPushButton* button) {
    WidgetStyle::set(button, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(button, QStringLiteral("background"), QStringLiteral("transparent"));
}

} // namespace

JK_StudentDetailWindowController::JK_StudentDetailWindowController(QObject* parent)
    : BaseWindowController(parent) {
}

JK_StudentDetailWindowController::~JK_StudentDetailWindowController() = default;

// Works before and after the window loads: the picker is kept here, and setupUI passes it on once
// m_picture exists.
void JK_StudentDetailWindowController::setFilePicker(std::function<QString()> picker) {
    m_filePicker = std::move(picker);
    if (m_picture) {
        m_picture->setFilePicker(m_filePicker);
    }
}

QString JK_StudentDetailWindowController::headerPicUrl() const {
    return m_picture ? m_picture->url() : QString();
}

GH_TxCos_UpLoad* JK_StudentDetailWindowController::uplaoad() const {
    return m_picture ? m_picture->uplaoad() : nullptr;
}

// Looks a control up by the name given to editControl; an unknown name, or a call before setupUI,
// gives nullptr.
QPushButton* JK_StudentDetailWindowController::editButton(const QString& objectName) const {
    for (QPushButton* button : m_editBtnArray) {
        if (button->objectName() == objectName) {
            return button;
        }
    }
    return nullptr;
}

void JK_StudentDetailWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    // The calendar is hidden a few lines below, yet the flag starts as true because saveClick
    // shows the calendar when editing first begins. The first press on the birthday field then
    // flips it to false and hides the calendar.
    m_isShowCalendar = true;
    setupUI();
    setEditControlsShown(false);
    setCalendarShown(false);
    m_nameTF->setEnabled(false);
    QPointer<JK_StudentDetailWindowController> self(this);
    // Runs on the next turn of the event loop, so a model set right after loading is still picked
    // up. refill goes first because buildCalendar takes its selected day from the birthday field.
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->refill();
            self->buildCalendar();
        }
    });
}

// The returned field is a child of its box, not of the window. setupUI relies on this when it uses
// parentWidget() to lay the birthday buttons over the whole box.
QLineEdit* JK_StudentDetailWindowController::row(const QString& caption, int top) {
    QWidget* w = window();
    WidgetFactory::label(w, caption, 14)->setGeometry(kCaptionX, top, 70, kRowHeight);
    BaseView* box = WidgetFactory::fieldBox(w, 4);
    box->setGeometry(kFieldX, top, kFieldWidth, kRowHeight);
    QLineEdit* field = WidgetFactory::textField(box, caption);
    field->setGeometry(10, 1, kFieldWidth - 20, kRowHeight - 2);
    return field;
}

// With an empty text the control is a transparent click area, otherwise a link. Each one is
// appended to m_editBtnArray, through which setEditControlsShown and syncLevelAreas reach it.
// Callers use last() to finish the button they just made, so nothing else may be appended in
// between.
QPushButton* JK_StudentDetailWindowController::editControl(const QString& name, const QString& text,
                                                           const QRect& frame) {
    QPushButton* button =
        text.isEmpty() ? new QPushButton(window()) : WidgetFactory::linkButton(window(), text, 13);
    if (text.isEmpty()) {
        styleClickArea(button);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
    }
    button->setObjectName(name);
    button->setGeometry(frame);
    m_editBtnArray.append(button);
    return button;
}

void JK_StudentDetailWindowController::setupUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("孩子详情"));
    w->setFixedSize(defaultWindowSize());

    m_headerImageV = new RoundImageView(w);
    m_headerImageV->setGeometry(kCaptionX, 20, 100, 100);
    m_headerImageV->setCornerRadius(50);
    m_headerImageV->setPixmap(NSImage::imageNamed(QStringLiteral("Student_Default")));
    m_studentIdLabel = WidgetFactory::label(w, QString(), 15, QStringLiteral("#666666"));
    m_studentIdLabel->setGeometry(160, 58, 300, 24);

    m_nameTF = row(QStringLiteral("姓名"), 140);
    m_nameTF->setMaxLength(64);
    // textChanged also fires for setText, so a name filled in by refill passes through the same
    // length limit as a typed one.
    connect(m_nameTF, &QLineEdit::textChanged, this, [this] { controlTextDidChange(m_nameTF); });
    m_ageTF = row(QStringLiteral("年龄"), 184);
    m_ageTF->setReadOnly(true);
    m_sexTF = row(QStringLiteral("性别"), 228);
    m_sexTF->setReadOnly(true);
    m_birthdayLabel = row(QStringLiteral("生日"), 272);
    m_birthdayLabel->setReadOnly(true);
    m_birthdayLabel->setPlaceholderText(QStringLiteral("请选择生日"));
    // Siblings created later lie on top, so m_selectBirthdayBtn covers this button while editing.
    // In view mode that one is hidden, and this one takes the clicks on the field without any
    // action connected here.
    m_clearBtn = new QPushButton(m_birthdayLabel->parentWidget());
    m_clearBtn->setObjectName(QStringLiteral("clearBtn"));
    m_clearBtn->setFocusPolicy(Qt::NoFocus);
    styleClickArea(m_clearBtn);
    m_clearBtn->setGeometry(0, 0, kFieldWidth, kRowHeight);
    m_selectBirthdayBtn = new QPushButton(m_birthdayLabel->parentWidget());
    m_selectBirthdayBtn->setAccessibleName(QStringLiteral("选择生日"));
    m_selectBirthdayBtn->setCursor(Qt::PointingHandCursor);
    WidgetStyle::set(m_selectBirthdayBtn, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(m_selectBirthdayBtn, QStringLiteral("background"), QStringLiteral("transparent"));
    m_selectBirthdayBtn->setGeometry(0, 0, kFieldWidth, kRowHeight);
    connect(m_selectBirthdayBtn, &QPushButton::clicked, this,
            &JK_StudentDetailWindowController::clickShowCalendar);
    m_sanjiaoImageV = new QLabel(m_birthdayLabel->parentWidget());
    m_sanjiaoImageV->setPixmap(NSImage::imageNamed(QStringLiteral("下拉")));
    m_sanjiaoImageV->setGeometry(kFieldWidth - 22, (kRowHeight - 6) / 2, 10, 6);

    // Needs no check of m_isEditing, unlike the handler passed to build: the areas that use it are
    // shown only while editing.
    auto choose = [this](QPushButton* sender) { selectAction(sender); };
    // The level controls show the child's levels; pressed (by an assistive tool: the hand reaches
    // them through the areas below) they choose only while editing.
    m_levels.build(w, QPoint(kCaptionX, 320), [this](QPushButton* sender) {
        if (m_isEditing) {
            selectAction(sender);
        }
    });

    connect(editControl(QStringLiteral("selectHeaderBtn"), QString(), m_headerImageV->geometry()),
            &QPushButton::clicked, this, &JK_StudentDetailWindowController::selectHeaderPic);
    m_editBtnArray.last()->setIcon(QIcon(NSImage::imageNamed(QStringLiteral("相机"))));
    m_editBtnArray.last()->setAccessibleName(QStringLiteral("更换头像"));
    connect(
        editControl(QStringLiteral("nameEditBtn"), QStringLiteral("修改"), QRect(330, 140, 44, kRowHeight)),
        &QPushButton::clicked, this, &JK_StudentDetailWindowController::nameTFBeginEditing);
    connect(
        editControl(QStringLiteral("genderEditBtn"), QStringLiteral("修改"), QRect(330, 228, 44, kRowHeight)),
        &QPushButton::clicked, this, &JK_StudentDetailWindowController::selectGender);
    // The level controls take clicks only through these buttons, shown while editing.
    const QList<QPushButton*> levelButtons = m_levels.buttonArray2() + m_levels.buttonArray3();
    // The levels must be built by now, since each area copies the geometry, tag and text of its
    // level. Numbering runs on across the two groups: if the first held four buttons, the second
    // would begin at btn5.
    for (int i = 0; i < levelButtons.size(); ++i) {
        QPushButton* level = levelButtons.at(i);
        level->setAttribute(Qt::WA_TransparentForMouseEvents);
        level->setFocusPolicy(Qt::NoFocus);
        QPushButton* area = editControl(QStringLiteral("btn%1").arg(i + 1), QString(), level->geometry());
        // selectAction finds the level by tag, so a press on the area and a press on the level
        // itself lead to the same choice.
        area->setProperty("tag", ChildChoiceGroup::tagOf(level));
        area->setAccessibleName(level->text());
        area->setCheckable(true); // checked like the level it chooses
        // Any press toggles the check (hand or assistive tool): it chooses the level.
        connect(area, &QPushButton::toggled, this, [this, choose, area] {
            // Pressing the level already chosen unchecks its area, and toggled fires for that too.
            // The level is then chosen again, and the sync sets the area back to whatever the
            // level shows. The second sync also covers the case where selectAction returns early.
            choose(area);
            syncLevelAreas();
        });
    }
    connect(editControl(QStringLiteral("genderClickEditBtn"), QString(),
                        QRect(kFieldX, 228, kFieldWidth, kRowHeight)),
            &QPushButton::clicked, this, &JK_StudentDetailWindowController::selectGender);
    m_editBtnArray.last()->setAccessibleName(QStringLiteral("切换性别"));
    connect(editControl(QStringLiteral("nameClickEditBtn"), QString(),
                        QRect(kFieldX, 140, kFieldWidth, kRowHeight)),
            &QPushButton::clicked, this, &JK_StudentDetailWindowController::nameTFBeginEditing);
    m_editBtnArray.last()->setAccessibleName(QStringLiteral("修改姓名"));

    m_saveBtn = new QPushButton(w);
    m_saveBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(m_saveBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            QStringLiteral("编辑"), 5, 15);
    m_saveBtn->setAccessibleName(QStringLiteral("编辑"));
    m_saveBtn->setGeometry((w->width() - 160) / 2, 512, 160, 36);
    connect(m_saveBtn, &QPushButton::clicked, this, &JK_StudentDetailWindowController::saveClick);

    m_calendarBackView = new BirthdayCalendarArea(w);
    m_calendarBackView->move(390, 140);
    m_picture = new ChildPicturePicker(
        w, [this](const QPixmap& picture) { m_headerImageV->setPixmap(picture); }, this);
    m_picture->setFilePicker(m_filePicker);
}

void JK_StudentDetailWindowController::buildCalendar() {
    // Built once; later changes of child only move the selected day, which refill does.
    if (m_calendarView) {
        return;
    }
    m_calendarView = m_calendarBackView->makeCalendar(this, this, [this](qint64 code) { navigate(code); });
    m_calendarView->setSelectString(m_birthdayLabel->text());
}

// Filling --------------------------------------------------------------------------------------------

void JK_StudentDetailWindowController::setModel(const GHMyChildernMessageModel& model) {
    // The refill is posted, and reads m_model when it runs, so after several calls in a row the
    // last child is shown. If the window is not loaded by then, nothing is lost: windowDidLoad
    // posts a refill of its own.
    m_model = model;
    QPointer<JK_StudentDetailWindowController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isWindowLoaded()) {
            self->refill();
        }
    });
}

void JK_StudentDetailWindowController::refill() {
    // The fields are about to show the child anew: a save still waiting for its picture would send
    // whatever they hold then, so it is cancelled; one already sent goes on for its own child.
    const bool cancelled = m_saving && m_waitingForPicture;
    // Makes callbacks of earlier saves stale. A save begun at generation 4 finds 5 here when its
    // picture settles, and returns without sending. The cancelled flag had to be worked out first,
    // because the next lines clear what it is read from.
    ++m_saveGeneration;
    m_saving = false;
    m_waitingForPicture = false;
    m_headerImageV->setImageUrl(m_model.headPic(), NSImage::imageNamed(QStringLiteral("Student_Default")));
    m_studentIdLabel->setText(QStringLiteral("学号:%1").arg(m_model.studentID()));
    m_picture->reset(m_model.headPic());
    m_nameTF->setText(m_model.name());
    m_ageTF->setText(m_model.age());
    // No birthday stays empty: time 0 would read as 1 January 1970.
    m_birthdayLabel->setText(AgeCalendarView::birthdayDateString(m_model.birthday()));
    // There is no calendar yet during the first refill; buildCalendar then reads the field itself.
    if (m_calendarView) {
        m_calendarView->setSelectString(m_birthdayLabel->text());
    }
    // Only the value 1 is shown as 男, anything else as 女. m_sex keeps the text as it came, so a
    // sex the parent does not touch is sent back unchanged.
    m_sexTF->setText(JsonMapper::integerValueOfText(m_model.sex()) == 1 ? QStringLiteral("男")
                                                                        : QStringLiteral("女"));
    m_sex = m_model.sex();
    // The text "3,7" gives 3 for the first level and 7 for the second. An empty text still splits
    // into one empty part, so first() and last() are valid, both levels are empty, and saveClick
    // asks for them.
    const QStringList parts = m_model.educationLevelIds().split(QLatin1Char(','));
    m_eduLevel1 = parts.first();
    m_eduLevel2 = parts.last();
    m_levelsChanged = false;
    m_levels.showIds(m_eduLevel1, m_eduLevel2);
    syncLevelAreas();
    // Told only after the fields have been replaced, and only for a save that had not been sent,
    // since its edits are now gone.
    if (cancelled) {
        EMRToast::Show(QStringLiteral("修改未保存"), window());
    }
}

// Modes ----------------------------------------------------------------------------------------------

void JK_StudentDetailWindowController::setEditControlsShown(bool shown) {
    // The controls overlap the fields and level buttons they act for, so they are raised when
    // shown; otherwise those widgets could take the clicks.
    for (QPushButton* button : std::as_const(m_editBtnArray)) {
        button->setVisible(shown);
        if (shown) {
            button->raise();
        }
    }
}

// The calendar, the button over the birthday field and its arrow change together, so outside
// editing the field offers no way to open the calendar.
void JK_StudentDetailWindowController::setCalendarShown(bool shown) {
    m_calendarBackView->setVisible(shown);
    m_selectBirthdayBtn->setVisible(shown);
    m_sanjiaoImageV->setVisible(shown);
}

void JK_StudentDetailWindowController::closeClick() {
    if (isWindowLoaded()) {
        window()->close();
    }
}

void JK_StudentDetailWindowController::saveClick() {
    // Covers both the wait for the picture and the request itself, so a second press can neither
    // send twice nor reopen editing meanwhile.
    if (m_saving) {
        return;
    }
    if (!m_isEditing) {
        setEditControlsShown(true);
        setCalendarShown(true);
        m_nameTF->setEnabled(true);
        m_isEditing = true;
        m_saveBtn->setText(QStringLiteral("保存"));
        m_saveBtn->setAccessibleName(QStringLiteral("保存"));
        return;
    }
    // Checked in this order and stopped at the first gap: with name and birthday both empty, only
    // the name is asked for. The form stays in editing mode.
    const struct {
        bool missing;
        const char* toast;
    } checks[] = {{m_nameTF->text().isEmpty(), "请输入姓名"},
                  {m_birthdayLabel->text().isEmpty(), "请选择生日"},
                  {m_eduLevel1.isEmpty(), "请选择中文水平"},
                  {m_eduLevel2.isEmpty(), "请选择识字量"}};
    for (const auto& check : checks) {
        if (check.missing) {
            EMRToast::Show(QString::fromUtf8(check.toast), window());
            return;
        }
    }
    // A picture on its way is waited for, so that the save carries it.
    m_saving = true;
    // Both flags are set before whenSettled, so a callback that ran at once would find them set
    // and could clear them. Together they tell refill that this save can still be cancelled.
    m_waitingForPicture = true;
    const quint64 generation = m_saveGeneration;
    QPointer<JK_StudentDetailWindowController> self(this);
    m_picture->whenSettled([self, generation](bool ok) {
        if (!self || self->m_saveGeneration != generation) {
            return; // another child is shown now: this save was cancelled
        }
        // From here the save counts as sent: a refill no longer reports it as cancelled, and the
        // request goes on for the child it was made for.
        self->m_waitingForPicture = false;
        if (!ok) {
            self->m_saving = false; // the upload error was shown; editing goes on
            return;
        }
        self->sendUpdate();
    });
}

// Leaves editing before the reply arrives, while m_saving stays true so that the button does
// nothing until then. It must be called in the same turn as the generation check, because it reads
// the fields and m_model directly.
void JK_StudentDetailWindowController::sendUpdate() {
    setEditControlsShown(false);
    m_nameTF->setEnabled(false);
    m_isEditing = false;
    m_saveBtn->setText(QStringLiteral("编辑"));
    m_saveBtn->setAccessibleName(QStringLiteral("编辑"));

    // Levels the parent did not touch go back exactly as they came.
    const QString levels = !m_levelsChanged && !m_model.educationLevelIds().isEmpty()
                               ? m_model.educationLevelIds()
                               : QStringLiteral("%1,%2").arg(m_eduLevel1, m_eduLevel2);
    // With no picture address an empty text is sent; saved reads an empty text as no new picture
    // and keeps the child's former one.
    const QString headPic = headerPicUrl().isNull() ? QStringLiteral("") : headerPicUrl();
    const QString name = m_nameTF->text();
    const QString sex = m_sex;
    // The reply handler gets copies, since m_model and the fields may belong to another child by
    // the time it runs.
    const GHMyChildernMessageModel child = m_model;
    const quint64 generation = m_saveGeneration;
    QJsonObject parameters;
    parameters.insert(QStringLiteral("educationLevelIds"), levels);
    parameters.insert(QStringLiteral("sex"), sex);
    parameters.insert(QStringLiteral("headPic"), headPic);
    parameters.insert(QStringLiteral("name"), name);
    parameters.insert(QStringLiteral("registerSource"), 4);
    parameters.insert(QStringLiteral("id"), m_model.studentID());
    parameters.insert(QStringLiteral("birthday"), m_birthdayLabel->text());
    QPointer<JK_StudentDetailWindowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/student/update"), parameters, 0,
        [self, child, generation, name, sex, headPic](const QJsonValue&, const QString&) {
            // Called without comparing generations, unlike the failure handler: the server has
            // already changed this child, so saved must run and decides itself what may still be
            // touched.
            if (self) {
                self->saved(child, generation, name, sex, headPic);
            }
        },
        [self, generation](const QString&, int) {
            // After a failure the fields keep what was entered, and the next press of the button
            // opens editing again. A stale reply leaves m_saving alone, as it may belong to a
            // newer save.
            if (self && self->m_saveGeneration == generation) {
                self->m_saving = false;
            }
        });
}

void JK_StudentDetailWindowController::saved(const GHMyChildernMessageModel& child, quint64 generation,
                                             const QString& name, const QString& sex,
                                             const QString& headPic) {
    Singleton* store = Singleton::defaultSingleton();
    // The shared store describes the current child, so it is updated only when that is the child
    // saved, whichever child the window shows now.
    if (child.studentID() == store->studentID()) {
        store->setStudentHeaderImage(headPic.isEmpty() ? child.headPic() : headPic);
        store->setStudentName(name);
        store->setStudentSex(sex);
    }
    if (generation != m_saveGeneration) {
        // The window shows another child by now: it stays as it is; the list and the header
        // still learn of the change.
        EMRToast::Show(QStringLiteral("设置成功"), window());
        if (closeBlock) {
            closeBlock();
        }
        // m_saving is not cleared on this path: refill already did so, and it may since have been
        // set by a save for the child now shown.
        return;
    }
    m_saving = false;
    setCalendarShown(false);
    m_nameTF->setEnabled(false);
    // The window closes at once: the notice goes to the window under it.
    QWidget* opener = window()->parentWidget();
    if (opener) {
        EMRToast::Show(QStringLiteral("设置成功"), opener->window());
    } else {
        EMRToast::Show(QStringLiteral("设置成功"));
    }
    if (closeBlock) {
        closeBlock();
    }
    closeClick();
}

// Editing controls -----------------------------------------------------------------------------------

void JK_StudentDetailWindowController::selectHeaderPic() {
    m_picture->pick();
}

void JK_StudentDetailWindowController::selectAction(QPushButton* sender) {
    // The sender may be a level button or the area over it; both carry the same tag. A tag below 2
    // changes nothing.
    const int tag = ChildChoiceGroup::tagOf(sender);
    if (tag < 2) {
        return;
    }
    bool chinese = false;
    // choose returns the id of the level and reports through chinese which group it belongs to,
    // which decides the member that receives it. The other group's id stays as it was.
    const QString id = m_levels.choose(m_levels.buttonWithTag(tag), &chinese);
    (chinese ? m_eduLevel1 : m_eduLevel2) = id;
    // From now on sendUpdate joins the two ids itself, for example 3 and 7 to "3,7", instead of
    // returning the text that came with the child.
    m_levelsChanged = true;
    syncLevelAreas();
}

void JK_StudentDetailWindowController::syncLevelAreas() {
    for (QPushButton* area : std::as_const(m_editBtnArray)) {
        // Only the level areas are checkable, so this test skips the name, sex and picture
        // controls in the same list.
        if (area->isCheckable()) {
            const QPushButton* level = m_levels.buttonWithTag(ChildChoiceGroup::tagOf(area));
            // setChecked emits toggled on a change, which would run selectAction and this method
            // again; the blocker keeps the copy silent. An area whose level is not found becomes
            // unchecked.
            const QSignalBlocker quiet(area);
            area->setChecked(level && level->isChecked());
        }
    }
}

void JK_StudentDetailWindowController::selectGender() {
    // Switches between the two values: 1 becomes 2, and anything else, an empty text included,
    // becomes 1. Only the form changes; the server learns of it with the next save.
    const bool male = JsonMapper::integerValueOfText(m_sex) == 1;
    m_sex = male ? QStringLiteral("2") : QStringLiteral("1");
    m_sexTF->setText(male ? QStringLiteral("女") : QStringLiteral("男"));
}

void JK_StudentDetailWindowController::nameTFBeginEditing() {
    // Qt gives no focus to a disabled field, so this depends on saveClick having enabled m_nameTF
    // when editing began.
    m_nameTF->setFocus(Qt::OtherFocusReason);
}

void JK_StudentDetailWindowController::controlTextDidChange(QLineEdit* field) {
    if (field == m_nameTF && m_nameTF->text().size() > kNameLength) {
        // setText fires textChanged and so enters this method once more; the text then fits
        // kNameLength, which ends the recursion.
        m_nameTF->setText(m_nameTF->text().left(kNameLength));
    }
}

void JK_StudentDetailWindowController::clickShowCalendar() {
    m_isShowCalendar = !m_isShowCalendar;
    // Only the calendar is toggled. The button and arrow stay visible, so that the same press can
    // bring it back.
    m_calendarBackView->setVisible(m_isShowCalendar);
}

void JK_StudentDetailWindowController::AgeCalendarViewTouchedOneDay(const QString& date) {
    // The field is the only place the picked day is kept: saveClick checks it for being empty and
    // sendUpdate sends its text as the birthday.
    m_birthdayLabel->setText(date);
}
