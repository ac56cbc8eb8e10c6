/*
 * Runs the form for adding a child: it lays out the fields, collects the choices and sends them as
 * one request. Sex and level buttons share one handler, selectAction(), which sorts them by tag
 * into m_sex, m_eduLevel1 and m_eduLevel2; name, birthday and invitation code are read from their
 * fields when sending. Saving goes from saveClick(), which checks the fields, through the picture
 * picker, which waits for a running upload, to sendInsert(). The flag m_saving is held over that
 * whole path and must be released at every way out of it.
 */
#include "home/JK_AddStudentWindowController.h"

#include "core/BaseView.h"
#include "core/BaseWindow.h"
#include "core/EMRToast.h"
#include "core/GetManager.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "core/WidgetFactory.h"
#include "home/BirthdayCalendarArea.h"
#include "home/ChildPicturePicker.h"
#include "platform/WidgetStyle.h"
#include "widgets/AgeCalendarView.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The captions are 70 wide, so they end at 40 + 70 = 110, just where the fields begin.
constexpr int kCaptionX = 40;
constexpr int kFieldX = 110;
constexpr int kFieldWidth = 320;

} // namespace

JK_AddStudentWindowController::JK_AddStudentWindowController(QObject* parent)
    : BaseWindowController(parent),
      m_sexChoices(QStringLiteral("矩形 18 副本 7 拷贝 4"), QStringLiteral("椭圆 2 副本 3 拷贝 4")) {
}

JK_AddStudentWindowController::~JK_AddStudentWindowController() = default;

void JK_AddStudentWindowController::setFilePicker(std::function<QString()> picker) {
    // Kept here as well, because the picture picker does not exist until setupUI() has run;
    // setupUI() then passes it on.
    m_filePicker = std::move(picker);
    if (m_picture) {
        m_picture->setFilePicker(m_filePicker);
    }
}

QString JK_AddStudentWindowController::headerPicUrl() const {
    return m_picture ? m_picture->url() : QString();
}

GH_TxCos_UpLoad* JK_AddStudentWindowController::uplaoad() const {
    return m_picture ? m_picture->uplaoad() : nullptr;
}

// Sex tags are 0 and 1 and level tags 2 to 9, so a tag finds at most one button across all three
// rows.
QPushButton* JK_AddStudentWindowController::buttonWithTag(int tag) const {
    for (QPushButton* button : m_sexChoices.buttons()) {
        if (ChildChoiceGroup::tagOf(button) == tag) {
            return button;
        }
    }
    return m_levels.buttonWithTag(tag);
}

void JK_AddStudentWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    // Has to come before paint(0), which marks only buttons already added to the row.
    setupUI();
    // The value "1" and the mark on tag 0 belong together; selectAction() keeps the same pairing.
    m_sex = QStringLiteral("1");
    m_sexChoices.paint(0);
    buildCalendar();
    // Hiding the calendar and clearing the flag go together: clickShowCalendar() flips the flag,
    // so a stale one would make the first press after reopening do nothing visible.
    connect(static_cast<BaseWindow*>(window()), &BaseWindow::closed, this,
            [this] { m_calendarBackView->hide(), m_isShowCalendar = false; });
}

// Returns the text field, not the box around it; the box is its parent widget, which the birthday
// row uses to place its button.
QLineEdit* JK_AddStudentWindowController::row(const QString& caption, int top, const QString& placeholder) {
    QWidget* w = window();
    WidgetFactory::label(w, caption, 14)->setGeometry(kCaptionX, top, 70, 36);
    BaseView* box = WidgetFactory::fieldBox(w, 4);
    box->setGeometry(kFieldX, top, kFieldWidth, 36);
    QLineEdit* field = WidgetFactory::textField(box, placeholder);
    field->setGeometry(10, 1, kFieldWidth - 20, 34);
    return field;
}

