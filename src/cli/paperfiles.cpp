/*
 * Works out and writes the output files of compose and reprint. paperTargets builds the paths, one
 * per version and then the key, and refuses a key that would overwrite a paper or any target that
 * is one of the program's own files. writePaperFiles pairs the composed papers with those paths in
 * the same order.
 */
#include "cli/paperfiles.h"

#include "bank/banklocation.h"
#include "cli/commands.h"
#include "compose/docxwriter.h"
#include "compose/ownfiles.h"
#include "compose/paperwriter.h"
#include "compose/settingsfile.h"
#include "compose/versions.h"

std::optional<QStringList> paperTargets(const QString &command, const QString &output, int versions,
                                        const QString &keyOutput, const SettingsFile &ini)
{
    QStringList targets;
    for (int i = 0; i < versions; ++i)
        targets << (versions == 1 ? output : versionFilePath(output, i));
    for (qsizetype i = 0; !keyOutput.isEmpty() && i < versions; ++i) {
        if (sameFile(keyOutput, targets[i])) {
            err() << "qinghe-cli " << command << ": 参考答案不能写入 " << keyOutput
                  << "，那会覆盖试卷 " << targets[i] << "\n";
            return std::nullopt;
        }
    }
    // The key is appended last, and writePaperFiles relies on that when it pairs papers.key with
    // targets.last().
    if (!keyOutput.isEmpty())
        targets << keyOutput;
    // A bank on a server has no file here to overwrite.
    const QString bankFile = BankLocation::isServer(bankLocation()) ? QString() : bankLocation();
    for (const QString &target : std::as_const(targets)) {
        if (const auto own = ownFileAt(target, bankFile, ini.path())) {
            err() << "qinghe-cli " << command << ": 试卷不能写入 " << target << "，那会覆盖" << *own
                  << "\n";
            return std::nullopt;
        }
    }
    return targets;
}

bool writePaperFiles(const QString &command, ComposedPapers &papers, const QStringList &targets)
{
    QList<DocxFile> files;
    for (qsizetype i = 0; i < papers.papers.size(); ++i)
        files.append({&papers.papers[i], targets[i]});
    if (papers.key)
        files.append({&*papers.key, targets.last()});
    QString error;
    if (const auto failed = writeDocxFiles(files, &error)) {
        // failed is the index of the file that could not be written; since the key is last in
        // files, that index tells a key failure from a paper failure.
        const bool key = papers.key && *failed == files.size() - 1;
        err() << (key ? "参考答案" : "试卷") << "无法写入 " << files[*failed].path << "\n"
              << "qinghe-cli " << command << ": " << error << "\n";
        return false;
    }
    return true;
}
