#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The twelve colour swatches under the caption "颜色" of the pen and text panels. A click reports
// the swatch's colour text ("#FD2C0A") and frames the swatch in white; the frame shows the host's
// last choice made here (the swatch is checked) and is never set from outside.
class GH_ColorsSelectView : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kTagBase = 78654567858478;
    static constexpr int kHeight = 100;

    explicit GH_ColorsSelectView(QWidget* parent = nullptr);

    QLabel* titleLable() const { return m_titleLable; }
    QWidget* colorView() const { return m_colorView; }
    const QStringList& colorArray() const { return m_colorArray; }
    const QList<QPushButton*>& temp() const { return m_temp; }

    std::function<void(const QString&)> colorSelectBlock;
    void setColorSelectBlock(std::function<void(const QString&)> block) {
        colorSelectBlock = std::move(block);
    }

    void colorSelectAction(QPushButton* sender);
    // A palette whose clicks go to the host's callback (when the host has set one).
    static GH_ColorsSelectView* forwardingTo(const std::function<void(const QString&)>* callback);
    // The tag a swatch carries (kTagBase + index).
    static qint64 tagOf(const QPushButton* button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_titleLable;
    QWidget* m_colorView;
    QStringList m_colorArray;
    QList<QPushButton*> m_temp;
};
