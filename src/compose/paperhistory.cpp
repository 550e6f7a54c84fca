/*
 * Turns composed papers into a record the bank keeps, and types a record back into papers.
 * makePaperRecord walks every version, section and position and keeps each question as printed,
 * with only the formatting that was printed. For choice questions it also keeps the drawn letters
 * in printed order. recordPapers hands that record to the bank. reprintPapers rebuilds each
 * version's sections from the recorded questions and runs them through writePapers, using the
 * recorded settings written to a temporary settings file.
 */
#include "compose/paperhistory.h"

#include "bank/questionbank.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "compose/settingsfile.h"
#include "compose/versions.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>

namespace {

bool isChoice(int type)
{
    return type == int(QuestionType::Single) || type == int(QuestionType::Multiple);
}

// The bank's letters of printed's options in printed order, found by text
// and formatting and pictures in the drawn question: an option may be a
// picture alone. Options that print alike may take either letter.
QString optionOrder(const Question &printed, const QuestionRich &printedRich, const Question &drawn,
                    const QuestionRich &drawnRich)
{
    // Example: drawn A=1, B=2, C=3 and printed A=3, B=1, C=2 give "CAB". Each drawn option is used
    // at most once, so two printed options with the same text take the first two free letters. A
    // printed option with no match adds nothing, which leaves the string shorter.
    const std::array<QString, 6> original = drawn.options();
    const std::array<QString, 6> texts = printed.options();
    std::array<bool, 6> taken{};
    QString order;
    for (size_t i = 0; i < texts.size(); ++i) {
        const RichField rich = printedRich.fields.value(QString(QChar(u'A' + int(i))));
        // Blank options without pictures are not printed, so they get no letter.
        if (texts[i].isEmpty() && rich.pictures.isEmpty())
            continue;
        for (size_t j = 0; j < original.size(); ++j) {
            const QString letter(QChar(u'A' + int(j)));
            if (!taken[j] && original[j] == texts[i] && drawnRich.fields.value(letter) == rich) {
                taken[j] = true;
                order += letter;
                break;
            }
        }
    }
    return order;
}

// What of rich the paper printed: the fields it prints, runs only while they
// still spell the text.
QuestionRich printedRich(const QuestionRich &rich, const Question &q)
{
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("题干"), q.题干}, {QStringLiteral("A"), q.A},
        {QStringLiteral("B"), q.B},       {QStringLiteral("C"), q.C},
        {QStringLiteral("D"), q.D},       {QStringLiteral("E"), q.E},
        {QStringLiteral("F"), q.F},       {QStringLiteral("答案"), q.答案},
        {QStringLiteral("解析"), q.解析}};
    QuestionRich printed;
    for (const auto &[name, text] : fields) {
        // Fields left with neither runs nor pictures are not stored, so an unformatted question
        // records an empty rich.
        const RichField field{rich.runsFor(name, text), rich.picturesFor(name)};
        if (!field.isEmpty())
            printed.fields.insert(name, field);
    }
    return printed;
}

} // namespace

PaperRecord makePaperRecord(const ComposedPapers &papers, quint32 seed)
{
    PaperRecord record;
    record.created = QDateTime::currentDateTime();
    record.title = papers.title;
    record.seed = seed;
    record.settings = papers.settings;
    record.versions = int(papers.versions.size());
    record.answerKey = papers.key.has_value();
    for (qsizetype v = 0; v < papers.versions.size(); ++v) {
        const QList<SectionPlan> &sections = papers.versions[v].sections;
        for (qsizetype s = 0; s < sections.size(); ++s) {
            const SectionPlan &section = sections[s];
            // Questions are counted from the first version only, since later versions repeat them.
            if (v == 0)
                record.questionCount += int(section.questions.size());
            // Every version holds the same questions; the first as drawn.
            const QList<Question> &drawn = papers.versions.first().sections[s].questions;
            const QHash<qint64, QuestionRich> &drawnRich = papers.versions.first().sections[s].rich;
            for (qsizetype p = 0; p < section.questions.size(); ++p) {
                RecordedQuestion r;
                r.version = int(v);
                r.section = section.sectionIndex;
                r.position = int(p);
                r.type = int(section.type);
                r.score = section.score;
                r.question = section.questions[p];
                const QuestionRich rich = section.rich.value(r.question.id);
                r.rich = printedRich(rich, r.question);
                if (isChoice(r.type)) {
                    const auto same =
                        std::find_if(drawn.begin(), drawn.end(),
                                     [&](const Question &q) { return q.id == r.question.id; });
                    // In the first version, and when the question is not found there, the question
                    // is matched with itself. That gives its filled letters in their own order,
                    // such as ABCD.
                    r.optionOrder =
                        same != drawn.end()
                            ? optionOrder(r.question, rich, *same, drawnRich.value(same->id))
                            : optionOrder(r.question, rich, r.question, rich);
                }
                record.questions.append(std::move(r));
            }
        }
    }
    return record;
}

bool recordPapers(QuestionBank &bank, const ComposedPapers &papers, quint32 seed, QString *error,
                  qint64 *id)
{
    return bank.recordPaper(makePaperRecord(papers, seed), error, id);
}

bool reprintPapers(const PaperRecord &record, bool answerKey, ComposedPapers *papers,
                   QString *error)
{
    *papers = ComposedPapers();
    // A damaged record must not ask for millions of versions.
    if (record.versions < 1 || record.versions > MaxVersions) {
        if (error)
            *error =
                QStringLiteral("试卷记录 %1 已损坏：版本数 %2").arg(record.id).arg(record.versions);
        return false;
    }
    // The writer reads its settings from a file: the one recorded, not today's.
    QTemporaryDir dir;
    // The folder and the file in it are removed when dir goes out of scope at return, after
    // writePapers has used them.
    const QString path = dir.filePath(QStringLiteral("lumo.ini"));
    QFile file(path);
    // A short write counts as a failure, so the writer never reads part of the recorded settings.
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(record.settings) != record.settings.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("无法写入临时设置文件：") + file.errorString();
        return false;
    }
    file.close();
    const SettingsFile ini(path);

    // Titles come from the recorded title, each version's index and the version count.
    QList<PaperVersion> versions(record.versions);
    for (qsizetype v = 0; v < versions.size(); ++v)
        versions[v].title = versionTitle(record.title, int(v), int(versions.size()));
    for (const RecordedQuestion &r : record.questions) {
        // Questions naming a version beyond the record's count are dropped rather than indexed out
        // of range.
        if (r.version < 0 || r.version >= versions.size())
            continue;
        QList<SectionPlan> &sections = versions[r.version].sections;
        // A new section starts whenever the section index changes. The recorded questions must
        // therefore come grouped by version and section, in the order makePaperRecord appends
        // them.
        if (sections.isEmpty() || sections.last().sectionIndex != r.section) {
            SectionPlan section;
            // Type and section index are clamped into the known types, so a damaged record cannot
            // index past them.
            section.type = QuestionType(std::clamp(r.type, 0, QuestionTypeCount - 1));
            section.sectionIndex = std::clamp(r.section, 0, QuestionTypeCount - 1);
            section.score = r.score;
            sections.append(section);
        }
        sections.last().questions.append(r.question);
        if (!r.rich.isEmpty())
            sections.last().rich.insert(r.question.id, r.rich);
    }
    // Whether the key gives 解析 is read from the recorded settings, not today's.
    if (!writePapers(ini, versions, answerKey, readVersionOptions(ini).answerAnalysis, papers,
                     error))
        return false;
    papers->title = record.title;
    papers->settings = record.settings;
    papers->versions = versions;
    return true;
}
