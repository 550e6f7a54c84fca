#pragma once

// A real bank file in a temporary directory, for tests that need questions.

#include "bank/questionbank.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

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

    // Closes the bank, makes its file read-only and opens it again into
    // another. Root writes anyway, so as root it is opened as nobody, and the
    // file stays read-only to SQLite.
    bool reopenReadOnly(QuestionBank &other, QString *error)
    {
        m_bank.close();
        const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const QString dir = m_dir.path();
        if (!QFile::setPermissions(m_path, readOnly) ||
            !QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
            return false;
        const bool root = geteuid() == 0;
        if (root && (setegid(65534) != 0 || seteuid(65534) != 0))
            return false;
        const bool opened = other.open(m_path, error);
        if (root && (seteuid(0) != 0 || setegid(0) != 0))
            qFatal("cannot become root again");
        return opened;
    }

    qint64 add(int type, const QString &stem, bool fixed = false, const QString &point = {})
    {
        Question q;
        q.题型 = type;
        q.题干 = stem;
        q.固定组卷 = fixed;
        q.知识点 = point;
        return add(q);
    }

    qint64 add(const Question &q)
    {
        qint64 id = 0;
        QString error;
        if (!m_bank.appendQuestion(q, &error, &id))
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return id;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QuestionBank m_bank;
};
