#pragma once

#include <QList>
#include <QWidget>

// The settings dialog's page "选择题": how the options of choice questions
// are laid out. Each field's object name is its settings key.
class ChoicePage : public QWidget
{
    Q_OBJECT

public:
    explicit ChoicePage(QWidget *parent = nullptr);

    // The stored fields, in loading order.
    const QList<QWidget *> &fields() const { return m_fields; }

private:
    QList<QWidget *> m_fields;
};