void JK_AddStudentWindowController::setupUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("添加孩子"));
    w->setFixedSize(defaultWindowSize());

    m_headerImageV = new RoundImageView(w);
    m_headerImageV->setGeometry((w->width() - 70) / 2, 20, 70, 70);
    // Half of the 70 pixel side, which makes the picture a circle.
    m_headerImageV->setCornerRadius(35);
    m_headerImageV->setPixmap(NSImage::imageNamed(QStringLiteral("Student_Default")));
    m_headerPicBtn = WidgetFactory::imageButton(w, QStringLiteral("相机"), QStringLiteral("选择孩子头像"));
    // The button covers the picture with 4 pixels more on each side, 78 by 78, so a press anywhere
    // on the picture opens the chooser.
    m_headerPicBtn->setGeometry(m_headerImageV->geometry().adjusted(-4, -4, 4, 4));
    m_headerPicBtn->setIconSize(QSize(18, 18));
    connect(m_headerPicBtn, &QPushButton::clicked, this, &JK_AddStudentWindowController::selectHeaderPic);

    m_nameTF = row(QStringLiteral("姓名"), 108, QStringLiteral("请输入孩子姓名"));

    WidgetFactory::label(w, QStringLiteral("性别"), 14)->setGeometry(kCaptionX, 154, 70, 26);
    // One handler for all three rows, which works because their tags do not overlap.
    auto choose = [this](QPushButton* sender) { selectAction(sender); };
    m_sexChoices.add(w, QStringLiteral("男"), 0, QRect(kFieldX, 154, 80, 26), choose);
    m_sexChoices.add(w, QStringLiteral("女"), 1, QRect(kFieldX + 100, 154, 80, 26), choose);

    m_birthdayLabel = row(QStringLiteral("生日"), 192, QStringLiteral("请选择孩子生日"));
    // The date comes from the calendar alone, so typing and focus are both turned off.
    m_birthdayLabel->setReadOnly(true);
    m_birthdayLabel->setFocusPolicy(Qt::NoFocus);
    m_selectBirthdayBtn = WidgetFactory::imageButton(m_birthdayLabel->parentWidget(), QStringLiteral("下拉"),
                                                     QStringLiteral("选择孩子生日"));
    // Covers the whole 320 by 36 box, so that a press anywhere in it opens the calendar, not just
    // one on the arrow.
    m_selectBirthdayBtn->setGeometry(0, 0, kFieldWidth, 36);
    WidgetStyle::set(m_selectBirthdayBtn, QStringLiteral("text-align"), QStringLiteral("right"));
    WidgetStyle::set(m_selectBirthdayBtn, QStringLiteral("padding-right"), QStringLiteral("12px"));
    connect(m_selectBirthdayBtn, &QPushButton::clicked, this,
            &JK_AddStudentWindowController::clickShowCalendar);

    // The two level rows take 190 pixels from 244 down to 434, which leaves 12 before the
    // invitation code at 446. A change to ChildLevelChoices::kHeight has to be matched here.
    m_levels.build(w, QPoint(kCaptionX, 244), choose);
    m_inviteCodeTF = row(QStringLiteral("邀请码"), 446, QStringLiteral("请输入邀请码（选填）"));

    m_cancelBtn = new QPushButton(w);
    m_cancelBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setBackGroundColor(m_cancelBtn, Qt::white,
                                 NSColor::colorWithHexString(QStringLiteral("#D9D9D9")), 1, 15);
    m_cancelBtn->setText(QStringLiteral("取消"));
    m_cancelBtn->setAccessibleName(QStringLiteral("取消"));
    m_cancelBtn->setGeometry(90, 520, 140, 36);
    connect(m_cancelBtn, &QPushButton::clicked, this, &JK_AddStudentWindowController::closeClick);
    m_saveBtn = new QPushButton(w);
    m_saveBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(m_saveBtn, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            NSColor::colorWithHexString(QStringLiteral("#E8FFEF")), QStringLiteral("保存"),
                            15, 14);
    m_saveBtn->setAccessibleName(QStringLiteral("保存"));
    m_saveBtn->setGeometry(250, 520, 140, 36);
    connect(m_saveBtn, &QPushButton::clicked, this, &JK_AddStudentWindowController::saveClick);

    m_picture = new ChildPicturePicker(
        w, [this](const QPixmap& picture) { m_headerImageV->setPixmap(picture); }, this);
    // Hands over a chooser that was set before the window was loaded.
    m_picture->setFilePicker(m_filePicker);
}

void JK_AddStudentWindowController::buildCalendar() {
    QWidget* w = window();
    m_calendarBackView = new BirthdayCalendarArea(w);
    // The birthday box ends at 192 + 36 = 228, so the calendar opens 4 pixels below it, on top of
    // the level rows.
    m_calendarBackView->move(kFieldX, 232);
    m_calendarBackView->hide();
    m_calendarView = m_calendarBackView->makeCalendar(this, this, [this](qint64 code) { navigate(code); });
}

void JK_AddStudentWindowController::closeClick() {
    // A form whose window was never loaded has nothing to close.
    if (isWindowLoaded()) {
        window()->close();
    }
}

