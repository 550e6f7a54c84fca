#pragma once

#include <QWidget>

class QButtonGroup;
class QRadioButton;

// Radio buttons side by side of which at most one is selected; the index of
// the selected one, -1 when none is.
class RadioGroup : public QWidget
{
    Q_OBJECT

public:
    explicit RadioGroup(const QStringList &items, QWidget *parent = nullptr);

    int count() const;
    QRadioButton *button(int index) const;

    int itemIndex() const;
    // Indexes outside the items are taken as the nearest end, -1 or count() - 1.
    void setItemIndex(int index);

private:
    QButtonGroup *m_group = nullptr;
};
