// The bank's behaviour on both engines: a file and a PostgreSQL server.

#include "bankfixture.h"
#include "enginebank.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QStringList stems(const QList<Question> &questions)
{
    QStringList result;
    for (const Question &q : questions)
        result << QStringLiteral("%1:%2:%3:%4")
                      .arg(q.题型)
                      .arg(q.题干, q.知识点)
                      .arg(q.固定组卷 ? 1 : 0);
    return result;
}

QList<Question> allQuestions(QuestionBank &bank)
{
    QString error;
    const auto questions = bank.questions(std::nullopt, std::nullopt, &error);
    if (!questions)
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return questions.value_or(QList<Question>{});
}

} // namespace

class TestBankEngines : public QObject
{
    Q_OBJECT

private slots:
    void createAndReopen_data() { engineRows(); }
    void createAndReopen();
    void refusesWhatIsNoBank_data() { engineRows(); }
    void refusesWhatIsNoBank();
    void refusesPasswordInLocation();
    void writesReadBack_data() { engineRows(); }
    void writesReadBack();
    void laterWriterIsTold_data() { engineRows(); }
    void laterWriterIsTold();
    void searchEqualsScan_data() { engineRows(); }
    void searchEqualsScan();
    void statisticsFollowEdits_data() { engineRows(); }
    void statisticsFollowEdits();
    void historyAndQuotas_data() { engineRows(); }
    void historyAndQuotas();
    void transactionIsAllOrNothing_data() { engineRows(); }
    void transactionIsAllOrNothing();
    void appendingIsAllOrNothing_data() { engineRows(); }
    void appendingIsAllOrNothing();
    void candidatesByProbing_data() { engineRows(); }
    void candidatesByProbing();
    void recordedPaperKeepsPictures_data() { engineRows(); }
    void recordedPaperKeepsPictures();
    void serverBankOfAnEarlierBuildIsCompleted();
    void snapshotHoldsAgainstWriters_data() { engineRows(); }
    void snapshotHoldsAgainstWriters();
};

void TestBankEngines::createAndReopen()
{
    QINGHE_ENGINE_BANK(b);
    QCOMPARE(b.bank().isServer(), server);
    QCOMPARE(b.bank().path(), b.location());
    b.add(0, QStringLiteral("一加一等于几"), false, QStringLiteral("算术"));

    QString error;
    QVERIFY(!QuestionBank::create(b.location(), &error));
    QVERIFY2(error.contains(QStringLiteral("未做任何改动")), qPrintable(error));

    QuestionBank other;
    QVERIFY2(other.open(b.location(), &error), qPrintable(error));
    QCOMPARE(stems(allQuestions(other)), QStringList{QStringLiteral("0:一加一等于几:算术:0")});
    const auto counts = other.countAllPerType(&error);
    QVERIFY2(counts, qPrintable(error));
    QCOMPARE(*counts, (QList<TypeCount>{{0, 1}}));
}

