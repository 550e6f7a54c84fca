#include "compose/ui/choicepage.h"

#include "compose/ui/integeredit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// A caption with boxes set into its blanks (runs of two or more spaces) from
// left to right; boxes beyond the blanks follow the caption. The whole caption
// stays the line's accessible name.
QWidget *captionLine(const QString &caption, const QList<QWidget *> &boxes, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setAccessibleName(caption);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const QStringList parts = caption.split(QRegularExpression(QStringLiteral(" {2,}")));
    qsizetype next = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!parts.at(i).isEmpty())
            layout->addWidget(new QLabel(parts.at(i), line));
        if (i + 1 < parts.size() && next < boxes.size())
            layout->addWidget(boxes.at(next++));
    }
    while (next < boxes.size())
        layout->addWidget(boxes.at(next++));
    layout->addStretch();
    // Each box is read out with the caption it stands in, and which blank it fills.
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        boxes.at(i)->setAccessibleName(
            caption.simplified() +
            (boxes.size() > 1 ? QStringLiteral("（第 %1 空）").arg(i + 1) : QString()));
    }
    return line;
}

} // namespace

ChoicePage::ChoicePage(QWidget *parent)
    : QWidget(parent)
{
    QWidget *page = this;
    setObjectName(QStringLiteral("ts_choice"));

    auto *wrapping = new QGroupBox(QStringLiteral("选项换行"), page);
    auto *EveryLine = new QRadioButton(QStringLiteral("每个选项一行"), wrapping);
    EveryLine->setObjectName(QStringLiteral("EveryLine"));
    auto *Smart = new QRadioButton(QStringLiteral("智能调整"), wrapping);
    Smart->setObjectName(QStringLiteral("Smart"));
    auto *wrappingLayout = new QHBoxLayout(wrapping);
    wrappingLayout->addWidget(EveryLine);
    wrappingLayout->addWidget(Smart);
    wrappingLayout->addStretch();

    IntegerEdit *OneOver = IntegerEdit::forKey(QStringLiteral("OneOver"), page);
    IntegerEdit *All_Lessthan = IntegerEdit::forKey(QStringLiteral("All_Lessthan"), page);
    IntegerEdit *tab3 = IntegerEdit::forKey(QStringLiteral("tab3"), page);
    IntegerEdit *tab4 = IntegerEdit::forKey(QStringLiteral("tab4"), page);
    IntegerEdit *AB_Lessthan = IntegerEdit::forKey(QStringLiteral("AB_Lessthan"), page);
    IntegerEdit *Tab1 = IntegerEdit::forKey(QStringLiteral("Tab1"), page);
    IntegerEdit *Tab2 = IntegerEdit::forKey(QStringLiteral("Tab2"), page);

    auto *lines = new QGroupBox(page);
    auto *linesLayout = new QVBoxLayout(lines);
    // The tab lines belong to the rule above them; the indent shows it.
    auto addLine = [&](const QString &caption, const QList<QWidget *> &boxes, int indent) {
        QWidget *line = captionLine(caption, boxes, lines);
        line->setContentsMargins(indent, 0, 0, 0);
        linesLayout->addWidget(line);
    };
    addLine(QStringLiteral("1.任一选项长度超过           ，每个选项一行"), {OneOver}, 0);
    addLine(QStringLiteral("2.A+B+C+D+E+F<             时一行,Tab间隔"), {All_Lessthan}, 0);
    addLine(QStringLiteral("Tab键辅助值：(选项长度+           ) *"), {tab3, tab4}, 24);
    addLine(QStringLiteral("3.A+B 且 C+D 长度<               两行"), {AB_Lessthan}, 0);
    addLine(QStringLiteral("Tab键辅助值：(选项A长度+            ) *"), {Tab1, Tab2}, 24);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(wrapping);
    layout->addWidget(lines);
    layout->addStretch();

    // Smart before EveryLine: when both are stored ticked, EveryLine wins.
    m_fields << Smart << EveryLine << OneOver << All_Lessthan << tab3 << tab4 << AB_Lessthan << Tab1
             << Tab2;
}
