#include "bank/ui/questiontablemodel.h"

QuestionRich QuestionTableModel::rich(int row) const
{
    const qint64 id = questionId(row);
    if (id == 0)
        return {};
    QString error;
    const auto rich = m_bank.richContent({id}, &error);
    if (!rich) {
        m_lastError = error;
        return {};
    }
    return rich->value(id);
}

bool QuestionTableModel::setRich(int row, const QuestionRich &rich, QString *error)
{
    const qint64 id = questionId(row);
    QString text;
    if (id == 0)
        text = QStringLiteral("新题保存后才能加图片和格式");
    else if (m_bank.replaceRich(id, rich, &text))
        text.clear();
    if (!text.isEmpty()) {
        if (error)
            *error = text;
        return failed(text);
    }
    // The grid's markers are read with the pages.
    m_pages.clear();
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return true;
}
