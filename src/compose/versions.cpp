/*
 * Builds the A, B, C… versions of a drawn paper and a question's answer as the key prints it.
 * makeVersions copies the drawn sections for each version. For every version after the first,
 * reorder shuffles each section's questions and, in choice sections, calls shuffleOptions to
 * permute a question's options and their formatting and to rewrite its 答案 in the new letters.
 * answerOptionIndexes parses letter answers for both shuffleOptions and keyAnswer. The path
 * helpers insert a suffix before a file's extension.
 */
#include "compose/versions.h"

#include "compose/paperoptions.h"

#include <QRandomGenerator>

#include <array>

namespace {

// Options A to F; answerOptionIndexes, shuffleOptions and its fields array all assume exactly six.
constexpr int OptionCount = 6;

QChar optionLetter(int index)
{
    return QChar(u'A' + index);
}

bool isChoice(QuestionType type)
{
    return type == QuestionType::Single || type == QuestionType::Multiple;
}

// Fisher-Yates from the back, as the draw mixes its questions.
template <typename T> void shuffle(QList<T> &items, QRandomGenerator &random)
{
    // Each step swaps item i with one drawn from 0 to i, so every order is equally likely. Three
    // items draw bounded(3) and then bounded(2); a list of 0 or 1 items draws nothing.
    for (qsizetype i = items.size() - 1; i > 0; --i)
        items.swapItemsAt(i, qsizetype(random.bounded(quint64(i) + 1)));
}

QString optionField(int index)
{
    return QString(optionLetter(index));
}

// Moves the options that hold text or a picture into a random order and
// relabels them A, B, C... in it, their formatting and pictures with them; the
// empty ones go to the end. Only for an answer of letters, which the new
// letters then replace.
void shuffleOptions(Question &question, QuestionRich *rich, QRandomGenerator &random)
{
    // An answer that is not made only of letters naming filled options leaves the question
    // untouched, both its options and its answer.
    const std::optional<QList<int>> named = answerOptionIndexes(question);
    if (!named)
        return;
    const std::array<QString, OptionCount> old = question.options();
    // A copy, because rich->fields is rewritten below while the old fields are still being read.
    const QuestionRich oldRich = rich ? *rich : QuestionRich();
    QList<int> order;
    for (int i = 0; i < OptionCount; ++i) {
        // An option counts as filled when it has text or pictures. With A, B and D filled, order
        // is {0,1,3}; after the shuffle those move into A to C, and D to F come out empty.
        if (!old[size_t(i)].isEmpty() || !oldRich.picturesFor(optionField(i)).isEmpty())
            order.append(i);
    }
    shuffle(order, random);
    if (rich) {
        for (int i = 0; i < OptionCount; ++i) {
            // Position i takes the formatting of the option that moves there; a position past the
            // filled ones, or one whose incoming option has no formatting, loses its entry.
            const RichField moved =
                i < order.size() ? oldRich.fields.value(optionField(order[i])) : RichField();
            if (moved.isEmpty())
                rich->fields.remove(optionField(i));
            else
                rich->fields.insert(optionField(i), moved);
        }
    }

    const std::array<QString *, OptionCount> fields{&question.A, &question.B, &question.C,
                                                    &question.D, &question.E, &question.F};
    QString answer;
    for (int i = 0; i < OptionCount; ++i) {
        const bool filled = i < order.size();
        *fields[size_t(i)] = filled ? old[size_t(order[i])] : QString();
        // With answer "B" and order shuffled to {3,0,1}, the old B lands at C, so the new answer
        // is "C".
        if (filled && named->contains(order[i]))
            answer += optionLetter(i);
    }
    question.答案 = answer;
}

// Section by section: first the questions, then their options in the new order.
void reorder(QList<SectionPlan> &sections, const VersionOptions &options, QRandomGenerator &random)
{
    for (SectionPlan &section : sections) {
        // Sections go in order, and questions are shuffled before their options, so one seed
        // repeats the same sequence of draws.
        if (options.shuffleQuestions)
            shuffle(section.questions, random);
        if (options.shuffleOptions && isChoice(section.type)) {
            for (Question &question : section.questions) {
                // A question without a rich entry still has its options shuffled; only the
                // formatting step is skipped.
                const auto rich = section.rich.find(question.id);
                shuffleOptions(question, rich == section.rich.end() ? nullptr : &*rich, random);
            }
        }
    }
}

} // namespace

std::optional<QList<int>> answerOptionIndexes(const Question &question)
{
    const std::array<QString, OptionCount> options = question.options();
    std::array<bool, OptionCount> named{};
    bool any = false;
    // Separators are skipped; any other character, such as G or a letter naming an empty option,
    // rejects the whole answer.
    for (const QChar c : question.答案) {
        if (c.isSpace() || c == u',' || c == u'，' || c == u'、')
            continue;
        int index = -1;
        if (c >= u'A' && c <= u'F')
            index = c.unicode() - u'A';
        else if (c >= u'a' && c <= u'f')
            index = c.unicode() - u'a';
        // Only the option's text is checked, so an option that holds a picture but no text cannot
        // be named.
        if (index < 0 || options[size_t(index)].isEmpty())
            return std::nullopt;
        named[size_t(index)] = true;
        any = true;
    }
    if (!any)
        return std::nullopt;
    QList<int> indexes;
    // Collecting through the flags gives ascending indexes with repeats merged: "D、b, d" gives {1,
    // 3}.
    for (int i = 0; i < OptionCount; ++i) {
        if (named[size_t(i)])
            indexes.append(i);
    }
    return indexes;
}

QString keyAnswer(const Question &question, QuestionType type)
{
    if (!isChoice(type))
        return question.答案;
    const std::optional<QList<int>> named = answerOptionIndexes(question);
    if (!named)
        return question.答案;
    QString letters;
    for (int index : *named)
        letters += optionLetter(index);
    return letters;
}

QList<PaperVersion> makeVersions(const QString &title, const QList<SectionPlan> &drawn,
                                 const VersionOptions &options, QRandomGenerator &random)
{
    QList<PaperVersion> versions;
    for (int v = 0; v < options.versions; ++v) {
        PaperVersion version;
        version.title = versionTitle(title, v, options.versions);
        // Each version starts from a fresh copy of the draw, so later versions never build on an
        // earlier version's shuffle.
        version.sections = drawn;
        if (v > 0)
            reorder(version.sections, options, random);
        versions.append(std::move(version));
    }
    return versions;
}

QString versionTitle(const QString &title, int index, int versions)
{
    // Title 数学, index 1 of 3 versions gives 数学（B卷）.
    return versions == 1 ? title : title % u"（" % optionLetter(index) % u"卷）";
}

QString suffixedFilePath(const QString &path, const QString &suffix)
{
    // With no slash, lastIndexOf gives -1, so nameStart is 0 and the whole path counts as the
    // name.
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    qsizetype dot = path.lastIndexOf(u'.');
    // A dot that starts the name or lies in a folder's name is no extension.
    if (dot <= nameStart)
        dot = path.size();
    // For "a.b/试卷" the only dot lies before nameStart 4, so "-A" goes at the end: "a.b/试卷-A".
    return path.left(dot) % u'-' % suffix % path.mid(dot);
}

QString versionFilePath(const QString &path, int index)
{
    return suffixedFilePath(path, optionLetter(index));
}
