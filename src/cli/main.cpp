/*
 * Entry point of qinghe-cli. It strips the --bank option and answers --help, or a missing command,
 * with the usage text. It resolves the bank location for every command except copy, then
 * dispatches to the run function named by the first argument. It also holds the helpers all
 * subcommands share: the chosen bank, openBank, tabLine and the standard output and standard error
 * streams. The bank must be resolved before a subcommand calls bankLocation or openBank.
 */
#include "bank/banklocation.h"
#include "bank/questionbank.h"
#include "cli/commands.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const char UsageText[] = R"(用法: qinghe-cli <命令> [参数] [--bank 题库]

在当前目录的题库 tkb.mdb 与设置文件 lumo.ini 上工作。题库也可以是别的文件或
PostgreSQL 服务器上的数据库，由 --bank（放在命令前后都可以）或环境变量
QINGHE_BANK 指定（--bank 优先）：
  --bank 文件路径
  --bank postgresql://用户@服务器[:端口]/数据库
密码不写在地址里：放在环境变量 PGPASSWORD 或文件 ~/.pgpass 中。
-- 之后的参数不再当作 --bank，例如 search -- --bank 查找文字“--bank”。

命令:
  init                                  在当前目录新建空题库 tkb.mdb（已存在则拒绝）
  import [--replace] [--skip-duplicates] 文件
                                        从工作簿导入试题；--replace 先删除现存所有记录；
                                        --skip-duplicates 跳过与题库或前面各行重复的试题
  import --check 文件                   只检查工作簿，不改动题库：每个问题输出一行
                                        （行、列、问题），能全部导入时退出码为 0
  export [--type 题型] [--point 知识点] 文件.xlsx
                                        把题库（或其中一个题型、知识点的试题）导出为
                                        可再导入的工作簿
  duplicates                            以制表符分隔列出题库中重复的试题（按组）
  search 文字                           以制表符分隔列出含有这段文字的试题，
                                        与主窗口搜索栏列出的相同（同样的顺序）
  compose -o 试卷.docx [--seed N] [--versions N] [--key 答案.docx]
                                        按 lumo.ini 的设置组卷，写入 .docx 文件；
                                        N 卷时写入 试卷-A.docx、试卷-B.docx…；
                                        --key 另写参考答案
  stats [题型|知识点|题型-知识点|知识点-题型|使用次数]
                                        以制表符分隔输出统计（默认 题型）
  papers [--delete 编号]                以制表符分隔列出试卷记录（新的在前）；
                                        --delete 删除一份记录
  reprint 编号 -o 试卷.docx [--key 答案.docx]
                                        按记录重印试卷：题目、顺序、选项顺序和文字
                                        都与当时相同
  quota set 题型 知识点 数量 | quota list | quota clear [题型]
                                        知识点分配：题型的随机题数中从该知识点抽取
                                        的数量（数量 0 删除）
  copy 来源 目标                        把整个题库（试题、题型、试卷记录、知识点分配、
                                        格式和图片）复制到新的位置：新文件，或服务器上
                                        的空数据库（或 init 刚建的空题库）；全部成功或
                                        什么都不改，进度写在标准错误

退出码: 0 成功，1 失败，2 用法错误。
)";

// Set by main before dispatch; it stays empty for copy, which names its banks itself.
QString chosenBank;

// Takes --bank LOCATION (or --bank=LOCATION) out of args, wherever it stands
// before a "--", which goes too. False when it lacks its value.
bool takeBankOption(QStringList &args, QString *given)
{
    bool taken = false;
    // After one --bank is taken, the loop goes on only to find and drop a "--"; a later --bank
    // stays in args for the subcommand.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--") {
            args.removeAt(i);
            break;
        }
        if (taken)
            continue;
        if (args[i].startsWith(u"--bank=")) {
            *given = args.takeAt(i--).mid(7);
            taken = true;
        } else if (args[i] == u"--bank") {
            if (i + 1 >= args.size())
                return false;
            *given = args[i + 1];
            // Both the option and its value are removed, and the index steps back as above.
            args.remove(i--, 2);
            taken = true;
        }
    }
    return true;
}

} // namespace

const QString &bankLocation()
{
    return chosenBank;
}

bool openBank(QuestionBank &bank)
{
    QString error;
    if (bank.open(chosenBank, &error))
        return true;
    err() << error << u'\n';
    return false;
}

QString tabLine(QStringList values)
{
    for (QString &value : values) {
        for (QChar &c : value) {
            // Other_Control covers tab, CR, LF and the other control characters, so "a\tb" becomes
            // "a b" and cannot add a column.
            if (c.category() == QChar::Other_Control)
                c = u' ';
        }
    }
    return values.join(u'\t') + u'\n';
}

QTextStream &out()
{
    // The stream is created on first use and kept for the program's life, so every subcommand
    // writes through the same buffered stream.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString given;
    if (!takeBankOption(args, &given)) {
        err() << "qinghe-cli: --bank 后面缺少题库的位置\n";
        return ExitUsage;
    }
    // Asked for, the usage is the result; without a command it is the complaint.
    if (args.isEmpty()) {
        err() << QString::fromUtf8(UsageText);
        err().flush();
        return ExitUsage;
    }
    if (args.first() == u"--help" || args.first() == u"-h") {
        out() << QString::fromUtf8(UsageText);
        out().flush();
        return ExitOk;
    }
    // copy names both its banks; a QINGHE_BANK it does not use cannot stop it.
    if (args.first() != u"copy") {
        // The --bank value, if any, goes to resolve with tkb.mdb as the default. A problem with
        // the location is a usage error, reported before any subcommand runs.
        chosenBank = BankLocation::resolve(given, QString(), QStringLiteral("tkb.mdb"));
        if (const QString why = BankLocation::problem(chosenBank); !why.isEmpty()) {
            err() << "qinghe-cli: " << why << u'\n';
            return ExitUsage;
        }
    }

    // The command name is taken off so that each run function sees only its own arguments.
    const QString command = args.takeFirst();
    int code = ExitUsage;
    // An unknown command prints the usage text and leaves code at ExitUsage.
    if (command == u"init")
        code = runInit(args);
    else if (command == u"import")
        code = runImport(args);
    else if (command == u"compose")
        code = runCompose(args);
    else if (command == u"stats")
        code = runStats(args);
    else if (command == u"export")
        code = runExport(args);
    else if (command == u"duplicates")
        code = runDuplicates(args);
    else if (command == u"search")
        code = runSearch(args);
    else if (command == u"papers")
        code = runPapers(args);
    else if (command == u"reprint")
        code = runReprint(args);
    else if (command == u"quota")
        code = runQuota(args);
    else if (command == u"copy")
        code = runCopy(args);
    else
        err() << "qinghe-cli: 未知命令 " << command << "\n" << QString::fromUtf8(UsageText);
    // Both streams are buffered; flushing before returning sends all output to the terminal or
    // pipe.
    out().flush();
    err().flush();
    return code;
}
