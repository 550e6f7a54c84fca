#pragma once

// A real bank file in a temporary directory, for tests that need questions.

#include "bank/questionbank.h"

#include <QTemporaryDir>
#include <QTest>

class BankFixture
{
public:
    BankFixture()
        : m_path(m_dir.filePath(QStringLiteral("tkb.mdb")))
    {
    }

    // Creates and opens the bank; false (with a test failure) when that fails.
    bool setUp()
    {
        QString error;
        if (!QuestionBank::create(m_path, &error) || !m_bank.open(m_path, &error)) {
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
            return false;
        }
        return true;
    }

    QuestionBank &bank() { return m_bank; }
    const QString &path() const { return m_path; }
    QString dirPath() const { return m_dir.path(); }

    qint64 add(int type, const QString &stem, bool fixed = false, const QString &point = {})
    {
        TQuestion q;
        q.题型 = type;
        q.题干 = stem;
        q.固定组卷 = fixed;
        q.知识点 = point;
        return add(q);
    }

    qint64 add(const TQuestion &q)
    {
        qint64 id = 0;
        QString error;
        if (!m_bank.AppendQuestion(q, &error, &id))
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return id;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QuestionBank m_bank;
};
