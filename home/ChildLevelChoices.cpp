/*
 * Builds two rows of four choices in one layout and translates between a button's tag, its id and
 * its place in the row. One tag range runs through both rows, so a tag alone tells which row a
 * button belongs to. After build(), choose() turns a press into an id, and showIds() goes the
 * other way, from stored ids to marks.
 */
#include "home/ChildLevelChoices.h"

#include "core/WidgetFactory.h"
#include "platform/JsonMapper.h"

#include <QLabel>
#include <QPushButton>

namespace {

const QString kChosen = QStringLiteral("形状 13");
const QString kPlain = QStringLiteral("圆角矩形 17");
constexpr int kFirstChineseTag = 2;
constexpr int kFirstWordTag = 6;

} // namespace

ChildLevelChoices::ChildLevelChoices() : m_chinese(kChosen, kPlain), m_words(kChosen, kPlain) {
}

void ChildLevelChoices::build(QWidget* parent, const QPoint& origin,
                              std::function<void(QPushButton*)> clicked) {
    const QStringList chinese{QStringLiteral("零基础"), QStringLiteral("能听懂简单中文"),
                              QStringLiteral("能简单交流"), QStringLiteral("能流利交流")};
    const QStringList words{QStringLiteral("不认识汉字"), QStringLiteral("认识100字以内"),
                            QStringLiteral("认识100-500字"), QStringLiteral("认识500字以上")};
    const struct {
        ChildChoiceGroup* group;
        QString caption;
        const QStringList* texts;
        int firstTag;
        // The second row starts at 190 / 2 = 95; the first one ends at 28 + 30 + 26 = 84.
        int top;
    } rows[] = {{&m_chinese, QStringLiteral("中文水平"), &chinese, kFirstChineseTag, 0},
                {&m_words, QStringLiteral("识字量"), &words, kFirstWordTag, kHeight / 2}};
    for (const auto& row : rows) {
        WidgetFactory::label(parent, row.caption, 14)->setGeometry(origin.x(), origin.y() + row.top, 200, 22);
        for (int i = 0; i < 4; ++i) {
            const QRect frame(origin.x() + (i % 2) * 170, origin.y() + row.top + 28 + (i / 2) * 30, 165, 26);
            row.group->add(parent, row.texts->at(i), row.firstTag + i, frame, clicked);
        }
    }
}

QPushButton* ChildLevelChoices::buttonWithTag(int tag) const {
    for (const auto* buttons : {&m_chinese.buttons(), &m_words.buttons()}) {
        for (QPushButton* button : *buttons) {
            if (ChildChoiceGroup::tagOf(button) == tag) {
                return button;
            }
        }
    }
    return nullptr;
}

QString ChildLevelChoices::choose(const QPushButton* sender, bool* chinese) {
    const int tag = ChildChoiceGroup::tagOf(sender);
    // The sender must be one of these rows' controls, as the tag alone picks the row.
    const bool isChinese = tag < kFirstWordTag;
    (isChinese ? m_chinese : m_words).paint(tag);
    if (chinese) {
        *chinese = isChinese;
    }
    return QString::number(tag - 1);
}

void ChildLevelChoices::showIds(const QString& first, const QString& last) {
    m_chinese.paintPosition(JsonMapper::integerValueOfText(first) - 1);
    // Id "7" gives position 2, the control tagged 8.
    m_words.paintPosition(JsonMapper::integerValueOfText(last) - 5);
}