void JK_AddStudentWindowController::clickShowCalendar() {
    m_isShowCalendar = !m_isShowCalendar;
    m_calendarBackView->setVisible(m_isShowCalendar);
    if (m_isShowCalendar) {
        // The calendar overlaps the level rows, so it is brought to the front each time it opens.
        m_calendarBackView->raise();
    }
}

void JK_AddStudentWindowController::AgeCalendarViewTouchedOneDay(const QString& date) {
    // The field's text is the only copy of the date: saveClick() checks it and sendInsert() sends
    // it as it stands here.
    m_birthdayLabel->setText(date);
}

void JK_AddStudentWindowController::selectAction(QPushButton* sender) {
    const int tag = ChildChoiceGroup::tagOf(sender);
    // Tags below 2 are the sex row: tag 0 stores "1" and tag 1 stores "2". Others go to the
    // levels, where tag 3 puts "2" into m_eduLevel1 and tag 8 puts "7" into m_eduLevel2.
    if (tag < 2) {
        m_sexChoices.paint(tag);
        m_sex = tag != 0 ? QStringLiteral("2") : QStringLiteral("1");
        return;
    }
    bool chinese = false;
    const QString id = m_levels.choose(sender, &chinese);
    (chinese ? m_eduLevel1 : m_eduLevel2) = id;
}

void JK_AddStudentWindowController::selectHeaderPic() {
    m_picture->pick();
}

void JK_AddStudentWindowController::saveClick() {
    // Listed in the order of the form from top to bottom, and only the first gap is reported. The
    // invitation code is optional and so is not checked.
    const struct {
        bool missing;
        const char* toast;
    } checks[] = {{m_nameTF->text().isEmpty(), "请输入姓名"},
                  {m_birthdayLabel->text().isEmpty(), "请选择孩子生日"},
                  {m_eduLevel1.isEmpty(), "请选择中文水平"},
                  {m_eduLevel2.isEmpty(), "请选择识字量"}};
    for (const auto& check : checks) {
        if (check.missing) {
            EMRToast::Show(QString::fromUtf8(check.toast), window());
            return;
        }
    }
    if (m_saving) {
        return; // one save at a time: a second press must not add the child twice
    }
    // Set before whenSettled(), which runs the action at once when no upload is under way, so
    // sendInsert() may already be called inside it.
    m_saving = true;
    QPointer<JK_AddStudentWindowController> self(this);
    m_picture->whenSettled([self](bool ok) {
        if (!self) {
            return;
        }
        if (!ok) {
            self->m_saving = false; // the upload error was shown; the form stays as it is
            return;
        }
        // The picture's address is read in there, after the upload has ended, so the request
        // carries the new address and not the previous one.
        self->sendInsert();
    });
}

void JK_AddStudentWindowController::sendInsert() {
    QJsonObject parameters;
    // Chinese level first, literacy second: tags 3 and 8 give "2,7". ChildLevelChoices::showIds()
    // takes the two ids in the same order.
    parameters.insert(QStringLiteral("educationLevelIds"),
                      QStringLiteral("%1,%2").arg(m_eduLevel1, m_eduLevel2));
    parameters.insert(QStringLiteral("sex"), m_sex);
    // The key is sent even without a picture, with empty text as its value.
    parameters.insert(QStringLiteral("headPic"),
                      headerPicUrl().isNull() ? QStringLiteral("") : headerPicUrl());
    parameters.insert(QStringLiteral("name"), m_nameTF->text());
    parameters.insert(QStringLiteral("registerSource"), 4);
    parameters.insert(QStringLiteral("birthday"), m_birthdayLabel->text());
    parameters.insert(QStringLiteral("invitationCode"), m_inviteCodeTF->text());
    QPointer<JK_AddStudentWindowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/student/insert"), parameters, 0,
        [self](const QJsonValue&, const QString&) {
            if (!self) {
                return;
            }
            // Released on success too, so that the same form can save another child when it is
            // opened again.
            self->m_saving = false;
            // The form closes at once: the notice goes to the window under it.
            QWidget* opener = self->window()->parentWidget();
            if (opener) {
                EMRToast::Show(QStringLiteral("设置成功"), opener->window());
            } else {
                EMRToast::Show(QStringLiteral("设置成功"));
            }
            // The form is closed before the callback runs, so whatever the callback opens does not
            // meet it on screen.
            self->closeClick();
            if (self->saveCallBack) {
                self->saveCallBack();
            }
        },
        [self](const QString&, int) {
            // After a failure the form stays open with its entries, and clearing the flag allows
            // another try.
            if (self) {
                self->m_saving = false;
            }
        });
}
