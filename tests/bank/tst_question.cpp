/*
 * Checks how typeCodeFromName maps type names to codes 0 to 3, and the fixed texts of the
 * type-name constants. Full names, names with 题 added, the 单项选择 and 多项选择 forms, and 判 alone all
 * map to a code. Unknown types, a leading space and empty text give -1.
 */
#include "bank/question.h"

#include <QTest>

class TestQuestion : public QObject
{
    Q_OBJECT

private slots:
    void testTypeCodeFromName_data();
    void testTypeCodeFromName();
    void testConstantsHaveTheirTexts();
};

void TestQuestion::testTypeCodeFromName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");

    QTest::newRow("单选") << QStringLiteral("单选") << 0;
    QTest::newRow("单选题") << QStringLiteral("单选题") << 0;
    QTest::newRow("单项选择") << QStringLiteral("单项选择") << 0;
    QTest::newRow("多项选择") << QStringLiteral("多项选择") << 1;
    QTest::newRow("判断题") << QStringLiteral("判断题") << 2;
    QTest::newRow("判 alone") << QStringLiteral("判") << 2;
    QTest::newRow("问答") << QStringLiteral("问答") << 3;
    QTest::newRow("问题") << QStringLiteral("问题") << 3;
    // Types outside the four known ones, such as fill-in-the-blank, map to -1.
    QTest::newRow("填空") << QStringLiteral("填空") << -1;
    QTest::newRow("简答题") << QStringLiteral("简答题") << -1;
    // No trimming is done, so one leading space is enough to fail the match.
    QTest::newRow("leading space") << QStringLiteral(" 单选") << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestQuestion::testTypeCodeFromName()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(typeCodeFromName(text), code);
}

void TestQuestion::testConstantsHaveTheirTexts()
{
    QCOMPARE(QuestionTypeNames[2], QStringLiteral("判断"));
    // One initial per type, in code order 0 to 3.
    QCOMPARE(QuestionTypeInitials, QStringLiteral("单多判问"));
}

QTEST_GUILESS_MAIN(TestQuestion)
#include "tst_question.moc"
