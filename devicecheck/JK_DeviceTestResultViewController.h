#pragma once

#include "core/BaseViewController.h"

#include <QPointer>
#include <QVariantMap>

class BaseView;
class JK_HomeWindowController;
class QLabel;
class QPushButton;

// The wizard's result page: one row per device (camera "0", loudspeaker "1", microphone "2") from
// the statuses the test pages gave (decimal texts: 1 works, 0 the student said it does not, 3 no
// device was listed; anything else reads as 0), and the verdict. The check passes only when all
// three devices work; a kind without any device fails it too, with its own reason on its row.
// Passed: the main button "完成检测" ends the wizard. Failed: the main button "重新检测" starts the
// check again and the exit button leaves the wizard.
class JK_DeviceTestResultViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit JK_DeviceTestResultViewController(QObject* parent = nullptr);

    void setHomeWC(JK_HomeWindowController* homeWC);
    JK_HomeWindowController* homeWC() const;
    // Draws the rows and the verdict from the statuses after the current event (and never before
    // the page's view exists).
    void setStatusDic(const QVariantMap& statusDic);
    // The verdict of the latest drawing; false before the first one.
    bool testStatus() const { return m_testStatus; }
    // The verdict of a set of statuses.
    static bool passes(const QVariantMap& statusDic);
    // The status of a device in a set (0 when missing or not a number).
    static int statusOf(const QVariantMap& statusDic, const QString& key);
    // The detail text of a device's row (row 1 camera, 2 loudspeaker, 3 microphone) for a status.
    static QString detailText(int row, int status);

    void completeClick();
    void backClick();

    BaseView* backView(int row) const;
    QLabel* detailLabel(int row) const;
    QLabel* resultLabel(int row) const;
    QLabel* resultImage(int row) const;
    BaseView* completeBackView() const { return m_completeBackView; }
    QLabel* completeImageView() const { return m_completeImageView; }
    QLabel* cimpleteLabel() const { return m_cimpleteLabel; }
    QPushButton* completeBtn() const { return m_completeBtn; }
    QPushButton* outBtn() const { return m_outBtn; }
    // The main button's horizontal offset from the page's centre: 0 centred, 105 beside the exit.
    int rightBtnCenterXConstant() const { return m_rightBtnCenterXConstant; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        BaseView* backView = nullptr;
        QLabel* detailLabel = nullptr;
        QLabel* resultLabel = nullptr;
        QLabel* resultImage = nullptr;
    };

    void setupUI();
    void draw(const QVariantMap& statusDic);
    void layoutPage();

    QPointer<JK_HomeWindowController> m_homeWC;
    bool m_testStatus = false;
    int m_rightBtnCenterXConstant = 0;
    int m_drawGeneration = 0;
    Row m_rows[3];
    BaseView* m_completeBackView = nullptr;
    QLabel* m_completeImageView = nullptr;
    QLabel* m_cimpleteLabel = nullptr;
    QPushButton* m_completeBtn = nullptr;
    QPushButton* m_outBtn = nullptr;
};
