#pragma once

#include "core/BaseViewController.h"

#include <QList>
#include <functional>

class GH_ColorsSelectView;
class QLabel;
class QPushButton;
class QSlider;

// The pen popover's content: seven drawing shapes, the stroke size and the colour. Each choice is
// reported at once; the panel is never told the board's values and shows its own last choices,
// starting from the pen, size 20 and no framed colour.
class JK_GraffitiToolsViewController : public BaseViewController {
    Q_OBJECT
public:
    static constexpr qint64 kTagBase = 567865578588;
    static constexpr int kShapeCount = 7;
    // The slider runs over 0.0 to 1.0 in steps of 0.001.
    static constexpr int kSliderSteps = 1000;

    explicit JK_GraffitiToolsViewController(QObject* parent = nullptr);

    // The code a shape button reports: pen 1, line 4, shapes 5, 7, 6, 8, arrow 100.
    static qint64 codeOfShape(qint64 index);

    QLabel* toolsLable() const { return m_toolsLable; }
    QWidget* toolsView() const { return m_toolsView; }
    GH_ColorsSelectView* colorSelectTools();
    const QList<QPushButton*>& toolsArray() const { return m_toolsArray; }
    QLabel* sizeLable() const { return m_sizeLable; }
    QSlider* progressView() const { return m_progressView; }
    QLabel* progressValueLable() const { return m_progressValueLable; }
    // The slider's value, 0.0 to 1.0.
    double progressValue() const;
    void setProgressValue(double value);

    std::function<void(qint64)> toolSelectBlock;
    std::function<void(qint64)> toolSizeSelectBlock;
    std::function<void(const QString&)> toolColorSelectBlock;
    void setToolSelectBlock(std::function<void(qint64)> block) { toolSelectBlock = std::move(block); }
    void setToolSizeSelectBlock(std::function<void(qint64)> block) { toolSizeSelectBlock = std::move(block); }
    void setToolColorSelectBlock(std::function<void(const QString&)> block) {
        toolColorSelectBlock = std::move(block);
    }

    void ToolsSelectAction(QPushButton* sender);
    void progressAction();

protected:
    void viewDidLoad() override;

private:
    void layout();

    QLabel* m_toolsLable = nullptr;
    QWidget* m_toolsView = nullptr;
    GH_ColorsSelectView* m_colorSelectTools = nullptr;
    QList<QPushButton*> m_toolsArray;
    QLabel* m_sizeLable = nullptr;
    QSlider* m_progressView = nullptr;
    QLabel* m_progressValueLable = nullptr;
    bool m_settingValue = false;
};