void TestBankEngines::refusesWhatIsNoBank()
{
    QFETCH(bool, server);
    EngineBank fixture;
    QString error;
    const QString location = fixture.newLocation(server, &error);
    if (location.isEmpty()) {
        if (server && PgTest::serverMissing())
            QSKIP(qPrintable(error));
        QFAIL(qPrintable(error));
    }
    // An empty database, or an empty file.
    if (!server) {
        QFile file(location);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QuestionBank bank;
    QVERIFY(!bank.open(location, &error));
    QVERIFY2(error.contains(QStringLiteral("不是有效的题库文件")), qPrintable(error));
    QVERIFY(!bank.isOpen());
}

void TestBankEngines::refusesPasswordInLocation()
{
    QuestionBank bank;
    QString error;
    QVERIFY(!bank.open(QStringLiteral("postgresql://teacher:secret@127.0.0.1:5432/bank"), &error));
    QVERIFY2(error.contains(QStringLiteral("PGPASSWORD")), qPrintable(error));
    QVERIFY(!QuestionBank::create(QStringLiteral("postgres://teacher@h/bank?password=x"), &error));
    QVERIFY2(error.contains(QStringLiteral("不能写密码")), qPrintable(error));
}

// Every field, unset ones unset, with formatting and a picture: what a
// deleted question must come back as.
void TestBankEngines::writesReadBack()
{
    QINGHE_ENGINE_BANK(b);
    QuestionBank &bank = b.bank();
    Question q;
    q.题号 = QStringLiteral("7");
    q.题干 = QStringLiteral("下列哪个是质数？ it's 100% _ \\ 'quoted'");
    q.A = QStringLiteral("4");
    q.B = QStringLiteral("7");
    q.答案 = QStringLiteral("B");
    q.知识点 = QStringLiteral("数论");
    q.题型 = 0;
    q.解析 = QStringLiteral("");
    QString error;
    QVERIFY2(bank.appendQuestion(q, &error, &q.id), qPrintable(error));
    const qint64 second = b.add(2, QStringLiteral("对吗"));
    QVERIFY(second > q.id);

    QuestionRich rich;
    TextRun bold;
    bold.text = QStringLiteral("下列");
    bold.bold = true;
    TextRun rest;
    rest.text = q.题干.mid(2);
    rich.fields[QStringLiteral("题干")].runs = {bold, rest};
    Picture picture;
    picture.bytes = QByteArray("\0\x01\xff\x89PNG\0", 8);
    picture.type = QStringLiteral("png");
    picture.width = 3;
    picture.height = 4;
    picture.cx = 914400;
    picture.cy = 1219200;
    rich.fields[QStringLiteral("A")].pictures = {picture};
    QVERIFY2(bank.replaceRich(q.id, rich, &error), qPrintable(error));

    QuestionChanges edit;
    edit.B = QStringLiteral("11");
    edit.固定组卷 = true;
    QVERIFY2(bank.updateQuestion(q.id, edit, &error), qPrintable(error));
    edit.applyTo(q);

    const auto read = bank.questionsByIds({second, q.id, 999999}, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->size(), 2);
    QCOMPARE(read->at(0).id, second);
    const Question &stored = read->at(1);
    QCOMPARE(stored.题干, q.题干);
    QCOMPARE(stored.B, QStringLiteral("11"));
    QVERIFY(stored.C.isNull());
    QVERIFY(stored.固定组卷);
    const auto fields = bank.richFields({q.id}, &error);
    QVERIFY2(fields, qPrintable(error));
    QCOMPARE(QSet<QString>(fields->value(q.id).cbegin(), fields->value(q.id).cend()),
             (QSet<QString>{QStringLiteral("题干"), QStringLiteral("A")}));

    Question deleted;
    QVERIFY2(bank.deleteQuestion(q.id, &error, &deleted), qPrintable(error));
    QCOMPARE(deleted.id, q.id);
    QVERIFY2(bank.richContent({q.id}, &error)->isEmpty(), qPrintable(error));
    QVERIFY2(bank.restoreQuestion(deleted, rich, &error), qPrintable(error));
    QVERIFY(!bank.restoreQuestion(deleted, rich, &error));

    const auto back = bank.questionsByIds({q.id}, &error);
    QVERIFY2(back && back->size() == 1, qPrintable(error));
    QCOMPARE(back->first().题干, q.题干);
    QVERIFY(back->first().C.isNull());
    QCOMPARE(back->first().解析, QStringLiteral(""));
    const auto richBack = bank.richContent({q.id}, &error);
    QVERIFY2(richBack, qPrintable(error));
    QCOMPARE(richBack->value(q.id), rich);
    // A new question never takes a deleted one's number.
    QVERIFY(b.add(1, QStringLiteral("新题")) > second);
}

// Two programs read the same row; the one that writes second is refused and
// the first one's text stays.
void TestBankEngines::laterWriterIsTold()
{
    QINGHE_ENGINE_BANK(b);
    const qint64 id = b.add(0, QStringLiteral("原来的题干"));
    QuestionBank other;
    QString error;
    QVERIFY2(other.open(b.location(), &error), qPrintable(error));

    QuestionChanges first;
    first.题干 = QStringLiteral("第一位老师改的");
    QuestionChanges readByFirst;
    readByFirst.题干 = QStringLiteral("原来的题干");
    QVERIFY2(b.bank().updateQuestion(id, first, &error, &readByFirst), qPrintable(error));

    QuestionChanges second;
    second.题干 = QStringLiteral("第二位老师改的");
    QVERIFY(!other.updateQuestion(id, second, &error, &readByFirst));
    QCOMPARE(error, QuestionBank::ChangedElsewhere);
    // Another field, read as it still is, is no conflict.
    QuestionChanges answer;
    answer.答案 = QStringLiteral("A");
    QuestionChanges answerRead;
    answerRead.答案 = QString();
    QVERIFY2(other.updateQuestion(id, answer, &error, &answerRead), qPrintable(error));

    const auto rows = other.questionsByIds({id}, &error);
    QVERIFY2(rows && rows->size() == 1, qPrintable(error));
    QCOMPARE(rows->first().题干, first.题干.value());
    QCOMPARE(rows->first().答案, QStringLiteral("A"));
}

void TestBankEngines::searchEqualsScan()
{
    QINGHE_ENGINE_BANK(b);
    const QStringList texts{
        QStringLiteral("勾股定理的应用"),  QStringLiteral("Newton's LAW of motion"),
        QStringLiteral("百分之50%的概率"), QStringLiteral("下划线_和反斜杠\\"),
        QStringLiteral("三角形内角和"),    QStringLiteral("newton 第二定律"),
    };
    for (int i = 0; i < texts.size(); ++i)
        b.add(i % 4, texts[i], false, i % 2 ? QStringLiteral("力学") : QString());
    Question other;
    other.题型 = 1;
    other.题干 = QStringLiteral("无关");
    other.D = QStringLiteral("直角三角形");
    QString error;
    QVERIFY2(b.bank().appendQuestion(other, &error), qPrintable(error));
    b.add(7, QStringLiteral("三角形 of an unnamed type"));

    const QList<Question> all = allQuestions(b.bank());
    const QStringList typeNames{QStringLiteral("单选"), QStringLiteral("多选"),
                                QStringLiteral("判断"), QStringLiteral("问答")};
    for (const QString &text :
         {QStringLiteral("三角形"), QStringLiteral("newton"), QStringLiteral("LAW OF"),
          QStringLiteral("%"), QStringLiteral("_和"), QStringLiteral("\\"), QStringLiteral("力学"),
          QStringLiteral("多选"), QStringLiteral("定"), QStringLiteral("找不到的文字")}) {
        QList<qint64> expected;
        for (const Question &q : all) {
            if (q.题型 < 0 || q.题型 > 3)
                continue;
            for (const QString &field : {q.题干, q.D, q.知识点, typeNames[q.题型]}) {
                if (field.contains(text, Qt::CaseInsensitive)) {
                    expected << q.id;
                    break;
                }
            }
        }
        const auto found = b.bank().listedIds(text, &error);
        QVERIFY2(found, qPrintable(error));
        QCOMPARE(*found, expected);
        // The find dialog's candidates hold every match, when the text is long enough.
        if (const auto candidates = b.bank().idsThatMayContain(text)) {
            for (qint64 id : expected)
                QVERIFY2(candidates->contains(id), qPrintable(text));
        } else {
            QVERIFY(text.size() < 3);
        }
    }
}

void TestBankEngines::statisticsFollowEdits()
{
    QINGHE_ENGINE_BANK(b);
    QuestionBank &bank = b.bank();
    const qint64 a = b.add(0, QStringLiteral("甲"), false, QStringLiteral("代数"));
    b.add(0, QStringLiteral("乙"), true, QStringLiteral("代数"));
    const qint64 c = b.add(2, QStringLiteral("丙"), false, QStringLiteral("几何"));
    b.add(9, QStringLiteral("丁"));
    QString error;
    QuestionChanges move;
    move.题型 = 2;
    move.知识点 = QStringLiteral("几何");
    QVERIFY2(bank.updateQuestion(a, move, &error), qPrintable(error));
    QuestionChanges flag;
    flag.固定组卷 = true;
    QVERIFY2(bank.updateQuestion(c, flag, &error), qPrintable(error));

    const auto byType = bank.openStatistics(0, &error);
    QVERIFY2(byType, qPrintable(error));
    QCOMPARE(byType->columns, (QStringList{QStringLiteral("题型"), QStringLiteral("数量")}));
    QCOMPARE(byType->rows,
             (QList<QStringList>{{QStringLiteral("单选"), QStringLiteral("1")},
                                 {QStringLiteral("判断"), QStringLiteral("2")},
                                 {QStringLiteral("（未知题型 9）"), QStringLiteral("1")}}));
    const auto byTypePoint = bank.openStatistics(2, &error);
    QVERIFY2(byTypePoint, qPrintable(error));
    QCOMPARE(
        byTypePoint->rows,
        (QList<QStringList>{{QStringLiteral("单选"), QStringLiteral("代数"), QStringLiteral("1")},
                            {QStringLiteral("判断"), QStringLiteral("几何"), QStringLiteral("2")},
                            {QStringLiteral("（未知题型 9）"), QString(), QStringLiteral("1")}}));
    QCOMPARE(*bank.countFixedPerType(&error), (QList<TypeCount>{{0, 1}, {2, 1}}));

    QVERIFY2(bank.deleteQuestion(c, &error), qPrintable(error));
    const auto byPoint = bank.openStatistics(1, &error);
    QVERIFY2(byPoint, qPrintable(error));
    QCOMPARE(byPoint->rows, (QList<QStringList>{{QString(), QStringLiteral("1")},
                                                {QStringLiteral("代数"), QStringLiteral("1")},
                                                {QStringLiteral("几何"), QStringLiteral("1")}}));
    QVERIFY2(bank.clearBank(&error), qPrintable(error));
    QCOMPARE(*bank.countAllPerType(&error), QList<TypeCount>{});
    QVERIFY(b.add(0, QStringLiteral("清空后")) > c);
    QCOMPARE(*bank.countAllPerType(&error), (QList<TypeCount>{{0, 1}}));
}

void TestBankEngines::historyAndQuotas()
{
    QINGHE_ENGINE_BANK(b);
    QuestionBank &bank = b.bank();
    const qint64 a = b.add(0, QStringLiteral("甲"), false, QStringLiteral("代数"));
    const qint64 c = b.add(0, QStringLiteral("丙"), false, QStringLiteral("几何"));
    QString error;

    PaperRecord paper;
    paper.created = QDateTime(QDate(2026, 3, 1), QTime(8, 30));
    paper.title = QStringLiteral("期中考试");
    paper.seed = 4000000000u;
    paper.settings = QByteArray("[lumo]\nrandom_t0=2\n") + QByteArray(1, '\0') + "binary";
    paper.versions = 2;
    paper.answerKey = true;
    paper.questionCount = 1;
    RecordedQuestion r;
    r.question.id = a;
    r.question.题干 = QStringLiteral("甲（印出时）");
    r.optionOrder = QStringLiteral("BA");
    paper.questions = {r};
    r.version = 1;
    r.question.id = c;
    paper.questions.append(r);
    qint64 first = 0;
    QVERIFY2(bank.recordPaper(paper, &error, &first), qPrintable(error));
    paper.questions.removeLast();
    qint64 second = 0;
    QVERIFY2(bank.recordPaper(paper, &error, &second), qPrintable(error));
    QVERIFY(second > first);

    const auto read = bank.paperRecord(first, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->seed, paper.seed);
    QCOMPARE(read->settings, paper.settings);
    QCOMPARE(read->created, paper.created);
    QCOMPARE(read->questions.size(), 2);
    QCOMPARE(read->questions[1].question.id, c);
    QCOMPARE(read->questions[0].optionOrder, QStringLiteral("BA"));
    QCOMPARE(bank.paperSummaries(&error)->first().id, second);

    const auto uses = bank.openStatistics(4, &error);
    QVERIFY2(uses, qPrintable(error));
    QCOMPARE(uses->rows.size(), 2);
    QCOMPARE(uses->rows[0].first(), QString::number(a));
    QCOMPARE(uses->rows[0].last(), QStringLiteral("2"));
    const auto recent = bank.recentUses(1, &error);
    QVERIFY2(recent, qPrintable(error));
    QCOMPARE(*recent, (QHash<qint64, qint64>{{a, second}}));

    QVERIFY2(bank.deletePaper(first, &error), qPrintable(error));
    QVERIFY(!bank.deletePaper(first, &error));
    QVERIFY(!bank.paperRecord(first, &error));

    QVERIFY2(bank.setQuota(0, QStringLiteral("代数"), 2, &error), qPrintable(error));
    QVERIFY2(bank.setQuota(0, QStringLiteral("代数"), 3, &error), qPrintable(error));
    QVERIFY2(bank.setQuota(1, QString(), 1, &error), qPrintable(error));
    QCOMPARE(*bank.quotas(&error),
             (QList<Quota>{{0, QStringLiteral("代数"), 3}, {1, QString(), 1}}));
    QVERIFY2(bank.replaceQuotas({0}, {{0, QStringLiteral("几何"), 1}}, &error), qPrintable(error));
    QCOMPARE(*bank.quotas(&error),
             (QList<Quota>{{0, QStringLiteral("几何"), 1}, {1, QString(), 1}}));
    QVERIFY2(bank.clearQuotas(std::nullopt, &error), qPrintable(error));
    QVERIFY(bank.quotas(&error)->isEmpty());
}

// An import's transaction: all of it or none, and a failure inside it leaves
// what came before it in the same transaction to the rollback.
void TestBankEngines::transactionIsAllOrNothing()
{
    QINGHE_ENGINE_BANK(b);
    QuestionBank &bank = b.bank();
    const qint64 kept = b.add(0, QStringLiteral("原有"));
    const auto taken = bank.questionsByIds({kept}, nullptr)->first();
    QString error;
    for (const bool commit : {false, true}) {
        QVERIFY2(bank.beginTransaction(&error), qPrintable(error));
        b.add(1, QStringLiteral("导入甲"));
        // A step that fails inside the transaction leaves the rest of it usable.
        QVERIFY(!bank.restoreQuestion(taken, {}, &error));
        b.add(1, QStringLiteral("导入乙"));
        if (commit)
            QVERIFY2(bank.commitTransaction(&error), qPrintable(error));
        else
            bank.rollbackTransaction();
    }
    QuestionBank other;
    QVERIFY2(other.open(b.location(), &error), qPrintable(error));
    QCOMPARE(stems(allQuestions(other)),
             (QStringList{QStringLiteral("0:原有::0"), QStringLiteral("1:导入甲::0"),
                          QStringLiteral("1:导入乙::0")}));
}

// The import's bulk path: counts, search and listing take in the appended
// rows at the end, and a rollback before it leaves them as they were.
void TestBankEngines::appendingIsAllOrNothing()
{
    QINGHE_ENGINE_BANK(b);
    QuestionBank &bank = b.bank();
    b.add(0, QStringLiteral("原有的题"), false, QStringLiteral("代数"));
    QString error;
    for (const bool commit : {false, true}) {
        QVERIFY2(bank.beginTransaction(&error), qPrintable(error));
        QVERIFY2(bank.beginAppending(&error), qPrintable(error));
        for (int i = 0; i < 3; ++i)
            b.add(1, QStringLiteral("导入的题%1").arg(i), i == 0, QStringLiteral("几何"));
        if (commit) {
            QVERIFY2(bank.endAppending(&error), qPrintable(error));
            QVERIFY2(bank.commitTransaction(&error), qPrintable(error));
        } else {
            bank.rollbackTransaction();
        }
        QCOMPARE(*bank.countAllPerType(&error),
                 (commit ? QList<TypeCount>{{0, 1}, {1, 3}} : QList<TypeCount>{{0, 1}}));
        QCOMPARE(bank.listedIds(QStringLiteral("导入的"), &error)->size(), commit ? 3 : 0);
        const auto mayContain = bank.idsThatMayContain(QStringLiteral("导入的"));
        QVERIFY(mayContain);
        QCOMPARE(mayContain->size(), commit ? 3 : 0);
    }
    QCOMPARE(bank.openStatistics(1, &error)->rows,
             (QList<QStringList>{{QStringLiteral("代数"), QStringLiteral("1")},
                                 {QStringLiteral("几何"), QStringLiteral("3")}}));
    QCOMPARE(*bank.countFixedPerType(&error), (QList<TypeCount>{{1, 1}}));
    // Later writes go on as usual, with the ids a file would give them: the
    // rolled-back appends left none unused.
    const qint64 later = b.add(1, QStringLiteral("后来的题"));
    QCOMPARE(later, 5);
    QCOMPARE(bank.candidateIds(1, &error)->last(), later);
    QCOMPARE(bank.listedIds(QStringLiteral("后来的"), &error)->size(), 1);

    // Enough rows for several of the server's batches, each id given at once.
    QVERIFY2(bank.beginTransaction(&error), qPrintable(error));
    QVERIFY2(bank.beginAppending(&error), qPrintable(error));
    QList<qint64> ids;
    for (int i = 0; i < 2100; ++i)
        ids << b.add(2, QStringLiteral("批量%1").arg(i));
    QVERIFY2(bank.endAppending(&error), qPrintable(error));
    QVERIFY2(bank.commitTransaction(&error), qPrintable(error));
    QCOMPARE(ids.first(), later + 1);
    QCOMPARE(ids.last(), later + 2100);
    const auto stored = bank.questionsByIds({ids[0], ids[999], ids[1000], ids[2099]}, &error);
    QVERIFY2(stored, qPrintable(error));
    QCOMPARE(stems(*stored),
             (QStringList{QStringLiteral("2:批量0::0"), QStringLiteral("2:批量999::0"),
                          QStringLiteral("2:批量1000::0"), QStringLiteral("2:批量2099::0")}));
    QCOMPARE(b.add(0, QStringLiteral("最后")), later + 2101);

    // A text the server cannot keep fails its own append, not a later one's
    // batch; a file keeps it.
    QVERIFY2(bank.beginTransaction(&error), qPrintable(error));
    QVERIFY2(bank.beginAppending(&error), qPrintable(error));
    Question zero;
    zero.题干 = QStringLiteral("空") + QChar(0) + QStringLiteral("字符");
    const bool kept = bank.appendQuestion(zero, &error);
    QCOMPARE(kept, !bank.isServer());
    if (!kept)
        QVERIFY2(error.contains(QStringLiteral("U+0000")), qPrintable(error));
    bank.rollbackTransaction();
}

// What the compose's draw by random ids asks: the same answers on both
// engines for the same bank, so that a seed gives the same paper.
void TestBankEngines::candidatesByProbing()
{
    QINGHE_ENGINE_BANK(b);
    QuestionBank &bank = b.bank();
    QString error;
    const auto none = bank.candidateSpan(0, &error);
    QVERIFY2(none, qPrintable(error));
    QCOMPARE(none->count, 0);
    QVERIFY(none->first > none->last);

    QList<qint64> ids;
    for (int i = 0; i < 8; ++i)
        ids << b.add(i % 2, QStringLiteral("题%1").arg(i), i == 2);
    const qint64 deleted = ids[4];
    QVERIFY2(bank.deleteQuestion(deleted, &error), qPrintable(error));
    const auto span = bank.candidateSpan(0, &error);
    QVERIFY2(span, qPrintable(error));
    QCOMPARE(span->first, ids[0]);
    QCOMPARE(span->last, ids[6]);
    QCOMPARE(span->count, 2); // 题0, 题6: 题2 is flagged, 题4 gone

    auto hits =
        bank.candidatesAmong(0, {ids[6], ids[1], ids[2], deleted, ids[0], ids[6], 999999}, &error);
    QVERIFY2(hits, qPrintable(error));
    std::sort(hits->begin(), hits->end());
    hits->erase(std::unique(hits->begin(), hits->end()), hits->end());
    QCOMPARE(*hits, (QList<qint64>{ids[0], ids[6]}));
    QVERIFY2(bank.candidatesAmong(0, {}, &error)->isEmpty(), qPrintable(error));
}

// A recorded paper's formatting and pictures come back byte for byte, and go
// with the record.
void TestBankEngines::recordedPaperKeepsPictures()
{
    QINGHE_ENGINE_BANK(b);
    QuestionBank &bank = b.bank();
    const qint64 id = b.add(0, QStringLiteral("看图"));
    Picture picture;
    picture.bytes = QByteArray("\0\xff\x89PNG\r\n\x1a\n\0", 10);
    picture.type = QStringLiteral("png");
    picture.width = 2;
    picture.height = 1;
    picture.cx = 3000000000LL;
    picture.cy = 457200;
    TextRun bold;
    bold.text = QStringLiteral("看图");
    bold.bold = true;
    RecordedQuestion r;
    r.question.id = id;
    r.question.题干 = QStringLiteral("看图");
    r.rich.fields[QStringLiteral("题干")].runs = {bold};
    r.rich.fields[QStringLiteral("A")].pictures = {picture, picture};
    PaperRecord paper;
    paper.created = QDateTime(QDate(2026, 5, 1), QTime(9, 0));
    paper.title = QStringLiteral("图卷");
    paper.questionCount = 1;
    paper.versions = 2;
    paper.questions = {r};
    r.version = 1;
    paper.questions.append(r);
    QString error;
    qint64 paperId = 0;
    QVERIFY2(bank.recordPaper(paper, &error, &paperId), qPrintable(error));
    const auto read = bank.paperRecord(paperId, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->questions.size(), 2);
    QCOMPARE(read->questions[1].rich, r.rich);
    QVERIFY2(bank.deletePaper(paperId, &error), qPrintable(error));
    QVERIFY(!bank.paperRecord(paperId, &error));
}

// A server's bank made by an earlier build of the same version lacks the
// records' picture tables and counts every appended row itself: opening it
// completes it, so that an import neither fails nor counts its rows twice.
void TestBankEngines::serverBankOfAnEarlierBuildIsCompleted()
{
    QINGHE_NEW_PG_DATABASE(location);
    QString error;
    QVERIFY2(QuestionBank::create(location, &error), qPrintable(error));
    const QString older =
        u"create or replace function t_counts_change() returns trigger language plpgsql as $$ "
        u"begin if tg_op in ('UPDATE','DELETE') then update t_counts set 数量=数量-1 where "
        u"知识点=coalesce(old.知识点,'') and 题型=coalesce(old.题型,-1); end if; "
        u"if tg_op in ('UPDATE','INSERT') then insert into t_counts values "
        u"(coalesce(new.题型,-1),coalesce(new.知识点,''),1) on conflict (知识点,题型) do update "
        u"set 数量=t_counts.数量+1; end if; return null; end $$"_s;
    for (const QString &statement : {older, u"drop table paper_pictures"_s})
        QVERIFY2(runOnBank(location, statement, &error), qPrintable(error));

    QuestionBank bank;
    QVERIFY2(bank.open(location, &error), qPrintable(error));
    QVERIFY2(bank.beginTransaction(&error), qPrintable(error));
    QVERIFY2(bank.beginAppending(&error), qPrintable(error));
    Question q;
    q.题干 = u"导入"_s;
    QVERIFY2(bank.appendQuestion(q, &error), qPrintable(error));
    QVERIFY2(bank.endAppending(&error), qPrintable(error));
    QVERIFY2(bank.commitTransaction(&error), qPrintable(error));
    QCOMPARE(*bank.countAllPerType(&error), (QList<TypeCount>{{q.题型, 1}}));
    QVERIFY(peek(location, u"select to_regclass('paper_pictures') is not null"_s).toBool());
}

// A paper's reads see one state of the bank while another program writes.
void TestBankEngines::snapshotHoldsAgainstWriters()
{
    QINGHE_ENGINE_BANK(b);
    b.add(0, QStringLiteral("甲"));
    QuestionBank other;
    QString error;
    QVERIFY2(other.open(b.location(), &error), qPrintable(error));
    {
        const auto snapshot = b.bank().readSnapshot(&error);
        QVERIFY2(snapshot, qPrintable(error));
        QCOMPARE(b.bank().candidateIds(0, &error)->size(), 1);
        Question q;
        q.题干 = QStringLiteral("乙");
        QVERIFY2(other.appendQuestion(q, &error), qPrintable(error));
        QCOMPARE(b.bank().candidateIds(0, &error)->size(), 1);
    }
    QCOMPARE(b.bank().candidateIds(0, &error)->size(), 2);
}

QTEST_GUILESS_MAIN(TestBankEngines)
#include "tst_bankengines.moc"
