#pragma once

#include "core/BaseWindowController.h"
#include "schedule/JK_ClassSummaryModel.h"

#include <QPointer>
#include <QStringList>
#include <functional>

class BaseView;
class ClickableLabel;
class QLabel;
class QPushButton;
class QScrollArea;
class QTextBrowser;

// The lesson summary: the lesson's name and teacher, three star rows (focus, interaction,
// mastery), the teacher's comment, and the room's screenshots as a large picture above a strip of
// thumbnails; a click on the large picture enlarges it over the whole window. Its content is
// 600 × 780 with screenshots and 600 × 450 without; the window stays inside the screen (moved back
// after it grows, and on a short screen no taller than the screen, its content scrolling).
class JK_ClassSummaryWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_ClassSummaryWindowController(QObject* parent = nullptr);

    const JK_ClassSummaryModel& model() const { return m_model; }
    void setModel(const JK_ClassSummaryModel& model);
    const QStringList& screenshotsArray() const { return m_screenshotsArray; }
    void setScreenshotsArray(const QStringList& screenshots);
    // Runs the fills still queued by the setters now.
    void fillNow();

    std::function<void()> sureCallBack;
    void setSureCallBack(std::function<void()> callback) { sureCallBack = std::move(callback); }
    void sureClick();
    void tapBigImageView();
    void tapSmallImageView(int index);
    void closeChatImage();

    QString selectPicUrl() const { return m_selectPicUrl; }
    QList<ClickableLabel*> bottomSmallImageViewArray() const { return m_thumbnails; }
    QWidget* maskView() const { return m_maskView; }
    // The content that scrolls inside the window (as large as the content size above).
    QWidget* contentView() const;

    QLabel* classNameLabel = nullptr;
    QLabel* teacherNameLabel = nullptr;
    QWidget* focusStarView = nullptr;
    QWidget* interactStarView = nullptr;
    QWidget* holdStarView = nullptr;
    QWidget* noCommentView = nullptr;
    QPushButton* sureBtn = nullptr;
    QWidget* titleBackGroundView = nullptr;
    QWidget* commentBackGroudView = nullptr;
    QTextBrowser* teacherCommentTextView = nullptr;
    ClickableLabel* bottomImageView = nullptr;
    QScrollArea* scrollView = nullptr;
    BaseView* screenshotsView = nullptr;

    static constexpr QSize kWithScreenshots{600, 780};
    static constexpr QSize kWithoutScreenshots{600, 450};

protected:
    QSize defaultWindowSize() const override { return kWithoutScreenshots; }
    void windowDidLoad() override;

private:
    void setUpUI();
    void fillModel();
    void fillScreenshots();
    void markThumbnail(int index);
    void placeSureButton(int windowHeight);
    void useSureButtonKeys();
    void setContentSize(const QSize& size);

    JK_ClassSummaryModel m_model;
    QStringList m_screenshotsArray;
    bool m_modelQueued = false;
    bool m_screenshotsQueued = false;
    QString m_selectPicUrl;
    QList<ClickableLabel*> m_thumbnails;
    QPointer<QWidget> m_maskView;
    QPointer<QPushButton> m_pictureCloseBtn;
    QScrollArea* m_scroller = nullptr;
};
