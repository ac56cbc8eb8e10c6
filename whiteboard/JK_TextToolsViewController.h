#pragma once

#include "core/BaseViewController.h"

#include <QList>
#include <functional>

class GH_ColorsSelectView;
class QLabel;
class QPushButton;

// The text popover's content: six text sizes and the colour palette. Each choice is reported at
// once; the panel shows only its own last choices (no size highlighted at first).
class JK_TextToolsViewController : public BaseViewController {
    Q_OBJECT
public:
    static constexpr qint64 kTagBase = 567874623538;
    static inline const QList<int> kSizes{10, 14, 18, 24, 30, 36};

    explicit JK_TextToolsViewController(QObject* parent = nullptr);

    QLabel* textFontLable() const { return m_textFontLable; }
    QWidget* textFontView() const { return m_textFontView; }
    const QList<QPushButton*>& toolsArray() const { return m_toolsArray; }
    GH_ColorsSelectView* colorSelectTools();

    std::function<void(qint64)> textFontSelectBlock;
    std::function<void(const QString&)> toolColorSelectBlock;
    void setTextFontSelectBlock(std::function<void(qint64)> block) { textFontSelectBlock = std::move(block); }
    void setToolColorSelectBlock(std::function<void(const QString&)> block) {
        toolColorSelectBlock = std::move(block);
    }

    void textFontSelectAction(QPushButton* sender);
    // The title tint of a size button: "#FEFEFE" for the chosen one, else "#999999".
    static QString tintOf(const QPushButton* button);

protected:
    void viewDidLoad() override;

private:
    QLabel* m_textFontLable = nullptr;
    QWidget* m_textFontView = nullptr;
    QList<QPushButton*> m_toolsArray;
    GH_ColorsSelectView* m_colorSelectTools = nullptr;
};
