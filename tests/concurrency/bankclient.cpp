// One teacher of the concurrency test, driving QuestionBank on a shared bank
// for a while: imports, edits of the shared questions, flags of its own,
// composing reads and statistics. Every line on standard output is something
// committed (or seen); the test checks the bank against all clients' lines.
//
//   qinghe-bankclient LOCATION CLIENT SECONDS
//
// Lines: "import ID STEM", "edit ID OLD NEW", "flag ID 0|1", "changed ID",
// "compose N", "stats N", "error TEXT", and "done" at the end.
#include "bank/questionbank.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Client
{
public:
    Client(QuestionBank &bank, int number)
        : m_bank(bank)
        , m_number(number)
        , m_random(quint32(number) * 7919u + 17u)
    {
    }

    void importSome()
    {
        QString error;
        const int count = 1 + int(m_random.bounded(5));
        QList<std::pair<qint64, QString>> added;
        bool ok = m_bank.beginTransaction(&error) && m_bank.beginAppending(&error);
        for (int i = 0; ok && i < count; ++i) {
            Question q;
            q.题型 = int(m_random.bounded(4));
            q.题干 = QStringLiteral("c%1-q%2").arg(m_number).arg(++m_made);
            q.知识点 = QStringLiteral("点%1").arg(m_random.bounded(3));
            qint64 id = 0;
            ok = m_bank.appendQuestion(q, &error, &id);
            added.append({id, q.题干});
        }
        ok = ok && m_bank.endAppending(&error) && m_bank.commitTransaction(&error);
        if (!ok) {
            m_bank.rollbackTransaction();
            return fail(error);
        }
        for (const auto &[id, stem] : std::as_const(added)) {
            m_own.append(id);
            say(QStringLiteral("import %1 %2").arg(id).arg(stem));
        }
    }

    // A shared question's stem, changed only when it still reads as it was read.
    void editShared(const QList<qint64> &shared)
    {
        const qint64 id = shared[m_random.bounded(shared.size())];
        QString error;
        const auto read = m_bank.questionsByIds({id}, &error);
        if (!read || read->isEmpty())
            return fail(read ? QStringLiteral("question %1 is gone").arg(id) : error);
        const QString old = read->first().题干;
        QuestionChanges expected;
        expected.题干 = old;
        QuestionChanges change;
        change.题干 = QStringLiteral("c%1-e%2").arg(m_number).arg(++m_edits);
        // A teacher takes a moment between reading and saving.
        QThread::msleep(m_random.bounded(20));
        if (m_bank.updateQuestion(id, change, &error, &expected))
            return say(QStringLiteral("edit %1 %2 %3").arg(id).arg(old, *change.题干));
        if (error.contains(QuestionBank::ChangedElsewhere))
            return say(QStringLiteral("changed %1").arg(id));
        fail(error);
    }

    void flagOwn()
    {
        if (m_own.isEmpty())
            return;
        const qint64 id = m_own[m_random.bounded(m_own.size())];
        QuestionChanges change;
        change.固定组卷 = m_random.bounded(2) == 1;
        QString error;
        if (!m_bank.updateQuestion(id, change, &error))
            return fail(error);
        say(QStringLiteral("flag %1 %2").arg(id).arg(*change.固定组卷 ? 1 : 0));
    }

    // The reads of a paper in one snapshot: the candidates and the flagged
    // questions of a type, then the candidates' rows, all of which must be there.
    void compose()
    {
        QString error;
        const int type = int(m_random.bounded(4));
        auto snapshot = m_bank.readSnapshot(&error);
        if (!snapshot)
            return fail(error);
        const auto ids = m_bank.candidateIds(type, &error);
        const auto fixed = ids ? m_bank.fixedQuestions(type, &error) : std::nullopt;
        const auto rows = fixed ? m_bank.questionsByIds(*ids, &error) : std::nullopt;
        const auto counts = rows ? m_bank.countAllPerType(&error) : std::nullopt;
        if (!counts)
            return fail(error);
        qint64 all = 0;
        for (const TypeCount &count : *counts) {
            if (count.type == type)
                all = count.count;
        }
        if (rows->size() != ids->size() || all != ids->size() + fixed->size())
            return fail(QStringLiteral("snapshot disagrees: %1 candidates, %2 rows, %3 flagged, "
                                       "%4 counted")
                            .arg(ids->size())
                            .arg(rows->size())
                            .arg(fixed->size())
                            .arg(all));
        say(QStringLiteral("compose %1").arg(rows->size()));
    }

    void statistics()
    {
        QString error;
        const auto table = m_bank.openStatistics(int(m_random.bounded(4)), &error);
        if (!table)
            return fail(error);
        say(QStringLiteral("stats %1").arg(table->rows.size()));
    }

    QRandomGenerator &random() { return m_random; }

private:
    void fail(const QString &error)
    {
        say(QStringLiteral("error ") + QString(error).replace(u'\n', u' '));
    }

    QuestionBank &m_bank;
    int m_number;
    QRandomGenerator m_random;
    QList<qint64> m_own;
    int m_made = 0;
    int m_edits = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fputs("usage: qinghe-bankclient LOCATION CLIENT SECONDS\n", stderr);
        return 2;
    }
    QuestionBank bank;
    QString error;
    if (!bank.open(args[1], &error)) {
        say(QStringLiteral("error ") + error);
        return 1;
    }
    // The shared questions are the ones the test put there before the clients started.
    const auto shared = bank.questions(std::nullopt, QStringLiteral("共享"), &error);
    if (!shared || shared->isEmpty()) {
        say(QStringLiteral("error no shared questions: ") + error);
        return 1;
    }
    QList<qint64> sharedIds;
    for (const Question &q : *shared)
        sharedIds.append(q.id);

    Client client(bank, args[2].toInt());
    const QDeadlineTimer end(args[3].toInt() * 1000);
    while (!end.hasExpired()) {
        const quint32 pick = client.random().bounded(100);
        if (pick < 25)
            client.importSome();
        else if (pick < 55)
            client.editShared(sharedIds);
        else if (pick < 70)
            client.flagOwn();
        else if (pick < 90)
            client.compose();
        else
            client.statistics();
        // Teachers, not a benchmark: the machine is shared.
        QThread::msleep(client.random().bounded(30));
    }
    say(QStringLiteral("done"));
    return 0;
}
