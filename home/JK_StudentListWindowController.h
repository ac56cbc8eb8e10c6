#pragma once

#include "core/BaseWindowController.h"
#include "home/GHMyChildernMessageModel.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <optional>

class QPushButton;
class QScrollArea;
class JK_AddStudentWindowController;
class JK_StudentDetailWindowController;
class JK_StudentListHeaderView;
class JK_StudentListItem;

// The children of the account in two sections, the current child ("当前学生") and the others
// ("其他学生"). From here the parent switches the current child, deletes another child (right
// click), opens a child's details and adds a child while the account has fewer than three.
// The opener sets maskView, clickAction (called with 0 when the list closes) and
// changeStuCallback (the current child changed, or a child's details were saved).
class JK_StudentListWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_StudentListWindowController(QObject* parent = nullptr);
    ~JK_StudentListWindowController() override;

    std::function<void()> changeStuCallback;
    void setChangeStuCallback(std::function<void()> callback) { changeStuCallback = std::move(callback); }
    QWidget* maskView() const { return m_maskView; }
    void setMaskView(QWidget* maskView) { m_maskView = maskView; }

    const QList<GHMyChildernMessageModel>& dataSource() const { return m_dataSource; }
    const QHash<QString, QList<GHMyChildernMessageModel>>& dataSourceDic() const { return m_dataSourceDic; }
    const GHMyChildernMessageModel& model() const { return m_model; }
    qint64 stuCount() const { return m_stuCount; }
    // A list request is on its way.
    bool isLoading() const { return m_loading; }
    JK_StudentDetailWindowController* detailWC() const;
    JK_AddStudentWindowController* addStuWC() const;
    QScrollArea* collectionView() const { return m_collectionView; }
    QPushButton* addBtn() const { return m_addBtn; }
    // The tiles and headers now shown, in order.
    QList<JK_StudentListItem*> items() const;
    QList<JK_StudentListHeaderView*> headers() const;

    // The collection's data source.
    qint64 numberOfSections() const;
    qint64 numberOfItemsInSection(qint64 section) const;

    void loadData();
    void gotoAddStudent();
    void closeClick();
    // A tile's switch, delete and details actions.
    void changeStudent(const GHMyChildernMessageModel& child);
    void deleteStudent(const GHMyChildernMessageModel& child);
    void showDetail(const GHMyChildernMessageModel& child);

    static constexpr int kItemsPerRow = 4;

    // The children of a child list reply: the current child (of studentId `current`; the last such
    // when the reply names it more than once) apart from the others, in the reply's order.
    struct Children {
        std::optional<GHMyChildernMessageModel> current;
        QList<GHMyChildernMessageModel> others;
        qint64 count = 0; // every child of the reply
    };
    static Children childrenOf(const QJsonValue& data, const QString& current);

protected:
    QSize defaultWindowSize() const override { return QSize(760, 640); }
    void windowDidLoad() override;

private:
    void setupUI();
    void listArrived(const QJsonValue& data);
    void reloadData();
    JK_StudentListItem* makeItem(qint64 section, qint64 index, QWidget* parent);
    void openAddForm();

    QScrollArea* m_collectionView = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_addBtn = nullptr;
    QList<GHMyChildernMessageModel> m_dataSource;
    QHash<QString, QList<GHMyChildernMessageModel>> m_dataSourceDic;
    GHMyChildernMessageModel m_model;
    qint64 m_stuCount = 0;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_addWaiting = false;
    quint64 m_loadSerial = 0;
    QPointer<QWidget> m_maskView;
    QPointer<JK_StudentDetailWindowController> m_detailWC;
    QPointer<JK_AddStudentWindowController> m_addStuWC;
};
