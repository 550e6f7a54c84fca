// Twenty teachers on one bank on the server for a minute: afterwards the bank
// holds exactly what they were told was saved, and nobody saw an error but
// "changed since read".
#include "bank/questionbank.h"
#include "pgtestdb.h"

#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void testTwentyClientsForAMinute();
};

void TestConcurrency::testTwentyClientsForAMinute()
{
    QINGHE_NEW_PG_DATABASE(url);
    constexpr int Clients = 20;
    constexpr int SharedQuestions = 10;
    // Shorter by hand when looking into a failure; a minute in the suite.
    const int seconds = qEnvironmentVariableIsSet("QINGHE_CONCURRENCY_SECONDS")
                            ? qEnvironmentVariableIntValue("QINGHE_CONCURRENCY_SECONDS")
                            : 60;
    QString error;
    QVERIFY2(QuestionBank::create(url, &error), qPrintable(error));
    QHash<qint64, QString> initial;
    {
        QuestionBank bank;
        QVERIFY2(bank.open(url, &error), qPrintable(error));
        for (int i = 0; i < SharedQuestions; ++i) {
            Question q;
            q.题型 = 0;
            q.题干 = u"shared-%1"_s.arg(i);
            q.知识点 = u"共享"_s;
            qint64 id = 0;
            QVERIFY2(bank.appendQuestion(q, &error, &id), qPrintable(error));
            initial.insert(id, q.题干);
        }
    }

    std::vector<std::unique_ptr<QProcess>> clients;
    for (int i = 0; i < Clients; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(QINGHE_BANK_CLIENT),
                       {url, QString::number(i), QString::number(seconds)});
        QVERIFY2(process->waitForStarted(), qPrintable(process->errorString()));
        clients.push_back(std::move(process));
    }

    QHash<qint64, QString> imported;
    QHash<qint64, bool> flags;
    // Each shared question's committed edits, old text → new text.
    QHash<qint64, QHash<QString, QString>> edits;
    QStringList errors;
    int changed = 0;
    int composes = 0;
    int edited = 0;
    for (int i = 0; i < Clients; ++i) {
        QProcess &process = *clients[size_t(i)];
        QVERIFY(process.waitForFinished((seconds + 120) * 1000));
        QCOMPARE(process.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(lines.size() - 1), u"done"_s);
        for (const QString &line : lines) {
            const QStringList words = line.split(u' ');
            const QString &what = words[0];
            if (what == u"import") {
                imported.insert(words[1].toLongLong(), words[2]);
            } else if (what == u"flag") {
                // A client flags only its own questions, one after another.
                flags.insert(words[1].toLongLong(), words[2] == u"1");
            } else if (what == u"edit") {
                QHash<QString, QString> &chain = edits[words[1].toLongLong()];
                // Two saved edits from the same text: one overwrote the other unseen.
                QVERIFY2(!chain.contains(words[2]), qPrintable(line));
                chain.insert(words[2], words[3]);
                ++edited;
            } else if (what == u"changed") {
                ++changed;
            } else if (what == u"compose") {
                ++composes;
            } else if (what == u"error") {
                errors << u"client %1: "_s.arg(i) + line;
            }
        }
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    qInfo("%lld questions imported, %d edits saved, %d refused as changed since read, "
          "%d composes",
          qint64(imported.size()), edited, changed, composes);
    QVERIFY(!imported.isEmpty() && edited > 0 && composes > 0);

    QuestionBank bank;
    QVERIFY2(bank.open(url, &error), qPrintable(error));
    const auto all = bank.questions(std::nullopt, std::nullopt, &error);
    QVERIFY2(all, qPrintable(error));
    QCOMPARE(all->size(), initial.size() + imported.size());
    for (const Question &q : *all) {
        if (initial.contains(q.id)) {
            // Following the saved edits from the first text ends at the text
            // the bank holds, having passed every one of them.
            const QHash<QString, QString> &chain = edits.value(q.id);
            QString text = initial.value(q.id);
            qsizetype steps = 0;
            while (chain.contains(text) && steps <= chain.size()) {
                text = chain.value(text);
                ++steps;
            }
            QCOMPARE(q.题干, text);
            QCOMPARE(steps, chain.size());
        } else {
            QVERIFY2(imported.contains(q.id), qPrintable(u"unreported question %1"_s.arg(q.id)));
            QCOMPARE(q.题干, imported.value(q.id));
            QCOMPARE(q.固定组卷, flags.value(q.id, false));
        }
    }
    // The counts the triggers kept under all that agree with the rows.
    QHash<int, int> perType;
    for (const Question &q : *all)
        ++perType[q.题型];
    const auto counted = bank.countAllPerType(&error);
    QVERIFY2(counted, qPrintable(error));
    QCOMPARE(counted->size(), perType.size());
    for (const TypeCount &count : *counted)
        QCOMPARE(count.count, perType.value(count.type));
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
