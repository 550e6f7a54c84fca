#pragma once

#include "bank/paperrecord.h"
#include "bank/question.h"

#include <QWidget>

#include <array>

class QLabel;
class QTableWidget;
class QuestionBank;

// The settings dialog's page "知识点分配": per type, the bank's knowledge
// points with their unflagged questions and an editable count of the type's
// random questions to draw from each. A type whose counts add up to more than
// its random count is shown in orange. The counts live in the bank, not in
// lumo.ini, and are written on OK only when changed.
class QuotaPage : public QWidget
{
    Q_OBJECT

public:
    explicit QuotaPage(QuestionBank &bank, QWidget *parent = nullptr);

    // Reads the quotas and the available counts; false with the bank's text.
    bool load(QString *error);
    bool store(QString *error) const;
    void setRandomCount(int type, int count);

    // The counts as edited, by type and point; rows of 0 left out.
    QList<Quota> quotas() const;

private:
    void updateSums();

    QuestionBank &m_bank;
    QTableWidget *m_table = nullptr;
    std::array<QLabel *, QuestionTypeCount> m_sums{};
    std::array<int, QuestionTypeCount> m_randomCounts{};
    QList<Quota> m_loaded;
};
