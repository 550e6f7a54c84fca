/*
 * Lays radio buttons out in a row inside one QButtonGroup whose button ids are the item indexes,
 * so the group's checked id is the selected index.
 */
#include "compose/ui/radiogroup.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(const QStringList &items, QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    // With zero margins the buttons line up with the other fields of a form row.
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        // checkedId() is -1 while no button is ticked, and itemIndex() passes that on.
        m_group->addButton(button, i);
        layout->addWidget(button);
    }
}

int RadioGroup::count() const
{
    return int(m_group->buttons().size());
}

QRadioButton *RadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton *>(m_group->button(index));
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    // With three items, 5 becomes 2 and -7 becomes -1.
    index = qBound(-1, index, count() - 1);
    if (index >= 0) {
        m_group->button(index)->setChecked(true);
        return;
    }
    // An exclusive group refuses to untick its last ticked button.
    m_group->setExclusive(false);
    for (QAbstractButton *button : m_group->buttons())
        button->setChecked(false);
    m_group->setExclusive(true);
}
